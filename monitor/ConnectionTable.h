#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The monitoring server's open connections, so that a flood of connections
// that never finish a request cannot take every thread: when the threads run
// out, the oldest connection whose thread still waits for the rest of its
// request is closed. Thread-safe.
class CConnectionTable {
public:
    // Registers a connection's socket and its peer's address; it waits for
    // its first bytes without a thread until SetReading.
    std::uint64_t Add(int handle, std::string address = {});
    // A thread reads its request: closing it would free that thread.
    void SetReading(std::uint64_t id);
    // Its request has been read: it is being answered and is left alone.
    void SetBusy(std::uint64_t id);
    // Must come before the socket is closed, so that its handle number is
    // never shut after it was reused.
    void Remove(std::uint64_t id);
    // Shuts the sockets of the oldest connections whose threads are reading
    // their requests, `spare` (one just taken) aside, until `wanted` of those
    // are being closed, so that their threads fail their reads and come
    // free. The peers of those shut here are appended to `addresses`.
    void CloseOldestReading(int wanted, std::uint64_t spare = 0,
                            std::vector<std::string>* addresses = nullptr);
    // Shuts one connection, busy or not, so that a send blocked on it fails
    // at once; nothing when it has gone.
    void Shut(std::uint64_t id);
    // Shuts every connection, and those added later at once (at the
    // server's end).
    void CloseAll();
    int Count() const;
    // Connections not yet answered: waiting for their first bytes or read
    // by a thread.
    int IdleCount() const;

private:
    enum class EState { Waiting, Reading, Busy };
    struct SEntry {
        int handle = -1;
        std::string address;
        EState state = EState::Waiting;
        bool closing = false;
    };

    mutable std::mutex m_mutex;
    // Ids grow with each accept, so the map is in age order.
    std::map<std::uint64_t, SEntry> m_entries;
    std::uint64_t m_nextId = 1;
    bool m_closedAll = false;
};
