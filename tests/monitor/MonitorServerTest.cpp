#include "monitor/MonitorServer.h"

#include "MonitorServerFixture.h"

#include <gtest/gtest.h>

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

TEST_F(MonitorServerTest, IdleConnectionsDoNotStarveTheServer) {
    m_server = std::make_unique<CMonitorServer>(m_clock, nullptr, 4);
    Start();
    // Many more silent connections than threads.
    std::vector<int> idle;
    for (int i = 0; i < 12; ++i) {
        idle.push_back(ConnectTo(m_port));
        ASSERT_GE(idle.back(), 0);
    }
    // A real request is still answered, long before any time-out, and the
    // oldest silent connections were closed to make room.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Get("/camera1.jpg"), TestPicture(1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_LE(m_server->ThreadCount(), 4);
    EXPECT_EQ(ReadUntilClosed(idle.front(), 5s), "");
    for (int fd : idle) {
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
