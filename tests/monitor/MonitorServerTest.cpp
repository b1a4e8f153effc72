#include "monitor/MonitorServer.h"

#include "MonitorServerFixture.h"
#include "monitor/MonitorRequest.h"
#include "monitor/SecurityLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using MonitorServerTest = MonitorServerFixture;

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST_F(MonitorServerTest, LogsEachNewClientAddressOnce) {
    Start();
    Get("/");
    Get("/camera1.jpg");
    const std::vector<std::string> expected = {
        "Accept the remote video monitoring requests from IP:127.0.0.1"};
    EXPECT_EQ(LogTexts(), expected);
    // The line has the event log's form.
    EXPECT_EQ(m_log.Lines().at(0).substr(0, 20), CEventLog::FormatLine(m_clock.LocalTime(), ""));
}

TEST_F(MonitorServerTest, DenyModeRefusesListedAddressesAndLogsOnce) {
    m_view.ipFilterEnabled = true;
    m_view.ipFilterMode = 1;
    m_view.ipList = {"", "no bar", "2|127.0.0.1", "1|10.1.2.3", "1|127.0.0.1"};
    Start();
    EXPECT_EQ(Get("/"), "");
    EXPECT_EQ(Get("/"), "");
    EXPECT_EQ(LogTexts(), std::vector<std::string>{"Deny the remote request from IP:127.0.0.1"});
    // Unlisted, the same client is served: a refusal does not stop the server.
    m_view.ipList = {"1|10.1.2.3"};
    Apply();
    EXPECT_EQ(Get("/"), FileAnswer("default.htm"));

    // Accept mode refuses whoever is not listed, also logged once.
    m_view.ipFilterMode = 2;
    Apply();
    EXPECT_EQ(Get("/"), "");
    EXPECT_EQ(Get("/"), "");
    const std::vector<std::string> expected = {
        "Deny the remote request from IP:127.0.0.1",
        "Accept the remote video monitoring requests from IP:127.0.0.1",
        "Receive the remote request from IP:127.0.0.1.But it isnot an accepted IP "
        "addresses.Refuse it."};
    EXPECT_EQ(LogTexts(), expected);
    m_view.ipList = {"1|127.0.0.1"};
    Apply();
    EXPECT_EQ(Get("/"), FileAnswer("default.htm"));
}

TEST_F(MonitorServerTest, StopFreesThePortAndStartBindsAgain) {
    Start();
    const int port = m_port;
    EXPECT_TRUE(m_server->IsListening());
    m_server->StopServer();
    EXPECT_FALSE(m_server->IsListening());
    EXPECT_EQ(ConnectTo(port), -1);
    // The same port again, at once.
    ASSERT_TRUE(m_server->StartServer(port));
    EXPECT_EQ(Get("/camera2.jpg"), TestPicture(2));
    m_server->StopServer();

    // A port another program listens on: the start fails with the reason.
    CSimpleBlockSocket other;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    other.Create();
    other.Bind(address);
    other.Listen();
    std::string error;
    EXPECT_FALSE(m_server->StartServer(other.LocalPort(), &error));
    EXPECT_EQ(error, "Bind Socket   Error Code No:#" + std::to_string(EADDRINUSE));
    EXPECT_FALSE(m_server->IsListening());
}

// Silent connections (a browser's pre-opened sockets, a slow or hostile
// client) wait together on the accepting thread: many more than the thread
// cap hold no thread and push nobody out.
TEST_F(MonitorServerTest, SilentConnectionsHoldNoThread) {
    m_server = std::make_unique<CMonitorServer>(m_clock, nullptr, 4);
    Start();
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) {
        idle.push_back(ConnectTo(m_port));
        ASSERT_GE(idle.back(), 0);
    }
    ASSERT_TRUE(WaitUntil([&] { return m_server->WaitingCount() == 40; }));
    EXPECT_EQ(Get("/camera1.jpg"), TestPicture(1));
    EXPECT_EQ(Get("/"), FileAnswer("default.htm"));
    // The accepting thread and the one that served both requests.
    EXPECT_LE(m_server->ThreadCount(), 2);
    EXPECT_EQ(m_server->ConnectionCount(), 40);
    // A silent connection that speaks at last is served like any other.
    SendTestBytes(idle.back(), "GET /camera2.jpg HTTP/1.0\r\n\r\n");
    EXPECT_EQ(ReadUntilClosed(idle.back(), 5s), TestPicture(2));
    for (int fd : idle) {
        ::close(fd);
    }
    EXPECT_TRUE(WaitUntil([&] { return m_server->ConnectionCount() == 0; }));
}

// Silent connections still cost a descriptor each: beyond the cap the
// oldest are closed and the drop is logged, and requests are still served.
TEST_F(MonitorServerTest, TooManySilentConnectionsCloseTheOldest) {
    m_server = std::make_unique<CMonitorServer>(
        m_clock, [this](const std::string& text) { m_log.AppendFromThread(text); }, 4, 8);
    Start();
    std::vector<int> idle;
    for (int i = 0; i < 12; ++i) {
        idle.push_back(ConnectTo(m_port));
        ASSERT_GE(idle.back(), 0);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ReadUntilClosed(idle[i], 5s), "") << i;
    }
    ASSERT_TRUE(WaitUntil(
        [&] { return m_server->ConnectionCount() == 8 && m_server->WaitingCount() == 8; }));
    EXPECT_EQ(Get("/camera1.jpg"), TestPicture(1));
    const std::vector<std::string> texts = LogTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        CSecurityLog::Text(CSecurityLog::EEvent::ConnectionDropped, "127.0.0.1")),
              texts.end());
    for (int fd : idle) {
        ::close(fd);
    }
}

// The wait for the first bytes has the time-out of the request line's read,
// in the server's clock, also for a connection that a free thread waited
// for a moment and gave back.
TEST_F(MonitorServerTest, ASilentConnectionIsClosedAfterTheRequestTimeOut) {
    Start();
    EXPECT_EQ(Get("/camera2.jpg"), TestPicture(2));
    const int fd = ConnectTo(m_port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WaitUntil([&] { return m_server->WaitingCount() == 1; }));
    m_clock.Advance(CMonitorRequest::kTimeoutSeconds * 1000 - 1);
    // The accepting thread looks at the time before it takes the next
    // connection: once that one is served, the silent one was still in time.
    EXPECT_EQ(Get("/camera1.jpg"), TestPicture(1));
    EXPECT_EQ(m_server->ConnectionCount(), 1);
    m_clock.Advance(1);
    EXPECT_EQ(ReadUntilClosed(fd, 5s), "");
    EXPECT_TRUE(WaitUntil([&] { return m_server->ConnectionCount() == 0; }));
    ::close(fd);
}

// Bytes seen by the accepting thread are left for the request's reader, and
// the rest of a request that comes later is still read.
TEST_F(MonitorServerTest, ARequestInPiecesIsServed) {
    Start();
    const std::vector<std::vector<std::string>> cases = {
        {"G", "ET /camera3.jpg HTTP/1.0\r\n\r\n"},
        {"GET /camera3.jpg HT", "TP/1.0\r\nHost: x\r\n", "\r\n"},
        {"GET /camera3.jpg HTTP/1.0\r\n", "\r\n"},
    };
    for (const std::vector<std::string>& pieces : cases) {
        const int fd = ConnectTo(m_port);
        ASSERT_GE(fd, 0);
        for (const std::string& piece : pieces) {
            SendTestBytes(fd, piece);
            // Handed to a thread before the next piece comes.
            ASSERT_TRUE(WaitUntil([&] { return m_server->WaitingCount() == 0; }));
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(ReadUntilClosed(fd, 5s), TestPicture(3)) << pieces.front();
        ::close(fd);
    }
}

// Clients that connect and go at once, politely or with a reset, leave no
// entry behind and take no thread.
TEST_F(MonitorServerTest, ClientsThatCloseAtOnceLeaveNothing) {
    Start();
    for (int i = 0; i < 20; ++i) {
        const int fd = ConnectTo(m_port);
        ASSERT_GE(fd, 0);
        if (i % 2 == 1) {
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        ::close(fd);
    }
    EXPECT_TRUE(WaitUntil([&] { return m_server->ConnectionCount() == 0; }));
    EXPECT_EQ(Get("/camera1.jpg"), TestPicture(1));
    EXPECT_LE(m_server->ThreadCount(), 2);
}

// A stop while many connections are silent closes them all on the spot and
// frees the port; the server then ends at once.
TEST_F(MonitorServerTest, StopWithManySilentConnectionsClosesThemAtOnce) {
    Start();
    const int port = m_port;
    std::vector<int> idle;
    for (int i = 0; i < 100; ++i) {
        idle.push_back(ConnectTo(port));
        ASSERT_GE(idle.back(), 0);
    }
    ASSERT_TRUE(WaitUntil([&] { return m_server->WaitingCount() == 100; }));
    m_server->StopServer();
    EXPECT_EQ(m_server->ConnectionCount(), 0);
    EXPECT_EQ(ConnectTo(port), -1);
    for (int fd : idle) {
        EXPECT_EQ(ReadUntilClosed(fd, 5s), "");
        ::close(fd);
    }
    m_server.reset();
}

// A request that stops halfway holds its thread until its read times out;
// when such requests take every thread, the oldest is closed so that the
// next client is still served long before that time-out.
TEST_F(MonitorServerTest, HalfRequestsDoNotTakeEveryThread) {
    m_server = std::make_unique<CMonitorServer>(m_clock, nullptr, 2);
    Start();
    std::vector<int> halves;
    for (int i = 0; i < 6; ++i) {
        halves.push_back(ConnectTo(m_port));
        ASSERT_GE(halves.back(), 0);
        SendTestBytes(halves.back(), "GET /camera1.jpg");
    }
    EXPECT_EQ(Get("/camera2.jpg"), TestPicture(2));
    EXPECT_EQ(ReadUntilClosed(halves.front(), 5s), "");
    EXPECT_LE(m_server->ThreadCount(), 3);
    for (int fd : halves) {
        ::close(fd);
    }
}

TEST_F(MonitorServerTest, ServesManyClientsAtOnce) {
    Start();
    std::vector<std::thread> clients;
    std::atomic<int> right{0};
    std::mutex mutex;
    std::string wrong;
    for (int c = 0; c < 8; ++c) {
        clients.emplace_back([&, c] {
            for (int i = 0; i < 25; ++i) {
                const int k = 1 + (c + i) % 4;
                const std::string answer =
                    Get("/camera" + std::to_string(k) + ".jpg?" + std::to_string(i));
                if (answer == FileAnswer("camera" + std::to_string(k) + ".jpg")) {
                    ++right;
                } else {
                    std::lock_guard<std::mutex> lock(mutex);
                    wrong =
                        answer.substr(0, 300) + " (" + std::to_string(answer.size()) + " bytes)";
                }
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    EXPECT_EQ(right.load(), 200) << wrong;
    EXPECT_TRUE(WaitUntil([&] { return m_server->ConnectionCount() == 0; }));
}

// Headers that end with a bare line feed never end: the read times out after
// 10 seconds and the connection closes without an answer.
TEST_F(MonitorServerTest, BareLineFeedHeadersTimeOutAfterTenSeconds) {
    Start();
    const int fd = ConnectTo(m_port);
    const auto start = std::chrono::steady_clock::now();
    SendTestBytes(fd, "GET / HTTP/1.0\nHost: x\n\n");
    EXPECT_EQ(ReadUntilClosed(fd, 20s), "");
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 9500ms);
    EXPECT_LT(waited, 15s);
    ::close(fd);
}

} // namespace
