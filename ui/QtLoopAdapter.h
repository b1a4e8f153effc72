#pragma once

#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <memory>

class CEventLoop;

// Drives the controller's loop from Qt's: a post or a new timer wakes Qt
// through an eventfd watched by a QSocketNotifier, and the loop's next timer
// is one single-shot QTimer set from NextDueIn(). Nothing polls.
class CQtLoopAdapter {
public:
    // `afterPump` runs after each round of handled messages (the window
    // checks whether the controller has closed).
    explicit CQtLoopAdapter(CEventLoop& loop, std::function<void()> afterPump = {});
    ~CQtLoopAdapter();
    CQtLoopAdapter(const CQtLoopAdapter&) = delete;
    CQtLoopAdapter& operator=(const CQtLoopAdapter&) = delete;

    // Handles what is due now and sets the timer for what comes next.
    void Pump();
    // How many times Pump handled messages; for tests.
    int Rounds() const { return m_rounds; }
    // The time the single-shot timer waits for, -1 while it is stopped.
    int ArmedMs() const { return m_timer.isActive() ? m_timer.interval() : -1; }

private:
    void Arm();
    void ClearWake();

    CEventLoop& m_loop;
    std::function<void()> m_afterPump;
    int m_wakeFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_timer;
    // A handler that opens a modal dialog runs Qt's loop inside our pump;
    // the nested wake-ups wait for the outer pump to finish.
    bool m_pumping = false;
    int m_rounds = 0;
};
