/*
 * Lets Qt's loop drive the controller's event loop. A wake from any thread writes to an eventfd
 * that a socket notifier watches, and each activation clears the counter and pumps. Pump handles
 * what is pending, runs the after-pump callback, then re-arms the single timer for the loop's next
 * due time.
 */
#include "ui/QtLoopAdapter.h"

#include "app/EventLoop.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

CQtLoopAdapter::CQtLoopAdapter(CEventLoop& loop, std::function<void()> afterPump)
    : m_loop(loop), m_afterPump(std::move(afterPump)) {
    // Non-blocking, so ClearWake's read returns at once even when no wake is pending.
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_notifier = std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        ClearWake();
        Pump();
    });
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Pump(); });
    // Called from any thread; a write to the eventfd never blocks.
    const int fd = m_wakeFd;
    m_loop.SetWakeCallback([fd] {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(fd, &one, sizeof one);
    });
    // Whatever was posted before the adapter existed.
    Arm();
}

CQtLoopAdapter::~CQtLoopAdapter() {
    // The wake callback is removed before the descriptor is closed, so no later post writes to it.
    m_loop.SetWakeCallback(nullptr);
    m_notifier.reset();
    ::close(m_wakeFd);
}

void CQtLoopAdapter::ClearWake() {
    uint64_t count = 0;
    // One read resets the eventfd counter to zero however many wakes were written, so many posts
    // cause a single pump.
    [[maybe_unused]] ssize_t read = ::read(m_wakeFd, &count, sizeof count);
}

void CQtLoopAdapter::Pump() {
    if (m_pumping) {
        return;
    }
    m_pumping = true;
    if (m_loop.ProcessPending() > 0) {
        ++m_rounds;
    }
    m_pumping = false;
    if (m_afterPump) {
        m_afterPump();
    }
    Arm();
}

void CQtLoopAdapter::Arm() {
    const auto due = m_loop.NextDueIn();
    if (!due) {
        m_timer.stop();
        return;
    }
    // Clamped: an overdue time gives 0 and fires on the next turn of Qt's loop, and a wait beyond
    // INT_MAX milliseconds still fits QTimer's int.
    const long long ms = std::clamp<long long>(due->count(), 0, INT_MAX);
    m_timer.start(static_cast<int>(ms));
}
