#pragma once

#include "base/Clock.h"

#include <cstdint>
#include <ctime>

// One reading of the clock for the time rules: every slot of one
// once-a-second step sees the same minute.
struct SRuleTime {
    std::tm local{};     // broken down in the local time zone
    int64_t seconds = 0; // since 1970

    static SRuleTime Read(const CClock& clock);
    static SRuleTime FromSeconds(int64_t seconds);
};
