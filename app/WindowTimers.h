#pragma once

#include "app/EventLoop.h"
#include "app/Messages.h"

// Starts a window timer with the period and message of the timer table; does
// nothing (and returns false) while it runs already.
inline bool StartWindowTimer(CEventLoop& loop, ETimer id) {
    const STimerEntry* entry = FindTimerEntry(id);
    return entry != nullptr && loop.StartTimer(id, entry->periodMs, entry->message);
}
