#pragma once

#include <atomic>
#include <cstddef>

#include <netinet/in.h>

// A blocking TCP socket whose transfers wait for readiness first, with a
// time-out in whole seconds, so a silent peer holds a thread no longer than
// that. Every failure throws CSimpleBlockSocketException with the operation
// name; Accept alone also answers 0 when its wait was interrupted.
class CSimpleBlockSocket {
public:
    static constexpr int kStream = 1;
    // Connections waiting to be accepted. Bursts of browsers opening a dozen
    // picture requests at once must not lose their connects to a full queue.
    static constexpr int kBacklog = 128;

    CSimpleBlockSocket() = default;
    ~CSimpleBlockSocket() { Close(); }
    CSimpleBlockSocket(const CSimpleBlockSocket&) = delete;
    CSimpleBlockSocket& operator=(const CSimpleBlockSocket&) = delete;

    // A new socket of `type` (kStream); "Create Socket)".
    void Create(int type = kStream);
    // "Bind Socket". The address may be taken again at once after a stop,
    // while connections of the last run linger, but never from a program
    // that still listens on it.
    void Bind(const sockaddr_in& address);
    // "Listen Socket".
    void Listen();
    // Waits for a connection and gives its handle to `target`; 1 when one was
    // accepted, 0 when the wait was interrupted (Interrupt() or a signal) or,
    // on a non-blocking socket, when none is waiting; "Accept Socket"
    // otherwise.
    int Accept(CSimpleBlockSocket& target, sockaddr_in& address);
    // Accept answers at once instead of waiting, for a listener watched by
    // a poll of its own.
    void SetNonBlocking();

    // One send of at most `length` bytes once the socket is writable;
    // "Socket Send timeout)" or "Socket Send".
    int Send(const char* data, int length, int timeoutSeconds);
    // Sends everything; throws what Send throws. With `more`, the bytes may
    // wait in the socket to leave together with those of the next send.
    int SendAll(const char* data, int length, int timeoutSeconds, bool more = false);
    // Sends `length` bytes of the open file `fd` from its current offset,
    // straight from the file to the socket; fewer when the file ends
    // first. Waits and throws as Send does.
    long long SendFile(int fd, long long length, int timeoutSeconds);
    // One receive once something is readable; 0 when the peer closed.
    // "Socket Receive timeout)" or "Socket Receive".
    int Receive(char* buffer, int capacity, int timeoutSeconds);

    // Closes the handle when one is open. Never throws.
    void Close();
    // Wakes a thread waiting in Accept, Send or Receive on this socket (it
    // fails or answers 0) without releasing the handle, so the number cannot
    // be reused under that thread. Safe from another thread.
    void Interrupt();

    bool IsOpen() const { return m_handle >= 0; }
    int Handle() const { return m_handle; }
    // The local port after Bind (the one picked when bound to port 0).
    int LocalPort() const;

private:
    long long SendFileByCopy(int fd, long long length, int timeoutSeconds);

    int m_handle = -1;
    std::atomic<bool> m_interrupted{false};
};
