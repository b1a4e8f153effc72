#pragma once

#include "alerts/NetworkJobOutcome.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

class CMessagePoster;

// Runs the e-mail and FTP dialogues away from the controller's thread, so a
// slow or silent server never holds up the cameras. Each queue has one
// worker thread, started with its first job, so mail and uploads go out one
// at a time each and never more than two servers are talked to at once.
//
// A job is two functions: the work, run on the worker with copies of all it
// needs (it must not touch the controller's state), and `done`, run with the
// outcome on the controller's thread. The worker posts `doneMessage` after
// each job; its handler calls DeliverFinished().
class CNetworkJobRunner {
public:
    enum class EQueue { Mail = 0, Ftp = 1 };
    using Work = std::function<SNetworkJobOutcome(const std::atomic<bool>& cancelled)>;
    using Done = std::function<void(const SNetworkJobOutcome&)>;

    static constexpr std::size_t kDefaultMaxWaiting = 32;
    static constexpr std::chrono::milliseconds kDefaultStopGrace{1000};

    // The poster must stay alive until Stop() (or destruction).
    CNetworkJobRunner(CMessagePoster& poster, unsigned doneMessage,
                      std::size_t maxWaiting = kDefaultMaxWaiting);
    ~CNetworkJobRunner();
    CNetworkJobRunner(const CNetworkJobRunner&) = delete;
    CNetworkJobRunner& operator=(const CNetworkJobRunner&) = delete;

    // Queues a job. False, with nothing queued and `done` not called, once
    // stopped or when `maxWaiting` jobs already wait in that queue (a dead
    // server must not pile up work without bound).
    bool Submit(EQueue queue, Work work, Done done);
    // Calls `done` of every finished job, in the order they finished; on the
    // controller's thread. Returns how many.
    int DeliverFinished();
    // Jobs waiting or running, and outcomes not yet delivered; 0 once
    // stopped, when nothing more will be delivered.
    std::size_t Busy() const;

    // The exit: waiting jobs are dropped, running ones told to cancel, and
    // each worker gets at most `grace` to end. A worker still inside a
    // network wait then finishes on its own, within the client's time-out,
    // holding only its own copies; it posts and delivers nothing more.
    void Stop(std::chrono::milliseconds grace = kDefaultStopGrace);

private:
    struct SShared;
    static void WorkerLoop(std::shared_ptr<SShared> shared, int queue);

    std::shared_ptr<SShared> m_shared;
    std::array<std::thread, 2> m_workers;
};
