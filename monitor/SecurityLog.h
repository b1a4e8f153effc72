#pragma once

#include "base/Clock.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

// What the monitoring server refuses, written to the event log so that an
// attack shows there without flooding it: the first event of a kind from an
// address is written at once, the ones after it are counted, and the count is
// written at most once a minute per address and kind, by the next such event
// or by Flush once that minute has passed. Minutes are the clock's, so a test
// runs them in virtual time. Thread-safe.
class CSecurityLog {
public:
    enum class EEvent {
        FailedLogin,       // a wrong user name or password
        LoginLocked,       // a login refused unchecked: the address failed too often
        Forbidden,         // a picture or stream asked for without a login (403)
        StreamsBusy,       // a live stream refused: the camera's places are taken (503)
        ConnectionDropped, // a connection closed unserved: the server's connections ran out
    };
    using LogFn = std::function<void(const std::string& text)>;

    static constexpr std::chrono::seconds kInterval{60};
    // Addresses and kinds remembered at once; beyond, events are counted
    // together under kOtherAddresses.
    static constexpr std::size_t kMaxEntries = 1024;
    static constexpr const char* kOtherAddresses = "(other addresses)";

    CSecurityLog(CClock& clock, LogFn log) : m_clock(clock), m_log(std::move(log)) {}

    void Note(EEvent event, const std::string& address);
    // Writes the counts whose minute has passed (all of them when `all`, as
    // when the server stops) and forgets those addresses.
    void Flush(bool all = false);

    // The line for one event, without a count.
    static std::string Text(EEvent event, const std::string& address);

private:
    struct SEntry {
        CClock::MonoTime m_lastLine{};
        int m_count = 0; // events since the last line
    };
    using Key = std::pair<EEvent, std::string>;

    std::string CountedText(const Key& key, const SEntry& entry, CClock::MonoTime now) const;

    CClock& m_clock;
    LogFn m_log;
    std::mutex m_mutex;
    std::map<Key, SEntry> m_entries;
};
