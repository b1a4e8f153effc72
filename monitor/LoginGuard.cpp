/*
 * Keeps two maps under one mutex: failed logins per address, each with a count and a monotonic
 * time before which MayTry refuses it, and session tokens with their expiry time. Failed raises
 * the count and sets the wait, and Succeeded drops the record. Both maps are capped the same way:
 * entries whose time has passed go first, then the one that ends soonest.
 */
#include "monitor/LoginGuard.h"

#include "net/SecureRandom.h"

#include <algorithm>

bool CLoginGuard::MayTry(const std::string& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_failures.find(address);
    // An address with no record, or whose wait has passed, may try; the record stays after the
    // wait, so later failures keep doubling.
    return it == m_failures.end() || m_clock.Monotonic() >= it->second.waitUntil;
}

void CLoginGuard::Failed(const std::string& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const CClock::MonoTime now = m_clock.Monotonic();
    // Eviction only happens for a new address; a known one just updates its own record.
    if (m_failures.size() >= kMaxAddresses && m_failures.find(address) == m_failures.end()) {
        // Many addresses: forget those that are not waiting, then the oldest.
        std::erase_if(m_failures, [&](const auto& entry) { return entry.second.waitUntil <= now; });
        if (m_failures.size() >= kMaxAddresses) {
            m_failures.erase(std::min_element(m_failures.begin(), m_failures.end(),
                                              [](const auto& a, const auto& b) {
                                                  return a.second.waitUntil < b.second.waitUntil;
                                              }));
        }
    }
    SFailures& entry = m_failures[address];
    ++entry.count;
    if (entry.count >= kFreeFailures) {
        // Worked: the fifth failure gives 0 doublings, a one-second wait; the sixth gives two
        // seconds; the eleventh and later cap doublings at 6, which is 64 seconds, also bounded by
        // kLongestWait. Earlier failures leave waitUntil at its zero default, so MayTry passes.
        const int doublings = std::min(entry.count - kFreeFailures, 6);
        entry.waitUntil = now + std::min<std::chrono::seconds>(
                                    std::chrono::seconds(1L << doublings), kLongestWait);
    }
}

void CLoginGuard::Succeeded(const std::string& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.erase(address);
}

int CLoginGuard::Failures(const std::string& address) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_failures.find(address);
    return it == m_failures.end() ? 0 : it->second.count;
}

std::string CLoginGuard::NewSession() {
    std::string token = SecureRandomHex(16);
    // An empty token means no random bytes were had, and no session is stored for it.
    if (token.empty()) {
        return token;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const CClock::MonoTime now = m_clock.Monotonic();
    // Expired sessions are pruned here and on lookup in IsSession; if the cap is still reached,
    // the session nearest its end is dropped.
    std::erase_if(m_sessions, [&](const auto& entry) { return entry.second <= now; });
    if (m_sessions.size() >= kMaxSessions) {
        m_sessions.erase(
            std::min_element(m_sessions.begin(), m_sessions.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; }));
    }
    m_sessions[token] = now + kSessionLifetime;
    return token;
}

bool CLoginGuard::IsSession(std::string_view token) {
    if (token.empty()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_sessions.find(token);
    if (it == m_sessions.end()) {
        return false;
    }
    // A token found after its expiry is erased on the spot, so it never passes twice.
    if (m_clock.Monotonic() >= it->second) {
        m_sessions.erase(it);
        return false;
    }
    return true;
}

void CLoginGuard::ClearSessions() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.clear();
}
