#pragma once

#include "base/Clock.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

// The monitoring server's login state, shared by its connection threads:
// the slow-down of addresses that keep failing, and the sessions of browsers
// that logged in, which let them fetch pictures.
class CLoginGuard {
public:
    // Failures an address may have before it must wait.
    static constexpr int kFreeFailures = 5;
    static constexpr std::chrono::seconds kLongestWait{64};
    static constexpr std::chrono::hours kSessionLifetime{12};
    static constexpr std::size_t kMaxSessions = 256;
    static constexpr std::size_t kMaxAddresses = 1024;

    explicit CLoginGuard(CClock& clock) : m_clock(clock) {}

    // False while the address waits after repeated failures: its attempt is
    // refused without a look at the password. Nobody else waits for it.
    bool MayTry(const std::string& address);
    // The wait after the fifth failure is one second, doubling with each
    // further one up to kLongestWait.
    void Failed(const std::string& address);
    void Succeeded(const std::string& address);
    int Failures(const std::string& address) const;

    // A new random session token; "" when no random bytes could be had.
    std::string NewSession();
    bool IsSession(std::string_view token);
    // Every session ends, as when the user name or password changed.
    void ClearSessions();

private:
    struct SFailures {
        int count = 0;
        CClock::MonoTime waitUntil{};
    };

    CClock& m_clock;
    mutable std::mutex m_mutex;
    std::map<std::string, SFailures> m_failures;
    std::map<std::string, CClock::MonoTime, std::less<>> m_sessions;
};
