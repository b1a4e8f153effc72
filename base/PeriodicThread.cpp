#include "base/PeriodicThread.h"

#include "base/ThreadName.h"

CPeriodicThread::CPeriodicThread(std::chrono::milliseconds period, CClock* clock)
    : m_pacer(std::make_unique<CClockTickPacer>(clock ? *clock : SystemClock(), period)) {}

CPeriodicThread::CPeriodicThread(std::unique_ptr<CTickPacer> pacer) : m_pacer(std::move(pacer)) {}

CPeriodicThread::~CPeriodicThread() {
    Stop();
    JoinFinished();
}

void CPeriodicThread::JoinFinished() {
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

bool CPeriodicThread::Start(std::function<void()> job, std::string name) {
    if (m_thread.get_id() == std::this_thread::get_id()) {
        return false; // a job cannot restart its own clock
    }
    std::lock_guard lock(m_controlMutex);
    if (m_running.load()) {
        return false;
    }
    // A clock stopped from within its own job leaves a thread to collect.
    JoinFinished();
    m_pacer->Rearm();
    m_running.store(true);
    m_thread = std::thread([this, job = std::move(job), name = std::move(name)] {
        SetThreadName(name);
        while (m_running.load() && m_pacer->WaitForTick() && m_running.load()) {
            job();
        }
    });
    return true;
}

void CPeriodicThread::Stop() {
    if (m_thread.get_id() == std::this_thread::get_id()) {
        // From within the job: joining would wait for ourselves, and another
        // thread stopping us at the same time may hold the control lock.
        if (m_running.exchange(false)) {
            m_pacer->Interrupt();
        }
        return;
    }
    std::lock_guard lock(m_controlMutex);
    if (m_running.exchange(false)) {
        m_pacer->Interrupt();
    }
    JoinFinished();
}
