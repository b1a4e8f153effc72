#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// The monitoring server's open connections, so that a flood of connections
// that never send a request cannot take every thread: when the threads run
// out, the oldest connection still waiting for its request is closed.
// Thread-safe.
class CConnectionTable {
public:
    // Registers a connection's socket and its peer's address; it counts as
    // idle until SetBusy.
    std::uint64_t Add(int handle, std::string address = {});
    // Its request has been read: it is being answered and is left alone.
    void SetBusy(std::uint64_t id);
    // Must come before the socket is closed, so that its handle number is
    // never shut after it was reused.
    void Remove(std::uint64_t id);
    // Shuts the socket of the oldest idle connection other than `spare`
    // (the one just accepted), whose thread then fails its read and ends it.
    // False when none is idle; `address` gets the closed one's peer.
    bool CloseOldestIdle(std::uint64_t spare = 0, std::string* address = nullptr);
    // Shuts one connection, busy or not, so that a send blocked on it fails
    // at once; nothing when it has gone.
    void Shut(std::uint64_t id);
    // Shuts every connection, and those added later at once (at the
    // server's end).
    void CloseAll();
    int Count() const;
    int IdleCount() const;

private:
    struct SEntry {
        int handle = -1;
        std::string address;
        bool busy = false;
        bool closing = false;
    };

    mutable std::mutex m_mutex;
    // Ids grow with each accept, so the map is in age order.
    std::map<std::uint64_t, SEntry> m_entries;
    std::uint64_t m_nextId = 1;
    bool m_closedAll = false;
};
