#pragma once

#include "base/TickPacer.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// A thread that runs one job per tick of a fixed period: the display refresh
// grabs the shown cameras' newest frames with it every 100 ms, and the
// recording clock writes frames with another instance.
class CPeriodicThread {
public:
    // Ticks in `clock`'s time (the system's when null).
    explicit CPeriodicThread(std::chrono::milliseconds period = std::chrono::milliseconds(100),
                             CClock* clock = nullptr);
    // Tests pass a pacer they step by hand.
    explicit CPeriodicThread(std::unique_ptr<CTickPacer> pacer);
    ~CPeriodicThread();

    CPeriodicThread(const CPeriodicThread&) = delete;
    CPeriodicThread& operator=(const CPeriodicThread&) = delete;

    // Starts ticking with this job on a thread called `name` (at most 15
    // characters, e.g. "display"); the first tick comes one period later.
    // Returns false, and changes nothing, when the clock already runs or when
    // called from within its own job.
    bool Start(std::function<void()> job, std::string name);

    // Stops ticking and waits for a running job to end. Safe when stopped and
    // from within the job itself (the clock then ends after the job).
    void Stop();

    bool IsRunning() const { return m_running.load(); }

private:
    void JoinFinished();

    std::unique_ptr<CTickPacer> m_pacer;
    std::mutex m_controlMutex;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};
