#include "capture/StreamUrl.h"

#include "base/StringUtil.h"

#include <cctype>
#include <cstddef>

namespace {

constexpr int kHttpDefaultPort = 80;

// Where the authority (login, host and port) of a URL begins and ends.
struct SAuthority {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t at = std::string::npos; // the '@' ending the login, if any
};

SAuthority FindAuthority(const std::string& url) {
    SAuthority a;
    const std::size_t scheme = url.find("://");
    a.begin = scheme == std::string::npos ? 0 : scheme + 3;
    a.end = url.find_first_of("/?#", a.begin);
    if (a.end == std::string::npos) {
        a.end = url.size();
    }
    // A password may hold '@' itself: the last one ends the login.
    const std::size_t at = url.rfind('@', a.end == 0 ? 0 : a.end - 1);
    if (at != std::string::npos && at >= a.begin && at < a.end) {
        a.at = at;
    }
    return a;
}

bool HasPort(const std::string& hostPort) {
    if (!hostPort.empty() && hostPort[0] == '[') {
        const std::size_t close = hostPort.find(']');
        return close != std::string::npos && close + 1 < hostPort.size() &&
               hostPort[close + 1] == ':';
    }
    return hostPort.find(':') != std::string::npos;
}

// Everything but the unreserved characters of RFC 3986 is escaped, so that
// ':', '@' or '/' in a password cannot change where the host begins.
std::string PercentEncode(const std::string& text) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%XX" becomes its byte; a '%' not followed by two hex digits stays as it is.
std::string PercentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

SUrlLogin SplitUrlLogin(const std::string& url) {
    SUrlLogin login;
    login.url = url;
    const SAuthority a = FindAuthority(url);
    if (a.at == std::string::npos) {
        return login;
    }
    const std::string userInfo = url.substr(a.begin, a.at - a.begin);
    const std::size_t colon = userInfo.find(':');
    login.found = true;
    login.user = PercentDecode(userInfo.substr(0, colon));
    login.password = colon == std::string::npos ? "" : PercentDecode(userInfo.substr(colon + 1));
    login.url = url.substr(0, a.begin) + url.substr(a.at + 1);
    return login;
}

bool IsRtspUrl(const std::string& url) {
    const std::string text = Trim(url);
    return StartsWithNoCase(text, "rtsp://") || StartsWithNoCase(text, "rtsps://");
}

bool IsReadableCameraUrl(const std::string& url) {
    const std::string text = Trim(url);
    const std::size_t mark = text.find("://");
    if (mark == std::string::npos || mark == 0) {
        return true;
    }
    // Only letters, digits, "+", "-" and "." before "://" make a scheme;
    // "host/cgi?next=http://..." has none.
    for (std::size_t i = 0; i < mark; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return true;
        }
    }
    return StartsWithNoCase(text, "http://") || IsRtspUrl(text);
}

std::string MaskCredentials(const std::string& text) {
    if (text.find("://") == std::string::npos) {
        const SAuthority a = FindAuthority(text);
        return a.at == std::string::npos ? text : "***" + text.substr(a.at);
    }
    // Every URL in the text: a log line may quote one among other words.
    std::string out;
    std::size_t pos = 0;
    for (std::size_t scheme = text.find("://"); scheme != std::string::npos;
         scheme = text.find("://", pos)) {
        const std::size_t begin = scheme + 3;
        // Spaces do not end the login: a password typed with a space in it
        // must not show. A later '@' in the words after a URL without a path
        // masks them too, which hides more than needed but never a password.
        std::size_t end = text.find_first_of("/?#\r\n\"'<>", begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::size_t at = text.rfind('@', end == begin ? begin : end - 1);
        out += text.substr(pos, begin - pos);
        if (at != std::string::npos && at >= begin && at < end) {
            out += "***";
            pos = at;
        } else {
            pos = begin;
        }
    }
    return out + text.substr(pos);
}

std::string StreamUrlWithLogin(const std::string& url, const std::string& user,
                               const std::string& password, int portField) {
    std::string text = Trim(url);
    if (text.find("://") == std::string::npos) {
        text = "http://" + text;
    }
    const SAuthority a = FindAuthority(text);
    const std::size_t hostBegin = a.at == std::string::npos ? a.begin : a.at + 1;
    std::string login;
    if (!user.empty()) {
        login = PercentEncode(user) + ":" + PercentEncode(password) + "@";
    } else if (const SUrlLogin typed = SplitUrlLogin(text); typed.found) {
        // A login typed into the URL is encoded afresh, so that a space or a
        // lone '%' in it reaches the camera as typed.
        login = PercentEncode(typed.user) +
                (typed.password.empty() ? "" : ":" + PercentEncode(typed.password)) + "@";
    }
    std::string hostPort = text.substr(hostBegin, a.end - hostBegin);
    const bool rtsp = IsRtspUrl(text);
    if (!HasPort(hostPort) && portField > 0 && portField <= 65535 &&
        !(rtsp && portField == kHttpDefaultPort)) {
        hostPort += ":" + std::to_string(portField);
    }
    return text.substr(0, a.begin) + login + hostPort + text.substr(a.end);
}
