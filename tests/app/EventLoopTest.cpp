/*
 * Tests CEventLoop, which has a message queue fed by Post from any thread, a synchronous Send, and
 * timers that post their message each period. Run and RunFor handle messages and due ticks until
 * Quit or, for RunFor, until the span has passed. Most tests drive a manual clock so ticks land on
 * exact virtual instants, and they record each handled message with the time it was handled. The
 * threaded tests at the end use the real clock, or move the manual clock from another thread, to
 * check that posts and clock moves wake a waiting Run.
 */
#include "app/EventLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <tuple>
#include <vector>

using namespace std::chrono;

namespace {

// One handled message, compared field by field.
struct SMessage {
    unsigned id;
    intptr_t wParam;
    intptr_t lParam;
    bool operator==(const SMessage&) const = default;
};

// A loop on a manual clock that records every message it handles, with the
// virtual time at which it was handled.
class EventLoopTest : public ::testing::Test {
protected:
    EventLoopTest() {
        m_start = m_clock.Monotonic();
        // Returns the id plus one, so a test can tell that Send's result came from this handler.
        m_loop.SetHandler([this](unsigned id, intptr_t w, intptr_t l) -> long {
            m_handled.push_back({id, w, l});
            m_times.push_back(duration_cast<milliseconds>(m_clock.Monotonic() - m_start).count());
            return static_cast<long>(id) + 1;
        });
    }

    int Count(unsigned id) const {
        int n = 0;
        for (const auto& m : m_handled) {
            n += m.id == id ? 1 : 0;
        }
        return n;
    }

    CManualClock m_clock;
    CEventLoop m_loop{m_clock};
    CClock::MonoTime m_start;
    std::vector<SMessage> m_handled;
    std::vector<long long> m_times;
};

} // namespace

TEST_F(EventLoopTest, PostedMessagesAreHandledLaterInOrderAndSendAtOnce) {
    // Posting only queues; nothing is handled until the queue is processed.
    m_loop.Post(2212, 1, 2);
    m_loop.Post(2170);
    m_loop.Post(2188, -1, 15);
    EXPECT_TRUE(m_handled.empty());

    // Send bypasses the queue and returns the handler's result.
    EXPECT_EQ(m_loop.Send(2184, 7, 8), 2185);
    ASSERT_EQ(m_handled.size(), 1u);

    // Returns how many queued messages it handled; Send's message comes first in the record
    // because it never entered the queue.
    EXPECT_EQ(m_loop.ProcessPending(), 3);
    EXPECT_EQ(m_handled,
              (std::vector<SMessage>{{2184, 7, 8}, {2212, 1, 2}, {2170, 0, 0}, {2188, -1, 15}}));
    EXPECT_EQ(m_loop.ProcessPending(), 0);
}

TEST_F(EventLoopTest, SendWithoutHandlerReturnsZero) {
    CEventLoop bare(m_clock);
    // With no handler Send yields 0, and a posted message is still counted as processed.
    EXPECT_EQ(bare.Send(2170), 0);
    bare.Post(2170);
    EXPECT_EQ(bare.ProcessPending(), 1);
}

TEST_F(EventLoopTest, TimerRunningFlagGuardsStartAndStop) {
    EXPECT_FALSE(m_loop.IsTimerRunning(1001));
    EXPECT_FALSE(m_loop.StopTimer(1001));
    // Starting returns true only when the id was not running; stopping returns true only when it
    // was.
    EXPECT_TRUE(m_loop.StartTimer(1001, 100, 2212));
    EXPECT_TRUE(m_loop.IsTimerRunning(1001));

    // A second start neither restarts the period nor changes the message.
    m_loop.RunFor(50);
    EXPECT_FALSE(m_loop.StartTimer(1001, 1000, 9999));
    m_loop.RunFor(50);
    // The tick came 100 ms after the first start, carrying the first message.
    EXPECT_EQ(m_handled, (std::vector<SMessage>{{2212, 0, 0}}));

    EXPECT_TRUE(m_loop.StopTimer(1001));
    EXPECT_FALSE(m_loop.StopTimer(1001));
    m_loop.RunFor(1000);
    EXPECT_EQ(m_handled.size(), 1u);

    EXPECT_TRUE(m_loop.StartTimer(1001, 100, 2212));
    EXPECT_TRUE(m_loop.StartTimer(1005, 1000, 2215));
    EXPECT_EQ(m_loop.RunningTimers(), (std::vector<unsigned>{1001, 1005}));
    m_loop.StopAllTimers();
    EXPECT_TRUE(m_loop.RunningTimers().empty());
}

TEST_F(EventLoopTest, TimersTickExactlyOnTimeInVirtualTime) {
    m_loop.StartTimer(1001, 100, 2212);
    m_loop.StartTimer(1005, 1000, 2215);
    m_loop.StartTimer(1013, 60'000, 2213);

    m_loop.RunFor(1000);
    EXPECT_EQ(Count(2212), 10);
    EXPECT_EQ(Count(2215), 1);
    // Each tick is handled at its own virtual instant, not bunched at the end.
    std::vector<long long> tickTimes;
    for (size_t i = 0; i < m_handled.size(); ++i) {
        if (m_handled[i].id == 2212) {
            tickTimes.push_back(m_times[i]);
        }
    }
    EXPECT_EQ(tickTimes,
              (std::vector<long long>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}));

    // The total is now 60000 ms: 600 ticks at 100 ms, 60 at 1000 ms, and the minute timer's first
    // tick exactly at the end, not at 59999.
    m_loop.RunFor(58'999);
    EXPECT_EQ(Count(2213), 0);
    m_loop.RunFor(1);
    EXPECT_EQ(Count(2213), 1);
    EXPECT_EQ(Count(2212), 600);
    EXPECT_EQ(Count(2215), 60);

    // Fifty-nine more minutes make an hour and 60 minute ticks.
    m_loop.RunFor(minutes(59));
    EXPECT_EQ(Count(2213), 60);
}

TEST_F(EventLoopTest, TicksDueTogetherAndQueuedMessagesKeepTheirOrder) {
    m_loop.StartTimer(1001, 100, 2212);
    m_loop.StartTimer(1005, 200, 2215);
    m_loop.Post(2170);
    // The posted message is handled first; at 200 ms both timers are due and 2212 comes before
    // 2215.
    m_loop.RunFor(200);
    EXPECT_EQ(m_handled,
              (std::vector<SMessage>{{2170, 0, 0}, {2212, 0, 0}, {2212, 0, 0}, {2215, 0, 0}}));
}

TEST_F(EventLoopTest, StoppingATimerDropsItsQueuedTick) {
    // Both tick at 100 ms; the first handler stops the second timer, whose tick is
    // already queued and must not be handled.
    m_loop.SetHandler([this](unsigned id, intptr_t, intptr_t) -> long {
        m_handled.push_back({id, 0, 0});
        if (id == 2212) {
            m_loop.StopTimer(1005);
        }
        return 0;
    });
    m_loop.StartTimer(1001, 100, 2212);
    m_loop.StartTimer(1005, 100, 2215);
    m_loop.RunFor(100);
    EXPECT_EQ(m_handled, (std::vector<SMessage>{{2212, 0, 0}}));

    // Restarting the id gives a fresh timer whose first tick is a full period away.
    m_loop.StopTimer(1001);
    EXPECT_TRUE(m_loop.StartTimer(1005, 100, 2215));
    // Restarted at 100 ms, the new timer first ticks at 200 ms and does not keep its old phase.
    m_loop.RunFor(99);
    EXPECT_EQ(Count(2215), 0);
    m_loop.RunFor(1);
    EXPECT_EQ(Count(2215), 1);
}

TEST_F(EventLoopTest, ALateLoopGetsOneTickNotABurst) {
    m_loop.StartTimer(1001, 100, 2212);
    // Ten periods fell due, at 100 through 1000, but only one tick is queued.
    m_clock.Advance(1050); // the loop was busy for a second
    EXPECT_EQ(m_loop.ProcessPending(), 1);
    EXPECT_EQ(m_loop.ProcessPending(), 0);
    // The timer keeps its phase: the next tick is due at 1100.
    EXPECT_EQ(m_loop.NextDueIn(), milliseconds(50));
    m_loop.RunFor(50);
    EXPECT_EQ(Count(2212), 2);
}

TEST_F(EventLoopTest, TaskTimerRunsItsTaskAndCanStopItself) {
    int shown = 0;
    // The period is 1 ms and the task stops its own timer on its first run, so it runs once and no
    // message reaches the handler.
    m_loop.StartTaskTimer(1022, 1, [&] {
        ++shown;
        m_loop.StopTimer(1022);
    });
    m_loop.RunFor(1000);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(m_loop.IsTimerRunning(1022));
    EXPECT_TRUE(m_handled.empty());
}

TEST_F(EventLoopTest, HandlersAreNotReentered) {
    int depth = 0;
    int maxDepth = 0;
    m_loop.SetHandler([&](unsigned id, intptr_t, intptr_t) -> long {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        m_handled.push_back({id, 0, 0});
        if (id == 1) {
            m_loop.Post(2);
            // Inside a handler, processing and running are refused and return 0, so the posted 2
            // waits for the outer run.
            EXPECT_EQ(m_loop.ProcessPending(), 0);
            EXPECT_EQ(m_loop.RunFor(1000), 0);
            // Send still calls the handler directly, nesting one level.
            m_loop.Send(3);
        }
        --depth;
        return 0;
    });
    m_loop.Post(1);
    m_loop.RunFor(0);
    EXPECT_EQ(maxDepth, 2); // only the explicit Send nests
    EXPECT_EQ(m_handled, (std::vector<SMessage>{{1, 0, 0}, {3, 0, 0}, {2, 0, 0}}));
    // The nested RunFor did not move virtual time.
    EXPECT_EQ(m_clock.Monotonic(), m_start);
}

// A window drops its wake callback and then closes the file the callback
// writes to: a post from another thread that is still inside the callback
// must be done with it before the drop returns.
TEST_F(EventLoopTest, DroppingTheWakeCallbackWaitsForAWakeInProgress) {
    std::atomic<bool> entered{false};
    std::atomic<bool> left{false};
    m_loop.SetWakeCallback([&] {
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        left = true;
    });
    // The poster enters the callback, and the main thread drops the callback while it sleeps.
    std::thread poster([this] { m_loop.Post(2170); });
    while (!entered) {
        std::this_thread::yield();
    }
    // Returns only after the callback running on the poster thread has finished, so left is
    // already true.
    m_loop.SetWakeCallback(nullptr);
    EXPECT_TRUE(left);
    poster.join();
}

TEST_F(EventLoopTest, NextDueInAndWakeCallback) {
    int wakes = 0;
    m_loop.SetWakeCallback([&] { ++wakes; });
    // With no timer and nothing queued, nothing is due.
    EXPECT_EQ(m_loop.NextDueIn(), std::nullopt);

    m_loop.StartTimer(1013, 60'000, 2213);
    // The first tick is due a whole period from now.
    EXPECT_EQ(m_loop.NextDueIn(), milliseconds(60'000));
    EXPECT_GE(wakes, 1);

    m_clock.Advance(59'960);
    // 59960 ms on, 40 ms remain.
    EXPECT_EQ(m_loop.NextDueIn(), milliseconds(40));

    const int before = wakes;
    m_loop.Post(2170);
    EXPECT_GT(wakes, before);
    // A queued message is due at once.
    EXPECT_EQ(m_loop.NextDueIn(), milliseconds(0));
    EXPECT_EQ(m_loop.PendingCount(), 1u);
}

TEST_F(EventLoopTest, QuitEndsRunForAndAnEarlyQuitEndsTheNextRun) {
    m_loop.SetHandler([&](unsigned id, intptr_t, intptr_t) -> long {
        m_handled.push_back({id, 0, 0});
        // Quits at the third tick, at 300 ms, so RunFor returns long before its 10 s.
        if (id == 2212 && m_handled.size() == 3) {
            m_loop.Quit();
        }
        return 0;
    });
    m_loop.StartTimer(1001, 100, 2212);
    m_loop.RunFor(10'000);
    EXPECT_EQ(m_handled.size(), 3u);
    EXPECT_EQ(m_clock.Monotonic() - m_start, milliseconds(300));

    m_loop.StopAllTimers();
    // A Quit made with no run in progress is kept and ends the next Run at once.
    m_loop.Quit();
    m_loop.Run(); // returns at once
    SUCCEED();
}

TEST(EventLoopThreadTest, PostFromAnotherThreadWakesRun) {
    CRealClock clock;
    CEventLoop loop(clock);
    std::vector<SMessage> handled;
    loop.SetHandler([&](unsigned id, intptr_t w, intptr_t l) -> long {
        handled.push_back({id, w, l});
        if (id == 2170) {
            loop.Quit();
        }
        return 0;
    });
    // No timer runs, so Run() can only return once the posts have woken it.
    auto runner = std::async(std::launch::async, [&] { loop.Run(); });
    std::thread poster([&] {
        loop.Post(2219, 4, 5);
        loop.Post(2170);
    });
    poster.join();
    // The bounded wait makes a loop that never wakes fail the test instead of hanging it; Quit
    // then lets the runner end.
    if (runner.wait_for(seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the loop did not wake";
        loop.Quit();
    }
    runner.get();
    EXPECT_EQ(handled, (std::vector<SMessage>{{2219, 4, 5}, {2170, 0, 0}}));
}

TEST(EventLoopThreadTest, ManyPostersLoseNothingAndKeepEachThreadsOrder) {
    CRealClock clock;
    CEventLoop loop(clock);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::vector<std::vector<intptr_t>> seen(kThreads);
    int total = 0;
    // Each post carries its thread and sequence number; the handler quits after all 4 x 2000 =
    // 8000 posts.
    loop.SetHandler([&](unsigned, intptr_t thread, intptr_t seq) -> long {
        seen[thread].push_back(seq);
        if (++total == kThreads * kPerThread) {
            loop.Quit();
        }
        return 0;
    });
    auto runner = std::async(std::launch::async, [&] { loop.Run(); });
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&loop, t] {
            for (int i = 0; i < kPerThread; ++i) {
                loop.Post(2219, t, i);
            }
        });
    }
    for (auto& p : posters) {
        p.join();
    }
    if (runner.wait_for(seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the loop did not handle every post";
        loop.Quit();
    }
    runner.get();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i) {
            // Each thread's posts arrive in the order it made them.
            ASSERT_EQ(seen[t][i], i);
        }
    }
}

TEST(EventLoopThreadTest, ManualClockMovedFromAnotherThreadWakesRun) {
    CManualClock clock;
    CEventLoop loop(clock);
    std::promise<long long> ticked;
    const auto start = clock.Monotonic();
    loop.SetHandler([&](unsigned id, intptr_t, intptr_t) -> long {
        if (id == 2212) {
            ticked.set_value(duration_cast<milliseconds>(clock.Monotonic() - start).count());
            loop.Quit();
        }
        return 0;
    });
    loop.StartTimer(1001, 100, 2212);
    auto runner = std::async(std::launch::async, [&] { loop.Run(); });
    // The clock reaches 100 ms in two steps; the second makes the tick due and must wake Run.
    clock.Advance(60);
    clock.Advance(40);
    auto when = ticked.get_future();
    if (when.wait_for(seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "advancing the clock did not wake the loop";
        loop.Quit();
        runner.get();
        return;
    }
    runner.get();
    EXPECT_EQ(when.get(), 100);
}

TEST(EventLoopThreadTest, RunForWithTheRealClockHandlesTicksAndReturns) {
    CRealClock clock;
    CEventLoop loop(clock);
    int ticks = 0;
    loop.SetHandler([&](unsigned, intptr_t, intptr_t) -> long { return ++ticks; });
    // With the real clock, RunFor waits the full 30 ms and handles at least one tick of the 1 ms
    // timer.
    loop.StartTimer(1001, 1, 2212);
    const auto start = steady_clock::now();
    loop.RunFor(30);
    EXPECT_GE(ticks, 1);
    EXPECT_GE(steady_clock::now() - start, milliseconds(30));
}
