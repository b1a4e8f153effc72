/*
 * Tests fetching one IP camera picture over HTTP with FetchIpFrame, then the CIpCameraWorker that
 * fetches repeatedly in the background. The fetch tests cover the exact request bytes, the many
 * forms of answer a camera may give, the 512 KB answer limit, time-outs, and URLs or credentials
 * refused before any connection. They also cover Basic and Digest challenges answered through a
 * shared CHttpAuthCache. Each test runs a CTestHttpServer whose handler chooses the reply, and
 * fills the frame with Prepared() first, so a failed fetch can be checked to leave it untouched.
 * The worker tests check which picture is handed over and whether it counts as fresh, and that
 * Stop is prompt and pauses follow the injected clock.
 */
#include "capture/IpCamera.h"
#include "base/Clock.h"
#include "base/Frame.h"
#include "capture/IpCameraFixture.h"
#include "capture/IpCameraWorker.h"
#include "net/Crypto.h"
#include "net/HttpAuth.h"
#include "support/SilentListener.h"
#include "support/TestHttpServer.h"
#include "support/TestJpeg.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <turbojpeg.h>

namespace {

using namespace ipcamtest;

// Noise does not compress: a real JPEG well over the 512 KB fetch buffer.
std::string HugeJpeg() {
    // The fixed seed 7 makes the noise, and so the encoded size, the same on every run; quality
    // 100 with 4:4:4 sampling keeps the JPEG far larger than the pixels' 921600 bytes could
    // compress to.
    const int width = 640, height = 480;
    Bytes pixels(FrameBytes(width, height));
    std::mt19937 random(7);
    for (auto& p : pixels)
        p = static_cast<std::uint8_t>(random());
    return AsText(EncodeJpeg(pixels, width, height, TJPF_BGR, TJSAMP_444, 100));
}

// ---- One fetch --------------------------------------------------------------

TEST(IpCameraFetchTest, SendsTheRequestBytes) {
    CTestHttpServer server(
        [](const std::string&, int) { return STestReply{TestHttpOk(CameraPicture())}; });
    // The port is needed as text because the expected Host header, and the first case's URL, spell
    // it out.
    const std::string port = std::to_string(server.Port());
    // A full URL carries its own port, so the closed m_ipPort of the first case would refuse the
    // fetch if it were used. A bare host takes m_ipPort and the path "/". In the third case the
    // outer spaces are trimmed, while the inner space and CR LF are percent-encoded, so the URL
    // cannot add a header line.
    const struct {
        std::string url;
        int ipPort;
        std::string request;
    } cases[] = {
        {"http://127.0.0.1:" + port + "/snapshot.jpg", ClosedTestPort(),
         "GET /snapshot.jpg HTTP/1.1\r\nHost: 127.0.0.1:" + port +
             "\r\nPragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n"},
        {"127.0.0.1", server.Port(),
         "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port +
             "\r\nPragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n"},
        {" localhost/cgi bin/pic?x=1\r\nX-Injected: 1 ", server.Port(),
         "GET /cgi%20bin/pic?x=1%0D%0AX-Injected:%201 HTTP/1.1\r\nHost: localhost:" + port +
             "\r\nPragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n"},
    };
    // One server serves every case and keeps all requests, so the expected count grows by one per
    // case.
    std::size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        SIpCameraSettings settings;
        settings.m_ipUrl = c.url;
        settings.m_ipPort = c.ipPort;
        Bytes frame = Prepared();
        EXPECT_TRUE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, Patient()));
        // Exactly one request per fetch: no retry and no second connection for these plain
        // answers.
        ASSERT_EQ(server.Requests().size(), ++count);
        EXPECT_EQ(server.Requests().back(), c.request);
    }
}

TEST(IpCameraFetchTest, DecodesTheAnswersACameraGives) {
    const std::string jpeg = CameraPicture();
    const std::string huge = HugeJpeg();
    // 524288 is 512 × 1024, the fetch buffer, so the huge picture is certain to exceed it.
    ASSERT_GT(huge.size(), 524288u);
    // Chunked framing: each piece of up to 1000 bytes is sent as its size in hex, CR LF, the bytes
    // and CR LF. A full piece starts "3e8\r\n", and a zero-size chunk ends the body.
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::size_t i = 0; i < jpeg.size(); i += 1000) {
        const std::string piece = jpeg.substr(i, 1000);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        chunked += size + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    // The fetch buffer is 512 KB: padding after the picture's end marker
    // fills it exactly, or overflows it by one byte.
    const std::string exact = jpeg + std::string(524288 - jpeg.size(), '\0');
    // Neither string has an HTTP head, so the padding alone decides whether the answer fits:
    // 524288 bytes in all fits, 524289 gives TooLarge, although the picture ends well before.
    const std::string overByOne = exact + '\0';

    // A status of 0 is expected wherever no status line was read: bare JPEG answers, empty
    // answers, answers refused for size and the garbled head.
    const struct {
        const char* name;
        STestReply reply;
        bool ok;
        EIpFetchError error;
        int status;
    } cases[] = {
        {"headers and JPEG", {TestHttpOk(jpeg)}, true, EIpFetchError::None, 200},
        {"bare JPEG", {jpeg}, true, EIpFetchError::None, 0},
        {"ended by close", {"HTTP/1.0 200 OK\r\n\r\n" + jpeg}, true, EIpFetchError::None, 200},
        {"chunked", {chunked}, true, EIpFetchError::None, 200},
        {"sized, kept open", {TestHttpOk(jpeg), true}, true, EIpFetchError::None, 200},
        {"buffer filled exactly", {exact}, true, EIpFetchError::None, 0},
        {"one byte over the buffer", {overByOne}, false, EIpFetchError::TooLarge, 0},
        {"picture over 512 KB", {TestHttpOk(huge)}, false, EIpFetchError::TooLarge, 0},
        {"bare picture over 512 KB", {huge}, false, EIpFetchError::TooLarge, 0},
        {"not a JPEG", {TestHttpOk("<html>hello</html>")}, false, EIpFetchError::NotJpeg, 200},
        {"empty body", {TestHttpOk("")}, false, EIpFetchError::NotJpeg, 200},
        {"JPEG cut short",
         {"HTTP/1.0 200 OK\r\n\r\n" + jpeg.substr(0, jpeg.size() / 2)},
         false,
         EIpFetchError::NotJpeg,
         200},
        {"error page with a picture",
         {"HTTP/1.1 404 Not Found\r\nContent-Length: " + std::to_string(jpeg.size()) + "\r\n\r\n" +
          jpeg},
         false,
         EIpFetchError::HttpStatus,
         404},
        {"garbled head", {"HTTP/1.1 abc\r\n\r\n" + jpeg}, false, EIpFetchError::BadResponse, 0},
        {"closed without answer", {""}, false, EIpFetchError::NotJpeg, 0},
        {"401 without a user",
         {"HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"c\"\r\n\r\n"},
         false,
         EIpFetchError::AuthFailed,
         401},
    };
    // A new server for each case, whose handler returns this case's reply; the lambda refers to c,
    // which lives as long as the server does in this iteration.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestHttpServer server([&](const std::string&, int) { return c.reply; });
        // Short enough that a fetch waiting for a close that never comes
        // fails the "kept open" case instead of passing slowly.
        SIpFetchOptions options = Patient();
        // Only the held-open case gets the short receive time-out; the others end by close or by
        // length.
        if (c.reply.holdOpen)
            options.m_receiveTimeoutMs = 2000;
        Bytes frame = Prepared();
        SIpFetchResult result;
        EXPECT_EQ(
            FetchIpFrame(Camera(server.Port()), frame.data(), kWidth, kHeight, options, &result),
            c.ok);
        // On a mismatch the error's text is printed as well as its number.
        EXPECT_EQ(result.m_error, c.error) << IpFetchErrorText(result.m_error);
        EXPECT_EQ(result.m_httpStatus, c.status);
        // A failed fetch must leave every byte of the frame as Prepared() made it.
        if (c.ok)
            ExpectQuadrants(frame);
        else
            EXPECT_EQ(frame, Prepared());
    }
}

// A camera that answers without a length and keeps the connection open (it
// ignores "Connection: close") ends its answer with silence: what arrived
// counts when it is a whole JPEG.
TEST(IpCameraFetchTest, ACameraThatKeepsTheConnectionOpenStillDelivers) {
    const std::string jpeg = CameraPicture();
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n\r\n";
    // Because the connection stays open, a cut picture ends in silence and fails as Timeout. In
    // the earlier test the same cut ended by a close gives NotJpeg. Text after the head is not a
    // JPEG at all and gives NotJpeg either way.
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
        EIpFetchError error;
        int status;
    } cases[] = {
        {"unsized", head + jpeg, true, EIpFetchError::None, 200},
        {"bare JPEG", jpeg, true, EIpFetchError::None, 0},
        {"line end after the picture", head + jpeg + "\r\n", true, EIpFetchError::None, 200},
        {"picture cut short", head + jpeg.substr(0, jpeg.size() - 40), false,
         EIpFetchError::Timeout, 200},
        {"bare picture cut short", jpeg.substr(0, jpeg.size() / 2), false, EIpFetchError::Timeout,
         0},
        {"not a picture", head + "<html>busy</html>", false, EIpFetchError::NotJpeg, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case holds the connection open after its bytes.
        CTestHttpServer server([&](const std::string&, int) { return STestReply{c.bytes, true}; });
        SIpFetchOptions options = Patient();
        options.m_receiveTimeoutMs = 1000; // a loaded machine may pause the server that long
        Bytes frame = Prepared();
        SIpFetchResult result;
        EXPECT_EQ(
            FetchIpFrame(Camera(server.Port()), frame.data(), kWidth, kHeight, options, &result),
            c.ok);
        EXPECT_EQ(result.m_error, c.error) << IpFetchErrorText(result.m_error);
        EXPECT_EQ(result.m_httpStatus, c.status);
        if (c.ok)
            ExpectQuadrants(frame);
        else
            EXPECT_EQ(frame, Prepared());
    }
}

TEST(IpCameraFetchTest, FailsWithoutHangingOrConnecting) {
    // A camera that takes the request and never answers.
    CTestHttpServer silent([](const std::string&, int) { return STestReply{"", true}; });
    // The silent server takes the request and never answers, so only this 300 ms receive time-out
    // ends the fetch.
    SIpFetchOptions options = Patient();
    options.m_receiveTimeoutMs = 300;
    Bytes frame = Prepared();
    SIpFetchResult result;
    EXPECT_FALSE(
        FetchIpFrame(Camera(silent.Port()), frame.data(), kWidth, kHeight, options, &result));
    EXPECT_EQ(result.m_error, EIpFetchError::Timeout);
    EXPECT_EQ(frame, Prepared());

    SIpCameraSettings refused;
    refused.m_ipUrl = "127.0.0.1";
    refused.m_ipPort = ClosedTestPort();
    // Connecting to a closed port fails at once, and the result names both the fetch error and the
    // HTTP layer's Connect error.
    EXPECT_FALSE(FetchIpFrame(refused, frame.data(), kWidth, kHeight, Patient(), &result));
    EXPECT_EQ(result.m_error, EIpFetchError::Network);
    EXPECT_EQ(result.m_httpError, EHttpError::Connect);
    EXPECT_EQ(frame, Prepared());

    // Nothing may connect for these: a listener that never accepts shows any
    // attempt as a pending connection.
    CSilentListener listener;
    // Every case below points at this listener, so a connection attempt would show up as pending
    // on it.
    const int port = listener.Port();
    ASSERT_GT(port, 0);
    // Empty or blank URLs give NoUrl. A scheme with no host, a non-numeric port and a port above
    // 65535 give BadUrl.
    const struct {
        std::string url;
        EIpFetchError error;
    } cases[] = {
        {"", EIpFetchError::NoUrl},
        {" \t ", EIpFetchError::NoUrl},
        {"http://", EIpFetchError::BadUrl},
        {"http:///snapshot.jpg", EIpFetchError::BadUrl},
        {"127.0.0.1:http/x", EIpFetchError::BadUrl},
        {"127.0.0.1:70000/x", EIpFetchError::BadUrl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        SIpCameraSettings settings;
        settings.m_ipUrl = c.url;
        settings.m_ipPort = port;
        EXPECT_FALSE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, Patient(), &result));
        EXPECT_EQ(result.m_error, c.error);
        // poll with a zero time-out returns 0 when the listening socket has nothing readable; any
        // connection attempt would make it readable.
        pollfd pending{listener.Fd(), POLLIN, 0};
        EXPECT_EQ(::poll(&pending, 1, 0), 0) << "a connection was made";
    }
    // A line break in the credentials could smuggle header lines in: refused
    // before anything is sent.
    const struct {
        const char* user;
        const char* password;
    } credentials[] = {{"admin\r\nX-Injected: 1", "p"}, {"admin", "p\nq"}, {"a\rb", ""}};
    // Each set holds a CR or an LF in the user name or in the password.
    for (const auto& c : credentials) {
        SCOPED_TRACE(c.user);
        SIpCameraSettings settings;
        settings.m_ipUrl = "127.0.0.1";
        settings.m_ipPort = port;
        settings.m_ipUser = c.user;
        settings.m_ipPassword = c.password;
        EXPECT_FALSE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, Patient(), &result));
        EXPECT_EQ(result.m_error, EIpFetchError::BadCredentials);
        EXPECT_STREQ(IpFetchErrorText(result.m_error),
                     "the user name or password holds a line break");
        pollfd pending{listener.Fd(), POLLIN, 0};
        EXPECT_EQ(::poll(&pending, 1, 0), 0) << "a connection was made";
    }
    // All the failed fetches above kept the frame as prepared.
    EXPECT_EQ(frame, Prepared());
}

// ---- Authentication -------------------------------------------------------

std::string HeaderOf(const std::string& request, const std::string& name) {
    // The key starts with CR LF, so neither the request line nor a header whose name only ends in
    // name can match. The value runs to the next CR LF, or to the end if none follows:
    // "...\r\nAuthorization: Basic x\r\n" gives "Basic x". An absent header gives "".
    const std::string key = "\r\n" + name + ": ";
    const std::size_t start = request.find(key);
    if (start == std::string::npos)
        return "";
    const std::size_t from = start + key.size();
    return request.substr(from, request.find("\r\n", from) - from);
}

// The head is left open so callers can append WWW-Authenticate lines and the closing CR LF.
const std::string kUnauthorized = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n";

TEST(IpCameraFetchTest, AnswersBasicChallenges) {
    const std::string jpeg = CameraPicture();
    // Only the one expected Basic header gets the picture; any other request, including one with
    // no header, gets a 401 with a Basic challenge.
    CTestHttpServer server([&](const std::string& request, int) {
        if (HeaderOf(request, "Authorization") == "Basic dXNlcjpzM2NyZXQ=") // user:s3cret
            return STestReply{TestHttpOk(jpeg)};
        return STestReply{kUnauthorized + "WWW-Authenticate: Basic realm=\"camera\"\r\n\r\n"};
    });
    SIpCameraSettings settings = Camera(server.Port());
    settings.m_ipUser = "user";
    settings.m_ipPassword = "s3cret";

    CHttpAuthCache cache;
    SIpFetchOptions options = Patient();
    // With the cache in the options, the challenge learnt in one fetch is reused by the next.
    options.m_authCache = &cache;
    Bytes frame = Prepared();
    ASSERT_TRUE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, options));
    ExpectQuadrants(frame);
    // Two requests: the first without credentials, refused, then one that answers the challenge.
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(HeaderOf(server.Requests()[0], "Authorization"), "");

    // The next frame carries the credentials at once.
    ASSERT_TRUE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, options));
    // The count rises from 2 to 3: a single request, already authorised.
    EXPECT_EQ(server.Requests().size(), 3u);

    // Refused credentials end after one retry.
    settings.m_ipPassword = "wrong";
    frame = Prepared();
    SIpFetchResult result;
    EXPECT_FALSE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, options, &result));
    EXPECT_EQ(result.m_error, EIpFetchError::AuthFailed);
    // From 3 to 5: the cached Basic header is refused, and the retry with the new challenge is
    // refused too.
    EXPECT_EQ(server.Requests().size(), 5u);
    EXPECT_EQ(frame, Prepared());
}

// A camera that checks Digest answers (qop=auth, MD5) the way RFC 7616 says.
class CDigestCamera {
public:
    // m_server is declared last, so it is constructed after, and destroyed before, the fields its
    // handler reads.
    CDigestCamera() : m_server([this](const std::string& r, int) { return Handle(r); }) {}

    int Port() const { return m_server.Port(); }
    const CTestHttpServer& Server() const { return m_server; }
    // Appending to the nonce makes every answer built on the old one fail to match. The mutex is
    // taken because Handle reads the nonce while answering.
    void NewNonce() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nonce += "x";
    }
    // From now on it asks for Basic only, as an impostor in its place would.
    void AskForBasicOnly() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_basicOnly = true;
    }
    // Returns a copy taken under the lock.
    std::vector<std::string> Counts() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts;
    }

private:
    STestReply Handle(const std::string& request) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string header = HeaderOf(request, "Authorization");
        // Refuses everything, offering Basic alone.
        if (m_basicOnly)
            return STestReply{kUnauthorized +
                              "WWW-Authenticate: Basic realm=\"cam realm\"\r\n\r\n"};
        // The Authorization header has the same scheme-and-parameters form as a challenge, so the
        // challenge parser reads it; exactly one Digest entry is required.
        const auto parsed = ParseHttpChallenges(header);
        if (parsed.size() == 1 && parsed[0].m_scheme == "digest") {
            const SHttpChallenge& a = parsed[0];
            // The request line starts "GET ", so the target runs from index 4 to the next space:
            // "GET /a HTTP/1.1" gives "/a".
            const std::string target = request.substr(4, request.find(' ', 4) - 4);
            // The qop=auth answer: HA1 is MD5 of user, realm and password, HA2 is MD5 of method
            // and uri, and the response is MD5 of HA1, nonce, nc, cnonce, "auth" and HA2, joined
            // by colons.
            const std::string ha1 = Md5Hex("admin:cam realm:p@ss");
            const std::string ha2 = Md5Hex("GET:" + a.Param("uri"));
            const std::string expected = Md5Hex(ha1 + ":" + m_nonce + ":" + a.Param("nc") + ":" +
                                                a.Param("cnonce") + ":auth:" + ha2);
            // Each field must match, including a uri equal to the real target and the opaque value
            // sent back unchanged.
            if (a.Param("username") == "admin" && a.Param("realm") == "cam realm" &&
                a.Param("nonce") == m_nonce && a.Param("uri") == target &&
                a.Param("qop") == "auth" && a.Param("opaque") == "op4que" &&
                a.Param("response") == expected) {
                // Accepted nonce counts are recorded so the test can see them rise.
                m_counts.push_back(a.Param("nc"));
                return STestReply{TestHttpOk(m_jpeg)};
            }
        }
        // The challenge offers Basic beside Digest, and both auth and auth-int, so the client has
        // to pick Digest with qop auth.
        return STestReply{kUnauthorized + "WWW-Authenticate: Basic realm=\"cam realm\"\r\n" +
                          "WWW-Authenticate: Digest realm=\"cam realm\", qop=\"auth,auth-int\", " +
                          "nonce=\"" + m_nonce + "\", opaque=\"op4que\", algorithm=MD5\r\n\r\n"};
    }

    // mutable so that the const Counts can still lock it.
    mutable std::mutex m_mutex;
    std::string m_nonce = "5f3c1e";
    bool m_basicOnly = false;
    std::vector<std::string> m_counts;
    const std::string m_jpeg = CameraPicture();
    CTestHttpServer m_server;
};

TEST(IpCameraFetchTest, AnswersDigestChallenges) {
    CDigestCamera camera;
    SIpCameraSettings settings = Camera(camera.Port(), "img/live.jpg?size=2");
    settings.m_ipUser = "admin";
    settings.m_ipPassword = "p@ss";
    CHttpAuthCache cache;
    SIpFetchOptions options = Patient();
    options.m_authCache = &cache;

    Bytes frame = Prepared();
    ASSERT_TRUE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, options));
    ExpectQuadrants(frame);
    ASSERT_TRUE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, options));
    // One refusal, then each frame is one request with the counter moving on.
    EXPECT_EQ(camera.Server().Requests().size(), 3u);
    // nc is eight hex digits and rises by one per request under the same nonce.
    EXPECT_EQ(camera.Counts(), (std::vector<std::string>{"00000001", "00000002"}));

    // An expired nonce costs one more round trip, not the picture.
    camera.NewNonce();
    ASSERT_TRUE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, options));
    // The stale nonce is refused once, and the request with the new nonce succeeds: two more
    // requests.
    EXPECT_EQ(camera.Server().Requests().size(), 5u);

    settings.m_ipPassword = "wrong";
    SIpFetchResult result;
    EXPECT_FALSE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, options, &result));
    EXPECT_EQ(result.m_error, EIpFetchError::AuthFailed);

    // The camera offered Basic beside Digest all along, and now asks for
    // Basic alone: the password is never sent in Basic's clear form.
    settings.m_ipPassword = "p@ss";
    // The credentials are right again, so only the change of scheme can make this fetch fail.
    camera.AskForBasicOnly();
    EXPECT_FALSE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, options, &result));
    EXPECT_EQ(result.m_error, EIpFetchError::AuthFailed);
    // rfind with position 0 tests whether the header starts with "Basic"; no request in the whole
    // test may carry one.
    for (const std::string& request : camera.Server().Requests())
        EXPECT_EQ(HeaderOf(request, "Authorization").rfind("Basic", 0), std::string::npos);
}

// ---- The worker -------------------------------------------------------------

TEST(IpCameraWorkerTest, HandsOverTheNewestPictureAndKeepsItWhenTheCameraFails) {
    const std::string jpeg = CameraPicture();
    std::atomic<bool> broken{false};
    CTestHttpServer server([&](const std::string&, int) {
        return STestReply{broken ? "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n"
                                 : TestHttpOk(jpeg)};
    });
    CFetchLog log;
    // The last argument is the pause between fetches in milliseconds, as the hour-long 3600000 in
    // the pause test shows; 5 keeps fetches coming quickly.
    CIpCameraWorker worker(Camera(server.Port()), kWidth, kHeight, Patient(), 5);
    worker.SetOnFetched(log.Callback());

    Bytes frame = Prepared();
    // Before Start there is no picture, and the caller's buffer stays untouched.
    EXPECT_FALSE(worker.Latest(frame.data(), kWidth, kHeight).m_hasPicture);
    EXPECT_EQ(frame, Prepared());

    ASSERT_TRUE(worker.Start());
    // The log's first count is good fetches and its second failed ones; two good fetches and no
    // failures so far.
    ASSERT_TRUE(log.WaitFor(2, 0));
    SIpLatest latest = worker.Latest(frame.data(), kWidth, kHeight);
    EXPECT_TRUE(latest.m_hasPicture);
    EXPECT_TRUE(latest.m_fresh);
    // Each good fetch moves the sequence on, so at least 2 after two of them.
    EXPECT_GE(latest.m_sequence, 2u);
    ExpectQuadrants(frame);

    // A caller with another frame size gets nothing rather than a torn copy.
    Bytes other(FrameBytes(kWidth * 2, kHeight * 2), 1);
    // The size is checked before anything is copied, so the larger buffer keeps all its bytes.
    EXPECT_FALSE(worker.Latest(other.data(), kWidth * 2, kHeight * 2).m_hasPicture);
    EXPECT_EQ(other, Bytes(FrameBytes(kWidth * 2, kHeight * 2), 1));

    broken = true;
    // A failed fetch is now counted; the 503 answer leaves the stored picture in place.
    ASSERT_TRUE(log.WaitFor(2, 1));
    frame = Prepared();
    latest = worker.Latest(frame.data(), kWidth, kHeight);
    EXPECT_TRUE(latest.m_hasPicture);
    // The picture is still handed over, but marked not fresh, because the last fetch failed.
    EXPECT_FALSE(latest.m_fresh);
    ExpectQuadrants(frame);
    // Only the current picture of a camera that answers is fresh.
    frame = Prepared();
    // LatestFresh refuses a picture that is not fresh and copies nothing.
    EXPECT_FALSE(worker.LatestFresh(frame.data(), kWidth, kHeight).m_hasPicture);
    EXPECT_EQ(frame, Prepared());
    EXPECT_EQ(worker.LastResult().m_error, EIpFetchError::HttpStatus);
    EXPECT_EQ(worker.LastResult().m_httpStatus, 503);

    broken = false;
    // A third good fetch after the failure; Stop follows, so the freshness below depends only on
    // the worker being stopped.
    ASSERT_TRUE(log.WaitFor(3, 1));
    worker.Stop();
    EXPECT_FALSE(worker.Running());
    latest = worker.Latest(frame.data(), kWidth, kHeight);
    EXPECT_TRUE(latest.m_hasPicture);
    EXPECT_FALSE(latest.m_fresh) << "a stopped worker vouches for nothing";
}

TEST(IpCameraWorkerTest, ASilentCameraNeverHoldsUpTheTickOrStop) {
    CTestHttpServer silent([](const std::string&, int) { return STestReply{"", true}; });
    SIpFetchOptions options = Patient();
    options.m_receiveTimeoutMs = 120000; // far longer than this test may take
    options.m_totalTimeoutMs = 120000;
    CFetchLog log;
    CIpCameraWorker worker(Camera(silent.Port()), kWidth, kHeight, options);
    worker.SetOnFetched(log.Callback());
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(silent.WaitForRequests(1));

    // The fetch is stuck in its receive; the tick's copy must not wait for it.
    for (int tick = 0; tick < 10; ++tick) {
        Bytes frame = Prepared();
        const SIpLatest latest = worker.Latest(frame.data(), kWidth, kHeight);
        EXPECT_FALSE(latest.m_hasPicture);
        EXPECT_FALSE(latest.m_fresh);
        EXPECT_EQ(frame, Prepared());
    }
    // No fetch has finished, in either success or failure, while the receive is still waiting.
    EXPECT_EQ(log.Completed(), 0);

    const auto before = std::chrono::steady_clock::now();
    worker.Stop();
    // The time-outs are two minutes, so a Stop taking under 60 s shows that it cut the receive
    // short.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 60s) << "Stop waited for the time-out";
    EXPECT_FALSE(worker.Running());
}

TEST(IpCameraWorkerTest, StopsWhileLookingUpOrConnecting) {
    // Stop must work in every phase, including before any answer; a refused
    // camera makes the worker cycle through connect as fast as it can.
    SIpCameraSettings refused;
    refused.m_ipUrl = "localhost";
    refused.m_ipPort = ClosedTestPort();
    CFetchLog log;
    // A 1 ms pause makes the worker retry the refused port almost at once.
    CIpCameraWorker worker(refused, kWidth, kHeight, Patient(), 1);
    worker.SetOnFetched(log.Callback());
    ASSERT_TRUE(worker.Start());
    // Three failed fetches show the worker cycling through lookup and connect.
    ASSERT_TRUE(log.WaitFor(0, 3));
    // A null buffer is passed here; only the freshness flag is checked.
    EXPECT_FALSE(worker.Latest(nullptr, kWidth, kHeight).m_fresh);
    EXPECT_EQ(worker.LastResult().m_error, EIpFetchError::Network);
    worker.Stop();
    // A stopped worker starts again.
    ASSERT_TRUE(worker.Start());
    // The log keeps counting across the restart, so a fourth failure shows the new run is
    // fetching.
    ASSERT_TRUE(log.WaitFor(0, 4));
    worker.Stop();
}

TEST(IpCameraWorkerTest, PausesBetweenFetchesInTheClocksTime) {
    CTestHttpServer server(
        [](const std::string&, int) { return STestReply{TestHttpOk(CameraPicture())}; });
    // The manual clock moves only when Advance is called, so the pause cannot end by itself.
    CManualClock clock;
    CFetchLog log;
    // An hour between fetches: only the test's clock can bring the second one.
    CIpCameraWorker worker(Camera(server.Port()), kWidth, kHeight, Patient(), 3600000, clock);
    worker.SetOnFetched(log.Callback());
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(log.WaitFor(1, 0));
    // One millisecond short of the pause: still only the first request.
    clock.Advance(3599999);
    EXPECT_EQ(server.Requests().size(), 1u);
    // The last millisecond completes the hour and releases the second fetch.
    clock.Advance(1);
    ASSERT_TRUE(log.WaitFor(2, 0));
    EXPECT_EQ(server.Requests().size(), 2u);
    // Stop ends the pause although the clock stands still.
    worker.Stop();
    EXPECT_FALSE(worker.Running());
}

} // namespace
