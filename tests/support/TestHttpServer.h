#pragma once

// An HTTP peer on 127.0.0.1 for the client and network camera tests: it
// reads one request head per connection and answers what the handler says.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct STestReply {
    STestReply(std::string replyBytes = {}, bool hold = false)
        : bytes(std::move(replyBytes)), holdOpen(hold) {}

    std::string bytes;
    // Keep the connection open after the bytes until the client closes it,
    // as a camera that ignores "Connection: close" (or never answers) does.
    bool holdOpen = false;
    // After the bytes, the pieces this gives, one after another, until it
    // returns false or the client goes: an answer that never ends.
    std::function<bool(std::string& piece)> more;
    // Sends the bytes one at a time with this pause between them: a peer
    // that drips its answer. The pause is the server's pace, not a test
    // waiting for a timer.
    std::chrono::milliseconds drip{0};
};

using TestReplyHandler = std::function<STestReply(const std::string& request, int index)>;

class CTestHttpServer {
public:
    explicit CTestHttpServer(TestReplyHandler handler) : m_handler(std::move(handler)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 16) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::pipe(m_stop) != 0)
            ADD_FAILURE() << "cannot start the test HTTP server";
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }

    ~CTestHttpServer() {
        [[maybe_unused]] const ssize_t n = ::write(m_stop[1], "x", 1);
        m_thread.join();
        ::close(m_listen);
        ::close(m_stop[0]);
        ::close(m_stop[1]);
    }

    CTestHttpServer(const CTestHttpServer&) = delete;
    CTestHttpServer& operator=(const CTestHttpServer&) = delete;

    int Port() const { return m_port; }

    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    // Waits for the count of request heads; the bound is only reached when
    // something is broken.
    bool WaitForRequests(std::size_t count,
                         std::chrono::seconds patience = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, patience, [&] { return m_requests.size() >= count; });
    }

private:
    // Readable (or writable) fd, or false once the server is stopping or the
    // pause (-1: none) has passed.
    bool WaitFor(int fd, short events, int pauseMs = -1) {
        pollfd fds[2] = {{fd, events, 0}, {m_stop[0], POLLIN, 0}};
        int rc = 0;
        while ((rc = ::poll(fds, 2, pauseMs)) < 0) {
        }
        return rc > 0 && fds[1].revents == 0;
    }
    bool WaitReadable(int fd) { return WaitFor(fd, POLLIN); }

    // False once the client has gone or the server is stopping.
    bool Send(int fd, const std::string& bytes) {
        // Small pieces make the client assemble the answer from many reads.
        for (std::size_t sent = 0; sent < bytes.size();) {
            if (!WaitFor(fd, POLLOUT))
                return false;
            const ssize_t n =
                ::send(fd, bytes.data() + sent, std::min<std::size_t>(bytes.size() - sent, 1500),
                       MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool Drip(int fd, const std::string& bytes, std::chrono::milliseconds pause) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0) {
                // Only the stop pipe or a client that went ends the pause early.
                pollfd fds[2] = {{fd, POLLRDHUP, 0}, {m_stop[0], POLLIN, 0}};
                if (::poll(fds, 2, static_cast<int>(pause.count())) != 0)
                    return false;
            }
            if (!Send(fd, bytes.substr(i, 1)))
                return false;
        }
        return true;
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
        const STestReply reply = m_handler(request, index);
        if (reply.drip.count() > 0 ? !Drip(fd, reply.bytes, reply.drip) : !Send(fd, reply.bytes))
            return;
        std::string piece;
        while (reply.more && reply.more(piece)) {
            if (!Send(fd, piece))
                return;
        }
        if (reply.holdOpen) {
            while (WaitReadable(fd) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
        }
    }

    TestReplyHandler m_handler;
    int m_listen = -1;
    int m_stop[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_requests;
};

// A port that refuses: bound once, then closed.
inline int ClosedTestPort() {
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

// "HTTP/1.1 200 OK" with a sized body.
inline std::string TestHttpOk(const std::string& body, const std::string& extraHeaders = "") {
    return "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}
