/*
 * Tests the manual clock used by timer code. It sets and reads wall time as local broken-down
 * time, and moves time forward by hand. Advance moves both wall and monotonic time, Set moves only
 * wall time, and every change notifies the registered listeners.
 */
#include "base/Clock.h"

#include <gtest/gtest.h>

using namespace std::chrono;

TEST(ManualClockTest, LocalTimeFollowsSetAndAdvance) {
    CManualClock clock;
    clock.SetLocal(2011, 12, 31, 23, 59, 30);
    std::tm t = clock.LocalTime();
    EXPECT_EQ(t.tm_year + 1900, 2011);
    EXPECT_EQ(t.tm_mon + 1, 12);
    EXPECT_EQ(t.tm_mday, 31);
    EXPECT_EQ(t.tm_hour, 23);
    EXPECT_EQ(t.tm_min, 59);
    EXPECT_EQ(t.tm_sec, 30);

    // Crossing midnight and the year.
    clock.Advance(60'000);
    t = clock.LocalTime();
    EXPECT_EQ(t.tm_year + 1900, 2012);
    EXPECT_EQ(t.tm_mon + 1, 1);
    EXPECT_EQ(t.tm_mday, 1);
    EXPECT_EQ(t.tm_hour, 0);
    EXPECT_EQ(t.tm_min, 0);
    EXPECT_EQ(t.tm_sec, 30);
}

TEST(ManualClockTest, SetMovesWallTimeOnlyAdvanceMovesBoth) {
    CManualClock clock;
    const auto wall = clock.Now();
    const auto mono = clock.Monotonic();

    clock.Advance(milliseconds(250));
    EXPECT_EQ(clock.Now() - wall, milliseconds(250));
    EXPECT_EQ(clock.Monotonic() - mono, milliseconds(250));

    // A wall-clock change (even backwards) must not move timer time.
    clock.Set(wall - hours(5));
    EXPECT_EQ(clock.Now(), wall - hours(5));
    EXPECT_EQ(clock.Monotonic() - mono, milliseconds(250));

    // A negative advance does not move monotonic time backwards.
    clock.Advance(milliseconds(-10));
    EXPECT_EQ(clock.Monotonic() - mono, milliseconds(250));
}

TEST(ManualClockTest, ListenersHearEveryChangeUntilRemoved) {
    CManualClock clock;
    int calls = 0;
    // The returned id is what RemoveListener takes. Both Advance and SetLocal count as changes,
    // hence the two calls.
    int id = clock.AddListener([&] { ++calls; });
    clock.Advance(1);
    clock.SetLocal(2020, 1, 1, 0, 0);
    EXPECT_EQ(calls, 2);
    clock.RemoveListener(id);
    clock.Advance(1);
    EXPECT_EQ(calls, 2);
}
