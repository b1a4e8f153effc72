#include "capture/IpCamera.h"

#include "base/StringUtil.h"
#include "capture/FrameAlloc.h"
#include "capture/IpCameraJpeg.h"
#include "capture/RunningCameras.h"
#include "capture/StreamUrl.h"
#include "net/HttpClient.h"
#include "net/HttpResponse.h"

#include <cctype>
#include <cstdio>

namespace {

// Fetch buffer for one answer, head included.
constexpr std::size_t kFetchBufferBytes = 524288;
// Enough for the head of any answer, and for the first part of a stream.
constexpr std::size_t kProbeBytes = 16384;

// An MJPEG camera's answer: one JPEG after the other, without end.
bool IsStreamAnswer(const CHttpResponse& response) {
    return response.HasStatusLine() && response.Status() >= 200 && response.Status() <= 299 &&
           StartsWithNoCase(Trim(response.Header("content-type")), "multipart/x-mixed-replace");
}

// 1..65535, or -1.
int ParsePort(const std::string& text) {
    if (text.empty() || text.size() > 5)
        return -1;
    int port = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        port = port * 10 + (c - '0');
    }
    return port >= 1 && port <= 65535 ? port : -1;
}

// A typed URL may hold spaces or control characters; sent raw they would
// break the request line or smuggle in header lines.
std::string EncodePath(const std::string& path) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (c <= 0x20 || c >= 0x7f) {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string BuildRequest(const std::string& target, const std::string& hostHeader,
                         const std::string& authorization) {
    // Host is required by HTTP/1.1 servers; Connection: close makes the
    // camera end the answer by closing instead of waiting for a next request.
    std::string request = "GET " + target + " HTTP/1.1\r\n";
    request += "Host: " + hostHeader + "\r\n";
    request += "Pragma: no-cache\r\n";
    request += "Cache-Control: no-cache\r\n";
    request += "Connection: close\r\n";
    if (!authorization.empty())
        request += "Authorization: " + authorization + "\r\n";
    request += "\r\n";
    return request;
}

EIpFetchError FromHttpError(EHttpError error) {
    switch (error) {
    case EHttpError::None:
        return EIpFetchError::None;
    case EHttpError::BadAddress:
        return EIpFetchError::BadUrl;
    case EHttpError::Resolve:
    case EHttpError::Connect:
    case EHttpError::Send:
        return EIpFetchError::Network;
    case EHttpError::Timeout:
        return EIpFetchError::Timeout;
    case EHttpError::Cancelled:
        return EIpFetchError::Cancelled;
    case EHttpError::TooLarge:
        return EIpFetchError::TooLarge;
    case EHttpError::Malformed:
        return EIpFetchError::BadResponse;
    }
    return EIpFetchError::BadResponse;
}

bool Fail(SIpFetchResult* result, EIpFetchError error) {
    if (result)
        result->m_error = error;
    return false;
}

} // namespace

bool ParseCameraUrl(const std::string& url, std::string& host, std::string& path,
                    std::string& portText) {
    std::string rest = Trim(url);
    const std::size_t scheme = FindNoCase(rest, "http://");
    if (scheme != std::string::npos)
        rest.erase(0, scheme + 7);

    const std::size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        host = rest.substr(0, slash);
        path = rest.substr(slash + 1);
    } else {
        host = rest;
        path.clear();
    }

    portText = "80";
    if (host.empty())
        return false;
    // "[fe80::1]:8080": the colons inside the brackets belong to the address.
    if (host[0] == '[') {
        const std::size_t close = host.find(']');
        if (close != std::string::npos) {
            const std::string after = host.substr(close + 1);
            host = host.substr(1, close - 1);
            if (after.empty())
                return false;
            // Anything but ":port" after the bracket is kept as port text, so
            // that it is refused rather than silently dropped.
            portText = after[0] == ':' ? after.substr(1) : after;
            return !portText.empty();
        }
    }
    const std::size_t colon = host.find(':');
    if (colon == std::string::npos)
        return false;
    portText = host.substr(colon + 1);
    host.erase(colon);
    return !portText.empty();
}

const char* IpFetchErrorText(EIpFetchError error) {
    switch (error) {
    case EIpFetchError::None:
        return "no error";
    case EIpFetchError::NoUrl:
        return "no camera URL";
    case EIpFetchError::BadFrame:
        return "invalid frame buffer";
    case EIpFetchError::BadUrl:
        return "invalid camera URL or port";
    case EIpFetchError::Network:
        return "cannot reach the camera";
    case EIpFetchError::Timeout:
        return "the camera did not answer in time";
    case EIpFetchError::Cancelled:
        return "cancelled";
    case EIpFetchError::TooLarge:
        return "the picture is larger than 512 KB";
    case EIpFetchError::BadResponse:
        return "the camera's answer is not valid HTTP";
    case EIpFetchError::HttpStatus:
        return "the camera refused the request";
    case EIpFetchError::AuthFailed:
        return "the camera refused the user name or password";
    case EIpFetchError::NotJpeg:
        return "the camera's answer is not a JPEG picture";
    case EIpFetchError::BadCredentials:
        return "the user name or password holds a line break";
    case EIpFetchError::Resources:
        return "not enough memory or system resources for the picture";
    case EIpFetchError::StreamAnswer:
        return "the camera answers with a video stream";
    case EIpFetchError::UnsupportedScheme:
        return "the address is not an http://, rtsp:// or rtsps:// address";
    }
    return "unknown error";
}

namespace {

// Where a fetched picture goes: stretched into a frame of a fixed size, or
// whole into a buffer that takes its own size.
struct SPictureTarget {
    std::uint8_t* frame = nullptr;
    SFrameSize size{0, 0};
    std::vector<std::uint8_t>* own = nullptr;
    SFrameSize* ownSize = nullptr;
    // A running source of the camera may give the picture.
    bool running = false;

    bool Decode(const std::string& jpeg) const {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(jpeg.data());
        if (own != nullptr)
            return DecodeJpegAtOwnSize(bytes, jpeg.size(), *own, *ownSize);
        return DecodeJpegToFrame(bytes, jpeg.size(), frame, size.width, size.height);
    }
};

bool Fetch(const SIpCameraSettings& settings, const SPictureTarget& into,
           const SIpFetchOptions& options, SIpFetchResult* result) {
    if (Trim(settings.m_ipUrl).empty())
        return Fail(result, EIpFetchError::NoUrl);
    if (into.own == nullptr && (!into.frame || into.size.width < 1 || into.size.height < 1))
        return Fail(result, EIpFetchError::BadFrame);
    // A running camera gives its newest picture: no request, no wait.
    if (into.running &&
        GrabRunningCameraFrame(RunningCameraKey(settings.m_ipUrl, settings.m_ipUser,
                                                settings.m_ipPassword, settings.m_ipPort),
                               into.frame, into.size))
        return true;
    if (IsRtspUrl(settings.m_ipUrl))
        return Fail(result, EIpFetchError::StreamAnswer);
    if (!IsReadableCameraUrl(settings.m_ipUrl))
        return Fail(result, EIpFetchError::UnsupportedScheme);
    // A login written into the URL ("http://user:pass@cam/snap.jpg") is used
    // unless the user name field names one, as for stream cameras; the URL
    // without it holds none, so this happens once.
    if (const SUrlLogin login = SplitUrlLogin(Trim(settings.m_ipUrl)); login.found) {
        SIpCameraSettings plain = settings;
        plain.m_ipUrl = login.url;
        if (plain.m_ipUser.empty()) {
            plain.m_ipUser = login.user;
            plain.m_ipPassword = login.password;
        }
        return Fetch(plain, into, options, result);
    }
    // A line break would end the Digest user name's header line early and let
    // the rest pass as headers of its own; no camera account holds one.
    for (const std::string* text : {&settings.m_ipUser, &settings.m_ipPassword}) {
        if (text->find_first_of("\r\n") != std::string::npos)
            return Fail(result, EIpFetchError::BadCredentials);
    }

    std::string host, path, portText;
    const bool urlPort = ParseCameraUrl(settings.m_ipUrl, host, path, portText);
    // A port written in the URL is what the user means; the separate port
    // field applies only when the URL names none.
    const int port = urlPort ? ParsePort(portText) : settings.m_ipPort;
    if (host.empty() || port < 1 || port > 65535)
        return Fail(result, EIpFetchError::BadUrl);
    for (unsigned char c : host) {
        if (c <= 0x20 || c >= 0x7f)
            return Fail(result, EIpFetchError::BadUrl);
    }

    const std::string target = "/" + EncodePath(path);
    std::string hostHeader = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != 80)
        hostHeader += ":" + std::to_string(port);

    CHttpAuthCache localCache;
    CHttpAuthCache& auth = options.m_authCache ? *options.m_authCache : localCache;
    const bool haveUser = !settings.m_ipUser.empty();
    if (!haveUser)
        auth.Reset();

    SHttpClientOptions httpOptions;
    httpOptions.m_connectTimeoutMs = options.m_connectTimeoutMs;
    httpOptions.m_receiveTimeoutMs = options.m_receiveTimeoutMs;
    httpOptions.m_totalTimeoutMs = options.m_totalTimeoutMs;
    httpOptions.m_maxResponseBytes = kFetchBufferBytes;
    httpOptions.m_cancelFd = options.m_cancelFd;
    httpOptions.m_nameLookup = options.m_nameLookup;
    CHttpClient client(httpOptions);
    SHttpClientOptions probeOptions = httpOptions;
    probeOptions.m_maxResponseBytes = kProbeBytes;
    CHttpClient probeClient(probeOptions);
    bool probing = options.m_detectStream;

    // At most two requests: the first with what the cache knows, and after a
    // 401 one more answering the fresh challenge.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string authorization =
            haveUser ? auth.Authorization(settings.m_ipUser, settings.m_ipPassword, "GET", target)
                     : std::string();
        const std::string request = BuildRequest(target, hostHeader, authorization);
        CHttpResponse response;
        EHttpError error = (probing ? probeClient : client).Exchange(host, port, request, response);
        if (IsStreamAnswer(response))
            return Fail(result, EIpFetchError::StreamAnswer);
        if (probing && error == EHttpError::TooLarge) {
            // A picture larger than the probe: fetch it whole.
            probing = false;
            response = CHttpResponse();
            error = client.Exchange(host, port, request, response);
            if (IsStreamAnswer(response))
                return Fail(result, EIpFetchError::StreamAnswer);
        }
        if (result)
            result->m_httpError = error;
        if (error != EHttpError::None && !response.EndedBySilence())
            return Fail(result, FromHttpError(error));
        if (result)
            result->m_httpStatus = response.Status();

        if (response.HasStatusLine() && response.Status() == 401) {
            if (!haveUser || attempt == 1) {
                auth.Reset();
                return Fail(result, EIpFetchError::AuthFailed);
            }
            std::vector<SHttpChallenge> challenges;
            for (const std::string& value : response.Headers("www-authenticate")) {
                for (SHttpChallenge& challenge : ParseHttpChallenges(value))
                    challenges.push_back(std::move(challenge));
            }
            if (!auth.Accept(challenges))
                return Fail(result, EIpFetchError::AuthFailed);
            continue;
        }
        if (response.HasStatusLine() && (response.Status() < 200 || response.Status() > 299))
            return Fail(result, EIpFetchError::HttpStatus);

        // An answer cut by the time-out counts only when the decoder finds it
        // whole: it refuses a picture that ends early. A JPEG that broke off
        // is the camera's slowness; anything else is no picture at all.
        const std::string& picture = response.Body();
        if (!into.Decode(picture)) {
            const bool cutJpeg = response.EndedBySilence() && picture.size() >= 2 &&
                                 static_cast<unsigned char>(picture[0]) == 0xff &&
                                 static_cast<unsigned char>(picture[1]) == 0xd8;
            return Fail(result, cutJpeg ? EIpFetchError::Timeout : EIpFetchError::NotJpeg);
        }
        if (result) {
            result->m_httpError = EHttpError::None;
            ReadJpegSize(reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size(),
                         result->m_pictureWidth, result->m_pictureHeight);
        }
        return true;
    }
    return Fail(result, EIpFetchError::AuthFailed);
}

} // namespace

bool FetchIpFrame(const SIpCameraSettings& settings, std::uint8_t* frame, int width, int height,
                  const SIpFetchOptions& options, SIpFetchResult* result) {
    if (result)
        *result = SIpFetchResult();
    SPictureTarget target;
    target.frame = frame;
    target.size = {width, height};
    target.running = true;
    // Every caller's thread would end on an exception; a fetch that runs out
    // of memory is a failed fetch like any other.
    try {
        return Fetch(settings, target, options, result);
    } catch (const std::exception&) {
        return Fail(result, EIpFetchError::Resources);
    }
}

bool RequestIpPicture(const SIpCameraSettings& settings, SFrameSize wanted,
                      std::vector<std::uint8_t>& picture, SFrameSize& size,
                      const SIpFetchOptions& options, SIpFetchResult* result) {
    if (result)
        *result = SIpFetchResult();
    SPictureTarget target;
    if (IsOwnPictureSize(wanted)) {
        target.own = &picture;
        target.ownSize = &size;
    } else {
        if (!TryResizeFrame(picture, wanted))
            return Fail(result, EIpFetchError::BadFrame);
        target.frame = picture.data();
        target.size = wanted;
    }
    try {
        if (!Fetch(settings, target, options, result))
            return false;
    } catch (const std::exception&) {
        return Fail(result, EIpFetchError::Resources);
    }
    if (target.own == nullptr)
        size = wanted;
    return true;
}
