#pragma once

#include <string>

// URLs of network cameras that are read as continuous streams.

// The camera speaks RTSP: its URL starts with "rtsp://" or "rtsps://" (any case).
bool IsRtspUrl(const std::string& url);

// The URL is one a camera reader here speaks: http://, rtsp://, rtsps://, or
// no scheme at all (http:// is meant).
bool IsReadableCameraUrl(const std::string& url);

// The URL with its user name and password, if it holds any, replaced by
// "***": the form of a camera URL that may be shown or logged. A text with
// several URLs ("scheme://...") gets each of them masked.
std::string MaskCredentials(const std::string& text);

// A login written into a URL ("http://user:pa%40ss@cam/..."), split off: the
// URL without it, and the user name and password percent-decoded. `found` is
// false, and the URL unchanged, when it holds none.
struct SUrlLogin {
    bool found = false;
    std::string url;
    std::string user;
    std::string password;
};
SUrlLogin SplitUrlLogin(const std::string& url);

// The URL FFmpeg is given for the camera, never to be shown: "http://" is
// put in front of a URL without a scheme; a user name, when given, replaces
// any login written in the URL, both percent-encoded; the port field applies
// when the URL names no port (for RTSP only when it is not the HTTP default
// 80, which every record carries unless the user changed it).
std::string StreamUrlWithLogin(const std::string& url, const std::string& user,
                               const std::string& password, int portField);
