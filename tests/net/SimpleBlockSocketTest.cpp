#include "net/SimpleBlockSocket.h"
#include "net/SimpleBlockSocketException.h"
#include "net/SimpleHttpBlockSocket.h"

#include "support/TestFilesAndSockets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(SimpleBlockSocketExceptionTest, FormatsNameAndCode) {
    const struct {
        const char* operation;
        int code;
        size_t capacity;
        std::string expected;
    } cases[] = {
        {"Socket Receive", 10054, 200, "Socket Receive   Error Code No:#10054"},
        {"Socket Receive", 0, 200, "Socket Receive Error"},
        {"Socket Send timeout)", 0, 200, "Socket Send timeout) Error"},
        // Cut to capacity - 1 characters.
        {"Socket Receive", 10054, 8, "Socket "},
        {"Create Socket)", 24, 1, ""},
    };
    for (const auto& c : cases) {
        CSimpleBlockSocketException e(c.operation, c.code);
        char buffer[200] = "unchanged";
        EXPECT_TRUE(e.GetErrorMessage(buffer, c.capacity));
        EXPECT_EQ(std::string(buffer), c.expected) << c.operation << " " << c.code;
        EXPECT_EQ(e.Operation(), c.operation);
        EXPECT_EQ(e.ErrorCode(), c.code);
    }
}

// Listens on a free port of 127.0.0.1.
void ListenOnLoopback(CSimpleBlockSocket& listen) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listen.Create();
    listen.Bind(address);
    listen.Listen();
}

// A listening socket on 127.0.0.1 and one accepted connection to it, with
// the test holding the client end.
class CConnectedPair {
public:
    CConnectedPair() {
        ListenOnLoopback(m_listen);
        m_client = ConnectTo(m_listen.LocalPort());
        sockaddr_in peer{};
        EXPECT_EQ(m_listen.Accept(m_server, peer), 1);
        EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    }
    ~CConnectedPair() {
        if (m_client >= 0) {
            ::close(m_client);
        }
    }
    void Send(const std::string& bytes) { SendTestBytes(m_client, bytes); }
    void CloseClient() {
        ::close(m_client);
        m_client = -1;
    }
    std::string ReadLine(int size = 1000, int timeout = 2) {
        std::string line(static_cast<size_t>(size), '\0');
        const int n = m_server.ReadHeaderLine(line.data(), size, timeout);
        EXPECT_EQ(line[static_cast<size_t>(n)], '\0');
        return line.substr(0, static_cast<size_t>(n));
    }
    // The operation name of what `fn` throws; "" when it throws nothing.
    template <typename Fn> static std::string Thrown(Fn fn) {
        try {
            fn();
        } catch (const CSimpleBlockSocketException& e) {
            return e.Operation();
        }
        return "";
    }

    CSimpleBlockSocket m_listen;
    CSimpleHttpBlockSocket m_server;
    int m_client = -1;
};

TEST(SimpleHttpBlockSocketTest, HandsOutLinesOneByOne) {
    CConnectedPair pair;
    // Two lines in one packet: the second comes without another receive.
    pair.Send("GET / HTTP/1.0\r\nHost: x\r\n");
    EXPECT_EQ(pair.ReadLine(), "GET / HTTP/1.0\r\n");
    EXPECT_EQ(pair.m_server.Buffered(), 9);
    EXPECT_EQ(pair.ReadLine(), "Host: x\r\n");
    EXPECT_EQ(pair.m_server.Buffered(), 0);

    // A 150-byte line into 100 bytes: 99 and a NUL, the rest of the line is
    // dropped and the next one comes whole.
    const std::string longLine = std::string(148, 'a') + "\r\n";
    pair.Send(longLine + "next\r\n");
    EXPECT_EQ(pair.ReadLine(100), std::string(99, 'a'));
    EXPECT_EQ(pair.ReadLine(), "next\r\n");

    // A line split over several packets.
    pair.Send("Acc");
    std::thread later([&] {
        std::this_thread::sleep_for(50ms);
        pair.Send("ept: */*\n");
    });
    EXPECT_EQ(pair.ReadLine(), "Accept: */*\n");
    later.join();
}

TEST(SimpleHttpBlockSocketTest, FailsWhenTheLineCannotEnd) {
    {
        // The peer closes in the middle of a line.
        CConnectedPair pair;
        pair.Send("GET / HT");
        pair.CloseClient();
        EXPECT_EQ(CConnectedPair::Thrown([&] { pair.ReadLine(); }), "Socket ReadHeaderLine");
    }
    {
        // No line feed within the 1000 buffered bytes.
        CConnectedPair pair;
        pair.Send(std::string(1200, 'x'));
        EXPECT_EQ(CConnectedPair::Thrown([&] { pair.ReadLine(); }), "Socket ReadHeaderLine");
    }
    {
        // Nothing arrives within the time-out (1 s here, 10 s in the server).
        CConnectedPair pair;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(CConnectedPair::Thrown([&] { pair.ReadLine(1000, 1); }),
                  "Socket Receive timeout)");
        EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
    }
}

TEST(SimpleBlockSocketTest, SendTimesOutWhenThePeerReadsNothing) {
    CConnectedPair pair;
    const std::string block(1 << 20, 'x');
    // The peer's window and both buffers fill up, then the wait runs out.
    EXPECT_EQ(CConnectedPair::Thrown([&] {
                  for (int i = 0; i < 64; ++i) {
                      pair.m_server.SendAll(block.data(), static_cast<int>(block.size()), 1);
                  }
              }),
              "Socket Send timeout)");
    pair.CloseClient();
    // Sending to a closed peer fails (reset) instead of raising a signal.
    EXPECT_EQ(CConnectedPair::Thrown([&] {
                  for (int i = 0; i < 64; ++i) {
                      pair.m_server.SendAll(block.data(), static_cast<int>(block.size()), 1);
                  }
              }),
              "Socket Send");
}

TEST(SimpleBlockSocketTest, AcceptAnswersZeroWhenInterrupted) {
    CSimpleBlockSocket listen;
    ListenOnLoopback(listen);
    int result = -1;
    std::thread waiter([&] {
        CSimpleHttpBlockSocket connection;
        sockaddr_in peer{};
        result = listen.Accept(connection, peer);
    });
    std::this_thread::sleep_for(50ms);
    listen.Interrupt();
    waiter.join();
    EXPECT_EQ(result, 0);
    listen.Close();
    EXPECT_FALSE(listen.IsOpen());
}

// A listener watched by a poll of its own takes what is waiting and answers
// 0 when nothing is, never blocking its thread or throwing.
TEST(SimpleBlockSocketTest, NonBlockingAcceptAnswersZeroWhenNoneWaits) {
    CSimpleBlockSocket listen;
    ListenOnLoopback(listen);
    listen.SetNonBlocking();
    CSimpleHttpBlockSocket connection;
    sockaddr_in peer{};
    EXPECT_EQ(listen.Accept(connection, peer), 0);
    const int client = ConnectTo(listen.LocalPort());
    ASSERT_GE(client, 0);
    pollfd ready = {listen.Handle(), POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 5000), 1);
    EXPECT_EQ(listen.Accept(connection, peer), 1);
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_EQ(listen.Accept(connection, peer), 0);
    ::close(client);
}

TEST(SimpleBlockSocketTest, BindFailsOnAPortInUse) {
    CSimpleBlockSocket first;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    first.Create();
    first.Bind(address);
    first.Listen();
    address.sin_port = htons(static_cast<uint16_t>(first.LocalPort()));
    CSimpleBlockSocket second;
    second.Create();
    try {
        second.Bind(address);
        ADD_FAILURE() << "bound a port another socket listens on";
    } catch (const CSimpleBlockSocketException& e) {
        EXPECT_EQ(e.Operation(), "Bind Socket");
        EXPECT_EQ(e.ErrorCode(), EADDRINUSE);
    }
}

} // namespace
