#include "detect/PeriodRules.h"

#include "config/CameraData.h"
#include "detect/TimeRuleActions.h"

#include <string>
#include <vector>

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Hourly, daily and weekly: fire on the first second of a matching minute,
// re-arm on the first second that no longer matches.
bool ArmedMatch(SPeriodState& state, bool match) {
    if (state.m_periodArmed != 0 && match) {
        state.m_periodArmed = 0;
        return true;
    }
    if (state.m_periodArmed == 0 && !match) {
        state.m_periodArmed = 1;
    }
    return false;
}

bool CycleOfHoursDue(const CCameraData& camera, SPeriodState& state, const SRuleTime& now,
                     int64_t settingsTime) {
    const int baseMinute = SRuleTime::FromSeconds(settingsTime).local.tm_min;
    if (now.local.tm_min != baseMinute) {
        if (state.m_periodArmed == 0) {
            state.m_periodArmed = 1;
        }
        return false;
    }
    if (state.m_periodArmed == 0) {
        return false;
    }
    state.m_periodArmed = 0;
    ++state.m_periodCount;
    // At or past the length rather than equal to it: a cycle shortened while
    // the count was above its new length must still fire.
    if (state.m_periodCount >= camera.m_periodEvery) {
        state.m_periodCount = 0;
        return true;
    }
    return false;
}

bool CycleOfMinutesDue(const CCameraData& camera, SPeriodState& state, const SRuleTime& now,
                       int64_t settingsTime) {
    const int minute = MinutesPartOfSpan(now.seconds - settingsTime);
    if (camera.m_periodEvery == 1) {
        if (minute == state.m_periodLastMinute) {
            return false;
        }
        state.m_periodLastMinute = minute;
        return true;
    }
    return ArmedMatch(state, minute % camera.m_periodEvery == 0);
}

} // namespace

int MinutesPartOfSpan(int64_t span) {
    return static_cast<int>(FloorDiv(span, 60) - 60 * FloorDiv(span, 3600));
}

bool PeriodDue(const CCameraData& camera, SPeriodState& state, const SRuleTime& now,
               int64_t settingsTime) {
    const std::tm& t = now.local;
    const bool minuteMatch = t.tm_min == camera.m_periodMinute;
    const bool timeMatch = minuteMatch && t.tm_hour == camera.m_periodHour;
    switch (static_cast<EPeriodKind>(camera.m_periodKind)) {
    case EPeriodKind::Hourly:
        return ArmedMatch(state, minuteMatch);
    case EPeriodKind::Daily:
        return ArmedMatch(state, timeMatch);
    case EPeriodKind::Weekly:
        return ArmedMatch(state, timeMatch && t.tm_wday == camera.m_periodDay);
    // A cycle length the settings never offer (the stored default is 0)
    // fires nothing rather than dividing by it.
    case EPeriodKind::CycleOfHours:
        return camera.m_periodEvery >= 1 && CycleOfHoursDue(camera, state, now, settingsTime);
    case EPeriodKind::CycleOfMinutes:
        return camera.m_periodEvery >= 1 && CycleOfMinutesDue(camera, state, now, settingsTime);
    }
    return false;
}

int FirePeriod(const CCameraData& camera, int slot, CTimeRuleActions& actions) {
    // Taken before any action runs: an action may change the camera table.
    const std::string name = camera.m_name;
    std::vector<EAlertKind> kinds;
    for (EAlertKind kind : kAlertFireOrder) {
        if (camera.PeriodFlag(kind) == 1) {
            kinds.push_back(kind);
        }
    }
    for (EAlertKind kind : kinds) {
        actions.Log("[Period Fire] " + name + AlertStartText(kind));
        actions.FireAlert(kind, slot, EVideoKind::Period);
    }
    return static_cast<int>(kinds.size());
}

bool EvaluatePeriod(const CCameraData& camera, int slot, SPeriodState& state, const SRuleTime& now,
                    int64_t settingsTime, CTimeRuleActions& actions) {
    if (!PeriodDue(camera, state, now, settingsTime)) {
        return false;
    }
    FirePeriod(camera, slot, actions);
    return true;
}
