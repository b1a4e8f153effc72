/*
 * Answers one HTTP connection of the monitoring server. Serve reads the request line and the
 * headers, keeping any session cookie. It sends GET to the welcome page, the home page, camera
 * pictures, client lists or a live MJPEG stream, and POST to the login form. Access rests on the
 * shared view's settings, a session known to the login guard, or credentials in the query.
 * Failures are charged to the guard and noted in the optional security log. The m_requestRead
 * callback runs once the request is fully read, before any reply.
 */
#include "monitor/MonitorRequest.h"

#include "base/Limits.h"
#include "base/StringUtil.h"
#include "monitor/LoginGuard.h"
#include "monitor/SecurityLog.h"
#include "monitor/StreamHub.h"
#include "net/SimpleBlockSocketException.h"
#include "net/SimpleHttpBlockSocket.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/socket.h>
#include <vector>

namespace {

constexpr const char* kServerName = "Corvane Remote Monitor Sevice";

// Header lines and the login form's body are read whole up to the buffer's
// size, so a cookie or a long password is not cut at 99 bytes.
constexpr int kHeaderLineSize = CSimpleHttpBlockSocket::kBufferSize;

// The text from 5 bytes after `at` up to the next "&"; "" when `at` is npos
// or no "&" follows.
std::string ValueAfter(const std::string& body, std::size_t at) {
    // At least five bytes must follow at, the length of a key such as "type=" with its "=". For
    // body "type=auth&user=ann&pass=pw&", at 0 yields "auth", while a last "pass=pw" with no
    // trailing "&" yields "".
    if (at == std::string::npos || at + 5 > body.size()) {
        return "";
    }
    const std::size_t end = body.find('&', at + 5);
    if (end == std::string::npos) {
        return "";
    }
    return body.substr(at + 5, end - at - 5);
}

bool IsCameraPath(const std::string& path) {
    for (int k = 1; k <= kSlotCount; ++k) {
        // Only the exact paths /camera1.jpg to /camera<kSlotCount>.jpg match; /camera01.jpg or a
        // path with a query does not.
        if (path == "/camera" + std::to_string(k) + ".jpg") {
            return true;
        }
    }
    return false;
}

// The value of our cookie in a "Cookie:" header line, "" when absent.
std::string SessionFromCookieLine(std::string_view line) {
    if (!StartsWithNoCase(line, "Cookie:")) {
        return "";
    }
    const std::string name = std::string(CMonitorRequest::kSessionCookie) + "=";
    std::size_t at = 0;
    while ((at = line.find(name, at)) != std::string_view::npos) {
        // The name counts only at a cookie's start: right after "Cookie:" (offset 7), or after a
        // space or ";". A longer cookie name that merely ends with ours is passed over, and the
        // search goes on.
        if (at == 7 || line[at - 1] == ' ' || line[at - 1] == ';') {
            const std::size_t start = at + name.size();
            // The value ends at ";", a space, CR or LF, or else runs to the line's end.
            const std::size_t end = line.find_first_of("; \r\n", start);
            return std::string(line.substr(
                start, end == std::string_view::npos ? std::string_view::npos : end - start));
        }
        at += name.size();
    }
    return "";
}

} // namespace

int StreamNumber(std::string_view path) {
    constexpr std::string_view kPrefix = "/stream/";
    constexpr std::string_view kSuffix = ".mjpg";
    if (path.substr(0, kPrefix.size()) != kPrefix) {
        return 0;
    }
    path.remove_prefix(kPrefix.size());
    const std::size_t query = path.find('?');
    if (query != std::string_view::npos) {
        path = path.substr(0, query);
    }
    // The path must be longer than the suffix, so at least one character is left for the number.
    if (path.size() <= kSuffix.size() || path.substr(path.size() - kSuffix.size()) != kSuffix) {
        return 0;
    }
    const std::string_view digits = path.substr(0, path.size() - kSuffix.size());
    // Worked: "/stream/3.mjpg?t=1" loses its prefix and query, leaving digits "3", so 3 when
    // kSlotCount allows it. "/stream/03.mjpg", "/stream/.mjpg", a non-digit or three digits give
    // 0, the value for no stream.
    if (digits.empty() || digits.size() > 2 || digits[0] == '0') {
        return 0;
    }
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        number = number * 10 + (c - '0');
    }
    return number <= kSlotCount ? number : 0;
}

int PictureNumber(std::string_view path) {
    // The first k from 2 upward whose text appears anywhere in the path is taken. "camera1" is
    // tried only when none matched, since its text also begins "camera10" to "camera19".
    for (int k = 2; k <= kSlotCount; ++k) {
        if (path.find("camera" + std::to_string(k)) != std::string_view::npos) {
            return k;
        }
    }
    return path.find("camera1") != std::string_view::npos ? 1 : 0;
}

CMonitorRequest::CMonitorRequest(CSimpleHttpBlockSocket& socket, const SMonitorView& view,
                                 CLoginGuard& guard, std::string peer, std::string date)
    : m_socket(socket), m_view(view), m_guard(guard), m_peer(std::move(peer)),
      m_date(std::move(date)), m_authorised(!view.authEnabled) {}

std::string CMonitorRequest::HttpDate(std::time_t when) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    // gmtime_r fills utc without shared state, and the % 7 and % 12 keep the table indexes in
    // range.
    gmtime_r(&when, &utc);
    char text[64];
    // Gives the fixed-width form: three-letter day and month, two-digit day and time fields, and
    // the zone GMT.
    std::snprintf(text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d GMT", kDays[utc.tm_wday % 7],
                  utc.tm_mday, kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour,
                  utc.tm_min, utc.tm_sec);
    return text;
}

const std::string& CMonitorRequest::NotFoundResponse() {
    // The stated length (66) is two more than the body, as clients expect it.
    static const std::string text =
        std::string("HTTP/1.0 404 File Not Found\r\nServer: ") + kServerName +
        "\r\nContent-Type: text/html\r\nAccept-Ranges: bytes\r\nContent-Length: 66\r\n\r\n"
        "<html><h1><body>HTTP/1.0 404 File Not Found</h1></body></html>\r\n";
    return text;
}

const std::string& CMonitorRequest::ForbiddenResponse() {
    static const std::string body = "<html><body><h1>HTTP/1.0 403 Forbidden</h1></body></html>\r\n";
    // Built once on first use; the stated length is counted from body, so the two stay in step.
    static const std::string text =
        std::string("HTTP/1.0 403 Forbidden\r\nServer: ") + kServerName +
        "\r\nContent-Type: text/html\r\nAccept-Ranges: bytes\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    return text;
}

const std::string& CMonitorRequest::WelcomePage() {
    static const std::string page = "<html>\r\n"
                                    "<head><title></title></head>\r\n"
                                    "<body>\r\n"
                                    "<p align=\"center\">Welcom</p>\r\n"
                                    "<h3 align=\"center\"><a href=\"Default.htm\">Corvane "
                                    "Vigilo</a></h3>\r\n"
                                    "<p>Finish</p>\r\n"
                                    "<p>\xA1\xA1</p>\r\n"
                                    "</body>\r\n"
                                    "</html>\r\n"
                                    "\r\n";
    return page;
}

std::string CMonitorRequest::OkHeader(const std::string& date, long long length) {
    // Ends with one CRLF after Content-Length; callers append any further header lines and the
    // blank line that ends the header.
    return std::string("HTTP/1.0 200 OK\r\nServer: ") + kServerName + "\r\nDate: " + date +
           "\r\nContent-Type: text/html\r\nAccept-Ranges: bytes\r\nContent-Length: " +
           std::to_string(length) + "\r\n";
}

std::string CMonitorRequest::StreamHeader(const std::string& date) {
    // A complete header, blank line included. Each part that follows starts with "--" and
    // kBoundary, and the stream ends with the boundary followed by "--".
    return std::string("HTTP/1.0 200 OK\r\nServer: ") + kServerName + "\r\nDate: " + date +
           "\r\nContent-Type: multipart/x-mixed-replace; boundary=" + kBoundary +
           "\r\nCache-Control: no-cache, no-store\r\nPragma: no-cache\r\nConnection: "
           "close\r\n\r\n";
}

std::string CMonitorRequest::StreamsBusyResponse(int camera) {
    const std::string body = "Camera " + std::to_string(camera) + " already has " +
                             std::to_string(CStreamHub::kMaxClientsPerCamera) +
                             " live streams. Please try again later.\r\n";
    // Retry-After asks the client to come back in ten seconds; the body names the camera and the
    // per-camera limit.
    return std::string("HTTP/1.0 503 Service Unavailable\r\nServer: ") + kServerName +
           "\r\nContent-Type: text/plain\r\nRetry-After: 10\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

void CMonitorRequest::RequestRead() {
    // GET and POST call this after their last read and before any reply; it does nothing when no
    // callback was set.
    if (m_requestRead) {
        m_requestRead();
    }
}

void CMonitorRequest::Serve() {
    char line[kRequestLineSize];
    // Only the request line goes into this fixed buffer; the returned length says how many bytes
    // it holds.
    const int length = m_socket.ReadHeaderLine(line, sizeof line, kTimeoutSeconds);
    // Kept with its length: a NUL inside the path must not hide what follows.
    const std::string request(line, static_cast<std::size_t>(length));
    // Worked: "GET /camera1.jpg HTTP/1.0" gives first 3 and second 16, so method "GET" and path
    // "/camera1.jpg". A line without a second space gets no reply.
    const std::size_t first = request.find(' ');
    const std::size_t second =
        first == std::string::npos ? std::string::npos : request.find(' ', first + 1);
    if (second == std::string::npos) {
        return;
    }
    const std::string method = request.substr(0, first);
    const std::string path = request.substr(first + 1, second - first - 1);
    // Method names compare without regard to case; any method other than GET or POST gets no
    // reply.
    if (EqualsNoCase(method, "GET")) {
        // GET reads its headers here and POST inside ServePost, so the session cookie is known
        // before any access check.
        SkipHeaders();
        RequestRead();
        ServeGet(path);
    } else if (EqualsNoCase(method, "POST")) {
        ServePost();
    }
}

void CMonitorRequest::SkipHeaders() {
    std::vector<char> line(kHeaderLineSize);
    // Reads until the blank line that ends the header. A later cookie line carrying a session
    // replaces an earlier one; all other lines are dropped.
    for (;;) {
        const int length = m_socket.ReadHeaderLine(line.data(), kHeaderLineSize, kTimeoutSeconds);
        const std::string_view text(line.data(), static_cast<std::size_t>(length));
        if (text == "\r\n") {
            return;
        }
        std::string session = SessionFromCookieLine(text);
        if (!session.empty()) {
            m_session = std::move(session);
        }
    }
}

void CMonitorRequest::ServeGet(const std::string& path) {
    // Branches are tried in order: the fixed welcome page, live streams, then paths without a
    // query. Those serve only the default page, "/" or an exact camera picture. Every path with a
    // query goes to the client or browser handlers.
    if (EqualsNoCase(path, "/custom")) {
        const std::string& page = WelcomePage();
        SendText(OkHeader(m_date, static_cast<long long>(page.size())) + "\r\n" + page);
        return;
    }
    if (path.rfind("/stream/", 0) == 0) {
        ServeStream(path);
        return;
    }
    if (path.find('?') == std::string::npos) {
        // A path containing default.htm, or just "/", falls through to the 404 when the file does
        // not open.
        if (path.find("default.htm") != std::string::npos || path == "/") {
            CRequestFile file = OpenRequestFile(m_view.homeDir, path, m_authorised);
            if (file.IsOpen()) {
                SendFile(file);
                return;
            }
        } else if (IsCameraPath(path)) {
            // Without a query, PictureAllowed can only pass when authentication is off or the
            // session cookie is valid.
            if (!PictureAllowed(path)) {
                SendForbidden();
                return;
            }
            CRequestFile file = OpenRequestFile(m_view.homeDir, path, m_authorised);
            if (file.IsOpen()) {
                // SendRaw sends the file's bytes with no HTTP header before them.
                SendRaw(file);
            } else {
                SendText(NotFoundResponse());
            }
            return;
        }
        SendText(NotFoundResponse());
        return;
    }
    // "clientlist" is matched first, because its text also contains "client".
    if (path.find("clientlist") != std::string::npos) {
        ServeClientList(path);
    } else if (path.find("client") != std::string::npos && path.find("img") != std::string::npos) {
        ServeClientPicture(path);
    } else {
        ServeBrowserPicture(path);
    }
}

void CMonitorRequest::ServePost() {
    SkipHeaders();
    std::vector<char> line(kHeaderLineSize);
    // The form body is taken as the single line after the headers, up to the buffer's size.
    const int length = m_socket.ReadHeaderLine(line.data(), kHeaderLineSize, kTimeoutSeconds);
    const std::string body(line.data(), static_cast<std::size_t>(length));
    RequestRead();
    const std::size_t type = body.find("type");
    // A body with no "type" key gets a 404; any type other than "auth" gets no reply at all.
    if (type == std::string::npos) {
        SendText(NotFoundResponse());
        return;
    }
    if (ValueAfter(body, type) != "auth") {
        return;
    }
    // The first "pass" and "user" found are used; a key that is absent, or not followed by "&",
    // gives an empty value.
    const std::string password = ValueAfter(body, body.find("pass"));
    const std::string user = ValueAfter(body, body.find("user"));
    if (CheckLogin(user, password)) {
        // After a successful login, default.htm is opened as authorised whatever m_authorised
        // holds. No cookie is added when NewSession returned an empty token.
        CRequestFile file = OpenRequestFile(m_view.homeDir, "default.htm", true);
        if (!file.IsOpen()) {
            SendText(NotFoundResponse());
            return;
        }
        // The session lets this browser fetch the pictures of the page.
        std::string cookie;
        const std::string session = m_guard.NewSession();
        if (!session.empty()) {
            cookie = std::string("Set-Cookie: ") + kSessionCookie + "=" + session +
                     "; Path=/; HttpOnly; SameSite=Strict\r\n";
        }
        SendFile(file, cookie);
        return;
    }
    // A wrong or refused login gets auth_again.htm, or no reply when that file cannot be opened.
    CRequestFile file = OpenRequestFile(m_view.homeDir, "auth_again.htm", false);
    if (file.IsOpen()) {
        SendFile(file);
    }
}

bool CMonitorRequest::CheckLogin(const std::string& user, const std::string& password) {
    // An address that keeps failing waits; its tries in the meantime fail
    // without a look at the password.
    if (!m_guard.MayTry(m_peer)) {
        // A refused try is only noted. Failed is not called, so the wait does not grow while it
        // lasts.
        if (m_security) {
            m_security->Note(CSecurityLog::EEvent::LoginLocked, m_peer);
        }
        return false;
    }
    // Success clears the address's failure record, so its next failures count again from one.
    if (user == m_view.userName && password == m_view.password) {
        m_guard.Succeeded(m_peer);
        return true;
    }
    NoteFailedLogin();
    return false;
}

CMonitorRequest::ECredentials CMonitorRequest::PathCredentials(const std::string& path) {
    // Worked: "/img?u=ann&p=pw" has u at 5 and p at 11. The user is the 3 bytes from 7, "ann",
    // which skips the "&", and the password is everything after "p=", "pw".
    const std::size_t u = path.find("u=");
    const std::size_t p = path.find("p=");
    if (u == std::string::npos || p == std::string::npos) {
        return ECredentials::Missing;
    }
    // The user name runs up to the one separator before "p="; "p=" right
    // after "u=" leaves no room for one and never matches.
    if (p < u + 3) {
        // This case is charged like a wrong password: a counted failure while the address may try,
        // otherwise a locked note.
        if (m_guard.MayTry(m_peer)) {
            NoteFailedLogin();
        } else if (m_security) {
            m_security->Note(CSecurityLog::EEvent::LoginLocked, m_peer);
        }
        return ECredentials::Wrong;
    }
    const std::string user = path.substr(u + 2, p - u - 3);
    const std::string password = path.substr(p + 2);
    return CheckLogin(user, password) ? ECredentials::Right : ECredentials::Wrong;
}

bool CMonitorRequest::PictureAllowed(const std::string& path) {
    // Disabled authentication or a valid session lets a picture through. Otherwise only query
    // credentials do, and PathCredentials checks and counts them.
    if (!m_view.authEnabled || m_guard.IsSession(m_session)) {
        return true;
    }
    return path.find('?') != std::string::npos && PathCredentials(path) == ECredentials::Right;
}

bool CMonitorRequest::ClientAuthorised(const std::string& path, const char* missingText) {
    if (!m_view.authEnabled) {
        return true;
    }
    // Each failing case sends its own reply, so callers just return on false.
    switch (PathCredentials(path)) {
    case ECredentials::Missing:
        SendText(missingText);
        return false;
    case ECredentials::Wrong:
        SendText("Error:Incorrect user name or password.Failed to pass authorization.");
        return false;
    case ECredentials::Right:
        break;
    }
    return true;
}

void CMonitorRequest::ServeClientList(const std::string& path) {
    if (!m_view.allowWebBrowser && !m_view.allowRemoteClient) {
        SendText("Error:only available for web browser request.");
        return;
    }
    if (!ClientAuthorised(path, "Error:Require user name and password.")) {
        return;
    }
    // Worked: 3 available cameras and 2 monitored slots give "no=2?1=camera1.jpg?2=camera2.jpg"; a
    // negative minimum gives "no=0".
    const int count = std::max(0, std::min(m_view.availableCameras, m_view.monitoredSlots));
    std::string text = "no=" + std::to_string(count);
    for (int k = 1; k <= count; ++k) {
        text += "?" + std::to_string(k) + "=camera" + std::to_string(k) + ".jpg";
    }
    SendText(text);
}

void CMonitorRequest::ServeClientPicture(const std::string& path) {
    if (!m_view.allowWebBrowser && !m_view.allowRemoteClient) {
        SendText("only for web browser,not accept client");
        return;
    }
    if (!ClientAuthorised(path, "Error:Require the user name and password.")) {
        return;
    }
    SendCameraPicture(path);
}

void CMonitorRequest::SendCameraPicture(const std::string& path) {
    const int number = PictureNumber(path);
    // A path with no camera number, or a picture that will not open, gets no reply at all.
    if (number == 0) {
        return;
    }
    CRequestFile file =
        OpenRequestFile(m_view.homeDir, "camera" + std::to_string(number) + ".jpg", m_authorised);
    if (file.IsOpen()) {
        SendFile(file);
    }
}

bool CMonitorRequest::BrowserMayView(const std::string& path) {
    if (!m_view.allowWebBrowser && !m_view.allowRemoteClient) {
        SendText("Error:only for remote client,not accept web browser request");
        return false;
    }
    // Picture access is checked only after the allow settings, and a refusal is answered with 403
    // and noted.
    if (!PictureAllowed(path)) {
        SendForbidden();
        return false;
    }
    return true;
}

void CMonitorRequest::ServeBrowserPicture(const std::string& path) {
    if (!BrowserMayView(path)) {
        return;
    }
    SendCameraPicture(path);
}

void CMonitorRequest::ServeStream(const std::string& path) {
    const int camera = StreamNumber(path);
    // A path with no valid stream number, or a request with no stream hub, gets 404 before any
    // access check.
    if (camera == 0 || !m_streams) {
        SendText(NotFoundResponse());
        return;
    }
    if (!BrowserMayView(path)) {
        return;
    }
    CStreamHub::STicket ticket;
    // Only Joined goes on. A full camera is noted and told to retry later, and a missing camera or
    // a closed hub gets 404.
    switch (m_streams->Join(camera, ticket, m_drop)) {
    case CStreamHub::EJoin::Joined:
        break;
    case CStreamHub::EJoin::Busy:
        if (m_security) {
            m_security->Note(CSecurityLog::EEvent::StreamsBusy, m_peer);
        }
        SendText(StreamsBusyResponse(camera));
        return;
    case CStreamHub::EJoin::NoCamera:
    case CStreamHub::EJoin::Closed:
        SendText(NotFoundResponse());
        return;
    }
    // The place is given back however the stream ends, a dead client included.
    struct SLeave {
        CStreamHub& hub;
        const CStreamHub::STicket& ticket;
        ~SLeave() { hub.Leave(ticket); }
    } leave{*m_streams, ticket};

    // The kernel would otherwise take megabytes for a client that does not
    // read, and the stream would look alive all that time.
    const int sendBuffer = kStreamSendBufferBytes;
    ::setsockopt(m_socket.Handle(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    SendText(StreamHeader(m_date));
    CClock& clock = m_streams->Clock();
    // Worked: fps 2 gives 500 ms; fps 0 is clamped to 1, which is 1000 ms; fps 9 is clamped to 5,
    // which is 200 ms.
    const std::chrono::milliseconds period(1000 / std::clamp(m_view.fps, 1, 5));
    std::uint64_t serial = 0;
    CClock::MonoTime due = clock.Monotonic();
    CClock::MonoTime repeat = due;
    for (;;) {
        // Next gets the serial last sent and two times set after each send: one period ahead and
        // kStreamRepeatSeconds ahead. A frame without JPEG bytes ends the loop.
        const CStreamHub::SFrame frame = m_streams->Next(ticket, serial, due, repeat);
        if (!frame.m_jpeg) {
            break;
        }
        serial = frame.m_serial;
        due = clock.Monotonic() + period;
        repeat = clock.Monotonic() + std::chrono::seconds(kStreamRepeatSeconds);
        // Each part is the boundary, its own type and length headers, the JPEG bytes, then CRLF.
        const std::string head = std::string("--") + kBoundary +
                                 "\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                 std::to_string(frame.m_jpeg->size()) + "\r\n\r\n";
        // A client that takes longer than the time-out for one part is gone:
        // the send throws and the stream ends.
        m_socket.SendAll(head.data(), static_cast<int>(head.size()), kTimeoutSeconds, true);
        m_socket.SendAll(frame.m_jpeg->data(), static_cast<int>(frame.m_jpeg->size()),
                         kTimeoutSeconds, true);
        m_socket.SendAll("\r\n", 2, kTimeoutSeconds);
    }
    // The closing delimiter tells the browser the stream ended on purpose.
    const std::string end = std::string("--") + kBoundary + "--\r\n";
    // Reached only when Next ended the stream; a send that threw skips this delimiter.
    SendText(end);
}

void CMonitorRequest::NoteFailedLogin() {
    // The guard is charged before the note, so the wait already applies to the address's next try.
    m_guard.Failed(m_peer);
    if (m_security) {
        m_security->Note(CSecurityLog::EEvent::FailedLogin, m_peer);
    }
}

void CMonitorRequest::SendForbidden() {
    if (m_security) {
        m_security->Note(CSecurityLog::EEvent::Forbidden, m_peer);
    }
    SendText(ForbiddenResponse());
}

void CMonitorRequest::SendText(std::string_view text) {
    m_socket.SendAll(text.data(), static_cast<int>(text.size()), kTimeoutSeconds);
}

void CMonitorRequest::SendFile(CRequestFile& file, const std::string& extraHeaders) {
    // OkHeader's single CRLF is followed by any extra header lines, a Last-Modified line from the
    // file's time, and the blank line.
    SendBlocks(file, OkHeader(m_date, file.Size()) + extraHeaders +
                         "Last-Modified: " + HttpDate(file.Modified()) + "\r\n\r\n");
}

void CMonitorRequest::SendRaw(CRequestFile& file) {
    SendBlocks(file, "");
}

void CMonitorRequest::SendBlocks(CRequestFile& file, const std::string& header) {
    // The header leaves together with the file, which goes from the file to
    // the socket without passing through a buffer here. A file cut short
    // while it is sent ends the answer there: nothing but its own bytes go
    // out.
    if (!header.empty()) {
        m_socket.SendAll(header.data(), static_cast<int>(header.size()), kTimeoutSeconds, true);
    }
    // The file goes straight from its descriptor to the socket, file.Size() bytes of it.
    m_socket.SendFile(file.Fd(), file.Size(), kTimeoutSeconds);
}
