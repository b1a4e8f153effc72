// The live streams of the monitoring server: /stream/N.mjpg as
// multipart/x-mixed-replace JPEG parts, paced in the clock's time.
#include "monitor/MonitorRequest.h"
#include "monitor/StreamHub.h"

#include "MonitorServerFixture.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20s;

CStreamHub::Jpeg Picture(const std::string& bytes) {
    return std::make_shared<const std::string>(bytes);
}

// A stream client reading parts as they come.
class CStreamClient {
public:
    CStreamClient(int port, const std::string& path, const std::string& headers = "")
        : m_fd(ConnectTo(port)) {
        EXPECT_GE(m_fd, 0);
        SendTestBytes(m_fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
    }
    ~CStreamClient() { Close(); }
    CStreamClient(const CStreamClient&) = delete;
    CStreamClient& operator=(const CStreamClient&) = delete;

    void Close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    // Reads until `size` bytes have arrived (true), or the server closes or
    // time runs out (false).
    bool ReadUntilSize(std::size_t size) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (m_received.size() < size) {
            if (!ReadSome(deadline)) {
                return false;
            }
        }
        return true;
    }

    // The same until `text` has arrived.
    bool ReadUntil(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (m_received.find(text, m_consumed) == std::string::npos) {
            if (!ReadSome(deadline)) {
                return false;
            }
        }
        return true;
    }

    // The header block of the answer.
    std::string Header() {
        if (!ReadUntil("\r\n\r\n")) {
            return m_received;
        }
        const std::size_t end = m_received.find("\r\n\r\n", m_consumed) + 4;
        std::string header = m_received.substr(m_consumed, end - m_consumed);
        m_consumed = end;
        return header;
    }

    // The next part's JPEG, checked against its own header; "" when none came.
    std::string NextPart() {
        const std::string head = "--vigiloframe\r\nContent-Type: image/jpeg\r\nContent-Length: ";
        if (!ReadUntil("\r\n\r\n") || m_received.compare(m_consumed, head.size(), head) != 0) {
            ADD_FAILURE() << "not a part: " << m_received.substr(m_consumed, 80);
            return "";
        }
        const std::size_t bodyStart = m_received.find("\r\n\r\n", m_consumed) + 4;
        const std::size_t length = std::stoul(m_received.substr(m_consumed + head.size()));
        if (!ReadUntilSize(bodyStart + length + 2)) {
            ADD_FAILURE() << "the part was cut";
            return "";
        }
        EXPECT_EQ(m_received.substr(bodyStart + length, 2), "\r\n");
        m_consumed = bodyStart + length + 2;
        return m_received.substr(bodyStart, length);
    }

    // Everything after what was taken, up to the server's close.
    std::string Rest() {
        if (!m_closed) {
            m_received += ReadUntilClosed(m_fd);
        }
        return m_received.substr(m_consumed);
    }

private:
    bool ReadSome(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p = {m_fd, POLLIN, 0};
        if (m_closed || left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char buffer[65536];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            m_closed = true;
            return false;
        }
        m_received.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int m_fd = -1;
    std::string m_received;
    std::size_t m_consumed = 0;
    bool m_closed = false;
};

class MonitorStreamTest : public MonitorServerFixture {
protected:
    CStreamHub& Streams() { return m_server->Streams(); }

    // Waits for the server's threads to take or give back stream places.
    bool WaitForClients(int camera, int count) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (Streams().Clients(camera) != count) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
};

TEST(StreamNumberTest, OnlyStreamPathsOfTheSixteenCameras) {
    const struct {
        const char* path;
        int number;
    } cases[] = {
        {"/stream/1.mjpg", 1},   {"/stream/16.mjpg", 16}, {"/stream/7.mjpg?u=a&p=b", 7},
        {"/stream/0.mjpg", 0},   {"/stream/17.mjpg", 0},  {"/stream/01.mjpg", 0},
        {"/stream/1.jpg", 0},    {"/stream/.mjpg", 0},    {"/stream/1x.mjpg", 0},
        {"/stream/1.mjpg/x", 0}, {"/stream/123.mjpg", 0}, {"/camera1.jpg", 0},
        {"/streams/1.mjpg", 0},  {"/x/stream/1.mjpg", 0}, {"/stream/", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StreamNumber(c.path), c.number) << c.path;
    }
}

TEST_F(MonitorStreamTest, SendsTheNewestPictureAtTheSettingsPace) {
    m_view.fps = 2;
    Start();
    Streams().Publish(1, Picture("first"));
    CStreamClient client(m_port, "/stream/1.mjpg");
    EXPECT_EQ(client.Header(),
              std::string("HTTP/1.0 200 OK\r\nServer: Corvane Remote Monitor Sevice\r\nDate: ") +
                  kServerDate +
                  "\r\nContent-Type: multipart/x-mixed-replace; boundary=vigiloframe\r\n"
                  "Cache-Control: no-cache, no-store\r\nPragma: no-cache\r\nConnection: "
                  "close\r\n\r\n");
    EXPECT_EQ(client.NextPart(), "first");
    ASSERT_TRUE(WaitForClients(1, 1));

    // Two pictures within one period: only the newer leaves, once the
    // period (500 ms at 2 per second) has passed in the clock's time.
    Streams().Publish(1, Picture("second"));
    Streams().Publish(1, Picture("third"));
    m_clock.Advance(500);
    EXPECT_EQ(client.NextPart(), "third");

    // A picture of another camera is not this stream's.
    Streams().Publish(2, Picture("other"));
    const std::string big(300000, 'j');
    Streams().Publish(1, Picture(big));
    m_clock.Advance(500);
    EXPECT_EQ(client.NextPart(), big);

    // A picture that does not change is sent again after a while.
    m_clock.Advance(CMonitorRequest::kStreamRepeatSeconds * 1000);
    EXPECT_EQ(client.NextPart(), big);
}

TEST_F(MonitorStreamTest, StoppingTheServerEndsEveryStreamCleanly) {
    Start();
    Streams().Publish(1, Picture("one"));
    Streams().Publish(3, Picture("three"));
    CStreamClient first(m_port, "/stream/1.mjpg");
    CStreamClient second(m_port, "/stream/3.mjpg");
    for (CStreamClient* client : {&first, &second}) {
        client->Header();
    }
    EXPECT_EQ(first.NextPart(), "one");
    EXPECT_EQ(second.NextPart(), "three");
    m_server->StopServer();
    EXPECT_EQ(first.Rest(), "--vigiloframe--\r\n");
    EXPECT_EQ(second.Rest(), "--vigiloframe--\r\n");
    EXPECT_TRUE(WaitForClients(1, 0));
    EXPECT_TRUE(WaitForClients(3, 0));

    // The next run streams again; the old pictures went with the stop.
    Start();
    EXPECT_EQ(Get("/stream/1.mjpg"), kNotFound) << "no picture yet";
    Streams().Publish(1, Picture("new run"));
    CStreamClient again(m_port, "/stream/1.mjpg");
    again.Header();
    EXPECT_EQ(again.NextPart(), "new run");
}

TEST_F(MonitorStreamTest, TheNinthClientOfACameraIsRefused) {
    Start();
    Streams().Publish(1, Picture("pic"));
    std::vector<std::unique_ptr<CStreamClient>> clients;
    for (int i = 0; i < CStreamHub::kMaxClientsPerCamera; ++i) {
        clients.push_back(std::make_unique<CStreamClient>(m_port, "/stream/1.mjpg"));
        clients.back()->Header();
        EXPECT_EQ(clients.back()->NextPart(), "pic");
    }
    const std::string refused = Get("/stream/1.mjpg");
    EXPECT_EQ(refused.rfind("HTTP/1.0 503 Service Unavailable\r\n", 0), 0u) << refused;
    EXPECT_NE(refused.find("Camera 1 already has 8 live streams."), std::string::npos);
    // The limit is per camera, and pages are still served beside the streams.
    Streams().Publish(2, Picture("two"));
    CStreamClient other(m_port, "/stream/2.mjpg");
    other.Header();
    EXPECT_EQ(other.NextPart(), "two");
    EXPECT_EQ(Get("/camera1.jpg"), TestPicture(1));

    // A client that leaves gives its place back once a send to it fails,
    // even while the picture does not change: it is sent again now and then.
    clients.front()->Close();
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (Streams().Clients(1) == CStreamHub::kMaxClientsPerCamera) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the place was never freed";
        m_clock.Advance(CMonitorRequest::kStreamRepeatSeconds * 1000);
        std::this_thread::sleep_for(5ms);
    }
    CStreamClient late(m_port, "/stream/1.mjpg");
    late.Header();
    EXPECT_EQ(late.NextPart(), "pic");
}

// Streams hold their threads for as long as they run, but not the threads
// that pages and pictures need, however small the server's cap.
TEST_F(MonitorStreamTest, StreamsDoNotTakeTheThreadsOfOtherRequests) {
    m_server = std::make_unique<CMonitorServer>(m_clock, nullptr, 2);
    Start();
    Streams().Publish(1, Picture("pic"));
    std::vector<std::unique_ptr<CStreamClient>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<CStreamClient>(m_port, "/stream/1.mjpg"));
        clients.back()->Header();
        EXPECT_EQ(clients.back()->NextPart(), "pic");
    }
    EXPECT_EQ(Get("/camera2.jpg"), TestPicture(2));
    EXPECT_EQ(Get("/"), FileAnswer("default.htm"));
}

// A client that stops reading holds neither the other streams nor more
// than the one picture it is being sent.
TEST_F(MonitorStreamTest, ASlowClientDoesNotHoldTheOthers) {
    Start();
    Streams().Publish(1, Picture("start"));
    CStreamClient stalled(m_port, "/stream/1.mjpg");
    CStreamClient reader(m_port, "/stream/1.mjpg");
    reader.Header();
    EXPECT_EQ(reader.NextPart(), "start");
    ASSERT_TRUE(WaitForClients(1, 2));
    for (int i = 0; i < 6; ++i) {
        const std::string picture(1 << 20, static_cast<char>('a' + i));
        Streams().Publish(1, Picture(picture));
        m_clock.Advance(1000);
        EXPECT_EQ(reader.NextPart(), picture) << i;
    }
}

TEST_F(MonitorStreamTest, StreamsFollowTheAccessRulesOfThePictures) {
    m_view.authEnabled = true;
    Start();
    Streams().Publish(1, Picture("secret"));
    const std::string forbidden = Get("/stream/1.mjpg");
    EXPECT_EQ(forbidden, CMonitorRequest::ForbiddenResponse());
    EXPECT_EQ(Get("/stream/1.mjpg?u=admin&p=wrong"), CMonitorRequest::ForbiddenResponse());

    // The remote client's credentials.
    CStreamClient remote(m_port, "/stream/1.mjpg?u=admin&p=s3cret");
    EXPECT_EQ(remote.Header().rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    EXPECT_EQ(remote.NextPart(), "secret");

    // A browser's session from the login form.
    const std::string login = Post("type=auth&user=admin&pass=s3cret&\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(login, match, std::regex("vigilo_session=([^;]+);"))) << login;
    CStreamClient browser(m_port, "/stream/1.mjpg",
                          "Cookie: vigilo_session=" + match[1].str() + "\r\n");
    EXPECT_EQ(browser.Header().rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    EXPECT_EQ(browser.NextPart(), "secret");

    // Both client kinds switched off.
    m_view.authEnabled = false;
    m_view.allowWebBrowser = false;
    m_view.allowRemoteClient = false;
    Apply();
    EXPECT_EQ(Get("/stream/1.mjpg"), "Error:only for remote client,not accept web browser request");
}

TEST_F(MonitorStreamTest, UnknownStreamsAreNotFound) {
    Start();
    for (const char* path : {"/stream/0.mjpg", "/stream/17.mjpg", "/stream/1.jpg", "/stream/"}) {
        EXPECT_EQ(Get(path), kNotFound) << path;
    }
    // A camera without a picture yet, and one that is no longer published.
    EXPECT_EQ(Get("/stream/2.mjpg"), kNotFound);
    Streams().Publish(3, Picture("three"));
    Streams().SetCameraCount(2);
    EXPECT_EQ(Get("/stream/3.mjpg"), kNotFound);
}

} // namespace

// Clients that open a stream and never read hold their places only until
// they have stalled: a new client then takes the place of one of them, while
// a client that keeps reading keeps its own.
TEST_F(MonitorStreamTest, StalledClientsGiveTheirPlacesToNewOnes) {
    Start();
    // Larger than what the kernel holds for a client that does not read.
    const std::string big(4 << 20, 'b');
    Streams().Publish(1, Picture(big));
    CStreamClient reader(m_port, "/stream/1.mjpg");
    reader.Header();
    EXPECT_EQ(reader.NextPart(), big);
    std::vector<std::unique_ptr<CStreamClient>> stalled;
    for (int i = 1; i < CStreamHub::kMaxClientsPerCamera; ++i) {
        stalled.push_back(std::make_unique<CStreamClient>(m_port, "/stream/1.mjpg"));
    }
    ASSERT_TRUE(WaitForClients(1, CStreamHub::kMaxClientsPerCamera));
    const std::string busy = Get("/stream/1.mjpg");
    EXPECT_EQ(busy.rfind("HTTP/1.0 503 Service Unavailable\r\n", 0), 0u)
        << "nobody has stalled for long yet";

    m_clock.Advance(
        std::chrono::duration_cast<std::chrono::milliseconds>(CStreamHub::kStallLimit).count());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CStreamClient late(m_port, "/stream/1.mjpg");
        EXPECT_EQ(late.Header().rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
        EXPECT_EQ(late.NextPart(), big);
    }
    // The reader was never stalled: it still gets the next picture.
    Streams().Publish(1, Picture("next"));
    m_clock.Advance(1000);
    EXPECT_EQ(reader.NextPart(), "next");
}
