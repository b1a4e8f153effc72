#include "capture/IpCamera.h"
#include "base/Frame.h"
#include "capture/HttpAuth.h"
#include "capture/HttpMd5.h"
#include "capture/IpCameraWorker.h"
#include "support/TestJpeg.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <turbojpeg.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Generous bound for anything that should happen "soon" on a loaded machine;
// only reached when something is broken.
constexpr auto kPatience = 20s;

// ---- Pictures --------------------------------------------------------------

std::string AsText(const JpegBytes& jpeg) {
    return std::string(jpeg.begin(), jpeg.end());
}

std::string CameraPicture() {
    return AsText(QuadrantJpeg(64, 48));
}

// Noise does not compress: a real JPEG well over the 512 KB fetch buffer.
std::string HugeJpeg() {
    const int width = 640, height = 480;
    Bytes pixels(FrameBytes(width, height));
    std::mt19937 random(7);
    for (auto& p : pixels)
        p = static_cast<std::uint8_t>(random());
    return AsText(EncodeJpeg(pixels, width, height, TJPF_BGR, TJSAMP_444, 100));
}

constexpr int kWidth = 32;
constexpr int kHeight = 24;

void ExpectQuadrants(const Bytes& frame) {
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            const int x = kWidth / 4 + qx * kWidth / 2;
            const int y = kHeight / 4 + qy * kHeight / 2;
            // Bottom row first: picture row y is frame row height - 1 - y.
            const std::uint8_t* p =
                &frame[(static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x) * 3];
            SCOPED_TRACE(testing::Message() << "quadrant " << qx << "," << qy);
            EXPECT_NEAR(p[0], kQuadrants[qy][qx].b, 24);
            EXPECT_NEAR(p[1], kQuadrants[qy][qx].g, 24);
            EXPECT_NEAR(p[2], kQuadrants[qy][qx].r, 24);
        }
    }
}

Bytes Prepared() {
    return Bytes(FrameBytes(kWidth, kHeight), 0x5a);
}

// ---- A camera on 127.0.0.1 -------------------------------------------------

struct CReply {
    std::string bytes;
    // Keep the connection open after the bytes until the client closes it,
    // as a camera that ignores "Connection: close" (or never answers) does.
    bool holdOpen = false;
};

using CHandler = std::function<CReply(const std::string& request, int index)>;

class CCameraServer {
public:
    explicit CCameraServer(CHandler handler) : m_handler(std::move(handler)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 16) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::pipe(m_stop) != 0)
            ADD_FAILURE() << "cannot start the test camera";
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }

    ~CCameraServer() {
        [[maybe_unused]] const ssize_t n = ::write(m_stop[1], "x", 1);
        m_thread.join();
        ::close(m_listen);
        ::close(m_stop[0]);
        ::close(m_stop[1]);
    }

    int Port() const { return m_port; }

    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    bool WaitForRequests(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return m_requests.size() >= count; });
    }

private:
    // Readable fd, or false once the server is stopping.
    bool WaitReadable(int fd) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0) {
        }
        return fds[1].revents == 0;
    }

    void Run() {
        while (WaitReadable(m_listen)) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            Serve(fd);
            ::close(fd);
        }
    }

    void Serve(int fd) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (!WaitReadable(fd))
                return;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        int index = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            index = static_cast<int>(m_requests.size());
            m_requests.push_back(request);
        }
        m_changed.notify_all();
        const CReply reply = m_handler(request, index);
        // Small pieces make the client assemble the answer from many reads.
        for (std::size_t sent = 0; sent < reply.bytes.size();) {
            const ssize_t n =
                ::send(fd, reply.bytes.data() + sent,
                       std::min<std::size_t>(reply.bytes.size() - sent, 1500), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
        if (reply.holdOpen) {
            while (WaitReadable(fd) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
        }
    }

    CHandler m_handler;
    int m_listen = -1;
    int m_stop[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_requests;
};

std::string Ok(const std::string& body, const std::string& extraHeaders = "") {
    return "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

// A port that refuses: bound once, then closed.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

SIpCameraSettings Camera(int port, const std::string& path = "snapshot.jpg") {
    SIpCameraSettings settings;
    settings.m_ipUrl = "http://127.0.0.1:" + std::to_string(port) + "/" + path;
    settings.m_ipPort = ClosedPort(); // the port in the URL must win
    return settings;
}

SIpFetchOptions Patient() {
    SIpFetchOptions options;
    options.m_connectTimeoutMs = 10000;
    options.m_receiveTimeoutMs = 10000;
    options.m_totalTimeoutMs = 30000;
    return options;
}

// ---- One fetch --------------------------------------------------------------

TEST(IpCameraFetchTest, SendsTheRequestBytes) {
    CCameraServer server([](const std::string&, int) { return CReply{Ok(CameraPicture())}; });
    const std::string port = std::to_string(server.Port());
    const struct {
        std::string url;
        int ipPort;
        std::string request;
    } cases[] = {
        {"http://127.0.0.1:" + port + "/snapshot.jpg", ClosedPort(),
         "GET /snapshot.jpg HTTP/1.1\r\nHost: 127.0.0.1:" + port +
             "\r\nPragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n"},
        {"127.0.0.1", server.Port(),
         "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port +
             "\r\nPragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n"},
        {" localhost/cgi bin/pic?x=1\r\nX-Injected: 1 ", server.Port(),
         "GET /cgi%20bin/pic?x=1%0D%0AX-Injected:%201 HTTP/1.1\r\nHost: localhost:" + port +
             "\r\nPragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n"},
    };
    std::size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        SIpCameraSettings settings;
        settings.m_ipUrl = c.url;
        settings.m_ipPort = c.ipPort;
        Bytes frame = Prepared();
        EXPECT_TRUE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, Patient()));
        ASSERT_EQ(server.Requests().size(), ++count);
        EXPECT_EQ(server.Requests().back(), c.request);
    }
}

TEST(IpCameraFetchTest, DecodesTheAnswersACameraGives) {
    const std::string jpeg = CameraPicture();
    const std::string huge = HugeJpeg();
    ASSERT_GT(huge.size(), 524288u);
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
    const std::string overByOne = exact + '\0';

    const struct {
        const char* name;
        CReply reply;
        bool ok;
        EIpFetchError error;
        int status;
    } cases[] = {
        {"headers and JPEG", {Ok(jpeg)}, true, EIpFetchError::None, 200},
        {"bare JPEG", {jpeg}, true, EIpFetchError::None, 0},
        {"ended by close", {"HTTP/1.0 200 OK\r\n\r\n" + jpeg}, true, EIpFetchError::None, 200},
        {"chunked", {chunked}, true, EIpFetchError::None, 200},
        {"sized, kept open", {Ok(jpeg), true}, true, EIpFetchError::None, 200},
        {"buffer filled exactly", {exact}, true, EIpFetchError::None, 0},
        {"one byte over the buffer", {overByOne}, false, EIpFetchError::TooLarge, 0},
        {"picture over 512 KB", {Ok(huge)}, false, EIpFetchError::TooLarge, 0},
        {"bare picture over 512 KB", {huge}, false, EIpFetchError::TooLarge, 0},
        {"not a JPEG", {Ok("<html>hello</html>")}, false, EIpFetchError::NotJpeg, 200},
        {"empty body", {Ok("")}, false, EIpFetchError::NotJpeg, 200},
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCameraServer server([&](const std::string&, int) { return c.reply; });
        // Short enough that a fetch waiting for a close that never comes
        // fails the "kept open" case instead of passing slowly.
        SIpFetchOptions options = Patient();
        if (c.reply.holdOpen)
            options.m_receiveTimeoutMs = 2000;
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
    CCameraServer silent([](const std::string&, int) { return CReply{"", true}; });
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
    refused.m_ipPort = ClosedPort();
    EXPECT_FALSE(FetchIpFrame(refused, frame.data(), kWidth, kHeight, Patient(), &result));
    EXPECT_EQ(result.m_error, EIpFetchError::Network);
    EXPECT_EQ(result.m_httpError, EHttpError::Connect);
    EXPECT_EQ(frame, Prepared());

    // Nothing may connect for these: a listener that never accepts shows any
    // attempt as a pending connection.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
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
        pollfd pending{listener, POLLIN, 0};
        EXPECT_EQ(::poll(&pending, 1, 0), 0) << "a connection was made";
    }
    ::close(listener);
    EXPECT_EQ(frame, Prepared());
}

// ---- Authentication -------------------------------------------------------

std::string HeaderOf(const std::string& request, const std::string& name) {
    const std::string key = "\r\n" + name + ": ";
    const std::size_t start = request.find(key);
    if (start == std::string::npos)
        return "";
    const std::size_t from = start + key.size();
    return request.substr(from, request.find("\r\n", from) - from);
}

const std::string kUnauthorized = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n";

TEST(IpCameraFetchTest, AnswersBasicChallenges) {
    const std::string jpeg = CameraPicture();
    CCameraServer server([&](const std::string& request, int) {
        if (HeaderOf(request, "Authorization") == "Basic dXNlcjpzM2NyZXQ=") // user:s3cret
            return CReply{Ok(jpeg)};
        return CReply{kUnauthorized + "WWW-Authenticate: Basic realm=\"camera\"\r\n\r\n"};
    });
    SIpCameraSettings settings = Camera(server.Port());
    settings.m_ipUser = "user";
    settings.m_ipPassword = "s3cret";

    CHttpAuthCache cache;
    SIpFetchOptions options = Patient();
    options.m_authCache = &cache;
    Bytes frame = Prepared();
    ASSERT_TRUE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, options));
    ExpectQuadrants(frame);
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(HeaderOf(server.Requests()[0], "Authorization"), "");

    // The next frame carries the credentials at once.
    ASSERT_TRUE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, options));
    EXPECT_EQ(server.Requests().size(), 3u);

    // Refused credentials end after one retry.
    settings.m_ipPassword = "wrong";
    frame = Prepared();
    SIpFetchResult result;
    EXPECT_FALSE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, options, &result));
    EXPECT_EQ(result.m_error, EIpFetchError::AuthFailed);
    EXPECT_EQ(server.Requests().size(), 5u);
    EXPECT_EQ(frame, Prepared());
}

// A camera that checks Digest answers (qop=auth, MD5) the way RFC 7616 says.
class CDigestCamera {
public:
    CDigestCamera() : m_server([this](const std::string& r, int) { return Handle(r); }) {}

    int Port() const { return m_server.Port(); }
    const CCameraServer& Server() const { return m_server; }
    void NewNonce() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nonce += "x";
    }
    std::vector<std::string> Counts() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts;
    }

private:
    CReply Handle(const std::string& request) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string header = HeaderOf(request, "Authorization");
        const auto parsed = ParseHttpChallenges(header);
        if (parsed.size() == 1 && parsed[0].m_scheme == "digest") {
            const SHttpChallenge& a = parsed[0];
            const std::string target = request.substr(4, request.find(' ', 4) - 4);
            const std::string ha1 = CHttpMd5::Hex("admin:cam realm:p@ss");
            const std::string ha2 = CHttpMd5::Hex("GET:" + a.Param("uri"));
            const std::string expected = CHttpMd5::Hex(ha1 + ":" + m_nonce + ":" + a.Param("nc") +
                                                       ":" + a.Param("cnonce") + ":auth:" + ha2);
            if (a.Param("username") == "admin" && a.Param("realm") == "cam realm" &&
                a.Param("nonce") == m_nonce && a.Param("uri") == target &&
                a.Param("qop") == "auth" && a.Param("opaque") == "op4que" &&
                a.Param("response") == expected) {
                m_counts.push_back(a.Param("nc"));
                return CReply{Ok(m_jpeg)};
            }
        }
        return CReply{kUnauthorized + "WWW-Authenticate: Basic realm=\"cam realm\"\r\n" +
                      "WWW-Authenticate: Digest realm=\"cam realm\", qop=\"auth,auth-int\", " +
                      "nonce=\"" + m_nonce + "\", opaque=\"op4que\", algorithm=MD5\r\n\r\n"};
    }

    mutable std::mutex m_mutex;
    std::string m_nonce = "5f3c1e";
    std::vector<std::string> m_counts;
    const std::string m_jpeg = CameraPicture();
    CCameraServer m_server;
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
    EXPECT_EQ(camera.Counts(), (std::vector<std::string>{"00000001", "00000002"}));

    // An expired nonce costs one more round trip, not the picture.
    camera.NewNonce();
    ASSERT_TRUE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, options));
    EXPECT_EQ(camera.Server().Requests().size(), 5u);

    settings.m_ipPassword = "wrong";
    SIpFetchResult result;
    EXPECT_FALSE(FetchIpFrame(settings, frame.data(), kWidth, kHeight, options, &result));
    EXPECT_EQ(result.m_error, EIpFetchError::AuthFailed);
}

// ---- The worker -------------------------------------------------------------

// Counts the worker's completed fetches for the test thread to wait on.
class CFetchLog {
public:
    std::function<void(bool)> Callback() {
        return [this](bool ok) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++(ok ? m_ok : m_failed);
            }
            m_changed.notify_all();
        };
    }
    bool WaitFor(int ok, int failed) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience,
                                  [&] { return m_ok >= ok && m_failed >= failed; });
    }
    int Completed() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ok + m_failed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_ok = 0;
    int m_failed = 0;
};

TEST(IpCameraWorkerTest, HandsOverTheNewestPictureAndKeepsItWhenTheCameraFails) {
    const std::string jpeg = CameraPicture();
    std::atomic<bool> broken{false};
    CCameraServer server([&](const std::string&, int) {
        return CReply{broken ? "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n" : Ok(jpeg)};
    });
    CFetchLog log;
    CIpCameraWorker worker(Camera(server.Port()), kWidth, kHeight, Patient(), 5);
    worker.SetOnFetched(log.Callback());

    Bytes frame = Prepared();
    EXPECT_FALSE(worker.Latest(frame.data(), kWidth, kHeight).m_hasPicture);
    EXPECT_EQ(frame, Prepared());

    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(log.WaitFor(2, 0));
    SIpLatest latest = worker.Latest(frame.data(), kWidth, kHeight);
    EXPECT_TRUE(latest.m_hasPicture);
    EXPECT_TRUE(latest.m_fresh);
    EXPECT_GE(latest.m_sequence, 2u);
    ExpectQuadrants(frame);

    // A caller with another frame size gets nothing rather than a torn copy.
    Bytes other(FrameBytes(kWidth * 2, kHeight * 2), 1);
    EXPECT_FALSE(worker.Latest(other.data(), kWidth * 2, kHeight * 2).m_hasPicture);
    EXPECT_EQ(other, Bytes(FrameBytes(kWidth * 2, kHeight * 2), 1));

    broken = true;
    ASSERT_TRUE(log.WaitFor(2, 1));
    frame = Prepared();
    latest = worker.Latest(frame.data(), kWidth, kHeight);
    EXPECT_TRUE(latest.m_hasPicture);
    EXPECT_FALSE(latest.m_fresh);
    ExpectQuadrants(frame);
    EXPECT_EQ(worker.LastResult().m_error, EIpFetchError::HttpStatus);
    EXPECT_EQ(worker.LastResult().m_httpStatus, 503);

    broken = false;
    ASSERT_TRUE(log.WaitFor(3, 1));
    worker.Stop();
    EXPECT_FALSE(worker.Running());
    latest = worker.Latest(frame.data(), kWidth, kHeight);
    EXPECT_TRUE(latest.m_hasPicture);
    EXPECT_FALSE(latest.m_fresh) << "a stopped worker vouches for nothing";
}

TEST(IpCameraWorkerTest, ASilentCameraNeverHoldsUpTheTickOrStop) {
    CCameraServer silent([](const std::string&, int) { return CReply{"", true}; });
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
    EXPECT_EQ(log.Completed(), 0);

    const auto before = std::chrono::steady_clock::now();
    worker.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 60s) << "Stop waited for the time-out";
    EXPECT_FALSE(worker.Running());
}

TEST(IpCameraWorkerTest, StopsWhileLookingUpOrConnecting) {
    // Stop must work in every phase, including before any answer; a refused
    // camera makes the worker cycle through connect as fast as it can.
    SIpCameraSettings refused;
    refused.m_ipUrl = "localhost";
    refused.m_ipPort = ClosedPort();
    CFetchLog log;
    CIpCameraWorker worker(refused, kWidth, kHeight, Patient(), 1);
    worker.SetOnFetched(log.Callback());
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(log.WaitFor(0, 3));
    EXPECT_FALSE(worker.Latest(nullptr, kWidth, kHeight).m_fresh);
    EXPECT_EQ(worker.LastResult().m_error, EIpFetchError::Network);
    worker.Stop();
    // A stopped worker starts again.
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(log.WaitFor(0, 4));
    worker.Stop();
}

} // namespace
