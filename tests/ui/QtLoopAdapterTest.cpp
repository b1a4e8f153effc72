/*
 * Tests how CQtLoopAdapter runs a CEventLoop from Qt's event loop. A post from another thread
 * wakes Qt without arming any timer, and ArmedMs() reports -1 when nothing is armed. Pending loop
 * timers become one single-shot Qt timer set for the earliest due time, and it is re-armed after
 * each round. A handler that runs a nested Qt loop does not get the adapter's dispatch entered
 * again, so a message it posts is handled only after the handler returns. A CManualClock drives
 * every test, so a timer becomes due only when the test advances the clock.
 */
#include "ui/QtLoopAdapter.h"
#include "app/EventLoop.h"
#include "base/Clock.h"
#include "ui/UiTestSupport.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class QtLoopAdapterTest : public ::testing::Test {
protected:
    QtLoopAdapterTest() {
        TestApplication();
        // The handler records each message in arrival order. The nested branch runs only for
        // message 1 when m_nested is set.
        m_loop.SetHandler([this](unsigned message, intptr_t, intptr_t) {
            m_handled.push_back(message);
            if (m_nested && message == 1) {
                // As a modal message box does: Qt's loop runs inside a handler.
                QEventLoop nested;
                // The zero-delay shot runs inside the nested loop: it posts 2, then queues the
                // quit. So 2 is pending while Qt's loop is running inside the handler.
                QTimer::singleShot(0, [&] {
                    m_loop.Post(2);
                    QTimer::singleShot(0, &nested, &QEventLoop::quit);
                });
                nested.exec();
                // This is read after the nested loop ends. A value of 1 proves that message 2 was
                // not dispatched while the handler for 1 was still on the stack.
                m_handledInside = m_handled.size();
            }
            return 0L;
        });
    }

    // The manual clock decides when a timer is due. Nothing fires until Advance() is called.
    CManualClock m_clock;
    CEventLoop m_loop{m_clock};
    std::vector<unsigned> m_handled;
    bool m_nested = false;
    size_t m_handledInside = 0;
};

TEST_F(QtLoopAdapterTest, APostFromAnotherThreadWakesQtWithoutAnyTimer) {
    CQtLoopAdapter adapter(m_loop);
    // -1 means no Qt timer is armed; a plain post needs none to be delivered.
    EXPECT_EQ(adapter.ArmedMs(), -1);
    std::thread worker([this] { m_loop.Post(2248, 0, 3); });
    worker.join();
    ASSERT_TRUE(ProcessEventsUntil([this] { return !m_handled.empty(); }));
    EXPECT_EQ(m_handled, std::vector<unsigned>{2248});
    EXPECT_EQ(adapter.ArmedMs(), -1);
}

TEST_F(QtLoopAdapterTest, TheNextTimerIsOneSingleShotTimerAtItsDueTime) {
    CQtLoopAdapter adapter(m_loop);
    // There are two timers, 60000 ms and 1000 ms. Only the earlier one, 1000, is armed.
    m_loop.StartTimer(1013, 60000, 2213);
    m_loop.StartTimer(1005, 1000, 2215);
    ASSERT_TRUE(ProcessEventsUntil([&] { return adapter.ArmedMs() == 1000; }));
    EXPECT_TRUE(m_handled.empty());
    m_clock.Advance(1000);
    ASSERT_TRUE(ProcessEventsUntil([this] { return m_handled.size() == 1; }));
    EXPECT_EQ(m_handled[0], 2215u);
    // After the 1000 ms timer fires, it is armed again for its next period.
    EXPECT_EQ(adapter.ArmedMs(), 1000);
    // A stopped timer wakes nobody; the next round sets the timer anew.
    m_loop.StopTimer(1005);
    adapter.Pump();
    // The remaining timer started with 60000 ms and 1000 ms have passed, so it is due in 59000 ms.
    EXPECT_EQ(adapter.ArmedMs(), 59000);
    m_loop.StopTimer(1013);
    adapter.Pump();
    // No timers are left, so nothing is armed and the handled count stays at one.
    EXPECT_EQ(adapter.ArmedMs(), -1);
    EXPECT_EQ(m_handled.size(), 1u);
}

TEST_F(QtLoopAdapterTest, AHandlerRunningQtsLoopIsNotEnteredAgain) {
    CQtLoopAdapter adapter(m_loop);
    m_nested = true;
    m_loop.Post(1);
    ASSERT_TRUE(ProcessEventsUntil([this] { return m_handled.size() == 2; }));
    // The message posted while the first was handled came after it.
    EXPECT_EQ(m_handledInside, 1u);
    EXPECT_EQ(m_handled, (std::vector<unsigned>{1, 2}));
}

} // namespace
