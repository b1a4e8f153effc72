// Feeds arbitrary bytes to what a camera's answer and a typed camera URL go
// through: the HTTP answer reader, the login challenges and the answer to
// them, and the URL helpers. No input may crash or hang; a password written
// into a URL never shows once the URL is masked, and a login split off a URL
// leaves none behind.
//
//   make fuzz
//   build-fuzz/fuzz/fuzz-camera-text -jobs=1 -max_total_time=600 CORPUS_DIR

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture/StreamUrl.h"
#include "net/HttpAuth.h"
#include "net/HttpResponse.h"

namespace {

[[noreturn]] void Broken(const char* what, const std::string& text) {
    std::fprintf(stderr, "fuzz-camera-text: %s: %s\n", what, text.c_str());
    std::abort();
}

void Answer(const std::string& bytes) {
    // Everything received so far, in two steps, as a socket delivers it.
    CHttpResponse response;
    CHttpResponse::EState state = response.Update(bytes.substr(0, bytes.size() / 2), false);
    if (state == CHttpResponse::EState::NeedMore) {
        state = response.Update(bytes, true);
    }
    if (state == CHttpResponse::EState::NeedMore) {
        response.EndBySilence(bytes);
    }
    CHttpAuthCache cache;
    for (const std::string& value : response.Headers("WWW-Authenticate")) {
        if (cache.Accept(ParseHttpChallenges(value))) {
            (void)cache.Authorization("user", "pass", "GET", "/snap.jpg");
        }
    }
    CHttpAuthCache raw;
    if (raw.Accept(ParseHttpChallenges(bytes))) {
        (void)raw.Authorization("user", "pass", "GET", "/snap.jpg");
    }
}

void Url(const std::string& text) {
    (void)IsRtspUrl(text);
    (void)IsReadableCameraUrl(text);
    (void)MaskCredentials(text);
    (void)StreamUrlWithLogin(text, "", "", 8554);
    (void)StreamUrlWithLogin(text, "admin", text, 80);
    const SUrlLogin login = SplitUrlLogin(text);
    if (login.found && SplitUrlLogin(login.url).found) {
        Broken("a login is left after splitting it off", text);
    }

    // The input as the password of a camera URL, alone and inside a line:
    // neither may show it. Characters that end a URL's login cannot be part
    // of a typed one, so they are left out.
    std::string secret;
    for (char c : text) {
        if (std::string("/?#\r\n\"'<>").find(c) == std::string::npos) {
            secret += c;
        }
    }
    const std::string url = "rtsp://admin:" + secret + "@cam/live";
    if (MaskCredentials(url) != "rtsp://***@cam/live" ||
        MaskCredentials("Opening " + url + " failed") != "Opening rtsp://***@cam/live failed") {
        Broken("a password shows through the mask", url);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Answer(text);
    Url(text);
    return 0;
}
