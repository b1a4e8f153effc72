/*
 * Tests the hour grid and RunTimeRules. HourAllowed reads a weekday-by-hour cell of m_alertHours,
 * and AlertsAllowedAt applies the grid only when m_checkedHoursOnly is set. RunTimeRules runs the
 * scheduler and then the period rules for one camera in a given slot. HallCamera holds one
 * scheduled sound at 09:30 on a Saturday and an hourly snapshot period at minute 30. The runs show
 * the hour limit suppressing both rules, and show that only enabled cameras whose status reads
 * Available, in any case, are processed.
 */
#include "TimeRulesTestSupport.h"

#include "config/SysData.h"
#include "detect/HourGrid.h"
#include "detect/TimeRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using CCalls = std::vector<std::string>;

constexpr const char* kEvent = "2011-03-05|09:30|Fire Sound Alert|Ready";
const std::string kEventLine = "log [Scheduler Fire] Hall- Starts the playing sound alert.";
const std::string kEventFire = "fire sound 2 scheduler";
const std::string kPeriodLine = "log [Period Fire] Hall-starts the taking snapshots alert.";
const std::string kPeriodFire = "fire snapshot 2 period";

// A camera with one scheduled sound at 2011-03-05 (a Saturday) 09:30 and an
// hourly snapshot period at minute 30.
CCameraData HallCamera() {
    CCameraData camera;
    camera.m_name = "Hall";
    camera.m_schedulerEnabled = 1;
    camera.m_schedulerList = {kEvent};
    camera.m_fireByPeriod = 1;
    camera.m_periodKind = static_cast<int>(EPeriodKind::Hourly);
    camera.m_periodMinute = 30;
    camera.m_periodSnapshot = 1;
    return camera;
}

// Only the weekday and hour are set, which is all the grid lookup reads here.
std::tm Tm(int wday, int hour) {
    std::tm t{};
    t.tm_wday = wday;
    t.tm_hour = hour;
    return t;
}

TEST(HourGrid, AllowsOnlySetCellsOfRealHours) {
    CCameraData camera;
    camera.m_alertHours[0][0] = 1;
    camera.m_alertHours[6][23] = 1;
    // A cell holding 2 does not allow; only 1 does.
    camera.m_alertHours[3][12] = 2; // only 1 allows
    const struct {
        int wday, hour;
        bool allowed;
    } cases[] = {{0, 0, true},  {6, 23, true},  {0, 1, false},  {1, 0, false}, {3, 12, false},
                 {7, 0, false}, {-1, 0, false}, {0, 24, false}, {6, -1, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(HourAllowed(camera, Tm(c.wday, c.hour)), c.allowed) << c.wday << " " << c.hour;
    }

    // Without the hour limit, even an unset cell allows alerts.
    EXPECT_TRUE(AlertsAllowedAt(camera, Tm(1, 0))) << "any time unless limited";
    camera.m_checkedHoursOnly = 1;
    EXPECT_FALSE(AlertsAllowedAt(camera, Tm(1, 0)));
    EXPECT_TRUE(AlertsAllowedAt(camera, Tm(0, 0)));
}

// Runs the rules once a second of virtual time from 09:29 to 10:31.
TEST(TimeRules, UncheckedHourSuppressesPeriodAndLosesTheScheduledEvent) {
    struct SCase {
        const char* name;
        int checkedHoursOnly;
        CCalls calls;
        const char* entryAfter;
    };
    const SCase cases[] = {
        {"any time",
         0,
         {kEventLine, kEventFire, kPeriodLine, kPeriodFire, kPeriodLine, kPeriodFire},
         "2011-03-05|09:30|Fire Sound Alert|End"},
        {"only in checked hours, 10 o'clock checked", 1, {kPeriodLine, kPeriodFire}, kEvent},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSysData sys;
        CCameraData camera = HallCamera();
        camera.m_checkedHoursOnly = c.checkedHoursOnly;
        // Saturday (weekday 6) at 10 o'clock is the only checked hour in these runs.
        camera.m_alertHours[6][10] = 1;
        sys.AddCamera(camera);
        SPeriodState period;
        CRecordingActions actions;
        CManualClock clock;
        clock.SetLocal(2011, 3, 5, 9, 29, 0);
        // 62 minutes of one-second steps cover 09:29:00 to 10:30:59, so both 09:30 and 10:30 are
        // reached.
        for (int s = 0; s < 62 * 60; ++s) {
            RunTimeRules(sys, 0, 2, period, SRuleTime::Read(clock), actions);
            clock.Advance(1000);
        }
        // Limited to checked hours, the 09:30 event is skipped and keeps its Ready status: its
        // minute never comes again in this run. The period fires only at 10:30.
        EXPECT_EQ(actions.calls, c.calls);
        EXPECT_EQ(sys.GetCamera(0).m_schedulerList, CCalls{c.entryAfter});
    }
}

TEST(TimeRules, RunsSchedulerThenPeriodForWatchedCamerasOnly) {
    struct SCase {
        const char* status;
        int enabled, schedulerEnabled, fireByPeriod;
        CCalls calls;
    };
    const SCase cases[] = {
        {"Available", 1, 1, 1, {kEventLine, kEventFire, kPeriodLine, kPeriodFire}},
        {"AVAILABLE", 1, 1, 1, {kEventLine, kEventFire, kPeriodLine, kPeriodFire}},
        {"Available", 1, 0, 1, {kPeriodLine, kPeriodFire}},
        {"Available", 1, 1, 0, {kEventLine, kEventFire}},
        {"Not Found", 1, 1, 1, {}},
        {"Available", 0, 1, 1, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + std::to_string(c.enabled) +
                     std::to_string(c.schedulerEnabled) + std::to_string(c.fireByPeriod));
        CSysData sys;
        CCameraData camera = HallCamera();
        camera.m_status = c.status;
        camera.m_enabled = c.enabled;
        camera.m_schedulerEnabled = c.schedulerEnabled;
        camera.m_fireByPeriod = c.fireByPeriod;
        sys.AddCamera(camera);
        SPeriodState period;
        CRecordingActions actions;
        // At 09:30:00 the scheduled event and the hourly period are both due; the expected calls
        // show the scheduler's before the period's.
        RunTimeRules(sys, 0, 2, period, SRuleTime::FromSeconds(LocalSeconds(2011, 3, 5, 9, 30, 0)),
                     actions);
        EXPECT_EQ(actions.calls, c.calls);
    }

    CSysData empty;
    SPeriodState period;
    CRecordingActions actions;
    // A system with no cameras at index 0 does nothing.
    RunTimeRules(empty, 0, 2, period, SRuleTime::FromSeconds(0), actions);
    EXPECT_TRUE(actions.calls.empty());
}

} // namespace
