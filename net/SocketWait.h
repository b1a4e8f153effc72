#pragma once

#include <chrono>
#include <string_view>

struct addrinfo;

// The waits, connects and sends that the camera client and the mail and file
// transfer connections share: every wait ends at its time-out, and an
// optional cancel descriptor (readable = cancel) ends it at once.

using SocketClock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, 0 when it has passed.
int RemainingMs(SocketClock::time_point deadline);

enum class ESocketWait { Ready, Timeout, Cancelled, Failed };

// Waits until `fd` has one of `events`, the cancel descriptor is readable
// (-1: none) or `timeoutMs` passes; EINTR is retried.
ESocketWait WaitForSocketEvent(int fd, short events, int cancelFd, int timeoutMs);

// A non-blocking TCP connection, or why there is none.
struct SSocketConnect {
    enum class EStage { Done, Socket, Bind, Connect };
    int fd = -1;
    EStage failedAt = EStage::Done;
    // The errno of the failure: ETIMEDOUT when the deadline passed,
    // ECANCELED when cancelled, EAFNOSUPPORT when the local address is of
    // another family.
    int error = 0;
};

// Connects to `address`, bound first to `bindTo` when given, within
// `deadline`. The caller owns the descriptor returned.
SSocketConnect ConnectSocket(const addrinfo& address, const addrinfo* bindTo, int cancelFd,
                             SocketClock::time_point deadline);

// Sends all of `data` on a non-blocking socket; each wait for room lasts at
// most `waitMs` and ends at `deadline`. Ready when all was sent; Failed with
// `error` set to the errno of a failed send.
ESocketWait SendAllBytes(int fd, std::string_view data, int cancelFd, int waitMs,
                         SocketClock::time_point deadline, int& error);
