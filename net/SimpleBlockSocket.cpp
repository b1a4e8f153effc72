#include "net/SimpleBlockSocket.h"

#include "net/SimpleBlockSocketException.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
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
    // Non-blocking: every transfer waits in poll, with its time-out, and a
    // file send can never block past it.
    const int handle = ::accept4(m_handle, reinterpret_cast<sockaddr*>(&address), &length,
                                 SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (handle < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || m_interrupted.load()) {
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

void CSimpleBlockSocket::SetNonBlocking() {
    const int flags = ::fcntl(m_handle, F_GETFL);
    if (flags < 0 || ::fcntl(m_handle, F_SETFL, flags | O_NONBLOCK) != 0) {
        throw CSimpleBlockSocketException("Listen Socket");
    }
}

int CSimpleBlockSocket::Send(const char* data, int length, int timeoutSeconds) {
    // A socket that can take the bytes now takes them without a wait; only
    // a full one waits for room, at most the time-out each time.
    for (;;) {
        const ssize_t sent =
            ::send(m_handle, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) {
            return static_cast<int>(sent);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            throw CSimpleBlockSocketException("Socket Send");
        }
        if (!WaitReady(m_handle, POLLOUT, timeoutSeconds)) {
            throw CSimpleBlockSocketException("Socket Send timeout)", 0);
        }
    }
}

int CSimpleBlockSocket::SendAll(const char* data, int length, int timeoutSeconds, bool more) {
    if (more) {
        // Holds the bytes back for the next send, so a header and the file
        // after it leave in one segment.
        const int on = 1;
        ::setsockopt(m_handle, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
    }
    int total = 0;
    while (total < length) {
        total += Send(data + total, length - total, timeoutSeconds);
    }
    return total;
}

long long CSimpleBlockSocket::SendFileByCopy(int fd, long long length, int timeoutSeconds) {
    char buffer[16384];
    long long total = 0;
    while (total < length) {
        const ssize_t got = ::read(
            fd, buffer, static_cast<size_t>(std::min<long long>(length - total, sizeof buffer)));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        SendAll(buffer, static_cast<int>(got), timeoutSeconds);
        total += got;
    }
    return total;
}

long long CSimpleBlockSocket::SendFile(int fd, long long length, int timeoutSeconds) {
    long long total = 0;
    while (total < length) {
        ssize_t sent = ::sendfile(m_handle, fd, nullptr, static_cast<size_t>(length - total));
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!WaitReady(m_handle, POLLOUT, timeoutSeconds)) {
                throw CSimpleBlockSocketException("Socket Send timeout)", 0);
            }
            continue;
        }
        if (sent < 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system that cannot hand its pages to a socket: read
            // and send instead.
            total += SendFileByCopy(fd, length - total, timeoutSeconds);
            break;
        }
        if (sent < 0) {
            throw CSimpleBlockSocketException("Socket Send");
        }
        if (sent == 0) {
            break;
        }
        total += sent;
    }
    const int off = 0;
    ::setsockopt(m_handle, IPPROTO_TCP, TCP_CORK, &off, sizeof off);
    return total;
}

int CSimpleBlockSocket::Receive(char* buffer, int capacity, int timeoutSeconds) {
    // Bytes already there are taken at once; otherwise wait at most the
    // time-out for some.
    for (;;) {
        const ssize_t received =
            ::recv(m_handle, buffer, static_cast<size_t>(capacity), MSG_DONTWAIT);
        if (received >= 0) {
            return static_cast<int>(received);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            throw CSimpleBlockSocketException("Socket Receive");
        }
        if (!WaitReady(m_handle, POLLIN, timeoutSeconds)) {
            throw CSimpleBlockSocketException("Socket Receive timeout)", 0);
        }
    }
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
