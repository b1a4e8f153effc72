/*
 * Tests the period rules. PeriodDue decides, from a camera's period settings and the time the
 * settings were applied, whether the period fires at a given rule time, and it keeps what it needs
 * in an SPeriodState between calls. FirePeriod runs the camera's checked alerts, and
 * EvaluatePeriod joins the two. FireTimes drives PeriodDue with a CManualClock stepped a fixed
 * number of seconds and collects the stamped fire times, so each case can cover hours or days of
 * virtual time. Each case gets a fresh state, except the test that carries one state across
 * settings changes.
 */
#include "TimeRulesTestSupport.h"

#include "config/CameraData.h"
#include "detect/PeriodRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the due test every `step` seconds of virtual time in [from, to) and
// returns the times at which the period fired.
std::vector<std::string> FireTimes(const CCameraData& camera, SPeriodState& state,
                                   int64_t settingsTime, int64_t from, int64_t to, int step) {
    CManualClock clock;
    // The clock starts at `from` seconds; Advance below takes milliseconds, which is why the step
    // is multiplied by 1000.
    clock.Set(CClock::WallTime(std::chrono::seconds(from)));
    std::vector<std::string> fired;
    for (int64_t t = from; t < to; t += step) {
        // The rule time is read from the clock before the check, so a fire is stamped with the
        // second it was due at.
        const SRuleTime now = SRuleTime::Read(clock);
        if (PeriodDue(camera, state, now, settingsTime)) {
            fired.push_back(Stamp(now));
        }
        clock.Advance(step * 1000LL);
    }
    return fired;
}

CCameraData PeriodCamera(EPeriodKind kind, int day, int hour, int minute, int every) {
    CCameraData camera;
    // The kind is stored as an int, which lets a case pass a value that no kind has.
    camera.m_periodKind = static_cast<int>(kind);
    camera.m_periodDay = day;
    camera.m_periodHour = hour;
    camera.m_periodMinute = minute;
    camera.m_periodEvery = every;
    return camera;
}

int64_t At(int day, int hour, int minute, int second = 0) {
    // `day` is a day of March 2011; the date and time are local.
    return LocalSeconds(2011, 3, day, hour, minute, second); // 2011-03-05 is a Saturday
}

TEST(PeriodRules, FiresOncePerMatchingMinuteOfEachKind) {
    struct SCase {
        const char* name;
        EPeriodKind kind;
        int day, hour, minute, every;
        int64_t settings, from, to;
        int step;
        std::vector<std::string> fired;
    };
    // Checking every second or every 20 seconds, each matching minute still fires exactly once.
    const SCase cases[] = {
        {"hourly at :05, every second checked",
         EPeriodKind::Hourly,
         0,
         0,
         5,
         0,
         At(5, 0, 0),
         At(5, 9, 0),
         At(5, 11, 10),
         1,
         {"2011-03-05 09:05:00", "2011-03-05 10:05:00", "2011-03-05 11:05:00"}},
        {"daily at 23:59 over three days",
         EPeriodKind::Daily,
         0,
         23,
         59,
         0,
         At(5, 0, 0),
         At(5, 0, 0),
         At(8, 0, 0),
         20,
         {"2011-03-05 23:59:00", "2011-03-06 23:59:00", "2011-03-07 23:59:00"}},
        {"weekly on Monday at 08:30 over eight days",
         EPeriodKind::Weekly,
         1,
         8,
         30,
         0,
         At(5, 0, 0),
         At(5, 0, 0),
         At(13, 0, 0),
         20,
         {"2011-03-07 08:30:00"}},
        {"cycle of 15 minutes from the settings time",
         EPeriodKind::CycleOfMinutes,
         0,
         0,
         0,
         15,
         At(5, 9, 7, 2),
         At(5, 9, 7, 2),
         At(5, 10, 10),
         1,
         {"2011-03-05 09:07:02", "2011-03-05 09:22:02", "2011-03-05 09:37:02",
          "2011-03-05 09:52:02", "2011-03-05 10:07:02"}},
        {"cycle of 25 minutes starts again each hour of the span",
         EPeriodKind::CycleOfMinutes,
         0,
         0,
         0,
         25,
         At(5, 9, 7, 2),
         At(5, 9, 7, 2),
         At(5, 10, 35),
         1,
         {"2011-03-05 09:07:02", "2011-03-05 09:32:02", "2011-03-05 09:57:02",
          "2011-03-05 10:07:02", "2011-03-05 10:32:02"}},
        {"cycle of one minute fires at once, then as the span's minute changes",
         EPeriodKind::CycleOfMinutes,
         0,
         0,
         0,
         1,
         At(5, 9, 7, 2),
         At(5, 9, 7, 30),
         At(5, 9, 10),
         1,
         {"2011-03-05 09:07:30", "2011-03-05 09:08:02", "2011-03-05 09:09:02"}},
        {"cycle of 15 minutes with the clock before the settings time",
         EPeriodKind::CycleOfMinutes,
         0,
         0,
         0,
         15,
         At(5, 10, 0),
         At(5, 9, 0),
         At(5, 9, 31),
         1,
         {"2011-03-05 09:00:00", "2011-03-05 09:15:00", "2011-03-05 09:30:00"}},
        {"cycle of 3 hours at base minute 20: every third passage",
         EPeriodKind::CycleOfHours,
         0,
         0,
         0,
         3,
         At(5, 8, 20, 40),
         At(5, 9, 0),
         At(5, 15, 0),
         10,
         {"2011-03-05 11:20:00", "2011-03-05 14:20:00"}},
        {"cycle of minutes without a length",
         EPeriodKind::CycleOfMinutes,
         0,
         0,
         0,
         0,
         At(5, 9, 0),
         At(5, 9, 0),
         At(5, 10, 1),
         1,
         {}},
        {"cycle of hours without a length",
         EPeriodKind::CycleOfHours,
         0,
         0,
         0,
         0,
         At(5, 9, 0),
         At(5, 9, 0),
         At(5, 13, 1),
         10,
         {}},
        {"a kind that does not exist",
         static_cast<EPeriodKind>(7),
         0,
         0,
         0,
         5,
         At(5, 9, 0),
         At(5, 9, 0),
         At(5, 10, 0),
         10,
         {}},
    };
    // A fresh SPeriodState per case keeps one case's counts and arming out of the next.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SPeriodState state;
        const CCameraData camera = PeriodCamera(c.kind, c.day, c.hour, c.minute, c.every);
        EXPECT_EQ(FireTimes(camera, state, c.settings, c.from, c.to, c.step), c.fired);
    }
}

// A 12-hour cycle with the settings at 08:20 passes minute 20 at 09:20, 10:20, 11:20, 12:20 and
// 13:20. That is five passages with no fire, so m_periodCount is 5.
TEST(PeriodRules, CycleOfHoursKeepsCountingAcrossSettingsChanges) {
    SPeriodState state;
    CCameraData camera = PeriodCamera(EPeriodKind::CycleOfHours, 0, 0, 0, 12);
    // Five passages through minute 20 (09:20 to 13:20) of a 12-hour cycle.
    EXPECT_TRUE(FireTimes(camera, state, At(5, 8, 20), At(5, 9, 0), At(5, 14, 0), 10).empty());
    EXPECT_EQ(state.m_periodCount, 5);

    // Shortened below the count: the next passage fires instead of none ever.
    camera.m_periodEvery = 3;
    // The same state is kept, so the count is not reset by the changed length.
    EXPECT_EQ(FireTimes(camera, state, At(5, 8, 20), At(5, 14, 0), At(5, 18, 0), 10),
              (std::vector<std::string>{"2011-03-05 14:20:00", "2011-03-05 17:20:00"}));

    // Applying the settings at 18:45 moves the passages to minute 45.
    EXPECT_EQ(FireTimes(camera, state, At(5, 18, 45), At(5, 18, 0), At(5, 21, 0), 10),
              (std::vector<std::string>{"2011-03-05 20:45:00"}));
}

// The minutes part is taken by floor division, wrapped into 0 to 59. For example, 7380 s is 2 h 3
// min, giving 3; -61 s lies in minute -2, giving 58; -3600 s gives 0.
TEST(PeriodRules, MinutesPartOfSpan) {
    const struct {
        int64_t span;
        int minutes;
    } cases[] = {{0, 0},    {59, 0},  {60, 1},   {3599, 59}, {3600, 0},
                 {7380, 3}, {-1, 59}, {-60, 59}, {-61, 58},  {-3600, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(MinutesPartOfSpan(c.span), c.minutes) << c.span;
    }
}

// Seven of the eight boxes fire. Each alert is logged before it is fired, in the order snapshot,
// ftp, URL, sound, exe, email, video, and the slot 4 appears in every fire call.
TEST(PeriodRules, FiresCheckedAlertsInOrderEachAfterItsLine) {
    CCameraData camera;
    camera.m_name = "Door";
    camera.m_periodSound = 1;
    camera.m_periodVideo = 1;
    camera.m_periodSnapshot = 1;
    camera.m_periodEmail = 1;
    camera.m_periodRunExe = 1;
    camera.m_periodUrl = 1;
    camera.m_periodFtp = 1;
    camera.m_periodClient = 1; // the clock never fires a client alert
    CRecordingActions actions;
    EXPECT_EQ(FirePeriod(camera, 4, actions), 7);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{
                                 "log [Period Fire] Door-starts the taking snapshots alert.",
                                 "fire snapshot 4 period",
                                 "log [Period Fire] Door-starts the ftp upload alert.",
                                 "fire ftp 4 period",
                                 "log [Period Fire] Door-starts the opening URL alert.",
                                 "fire url 4 period",
                                 "log [Period Fire] Door-starts the playing sound alert.",
                                 "fire sound 4 period",
                                 "log [Period Fire] Door-starts the running EXE alert.",
                                 "fire exe 4 period",
                                 "log [Period Fire] Door-starts the sending email alert.",
                                 "fire email 4 period",
                                 "log [Period Fire] Door-starts the recording video alert.",
                                 "fire video 4 period",
                             }));

    // Only a box that holds 1 counts.
    camera = CCameraData();
    // A box holding 2 does not count, so only the sound alert fires, and the count is 1.
    camera.m_periodSound = 1;
    camera.m_periodVideo = 2;
    CRecordingActions few;
    EXPECT_EQ(FirePeriod(camera, 0, few), 1);
    EXPECT_EQ(few.calls,
              (std::vector<std::string>{"log [Period Fire] webcam-starts the playing sound alert.",
                                        "fire sound 0 period"}));
}

TEST(PeriodRules, EvaluatePeriodFiresOnlyWhenDue) {
    CCameraData camera = PeriodCamera(EPeriodKind::Hourly, 0, 0, 5, 0);
    camera.m_periodSnapshot = 1;
    SPeriodState state;
    CRecordingActions actions;
    // At 09:04:59 the period is not yet due, so nothing is logged or fired.
    EXPECT_FALSE(
        EvaluatePeriod(camera, 1, state, SRuleTime::FromSeconds(At(5, 9, 4, 59)), 0, actions));
    EXPECT_TRUE(actions.calls.empty());
    EXPECT_TRUE(
        EvaluatePeriod(camera, 1, state, SRuleTime::FromSeconds(At(5, 9, 5, 0)), 0, actions));
    // A second later in the same minute it does not fire again. Only the one log line and one fire
    // call from 09:05:00 are recorded, and m_periodArmed reads 0.
    EXPECT_FALSE(
        EvaluatePeriod(camera, 1, state, SRuleTime::FromSeconds(At(5, 9, 5, 1)), 0, actions));
    EXPECT_EQ(actions.calls.size(), 2u);
    EXPECT_EQ(state.m_periodArmed, 0);
}

} // namespace
