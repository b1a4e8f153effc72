/*
 * Keeps one mutex-guarded map from a growing id to each accepted connection's socket handle, peer
 * address, state and closing flag. A connection moves from Waiting to Reading to Busy through
 * SetReading and SetBusy. Closing never drops an entry: the socket is only shut both ways, so its
 * thread's blocked read or send fails, and that thread then calls Remove before closing the
 * handle.
 */
#include "monitor/ConnectionTable.h"

#include <sys/socket.h>

std::uint64_t CConnectionTable::Add(int handle, std::string address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Ids start at 1 and only grow, so the map iterates oldest first, and 0, the default `spare`,
    // matches no connection.
    const std::uint64_t id = m_nextId++;
    SEntry& entry = m_entries[id];
    entry.handle = handle;
    entry.address = std::move(address);
    // A connection accepted after CloseAll is shut at once but still registered, so its thread
    // removes it as usual.
    if (m_closedAll) {
        entry.closing = true;
        ::shutdown(handle, SHUT_RDWR);
    }
    return id;
}

void CConnectionTable::SetReading(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(id);
    if (it != m_entries.end()) {
        it->second.state = EState::Reading;
    }
}

void CConnectionTable::SetBusy(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(id);
    if (it != m_entries.end()) {
        it->second.state = EState::Busy;
    }
}

void CConnectionTable::Remove(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(id);
}

void CConnectionTable::CloseOldestReading(int wanted, std::uint64_t spare,
                                          std::vector<std::string>* addresses) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reading connections already being shut count towards `wanted`; with wanted 2 and one already
    // closing, only the oldest other reading one is shut.
    int closing = 0;
    for (const auto& [id, entry] : m_entries) {
        closing += entry.state == EState::Reading && entry.closing ? 1 : 0;
    }
    for (auto& [id, entry] : m_entries) {
        if (closing >= wanted) {
            return;
        }
        if (id != spare && entry.state == EState::Reading && !entry.closing) {
            entry.closing = true;
            ::shutdown(entry.handle, SHUT_RDWR);
            ++closing;
            if (addresses) {
                addresses->push_back(entry.address);
            }
        }
    }
}

void CConnectionTable::Shut(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(id);
    if (it != m_entries.end() && !it->second.closing) {
        it->second.closing = true;
        ::shutdown(it->second.handle, SHUT_RDWR);
    }
}

void CConnectionTable::CloseAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closedAll = true;
    for (auto& [id, entry] : m_entries) {
        entry.closing = true;
        ::shutdown(entry.handle, SHUT_RDWR);
    }
}

int CConnectionTable::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_entries.size());
}

int CConnectionTable::IdleCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    int idle = 0;
    for (const auto& [id, entry] : m_entries) {
        // A closing connection is not idle even while Waiting or Reading.
        idle += entry.state == EState::Busy || entry.closing ? 0 : 1;
    }
    return idle;
}
