#include "base/PeriodicThread.h"
#include "support/ManualTickPacer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using std::chrono::steady_clock;

namespace {

struct Fixture {
    CManualPacer* pacer = new CManualPacer;
    CPeriodicThread clock{std::unique_ptr<CTickPacer>(pacer)};
    std::atomic<int> runs{0};
};

} // namespace

TEST(DisplayClock, RunsTheJobOncePerTickAndStartsOnlyOnce) {
    Fixture f;
    EXPECT_FALSE(f.clock.IsRunning());
    ASSERT_TRUE(f.clock.Start([&] { ++f.runs; }, "test"));
    EXPECT_TRUE(f.clock.IsRunning());
    EXPECT_FALSE(f.clock.Start([&] { f.runs += 100; }, "test"))
        << "a second start must not add a job";

    ASSERT_TRUE(f.pacer->WaitIdle());
    EXPECT_EQ(f.runs, 0) << "no job before the first tick";
    for (int i = 1; i <= 3; ++i) {
        f.pacer->Tick();
        ASSERT_TRUE(f.pacer->WaitIdle());
        EXPECT_EQ(f.runs, i);
    }
    f.clock.Stop();
    EXPECT_FALSE(f.clock.IsRunning());
    f.clock.Stop(); // twice is harmless

    // Restart after a stop, with a new job.
    ASSERT_TRUE(f.clock.Start([&] { f.runs += 10; }, "test"));
    f.pacer->Tick();
    ASSERT_TRUE(f.pacer->WaitIdle());
    EXPECT_EQ(f.runs, 13);
}

TEST(DisplayClock, StopsFromWithinItsJob) {
    Fixture f;
    ASSERT_TRUE(f.clock.Start(
        [&] {
            ++f.runs;
            EXPECT_FALSE(f.clock.Start([] {}, "test")) << "a job cannot restart its own clock";
            f.clock.Stop();
        },
        "test"));
    f.pacer->Tick();
    f.pacer->Tick();
    // Stop from outside joins the thread that stopped itself.
    for (int i = 0; i < 1000 && f.clock.IsRunning(); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(f.clock.IsRunning());
    f.clock.Stop();
    EXPECT_EQ(f.runs, 1);
    ASSERT_TRUE(f.clock.Start([&] { ++f.runs; }, "test"));
    f.clock.Stop();
}

TEST(DisplayClock, SteadyPacerWakesAtOnceOnInterrupt) {
    // A period of an hour: only the interrupt can end the wait.
    CPeriodicThread clock(std::chrono::milliseconds(3600 * 1000));
    ASSERT_TRUE(clock.Start([] { FAIL() << "no tick is due"; }, "test"));
    const auto before = steady_clock::now();
    clock.Stop();
    EXPECT_LT(steady_clock::now() - before, 30s);
    EXPECT_FALSE(clock.IsRunning());
}

TEST(DisplayClock, NextTickSkipsMissedTicksWithoutDrift) {
    const steady_clock::time_point t0{};
    struct Case {
        int dueMs;
        int nowMs;
        int expectedMs;
    };
    const Case cases[] = {
        {100, 100, 200},                  // on time
        {100, 130, 200},                  // the job took 30 ms: still on the 100 ms grid
        {100, 199, 200}, {100, 200, 300}, // exactly a tick late: that tick is skipped
        {100, 350, 400},                  // two ticks missed: no burst
        {100, 50, 200},                   // woke early: never goes back
    };
    for (const Case& c : cases) {
        const auto next =
            NextTickAfter(t0 + std::chrono::milliseconds(c.dueMs),
                          t0 + std::chrono::milliseconds(c.nowMs), std::chrono::milliseconds(100));
        EXPECT_EQ(next - t0, std::chrono::milliseconds(c.expectedMs))
            << "due " << c.dueMs << " now " << c.nowMs;
    }
}
