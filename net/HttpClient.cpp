#include "net/HttpClient.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

class CFd {
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    ~CFd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

int RemainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

enum class EWait { Ready, Timeout, Cancelled, Failed };

// The error a wait that did not end ready stands for; nothing when it did.
std::optional<EHttpError> WaitError(EWait wait, EHttpError onFailure) {
    switch (wait) {
    case EWait::Ready:
        return std::nullopt;
    case EWait::Cancelled:
        return EHttpError::Cancelled;
    case EWait::Timeout:
        return EHttpError::Timeout;
    case EWait::Failed:
        break;
    }
    return onFailure;
}

// Waits for events on fd, or for the cancel descriptor, at most timeoutMs.
EWait WaitFor(int fd, short events, int cancelFd, int timeoutMs) {
    pollfd fds[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
    const nfds_t count = cancelFd >= 0 ? 2 : 1;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int rc = ::poll(fds, count, RemainingMs(deadline));
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return EWait::Failed;
        }
        if (count == 2 && fds[1].revents != 0)
            return EWait::Cancelled;
        if (rc == 0)
            return EWait::Timeout;
        return EWait::Ready;
    }
}

// Tries each address in turn until one accepts, within the deadline.
EHttpError Connect(const addrinfo* list, int cancelFd, Clock::time_point deadline, CFd& out) {
    EHttpError error = EHttpError::Connect;
    for (const addrinfo* address = list; address; address = address->ai_next) {
        CFd fd(::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                        address->ai_protocol));
        if (fd.Get() < 0)
            continue;
        if (::connect(fd.Get(), address->ai_addr, address->ai_addrlen) != 0) {
            if (errno != EINPROGRESS)
                continue;
            switch (WaitFor(fd.Get(), POLLOUT, cancelFd, RemainingMs(deadline))) {
            case EWait::Ready:
                break;
            case EWait::Cancelled:
                return EHttpError::Cancelled;
            case EWait::Timeout:
                error = EHttpError::Timeout;
                continue;
            case EWait::Failed:
                continue;
            }
            int soError = 0;
            socklen_t length = sizeof soError;
            if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &soError, &length) != 0 ||
                soError != 0)
                continue;
        }
        out.Reset(fd.Release());
        return EHttpError::None;
    }
    return error;
}

EHttpError SendAll(int fd, const std::string& data, const SHttpClientOptions& options,
                   Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int wait = std::min(options.m_receiveTimeoutMs, RemainingMs(deadline));
            if (auto error =
                    WaitError(WaitFor(fd, POLLOUT, options.m_cancelFd, wait), EHttpError::Send)) {
                return *error;
            }
            continue;
        }
        return EHttpError::Send;
    }
    return EHttpError::None;
}

} // namespace

const char* HttpErrorText(EHttpError error) {
    switch (error) {
    case EHttpError::None:
        return "no error";
    case EHttpError::BadAddress:
        return "invalid address";
    case EHttpError::Resolve:
        return "unknown host";
    case EHttpError::Connect:
        return "connection failed";
    case EHttpError::Send:
        return "sending the request failed";
    case EHttpError::Timeout:
        return "timed out";
    case EHttpError::Cancelled:
        return "cancelled";
    case EHttpError::TooLarge:
        return "answer too large";
    case EHttpError::Malformed:
        return "malformed answer";
    }
    return "unknown error";
}

EHttpError CHttpClient::Exchange(const std::string& host, int port, const std::string& request,
                                 CHttpResponse& response) {
    if (host.empty() || port < 1 || port > 65535)
        return EHttpError::BadAddress;
    const Clock::time_point start = Clock::now();
    const Clock::time_point total = start + std::chrono::milliseconds(m_options.m_totalTimeoutMs);
    const Clock::time_point connectBy =
        std::min(total, start + std::chrono::milliseconds(m_options.m_connectTimeoutMs));

    CAddrList addresses;
    CHttpNameLookup& lookup = m_options.m_nameLookup ? *m_options.m_nameLookup : m_ownLookup;
    switch (lookup.Resolve(host, port, m_options.m_cancelFd, connectBy, addresses)) {
    case CHttpNameLookup::EResult::Found:
        break;
    case CHttpNameLookup::EResult::Failed:
        return EHttpError::Resolve;
    case CHttpNameLookup::EResult::Timeout:
        return EHttpError::Timeout;
    case CHttpNameLookup::EResult::Cancelled:
        return EHttpError::Cancelled;
    }
    CFd fd;
    EHttpError error = Connect(addresses.get(), m_options.m_cancelFd, connectBy, fd);
    if (error != EHttpError::None)
        return error;
    error = SendAll(fd.Get(), request, m_options, total);
    if (error != EHttpError::None)
        return error;

    // One byte beyond the limit tells an answer that fills the buffer exactly
    // from one that does not fit.
    const std::size_t limit = m_options.m_maxResponseBytes;
    std::string bytes;
    char chunk[65536];
    bool eof = false;
    for (;;) {
        switch (response.Update(bytes, eof)) {
        case CHttpResponse::EState::Complete:
            return EHttpError::None;
        case CHttpResponse::EState::Malformed:
            return EHttpError::Malformed;
        case CHttpResponse::EState::NeedMore:
            break;
        }
        // A length that cannot fit is known before its body comes.
        const long long length = response.BodyLength();
        if (length >= 0 && static_cast<unsigned long long>(length) > limit)
            return EHttpError::TooLarge;
        const int wait = std::min(m_options.m_receiveTimeoutMs, RemainingMs(total));
        if (auto error = WaitError(WaitFor(fd.Get(), POLLIN, m_options.m_cancelFd, wait),
                                   EHttpError::Malformed)) {
            // A camera that keeps the connection open after an answer whose
            // end is the close has still sent it: the caller judges whether
            // what arrived is whole.
            if (*error == EHttpError::Timeout)
                response.EndBySilence(bytes);
            return *error;
        }
        const std::size_t room = limit + 1 - bytes.size();
        const ssize_t n = ::recv(fd.Get(), chunk, std::min(room, sizeof chunk), 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            // A reset after the answer was sent still leaves a usable answer
            // when it was framed by the close.
            eof = true;
            continue;
        }
        if (n == 0) {
            eof = true;
            continue;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() > limit) {
            // The head of an answer too large to keep is still read, so that
            // the caller can tell what the peer meant to send.
            response.Update(bytes, eof);
            return EHttpError::TooLarge;
        }
    }
}
