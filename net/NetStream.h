#pragma once

#include <memory>
#include <string>
#include <string_view>

struct sockaddr_storage;

// How a stream operation ended.
enum class ENetResult {
    Ok,
    NoSocket, // the socket could not be created
    Failed,   // name lookup, connect, TLS handshake, send or receive failed
    Timeout,  // nothing happened within the time-out
    Closed,   // the peer closed the connection
};

// A TCP connection of the mail and file-transfer clients: non-blocking under
// the hood so that every wait ends after its time-out, with TLS (OpenSSL,
// verified against the system's trust store) switched on at any point.
// Failures leave a one-line reason in Error().
class CNetStream {
public:
    CNetStream();
    ~CNetStream();
    CNetStream(const CNetStream&) = delete;
    CNetStream& operator=(const CNetStream&) = delete;

    // Looks host up and connects to the first address that answers within
    // timeoutMs, bound first to localAddress when that is not empty.
    ENetResult Connect(const std::string& host, int port, const std::string& localAddress,
                       int timeoutMs);
    // Takes over a connected socket (an accepted data connection).
    void Adopt(int fd);

    // Runs the TLS handshake as a client. The peer's certificate must chain
    // to a trusted root (OpenSSL's default paths, so SSL_CERT_FILE and
    // SSL_CERT_DIR are honoured) and name host (a DNS name or an address).
    ENetResult StartTls(const std::string& host, int timeoutMs);
    bool IsTls() const;

    // Sends all of data; timeoutMs bounds each wait for the socket to take more.
    ENetResult Send(std::string_view data, int timeoutMs);
    // Appends what arrives to out, waiting at most timeoutMs for the first byte.
    ENetResult Receive(std::string& out, int timeoutMs);

    // Closes the connection (a TLS close_notify first, without waiting).
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    // The addresses of the two ends; false when the socket has none.
    bool LocalAddress(sockaddr_storage& address) const;
    bool PeerAddress(sockaddr_storage& address) const;

    const std::string& Error() const { return m_error; }

private:
    ENetResult Fail(ENetResult result, std::string error);

    struct STls;
    int m_fd = -1;
    std::unique_ptr<STls> m_tls;
    std::string m_error;
};

// Numeric text of an address ("127.0.0.1", "::1"), and its port.
std::string AddressText(const sockaddr_storage& address);
int AddressPort(const sockaddr_storage& address);

// Waits until fd has one of events or timeoutMs passes (EINTR retried).
// ENetResult::Ok, Timeout or Failed.
ENetResult WaitForSocket(int fd, short events, int timeoutMs);
