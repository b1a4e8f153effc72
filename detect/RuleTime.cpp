/*
 * Truncates a clock reading to whole seconds and pairs that count with its local-time breakdown,
 * so both fields describe the same instant.
 */
#include "detect/RuleTime.h"

#include <chrono>

SRuleTime SRuleTime::Read(const CClock& clock) {
    const auto now = std::chrono::floor<std::chrono::seconds>(clock.Now());
    return FromSeconds(now.time_since_epoch().count());
}

SRuleTime SRuleTime::FromSeconds(int64_t seconds) {
    SRuleTime time;
    time.seconds = seconds;
    time.local = CClock::ToLocalTime(CClock::WallTime(std::chrono::seconds(seconds)));
    return time;
}
