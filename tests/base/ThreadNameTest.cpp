/*
 * Checks that a name set on a thread reads back, cut to the kernel's length, and that a periodic
 * clock's job runs on a thread that carries the name passed to Start.
 */
#include "base/ThreadName.h"
#include "base/PeriodicThread.h"
#include "support/ManualTickPacer.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

namespace {

// Runs on a new thread so the test thread keeps its own name; the join makes sure seen is written
// before it is returned.
std::string NameOnNewThread(const std::string& name) {
    std::string seen;
    std::thread([&] {
        SetThreadName(name);
        seen = CurrentThreadName();
    }).join();
    return seen;
}

} // namespace

TEST(ThreadName, IsReadBackAndCutToTheKernelsLimit) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"cam3-decode", "cam3-decode"},
        {"exactly15chars_", "exactly15chars_"},
        {"network-job-worker-1", "network-job-wor"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameOnNewThread(c.name), c.expected) << c.name;
    }
}

TEST(ThreadName, APeriodicClockRunsItsJobUnderItsName) {
    auto* pacer = new CManualPacer;
    CPeriodicThread clock{std::unique_ptr<CTickPacer>(pacer)};
    std::promise<std::string> seen;
    bool first = true;
    ASSERT_TRUE(clock.Start(
        [&] {
            // A promise can take a value only once, and later ticks run the job again.
            if (first) {
                first = false;
                seen.set_value(CurrentThreadName());
            }
        },
        "display"));
    pacer->Tick();
    EXPECT_EQ(seen.get_future().get(), "display");
    clock.Stop();
}
