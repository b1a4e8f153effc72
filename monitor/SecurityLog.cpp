/*
 * Turns refused requests into event-log lines, one entry per pair of event kind and address. Note
 * writes the first event at once and then only counts, writing the count once kInterval has passed
 * since the last line. Flush writes what is left and forgets those entries. Both build their lines
 * under m_mutex and call m_log only after unlocking.
 */
#include "monitor/SecurityLog.h"

#include <vector>

std::string CSecurityLog::Text(EEvent event, const std::string& address) {
    switch (event) {
    case EEvent::FailedLogin:
        return "Failed login from IP:" + address;
    case EEvent::LoginLocked:
        return "Too many failed logins from IP:" + address + "; its logins are refused for a while";
    case EEvent::Forbidden:
        return "Refused a request without login from IP:" + address + " (403 Forbidden)";
    case EEvent::StreamsBusy:
        return "Refused a live stream to IP:" + address +
               ": the camera has no free stream place (503 Service Unavailable)";
    case EEvent::ConnectionDropped:
        return "Closed a connection from IP:" + address +
               " before its request: the server had no free connection";
    }
    // Reached only for a value outside the enumerators; the line is then just the address.
    return address;
}

std::string CSecurityLog::CountedText(const Key& key, const SEntry& entry,
                                      CClock::MonoTime now) const {
    // Time since the entry's last line. For example, a line at 10 s and an event at 75 s give "in
    // the last 65 seconds".
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now - entry.m_lastLine).count();
    return Text(key.first, key.second) + " (" + std::to_string(entry.m_count) +
           (entry.m_count == 1 ? " time" : " times") + " in the last " + std::to_string(seconds) +
           " seconds)";
}

void CSecurityLog::Note(EEvent event, const std::string& address) {
    std::string line;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const CClock::MonoTime now = m_clock.Monotonic();
        Key key{event, address};
        auto it = m_entries.find(key);
        // Known keys are still found when the table is full. Only a new pair is counted under the
        // shared kOtherAddresses key.
        if (it == m_entries.end() && m_entries.size() >= kMaxEntries) {
            key.second = kOtherAddresses;
            it = m_entries.find(key);
        }
        // A first event writes its plain line and leaves the count at 0, so it is not counted
        // again later.
        if (it == m_entries.end()) {
            m_entries[key].m_lastLine = now;
            line = Text(event, key.second);
        } else {
            ++it->second.m_count;
            // The count includes this event. With a line at 0 s and events at 10 s, 30 s and 70 s,
            // the one at 70 s writes "3 times in the last 70 seconds" and resets the entry to {70
            // s, 0}.
            if (now - it->second.m_lastLine >= kInterval) {
                line = CountedText(key, it->second, now);
                it->second = SEntry{now, 0};
            }
        }
    }
    if (!line.empty() && m_log) {
        m_log(line);
    }
}

void CSecurityLog::Flush(bool all) {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const CClock::MonoTime now = m_clock.Monotonic();
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (!all && now - it->second.m_lastLine < kInterval) {
                ++it;
                continue;
            }
            // An entry with a count of 0 is erased without a line. The next event from that
            // address is then written at once again.
            if (it->second.m_count > 0) {
                lines.push_back(CountedText(it->first, it->second, now));
            }
            it = m_entries.erase(it);
        }
    }
    if (m_log) {
        for (const std::string& line : lines) {
            m_log(line);
        }
    }
}
