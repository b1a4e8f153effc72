#include "alerts/NetworkJobRunner.h"
#include "alerts/NetworkAlertTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using EQueue = CNetworkJobRunner::EQueue;

// Holds the jobs that wait on it until opened; says when the last job that
// held it is gone.
struct SGate {
    explicit SGate(std::shared_ptr<std::promise<void>> gone) : gone(std::move(gone)) {}
    ~SGate() { gone->set_value(); }

    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    void Pass() {
        std::unique_lock<std::mutex> lock(mutex);
        ++arrived;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
    // Until `count` jobs have reached the gate (their workers took them).
    void WaitArrived(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return arrived >= count; });
    }

    std::shared_ptr<std::promise<void>> gone;
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int arrived = 0;
};

// A job that waits at the gate (ignoring any cancel, as a network wait
// does) and then reports `text`.
CNetworkJobRunner::Work GatedJob(std::shared_ptr<SGate> gate, std::string text) {
    return [gate, text](const std::atomic<bool>&) {
        gate->Pass();
        SNetworkJobOutcome outcome;
        outcome.ok = true;
        outcome.text = text;
        return outcome;
    };
}

} // namespace

TEST(NetworkJobRunnerTest, QueuesAreBoundedAndOutcomesComeBackOnTheCallersThread) {
    CWaitingPoster poster;
    CNetworkJobRunner runner(poster, 2248, 2);
    auto gone = std::make_shared<std::promise<void>>();
    auto gate = std::make_shared<SGate>(gone);
    std::vector<std::string> delivered;
    const std::thread::id caller = std::this_thread::get_id();
    const auto record = [&](const SNetworkJobOutcome& outcome) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        delivered.push_back(outcome.text);
    };

    // One runs and two wait in the mail queue; a fourth is refused there,
    // while the FTP queue still takes work.
    EXPECT_TRUE(runner.Submit(EQueue::Mail, GatedJob(gate, "m1"), record));
    gate->WaitArrived(1);
    EXPECT_TRUE(runner.Submit(EQueue::Mail, GatedJob(gate, "m2"), record));
    EXPECT_TRUE(runner.Submit(EQueue::Mail, GatedJob(gate, "m3"), record));
    EXPECT_FALSE(runner.Submit(EQueue::Mail, GatedJob(gate, "m4"), record));
    EXPECT_TRUE(runner.Submit(EQueue::Ftp, GatedJob(gate, "f1"), record));
    gate->WaitArrived(2);
    EXPECT_EQ(runner.Busy(), 4u);
    EXPECT_TRUE(delivered.empty());

    gate->Open();
    while (runner.Busy() > 0) {
        ASSERT_TRUE(poster.WaitForPost());
        runner.DeliverFinished();
    }
    ASSERT_EQ(delivered.size(), 4u);
    std::vector<std::string> mail;
    for (const std::string& text : delivered) {
        if (text[0] == 'm')
            mail.push_back(text);
    }
    EXPECT_EQ(mail, std::vector<std::string>({"m1", "m2", "m3"}));
    for (unsigned message : poster.Messages())
        EXPECT_EQ(message, 2248u);
}

TEST(NetworkJobRunnerTest, StopDoesNotWaitForAServerThatHangs) {
    CWaitingPoster poster;
    auto gone = std::make_shared<std::promise<void>>();
    std::future<void> jobsGone = gone->get_future();
    std::weak_ptr<SGate> gateRef;
    bool doneCalled = false;
    {
        auto gate = std::make_shared<SGate>(gone);
        gateRef = gate;
        CNetworkJobRunner runner(poster, 2248);
        ASSERT_TRUE(runner.Submit(EQueue::Mail, GatedJob(gate, "hung"),
                                  [&](const SNetworkJobOutcome&) { doneCalled = true; }));
        ASSERT_TRUE(runner.Submit(EQueue::Mail, GatedJob(gate, "waiting"),
                                  [&](const SNetworkJobOutcome&) { doneCalled = true; }));
        gate->WaitArrived(1);
        gate.reset();

        const auto start = std::chrono::steady_clock::now();
        runner.Stop(50ms);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        EXPECT_FALSE(runner.Submit(EQueue::Ftp, GatedJob(gateRef.lock(), "late"), {}));
        EXPECT_EQ(runner.DeliverFinished(), 0);
    } // the runner is gone; its worker still waits at the gate

    ASSERT_FALSE(gateRef.expired()) << "the running job was not left to finish";
    gateRef.lock()->Open();
    // The worker dropped its job (and with it the gate) without posting.
    ASSERT_EQ(jobsGone.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(poster.Messages().empty());
    EXPECT_FALSE(doneCalled);
}
