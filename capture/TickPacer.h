#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// What paces a periodic clock: it blocks until the next tick is due. The
// real one follows the steady clock; tests step a manual one instead.
class CTickPacer {
public:
    virtual ~CTickPacer() = default;
    // Makes the first tick due one period from now and clears an interrupt.
    virtual void Rearm() = 0;
    // Blocks until a tick is due (true) or until Interrupt (false).
    virtual bool WaitForTick() = 0;
    // Ends the current and every later wait until the next Rearm.
    virtual void Interrupt() = 0;
};

// The tick after `due`: the next multiple of the period, skipping ticks that
// were missed while a job overran, so a late clock never fires in a burst.
std::chrono::steady_clock::time_point NextTickAfter(std::chrono::steady_clock::time_point due,
                                                    std::chrono::steady_clock::time_point now,
                                                    std::chrono::steady_clock::duration period);

class CSteadyTickPacer : public CTickPacer {
public:
    explicit CSteadyTickPacer(std::chrono::steady_clock::duration period);

    void Rearm() override;
    bool WaitForTick() override;
    void Interrupt() override;

private:
    const std::chrono::steady_clock::duration m_period;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::chrono::steady_clock::time_point m_due;
    bool m_interrupted = false;
};
