#pragma once

// Runs the controller loop's handlers for what other threads post (merge
// threads, mail workers, capture readers) until `done` holds, waking on each
// post instead of polling; false when `patience` passed first.
#include "app/EventLoop.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

template <class Pred>
bool HandlePostsUntil(CEventLoop& loop, Pred done,
                      std::chrono::seconds patience = std::chrono::seconds(30)) {
    std::mutex mutex;
    std::condition_variable posted;
    bool woken = false;
    loop.SetWakeCallback([&] {
        std::lock_guard lock(mutex);
        woken = true;
        posted.notify_all();
    });
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool ok = false;
    while (!(ok = (loop.ProcessPending(), done()))) {
        std::unique_lock lock(mutex);
        if (!posted.wait_until(lock, deadline, [&] { return woken; }))
            break;
        woken = false;
    }
    loop.SetWakeCallback(nullptr);
    return ok;
}
