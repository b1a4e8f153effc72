/*
 * Runs queued network jobs, one worker thread per queue, and hands their outcomes back to the
 * owner's thread. Submit queues a job under the shared mutex and starts that queue's worker on
 * first use. The worker runs each job outside the lock, stores the outcome with its done callback
 * in the shared finished list and posts the done message. DeliverFinished drains that list. Stop
 * drops what is left and waits a bounded time before joining or detaching the workers.
 */
#include "alerts/NetworkJobRunner.h"

#include "base/MessagePoster.h"
#include "base/ThreadName.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace {

constexpr int kQueueCount = 2;

} // namespace

// Shared with the workers, so that a worker left to finish after Stop() never
// reaches into a runner that is gone.
struct CNetworkJobRunner::SShared {
    struct SJob {
        Work work;
        Done done;
    };
    struct SFinished {
        SNetworkJobOutcome outcome;
        Done done;
    };

    std::mutex mutex;
    std::condition_variable wake;     // a job arrived, or the stop
    std::condition_variable left;     // a worker finished a job or ended
    CMessagePoster* poster = nullptr; // null once stopped
    unsigned doneMessage = 0;
    std::size_t maxWaiting = 0;
    bool stopping = false;
    // Passed to every running work function. Only Stop sets it and nothing clears it, so a job
    // already running when Stop comes can see it and end early.
    std::atomic<bool> cancelled{false};
    std::array<std::deque<SJob>, kQueueCount> waiting;
    std::array<bool, kQueueCount> running{};
    std::array<bool, kQueueCount> ended{};
    std::deque<SFinished> finished;
};

CNetworkJobRunner::CNetworkJobRunner(CMessagePoster& poster, unsigned doneMessage,
                                     std::size_t maxWaiting)
    : m_shared(std::make_shared<SShared>()) {
    m_shared->poster = &poster;
    m_shared->doneMessage = doneMessage;
    m_shared->maxWaiting = maxWaiting;
}

CNetworkJobRunner::~CNetworkJobRunner() {
    Stop();
}

bool CNetworkJobRunner::Submit(EQueue queue, Work work, Done done) {
    const int q = static_cast<int>(queue);
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->stopping || m_shared->waiting[q].size() >= m_shared->maxWaiting)
        return false;
    m_shared->waiting[q].push_back({std::move(work), std::move(done)});
    // The first job of a queue starts its worker. A worker leaves its loop only when stopping, so
    // later jobs reuse the same thread.
    if (!m_workers[q].joinable())
        m_workers[q] = std::thread(&CNetworkJobRunner::WorkerLoop, m_shared, q);
    // Both workers wait on this one condition variable. Each wait predicate checks only its own
    // queue, so the worker for the other queue just goes back to waiting.
    m_shared->wake.notify_all();
    return true;
}

void CNetworkJobRunner::WorkerLoop(std::shared_ptr<SShared> shared, int queue) {
    SetThreadName(queue == static_cast<int>(EQueue::Mail) ? "netjob-mail" : "netjob-ftp");
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        shared->wake.wait(lock,
                          [&] { return shared->stopping || !shared->waiting[queue].empty(); });
        if (shared->stopping)
            break;
        SShared::SJob job = std::move(shared->waiting[queue].front());
        shared->waiting[queue].pop_front();
        shared->running[queue] = true;
        lock.unlock();

        SNetworkJobOutcome outcome;
        try {
            // If the work throws, this assignment never happens. The outcome then stays the
            // default (not ok, no text) and only detail is filled in below.
            outcome = job.work(shared->cancelled);
        } catch (const std::exception& error) {
            outcome.detail = error.what();
        } catch (...) {
            outcome.detail = "unknown error";
        }

        lock.lock();
        shared->running[queue] = false;
        // After Stop the outcome is dropped and done is never called; by then the poster pointer
        // is null.
        if (!shared->stopping) {
            shared->finished.push_back({std::move(outcome), std::move(job.done)});
            // Under the lock, so Stop() cannot retire the poster meanwhile.
            shared->poster->Post(shared->doneMessage);
        }
        shared->left.notify_all();
        if (shared->stopping)
            break;
    }
    shared->ended[queue] = true;
    shared->left.notify_all();
}

int CNetworkJobRunner::DeliverFinished() {
    std::deque<SShared::SFinished> finished;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        // The list is swapped out under the lock and the callbacks run after it is released, so a
        // callback can submit new jobs without blocking on the mutex. One message may deliver
        // several outcomes, so a later message can find none and return 0.
        finished.swap(m_shared->finished);
    }
    for (SShared::SFinished& item : finished) {
        if (item.done)
            item.done(item.outcome);
    }
    return static_cast<int>(finished.size());
}

std::size_t CNetworkJobRunner::Busy() const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->stopping)
        return 0;
    std::size_t busy = m_shared->finished.size();
    for (int q = 0; q < kQueueCount; ++q)
        busy += m_shared->waiting[q].size() + (m_shared->running[q] ? 1 : 0);
    return busy;
}

void CNetworkJobRunner::Stop(std::chrono::milliseconds grace) {
    std::array<std::deque<SShared::SJob>, kQueueCount> dropped;
    std::deque<SShared::SFinished> undelivered;
    std::array<bool, kQueueCount> ended{};
    {
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        m_shared->stopping = true;
        m_shared->cancelled = true;
        m_shared->poster = nullptr;
        // Waiting jobs and undelivered outcomes are moved into locals here. Their done callbacks
        // are never called, and their function objects are destroyed only when Stop returns,
        // outside the lock.
        dropped.swap(m_shared->waiting);
        undelivered.swap(m_shared->finished);
        m_shared->wake.notify_all();
        const auto allEnded = [&] {
            for (int q = 0; q < kQueueCount; ++q) {
                if (m_workers[q].joinable() && !m_shared->ended[q])
                    return false;
            }
            return true;
        };
        // Returns early once every started worker has marked itself ended. With the default grace
        // of 1000 ms, a worker still in a network wait after that is detached below and keeps the
        // state alive through its own shared_ptr.
        m_shared->left.wait_for(lock, grace, allEnded);
        ended = m_shared->ended;
    }
    for (int q = 0; q < kQueueCount; ++q) {
        if (!m_workers[q].joinable())
            continue;
        if (ended[q])
            m_workers[q].join();
        else
            m_workers[q].detach();
    }
}
