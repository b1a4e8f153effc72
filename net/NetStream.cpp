/*
 * Provides a blocking-style byte stream over a TCP socket, optionally wrapped in OpenSSL client
 * TLS, and waits with poll whenever a call would block. Connect resolves the host and tries each
 * address in turn against one shared deadline. StartTls then upgrades the same descriptor,
 * verifying the certificate against the default trusted roots and the name or IP that was asked
 * for. Send and Receive loop over send/recv or SSL_write/SSL_read. Each failure returns an
 * ENetResult and leaves its text in m_error through Fail. Close tears down TLS before the
 * descriptor, and the destructor calls it.
 */
#include "net/NetStream.h"

#include "net/SocketWait.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace {

using Clock = SocketClock;

// Formats an errno code as "what: message", such as "connect: " followed by strerror's text.
std::string SystemError(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// OpenSSL writes to the socket with write(), which raises SIGPIPE when the
// peer has gone. The signal is held back on this thread for the call and a
// SIGPIPE it caused is taken off again, so the process's handling stays as
// it was.
class CSigPipeGuard {
public:
    // Pending signals are checked before blocking, so a SIGPIPE that was already waiting is left
    // for the process; only one raised during the guarded call is consumed.
    CSigPipeGuard() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    // sigtimedwait with a zero timeout removes the pending SIGPIPE without waiting and is retried
    // on EINTR. The old mask is restored only afterwards, so the consumed signal is never
    // delivered.
    ~CSigPipeGuard() {
        if (!m_wasPending) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec zero{0, 0};
                while (sigtimedwait(&m_pipe, nullptr, &zero) < 0 && errno == EINTR) {
                }
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    CSigPipeGuard(const CSigPipeGuard&) = delete;
    CSigPipeGuard& operator=(const CSigPipeGuard&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_old;
    bool m_wasPending = false;
};

// The newest OpenSSL error as text, and the queue cleared for the next call.
std::string TlsErrorText() {
    // ERR_get_error takes the earliest code in this thread's queue and the clear discards the
    // rest. A zero code means OpenSSL queued nothing, which is then reported as a close during the
    // handshake.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "connection closed during the handshake";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// Tells IP literals from names, so StartTls checks an IP against the certificate's address entries
// and sends no SNI. in6_addr is large enough for either family.
bool IsAddressLiteral(const std::string& host) {
    in6_addr buffer;
    return inet_pton(AF_INET, host.c_str(), &buffer) == 1 ||
           inet_pton(AF_INET6, host.c_str(), &buffer) == 1;
}

} // namespace

// Owns the TLS context and connection; both free calls accept null, so a partly built STls from an
// early return in StartTls is released too.
struct CNetStream::STls {
    SSL_CTX* m_context = nullptr;
    SSL* m_ssl = nullptr;

    ~STls() {
        SSL_free(m_ssl);
        SSL_CTX_free(m_context);
    }
};

// Maps the wait outcome to ENetResult; Cancelled and Failed both become Failed, and callers then
// report errno.
ENetResult WaitForSocket(int fd, short events, int timeoutMs) {
    switch (WaitForSocketEvent(fd, events, -1, timeoutMs)) {
    case ESocketWait::Ready:
        return ENetResult::Ok;
    case ESocketWait::Timeout:
        return ENetResult::Timeout;
    case ESocketWait::Cancelled:
    case ESocketWait::Failed:
        break;
    }
    return ENetResult::Failed;
}

// Numeric text of an IPv4 or IPv6 address, or "" for any other family.
std::string AddressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text,
                  sizeof text);
    } else if (address.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text,
                  sizeof text);
    }
    return text;
}

// The port in host byte order, or 0 for any other family.
int AddressPort(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

CNetStream::CNetStream() = default;

CNetStream::~CNetStream() {
    Close();
}

// Lets an error path store its text and return its result in one statement.
ENetResult CNetStream::Fail(ENetResult result, std::string error) {
    m_error = std::move(error);
    return result;
}

ENetResult CNetStream::Connect(const std::string& host, int port, const std::string& localAddress,
                               int timeoutMs) {
    // Any earlier connection and TLS session is closed first, so calling Connect again reuses the
    // stream.
    Close();
    m_error.clear();
    if (host.empty() || port < 1 || port > 65535)
        return Fail(ENetResult::Failed, "no server address or an invalid port");
    // One deadline covers all addresses: if the first attempt uses most of timeoutMs, later ones
    // get only what is left.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (lookup != 0)
        return Fail(ENetResult::Failed, "cannot find " + host + ": " + gai_strerror(lookup));
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, &freeaddrinfo);

    addrinfo* bindList = nullptr;
    if (!localAddress.empty()) {
        addrinfo bindHints{};
        bindHints.ai_socktype = SOCK_STREAM;
        // AI_NUMERICHOST keeps the local address from a name lookup, and port "0" lets the system
        // pick the source port.
        bindHints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
        if (getaddrinfo(localAddress.c_str(), "0", &bindHints, &bindList) != 0)
            return Fail(ENetResult::Failed, "invalid local address " + localAddress);
    }
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> bindOwner(bindList, &freeaddrinfo);

    ENetResult result = ENetResult::Failed;
    // Addresses are tried in getaddrinfo's order and the first that connects wins. When every
    // attempt fails, the result and m_error come from the last attempt.
    for (const addrinfo* address = list.get(); address; address = address->ai_next) {
        const SSocketConnect connect = ConnectSocket(*address, bindList, -1, deadline);
        switch (connect.failedAt) {
        case SSocketConnect::EStage::Done:
            m_fd = connect.fd;
            m_error.clear();
            return ENetResult::Ok;
        case SSocketConnect::EStage::Socket:
            result = Fail(ENetResult::NoSocket, SystemError("socket", connect.error));
            break;
        case SSocketConnect::EStage::Bind:
            result = Fail(ENetResult::Failed, "cannot bind to " + localAddress);
            break;
        case SSocketConnect::EStage::Connect:
            // Only a connect that ended in ETIMEDOUT is reported as Timeout; refusals and other
            // errors are Failed.
            result = Fail(connect.error == ETIMEDOUT ? ENetResult::Timeout : ENetResult::Failed,
                          SystemError("connect", connect.error));
            break;
        }
    }
    return result;
}

// Takes ownership of a descriptor that is already connected; Close and the destructor will close
// it.
void CNetStream::Adopt(int fd) {
    Close();
    m_fd = fd;
}

ENetResult CNetStream::StartTls(const std::string& host, int timeoutMs) {
    if (m_fd < 0)
        return Fail(ENetResult::Failed, "not connected");
    // Clears stale errors, so TlsErrorText reports one from this set-up or handshake.
    ERR_clear_error();
    auto tls = std::make_unique<STls>();
    tls->m_context = SSL_CTX_new(TLS_client_method());
    if (!tls->m_context)
        return Fail(ENetResult::Failed, "TLS set-up failed: " + TlsErrorText());
    // Older protocols than TLS 1.2 are refused, and the handshake fails unless the peer's
    // certificate verifies.
    SSL_CTX_set_min_proto_version(tls->m_context, TLS1_2_VERSION);
    SSL_CTX_set_verify(tls->m_context, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(tls->m_context) != 1)
        return Fail(ENetResult::Failed, "cannot load the trusted certificates: " + TlsErrorText());
    tls->m_ssl = SSL_new(tls->m_context);
    if (!tls->m_ssl || SSL_set_fd(tls->m_ssl, m_fd) != 1)
        return Fail(ENetResult::Failed, "TLS set-up failed: " + TlsErrorText());

    // The certificate must name the server we meant; SNI only for names.
    X509_VERIFY_PARAM* param = SSL_get0_param(tls->m_ssl);
    // A partial wildcard label such as "w*" in the certificate is not accepted as a match.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const bool named = IsAddressLiteral(host)
                           ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1
                           : SSL_set1_host(tls->m_ssl, host.c_str()) == 1 &&
                                 SSL_set_tlsext_host_name(tls->m_ssl, host.c_str()) == 1;
    if (!named)
        return Fail(ENetResult::Failed, "TLS set-up failed for the name " + host);

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int rc = 0;
        {
            CSigPipeGuard guard;
            rc = SSL_connect(tls->m_ssl);
        }
        if (rc == 1)
            break;
        const int error = SSL_get_error(tls->m_ssl, rc);
        // WANT_READ or WANT_WRITE means the handshake needs the socket in that direction. It waits
        // with the time left before the deadline and calls SSL_connect again.
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            const ENetResult wait = WaitForSocket(
                m_fd, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, RemainingMs(deadline));
            if (wait == ENetResult::Timeout)
                return Fail(ENetResult::Timeout, "TLS handshake timed out");
            if (wait != ENetResult::Ok)
                return Fail(ENetResult::Failed, SystemError("TLS handshake", errno));
            continue;
        }
        // A failed certificate check is reported by its verification reason rather than the
        // generic handshake error text.
        const long verify = SSL_get_verify_result(tls->m_ssl);
        if (verify != X509_V_OK) {
            ERR_clear_error();
            return Fail(ENetResult::Failed, "the server's certificate was not accepted: " +
                                                std::string(X509_verify_cert_error_string(verify)));
        }
        return Fail(ENetResult::Failed, "TLS handshake failed: " + TlsErrorText());
    }
    // The session is stored only after a finished handshake, so IsTls stays false after any
    // failure, while the plain descriptor stays open.
    m_tls = std::move(tls);
    return ENetResult::Ok;
}

bool CNetStream::IsTls() const {
    return m_tls != nullptr;
}

ENetResult CNetStream::Send(std::string_view data, int timeoutMs) {
    if (m_fd < 0)
        return Fail(ENetResult::Failed, "not connected");
    std::size_t sent = 0;
    while (sent < data.size()) {
        short waitFor = POLLOUT;
        if (m_tls) {
            // Writes at most 1 MiB per call, so the size always fits the int that SSL_write takes;
            // 3 MiB needs at least three calls.
            const int chunk = static_cast<int>(std::min<std::size_t>(data.size() - sent, 1 << 20));
            int rc = 0;
            {
                CSigPipeGuard guard;
                rc = SSL_write(m_tls->m_ssl, data.data() + sent, chunk);
            }
            if (rc > 0) {
                sent += static_cast<std::size_t>(rc);
                continue;
            }
            const int error = SSL_get_error(m_tls->m_ssl, rc);
            // A TLS write may first need to read from the peer, so the wait direction follows the
            // error.
            if (error == SSL_ERROR_WANT_READ)
                waitFor = POLLIN;
            else if (error != SSL_ERROR_WANT_WRITE)
                return Fail(ENetResult::Failed, "sending over TLS failed: " + TlsErrorText());
        } else {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, so plain sockets need no
            // guard.
            const ssize_t n = ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return Fail(ENetResult::Failed, SystemError("send", errno));
        }
        // Unlike Receive, each wait gets the full timeoutMs, so the time-out bounds each stall
        // rather than the whole send.
        const ENetResult wait = WaitForSocket(m_fd, waitFor, timeoutMs);
        if (wait == ENetResult::Timeout)
            return Fail(ENetResult::Timeout, "the peer took nothing for too long");
        if (wait != ENetResult::Ok)
            return Fail(ENetResult::Failed, SystemError("poll", errno));
    }
    return ENetResult::Ok;
}

// Returns as soon as any bytes arrive, appending at most 16 KiB to out, so callers loop for more.
// timeoutMs bounds the whole call.
ENetResult CNetStream::Receive(std::string& out, int timeoutMs) {
    if (m_fd < 0)
        return Fail(ENetResult::Failed, "not connected");
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[16384];
    for (;;) {
        short waitFor = POLLIN;
        if (m_tls) {
            int n = 0;
            {
                CSigPipeGuard guard; // a read may answer a key update
                n = SSL_read(m_tls->m_ssl, buffer, sizeof buffer);
            }
            if (n > 0) {
                out.append(buffer, static_cast<std::size_t>(n));
                return ENetResult::Ok;
            }
            const int error = SSL_get_error(m_tls->m_ssl, n);
            // ZERO_RETURN is the peer's TLS close_notify, an orderly end of the stream.
            if (error == SSL_ERROR_ZERO_RETURN) {
                return Fail(ENetResult::Closed, "the peer closed the connection");
            }
            // A TLS read may need to write first, so it waits for the socket to take data.
            if (error == SSL_ERROR_WANT_WRITE) {
                waitFor = POLLOUT;
            } else if (error != SSL_ERROR_WANT_READ) {
                // A peer that just drops the socket is a close, not a fault.
                const std::string text = TlsErrorText();
                // SSL_ERROR_SYSCALL and an "unexpected eof" text both mean the TCP connection
                // ended without a TLS close, and that is reported as Closed.
                if (error == SSL_ERROR_SYSCALL || text.find("unexpected eof") != std::string::npos)
                    return Fail(ENetResult::Closed, "the peer closed the connection");
                return Fail(ENetResult::Failed, "receiving over TLS failed: " + text);
            }
        } else {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                out.append(buffer, static_cast<std::size_t>(n));
                return ENetResult::Ok;
            }
            if (n == 0)
                return Fail(ENetResult::Closed, "the peer closed the connection");
            // EINTR, EAGAIN and EWOULDBLOCK fall through to the wait below.
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                return Fail(ENetResult::Failed, SystemError("recv", errno));
        }
        const ENetResult wait = WaitForSocket(m_fd, waitFor, RemainingMs(deadline));
        if (wait == ENetResult::Timeout)
            return Fail(ENetResult::Timeout, "no data within the time-out");
        if (wait != ENetResult::Ok)
            return Fail(ENetResult::Failed, SystemError("poll", errno));
    }
}

void CNetStream::Close() {
    // The TLS shutdown goes out before the descriptor closes, under the guard because it writes.
    // Its result is ignored and its errors cleared, since the peer may be gone already. A second
    // Close does nothing.
    if (m_tls) {
        CSigPipeGuard guard;
        SSL_shutdown(m_tls->m_ssl);
        ERR_clear_error();
        m_tls.reset();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool CNetStream::LocalAddress(sockaddr_storage& address) const {
    socklen_t length = sizeof address;
    // False when there is no descriptor or when the call itself fails.
    return m_fd >= 0 && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}

bool CNetStream::PeerAddress(sockaddr_storage& address) const {
    socklen_t length = sizeof address;
    return m_fd >= 0 && ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}
