#pragma once

#include "base/Frame.h"
#include "net/HttpAuth.h"
#include "net/HttpClient.h"
#include "net/HttpNameLookup.h"

#include <cstdint>
#include <string>
#include <vector>

// What the network camera source needs of a camera record; the controller
// fills it from the record, so capture does not depend on the configuration.
struct SIpCameraSettings {
    std::string m_ipUrl;
    int m_ipPort = 80;
    std::string m_ipUser;
    std::string m_ipPassword;
};

// Splits a camera URL into host, path (without the leading "/") and port
// text ("80" when the URL names none). An optional "http://" is dropped,
// whatever its case; a bracketed IPv6 host keeps its colons. Returns true
// when the URL itself names a port (a non-empty port text after ":").
bool ParseCameraUrl(const std::string& url, std::string& host, std::string& path,
                    std::string& portText);

enum class EIpFetchError {
    None,
    NoUrl,       // empty URL: nothing was attempted
    BadFrame,    // no frame buffer, or a frame size below 1 x 1
    BadUrl,      // no host, or an invalid port
    Network,     // lookup, connect or send failed (m_httpError says which)
    Timeout,     // no connection or no answer in time
    Cancelled,   // the owner asked the fetch to stop
    TooLarge,    // the answer exceeds the 512 KB fetch buffer
    BadResponse, // not a readable HTTP answer
    HttpStatus,  // the camera answered with a status other than 2xx
    AuthFailed,  // 401 without credentials, or credentials refused
    NotJpeg,     // the picture does not decode as JPEG
    // The user name or password holds a line break; nothing was sent.
    BadCredentials,
    // Memory or another system resource ran out during the fetch.
    Resources,
    // The camera answers with an endless MJPEG stream
    // (multipart/x-mixed-replace): it is to be read as a stream.
    StreamAnswer,
    // The URL names a scheme no camera reader here speaks ("https://").
    UnsupportedScheme,
};

const char* IpFetchErrorText(EIpFetchError error);

struct SIpFetchOptions {
    int m_connectTimeoutMs = 3000;
    int m_receiveTimeoutMs = 3000;
    int m_totalTimeoutMs = 15000;
    // Readable descriptor = give up at once (-1: none).
    int m_cancelFd = -1;
    // Remembers the camera's last authentication challenge between fetches;
    // null: each fetch learns it anew (one refused request more per frame).
    CHttpAuthCache* m_authCache = nullptr;
    // The camera's name lookups, kept between fetches so that a hanging name
    // server holds one lookup thread, not one per fetch; null: one per fetch.
    CHttpNameLookup* m_nameLookup = nullptr;
    // Read only the head of a large answer first, so that a camera that
    // answers with an endless stream is told at once (StreamAnswer) instead
    // of after the 512 KB buffer has filled. A large picture then costs one
    // request more: meant for a camera's first fetch.
    bool m_detectStream = false;
};

struct SIpFetchResult {
    EIpFetchError m_error = EIpFetchError::None;
    int m_httpStatus = 0;                      // of the last answer, 0 for a bare picture or none
    EHttpError m_httpError = EHttpError::None; // the transport's own reason
    // The picture's own size, before any stretch to the frame; 0 x 0 when no
    // picture came.
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
};

// Given where a frame size is asked for (a network camera source, a
// preview), keeps the camera's pictures at their own size; any side below 1
// means the same.
inline constexpr SFrameSize kOwnPictureSize{0, 0};
inline bool IsOwnPictureSize(SFrameSize size) {
    return size.width < 1 || size.height < 1;
}

// One picture of the camera drawn stretched into frame (width x height, BGR,
// bottom row first). A network camera source of it running in this process
// (RunningCameras.h) gives its newest current frame, without a request;
// otherwise an RTSP camera fails with StreamAnswer and any other is asked
// over HTTP: one blocking exchange with time-outs. On failure false, with the
// frame left as the caller prepared it. A camera that keeps the connection
// open after an answer without a length is read until it falls silent for
// the receive time-out; what arrived counts when it decodes as a whole JPEG.
// Never throws.
bool FetchIpFrame(const SIpCameraSettings& settings, std::uint8_t* frame, int width, int height,
                  const SIpFetchOptions& options = {}, SIpFetchResult* result = nullptr);

// One picture asked of the camera itself over HTTP, never of a running
// source: what a source's own fetches use. wanted is the frame size the
// picture is stretched to, or kOwnPictureSize for the picture as it comes;
// picture is resized to hold it and size tells the size delivered. On
// failure false with size untouched; picture is then scratch. Never throws.
bool RequestIpPicture(const SIpCameraSettings& settings, SFrameSize wanted,
                      std::vector<std::uint8_t>& picture, SFrameSize& size,
                      const SIpFetchOptions& options = {}, SIpFetchResult* result = nullptr);
