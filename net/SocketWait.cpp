/*
 * Poll-based helpers for non-blocking sockets with an optional cancel descriptor.
 * WaitForSocketEvent is the single wait; ConnectSocket and SendAllBytes call it whenever the
 * kernel answers EINPROGRESS or EAGAIN, turning their absolute deadline into milliseconds through
 * RemainingMs before each wait.
 */
#include "net/SocketWait.h"

#include "base/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

int RemainingMs(SocketClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SocketClock::now())
            .count();
    // A deadline that never comes still gives a finite wait.
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

ESocketWait WaitForSocketEvent(int fd, short events, int cancelFd, int timeoutMs) {
    pollfd fds[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
    const nfds_t count = cancelFd >= 0 ? 2 : 1;
    // The deadline is fixed once, so a retry after EINTR waits only the time left; a negative
    // timeoutMs means poll does not block at all.
    const SocketClock::time_point deadline =
        SocketClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int rc = ::poll(fds, count, RemainingMs(deadline));
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return ESocketWait::Failed;
        }
        // Cancellation is checked first, so a cancel arriving together with readiness wins; any
        // event on the cancel descriptor, hang-up or error included, counts.
        if (count == 2 && fds[1].revents != 0)
            return ESocketWait::Cancelled;
        // An error or hang-up on fd also counts as Ready; ConnectSocket then learns the outcome
        // from SO_ERROR.
        return rc == 0 ? ESocketWait::Timeout : ESocketWait::Ready;
    }
}

SSocketConnect ConnectSocket(const addrinfo& address, const addrinfo* bindTo, int cancelFd,
                             SocketClock::time_point deadline) {
    using EStage = SSocketConnect::EStage;
    auto failed = [](EStage stage, int error) { return SSocketConnect{-1, stage, error}; };
    CUniqueFd fd(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address.ai_protocol));
    if (!fd.IsOpen())
        return failed(EStage::Socket, errno);
    if (bindTo != nullptr) {
        if (bindTo->ai_family != address.ai_family)
            return failed(EStage::Bind, EAFNOSUPPORT);
        if (::bind(fd.Get(), bindTo->ai_addr, bindTo->ai_addrlen) != 0)
            return failed(EStage::Bind, errno);
    }
    // A non-blocking connect normally answers EINPROGRESS; writability then means the attempt
    // ended, and SO_ERROR tells whether it succeeded.
    if (::connect(fd.Get(), address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS)
            return failed(EStage::Connect, errno);
        switch (WaitForSocketEvent(fd.Get(), POLLOUT, cancelFd, RemainingMs(deadline))) {
        case ESocketWait::Ready:
            break;
        case ESocketWait::Timeout:
            return failed(EStage::Connect, ETIMEDOUT);
        case ESocketWait::Cancelled:
            return failed(EStage::Connect, ECANCELED);
        case ESocketWait::Failed:
            // errno here is the one left by the failed poll.
            return failed(EStage::Connect, errno);
        }
        int soError = 0;
        socklen_t length = sizeof soError;
        if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &soError, &length) != 0)
            return failed(EStage::Connect, errno);
        if (soError != 0)
            return failed(EStage::Connect, soError);
    }
    return SSocketConnect{fd.Release(), EStage::Done, 0};
}

ESocketWait SendAllBytes(int fd, std::string_view data, int cancelFd, int waitMs,
                         SocketClock::time_point deadline, int& error) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a closed peer give an EPIPE error instead of a SIGPIPE signal.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const ESocketWait wait =
                WaitForSocketEvent(fd, POLLOUT, cancelFd, std::min(waitMs, RemainingMs(deadline)));
            if (wait != ESocketWait::Ready)
                return wait;
            continue;
        }
        // A send that takes no bytes while some remain is reported as EPIPE.
        error = n < 0 ? errno : EPIPE;
        return ESocketWait::Failed;
    }
    return ESocketWait::Ready;
}
