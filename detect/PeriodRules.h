#pragma once

#include "detect/RuleTime.h"

#include <cstdint>

class CCameraData;
class CTimeRuleActions;

// The camera's alert period kinds (m_periodKind).
enum class EPeriodKind { Hourly = 0, Daily, Weekly, CycleOfHours, CycleOfMinutes };

// One slot's period state, owned by the controller and kept only while the
// program runs. Armed makes a kind fire once per matching minute; the count
// is the passages through the base minute of a cycle of hours; the last
// minute is that of the span a one-minute cycle last fired in (-1: none yet).
struct SPeriodState {
    int m_periodArmed = 1;
    int m_periodCount = 0;
    int64_t m_periodLastMinute = -1;
};

// The minutes part (0 to 59) of a span of seconds, for negative spans too (a
// clock set back before the settings were applied).
int MinutesPartOfSpan(int64_t span);

// The due test, once a second: updates the slot's state and returns true when
// the period fires now. Cycles count from `settingsTime` (seconds since 1970,
// when the camera settings were last applied). A cycle length below 1 never
// fires.
bool PeriodDue(const CCameraData& camera, SPeriodState& state, const SRuleTime& now,
               int64_t settingsTime);

// Logs and fires each checked period alert of the camera, in the fixed alert
// order, each line before its alert. Returns how many fired.
int FirePeriod(const CCameraData& camera, int slot, CTimeRuleActions& actions);

// PeriodDue, then FirePeriod when due. Returns true when the period fired.
bool EvaluatePeriod(const CCameraData& camera, int slot, SPeriodState& state, const SRuleTime& now,
                    int64_t settingsTime, CTimeRuleActions& actions);
