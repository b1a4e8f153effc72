#pragma once

#include "base/TickPacer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// A pacer the test steps: each Tick() lets one WaitForTick through.
class CManualPacer : public CTickPacer {
public:
    void Rearm() override {
        std::lock_guard lock(m_mutex);
        m_interrupted = false;
        m_pending = 0;
    }
    bool WaitForTick() override {
        std::unique_lock lock(m_mutex);
        ++m_waiters;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_interrupted || m_pending > 0; });
        --m_waiters;
        if (m_interrupted) {
            return false;
        }
        --m_pending;
        return true;
    }
    void Interrupt() override {
        std::lock_guard lock(m_mutex);
        m_interrupted = true;
        m_changed.notify_all();
    }
    void Tick() {
        std::lock_guard lock(m_mutex);
        ++m_pending;
        m_changed.notify_all();
    }
    // Waits until the clock thread is back waiting for a tick, i.e. the job of
    // every earlier tick has run. Bounded, so a broken clock fails the test.
    bool WaitIdle() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [this] { return m_waiters > 0 && m_pending == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_interrupted = false;
    int m_pending = 0;
    int m_waiters = 0;
};
