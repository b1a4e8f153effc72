#pragma once

#include "app/EventLoop.h"
#include "app/Messages.h"

// Starts a window timer with the period and message of the timer table; does
// nothing (and returns false) while it runs already.
inline bool StartWindowTimer(CEventLoop& loop, ETimer id) {
    const STimerSpec* spec = FindTimerSpec(id);
    return spec != nullptr && loop.StartTimer(id, spec->periodMs, spec->message);
}
