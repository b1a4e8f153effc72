#pragma once

#include "monitor/MonitorView.h"
#include "monitor/RequestFile.h"

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

class CLoginGuard;
class CSecurityLog;
class CSimpleHttpBlockSocket;
class CStreamHub;

// One request of the monitoring web server, read and answered on the
// connection's own thread: the browser pages, the browser's picture requests
// and the remote client's text protocol. Socket errors and time-outs throw
// CSimpleBlockSocketException; the caller closes the connection.
class CMonitorRequest {
public:
    static constexpr int kTimeoutSeconds = 10;
    // The request line is read into this many bytes (so at most 99 count).
    static constexpr int kRequestLineSize = 100;
    static constexpr const char* kSessionCookie = "vigilo_session";

    // `date` is the Date header's text.
    CMonitorRequest(CSimpleHttpBlockSocket& socket, const SMonitorView& view, CLoginGuard& guard,
                    std::string peer, std::string date);

    // Told once the request has been read, when the connection stops being
    // an idle one that may be closed to make room.
    void SetRequestRead(std::function<void()> fn) { m_requestRead = std::move(fn); }
    // The live pictures behind /stream/N.mjpg; without them those paths are
    // not found.
    void SetStreams(CStreamHub* streams) { m_streams = streams; }
    // Ends this connection at once from another thread: how a stalled
    // stream that lost its place is ended.
    void SetDrop(std::function<void()> fn) { m_drop = std::move(fn); }
    // Where failed logins and refusals are told; none without it.
    void SetSecurityLog(CSecurityLog* log) { m_security = log; }

    void Serve();

    // "%a, %d %b %Y %H:%M:%S GMT" in UTC with English names, whatever the
    // process's locale.
    static std::string HttpDate(std::time_t when);
    static const std::string& NotFoundResponse();
    static const std::string& ForbiddenResponse();
    static const std::string& WelcomePage();
    // The 200 header up to and without its closing line.
    static std::string OkHeader(const std::string& date, long long length);
    // The header of a live stream, whose parts are separated by kBoundary.
    static std::string StreamHeader(const std::string& date);
    // The answer to one stream too many for a camera.
    static std::string StreamsBusyResponse(int camera);
    static constexpr const char* kBoundary = "vigiloframe";
    // A camera whose picture stops changing is sent again this often, so
    // that a stream whose client has gone ends and frees its place.
    static constexpr int kStreamRepeatSeconds = 5;
    // What a stream may have queued in the kernel for its client: a client
    // that stops reading is found stalled after a picture or two, not after
    // megabytes.
    static constexpr int kStreamSendBufferBytes = 64 * 1024;

private:
    enum class ECredentials { Missing, Wrong, Right };

    void ServeGet(const std::string& path);
    void ServePost();
    // With authorisation on, the remote client's u=/p= pair must be right; a
    // refusal is answered with the missing- or wrong-credentials text.
    bool ClientAuthorised(const std::string& path, const char* missingText);
    void ServeClientList(const std::string& path);
    void ServeClientPicture(const std::string& path);
    // A browser's picture or stream: monitoring must be open and, with
    // authorisation on, the session or the path's login right; a refusal is
    // answered here.
    bool BrowserMayView(const std::string& path);
    void ServeBrowserPicture(const std::string& path);
    // The camera picture a picture path names, from the home directory.
    void SendCameraPicture(const std::string& path);
    // multipart/x-mixed-replace JPEG parts at the settings' pace until the
    // server stops, the camera goes or the client stops reading.
    void ServeStream(const std::string& path);
    // Reads header lines up to the empty one, noting the session cookie.
    void SkipHeaders();
    void RequestRead();

    ECredentials PathCredentials(const std::string& path);
    bool CheckLogin(const std::string& user, const std::string& password);
    bool PictureAllowed(const std::string& path);

    void SendText(std::string_view text);
    void SendForbidden();
    void NoteFailedLogin();
    void SendFile(CRequestFile& file, const std::string& extraHeaders = "");
    void SendRaw(CRequestFile& file);
    // The header, then the file.
    void SendBlocks(CRequestFile& file, const std::string& header);

    CSimpleHttpBlockSocket& m_socket;
    const SMonitorView& m_view;
    CLoginGuard& m_guard;
    std::string m_peer;
    std::string m_date;
    std::string m_session;
    std::function<void()> m_requestRead;
    std::function<void()> m_drop;
    CStreamHub* m_streams = nullptr;
    CSecurityLog* m_security = nullptr;
    bool m_authorised;
};

// The camera of a stream path, "/stream/" + 1..16 + ".mjpg", optionally
// followed by a query; 0 for any other path.
int StreamNumber(std::string_view path);

// The picture a path asks for: "camera2" ... "camera16" are looked for in
// that order, then "camera1"; 0 for none.
int PictureNumber(std::string_view path);
