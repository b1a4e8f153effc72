#include "net/HttpClient.h"

#include "base/UniqueFd.h"
#include "net/SocketWait.h"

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

using Clock = SocketClock;

// The error a wait that did not end ready stands for; nothing when it did.
std::optional<EHttpError> WaitError(ESocketWait wait, EHttpError onFailure) {
    switch (wait) {
    case ESocketWait::Ready:
        return std::nullopt;
    case ESocketWait::Cancelled:
        return EHttpError::Cancelled;
    case ESocketWait::Timeout:
        return EHttpError::Timeout;
    case ESocketWait::Failed:
        break;
    }
    return onFailure;
}

// Tries each address in turn until one accepts, within the deadline.
EHttpError Connect(const addrinfo* list, int cancelFd, Clock::time_point deadline, CUniqueFd& out) {
    EHttpError error = EHttpError::Connect;
    for (const addrinfo* address = list; address; address = address->ai_next) {
        const SSocketConnect connect = ConnectSocket(*address, nullptr, cancelFd, deadline);
        if (connect.fd >= 0) {
            out.Reset(connect.fd);
            return EHttpError::None;
        }
        if (connect.error == ECANCELED)
            return EHttpError::Cancelled;
        if (connect.error == ETIMEDOUT)
            error = EHttpError::Timeout;
    }
    return error;
}

EHttpError SendAll(int fd, const std::string& data, const SHttpClientOptions& options,
                   Clock::time_point deadline) {
    int failure = 0;
    return WaitError(SendAllBytes(fd, data, options.m_cancelFd, options.m_receiveTimeoutMs,
                                  deadline, failure),
                     EHttpError::Send)
        .value_or(EHttpError::None);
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
    CUniqueFd fd;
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
        if (auto error = WaitError(WaitForSocketEvent(fd.Get(), POLLIN, m_options.m_cancelFd, wait),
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
