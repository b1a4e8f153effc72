#include "net/SimpleBlockSocket.h"

#include "net/SimpleBlockSocketException.h"

#include <cerrno>

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// True when the socket became ready (or the wait failed, which the transfer
// then reports); false on a time-out.
bool WaitReady(int handle, short events, int timeoutSeconds) {
    pollfd fds = {handle, events, 0};
    const int timeoutMs = timeoutSeconds < 0 ? -1 : timeoutSeconds * 1000;
    int result;
    do {
        result = ::poll(&fds, 1, timeoutMs);
    } while (result < 0 && errno == EINTR);
    return result != 0;
}

} // namespace

void CSimpleBlockSocket::Create(int type) {
    Close();
    const int kind = type == kStream ? SOCK_STREAM : type;
    m_handle = ::socket(AF_INET, kind | SOCK_CLOEXEC, 0);
    if (m_handle < 0) {
        m_handle = -1;
        throw CSimpleBlockSocketException("Create Socket)");
    }
    m_interrupted = false;
}

void CSimpleBlockSocket::Bind(const sockaddr_in& address) {
    const int on = 1;
    ::setsockopt(m_handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(m_handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw CSimpleBlockSocketException("Bind Socket");
    }
}

void CSimpleBlockSocket::Listen() {
    if (::listen(m_handle, kBacklog) != 0) {
        throw CSimpleBlockSocketException("Listen Socket");
    }
}

int CSimpleBlockSocket::Accept(CSimpleBlockSocket& target, sockaddr_in& address) {
    socklen_t length = sizeof address;
    const int handle =
        ::accept4(m_handle, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (handle < 0) {
        if (errno == EINTR || m_interrupted.load()) {
            return 0;
        }
        throw CSimpleBlockSocketException("Accept Socket");
    }
    // Headers and the picture go out as they are written, without waiting
    // for the peer's delayed acknowledgement of a short first segment.
    const int on = 1;
    ::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    target.Close();
    target.m_handle = handle;
    target.m_interrupted = false;
    return 1;
}

int CSimpleBlockSocket::Send(const char* data, int length, int timeoutSeconds) {
    if (!WaitReady(m_handle, POLLOUT, timeoutSeconds)) {
        throw CSimpleBlockSocketException("Socket Send timeout)", 0);
    }
    ssize_t sent;
    do {
        sent = ::send(m_handle, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        throw CSimpleBlockSocketException("Socket Send");
    }
    return static_cast<int>(sent);
}

int CSimpleBlockSocket::SendAll(const char* data, int length, int timeoutSeconds) {
    int total = 0;
    while (total < length) {
        total += Send(data + total, length - total, timeoutSeconds);
    }
    return total;
}

int CSimpleBlockSocket::Receive(char* buffer, int capacity, int timeoutSeconds) {
    if (!WaitReady(m_handle, POLLIN, timeoutSeconds)) {
        throw CSimpleBlockSocketException("Socket Receive timeout)", 0);
    }
    ssize_t received;
    do {
        received = ::recv(m_handle, buffer, static_cast<size_t>(capacity), 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        throw CSimpleBlockSocketException("Socket Receive");
    }
    return static_cast<int>(received);
}

void CSimpleBlockSocket::Close() {
    if (m_handle >= 0) {
        ::close(m_handle);
        m_handle = -1;
    }
}

void CSimpleBlockSocket::Interrupt() {
    m_interrupted = true;
    if (m_handle >= 0) {
        ::shutdown(m_handle, SHUT_RDWR);
    }
}

int CSimpleBlockSocket::LocalPort() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (m_handle < 0 ||
        ::getsockname(m_handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}
