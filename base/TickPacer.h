#pragma once

#include "base/Clock.h"

#include <chrono>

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
CClock::MonoTime NextTickAfter(CClock::MonoTime due, CClock::MonoTime now,
                               CClock::MonoTime::duration period);

// Ticks in the time of a clock: real time, or a manual clock's virtual time.
class CClockTickPacer : public CTickPacer {
public:
    CClockTickPacer(CClock& clock, std::chrono::milliseconds period);

    void Rearm() override;
    bool WaitForTick() override;
    void Interrupt() override;

private:
    const std::chrono::milliseconds m_period;
    CClockWaiter m_waiter;
    // Only the ticking thread touches it after Rearm.
    CClock::MonoTime m_due;
};
