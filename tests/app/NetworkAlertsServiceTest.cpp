/*
 * Tests CNetworkAlertsService running mail and FTP alerts against local protocol peers inside a
 * CEventLoop on a manual clock. Loop messages go through a CMessageRouter to the service's routes
 * and to a camera-tick handler that only counts. The loop quits once a job-done message leaves the
 * runner idle. The tests show that a stalled SMTP server neither delays the camera ticks nor holds
 * up Stop.
 */
#include "app/NetworkAlertsService.h"
#include "alerts/AlertTestSupport.h"
#include "alerts/NetworkAlertTestSupport.h"
#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "support/ProtocolPeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The service in a controller loop on a manual clock, beside a camera tick
// that only counts.
class NetworkAlertsServiceTest : public AlertsTest {
protected:
    // The 500 ms default lets the stalled peer's reply time out during RunUntilJobsDone; the exit
    // test passes 60000 so that the reply wait outlasts its 5 s limit.
    explicit NetworkAlertsServiceTest(int replyTimeoutMs = 500)
        : m_service(m_sys, m_alerts, m_log, m_clock, m_loop, Options(replyTimeoutMs)) {
        AttachGrey();
        m_service.RegisterRoutes(m_router);
        m_router.Add(kMsgCameraTick, [this](intptr_t, intptr_t) {
            ++m_ticks;
            return 0L;
        });
        m_loop.SetHandler([this](unsigned message, intptr_t w, intptr_t l) {
            const long result = m_router.Route(message, w, l);
            // Busy is read after routing, so the done message of one of several jobs keeps the
            // loop running until the last one.
            if (message == kMsgNetworkJobDone && m_service.Runner().Busy() == 0)
                m_loop.Quit();
            return result;
        });
    }

    static SNetworkAlertOptions Options(int replyTimeoutMs) {
        SNetworkAlertOptions options;
        options.smtp.m_replyTimeoutMs = replyTimeoutMs;
        // The 20 s connect timeout keeps the connection step from failing, so the stalled peer's
        // failure comes from the reply timeout.
        options.smtp.m_connectTimeoutMs = 20000;
        // The exit test expects Stop to return within 5 s while the peer still stalls.
        options.stopGrace = 100ms;
        return options;
    }

    // Runs the loop until every job's outcome has been handled; a watchdog
    // ends a loop that waits for nothing.
    void RunUntilJobsDone() {
        std::mutex mutex;
        std::condition_variable changed;
        bool over = false;
        // If the loop has not ended within 60 s, the watchdog records a failure and quits the
        // loop, so a hung job cannot hang the test.
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!changed.wait_for(lock, 60s, [&] { return over; })) {
                ADD_FAILURE() << "the jobs did not end";
                m_loop.Quit();
            }
        });
        m_loop.Run();
        {
            // The flag is set under the mutex before the notify, so the watchdog's predicate sees
            // it; a lost wakeup would leave it waiting the full 60 s and then report a failure.
            std::lock_guard<std::mutex> lock(mutex);
            over = true;
        }
        changed.notify_all();
        watchdog.join();
    }

    CEventLoop m_loop{m_clock};
    CMessageRouter m_router;
    CNetworkAlertsService m_service;
    int m_ticks = 0;
};

} // namespace

TEST_F(NetworkAlertsServiceTest, ASilentServerDoesNotHoldUpTheCameraTicks) {
    CSmtpPeer stalled({"--user", "cam@vigilo.test", "--stall-data"});
    PointMailAt(Door().m_alertType, stalled.Port());
    // A tick every 100 ms gives 10 ticks over RunFor(1000).
    m_loop.StartTimer(kTimerCameraTick, 100, kMsgCameraTick);

    ASSERT_EQ(m_service.Alerts().MailAlert(0, EVideoKind::Motion), 1);
    // A second of ticks while the server keeps the message unanswered.
    m_loop.RunFor(1000);
    EXPECT_EQ(m_ticks, 10);
    EXPECT_GT(m_service.Runner().Busy(), 0u);
    // The mail job is still outstanding, and nothing is logged until its outcome comes back
    // through the loop.
    EXPECT_TRUE(LogTexts().empty());

    RunUntilJobsDone();
    const std::string snapshot = m_alerts.LastSnapshotPath(0);
    EXPECT_EQ(LogTexts(),
              std::vector<std::string>(
                  {"Alert service - Send the email with the snapshot file " + snapshot,
                   "Alert service - Successfully connect to the SMTP Email Server, but the server "
                   "do not accept the standard email command. (The SMTP server did not answer the "
                   "message within 0.5 s.)"}));
}

class NetworkAlertsServiceExitTest : public NetworkAlertsServiceTest {
protected:
    NetworkAlertsServiceExitTest() : NetworkAlertsServiceTest(60000) {}
};

TEST_F(NetworkAlertsServiceExitTest, TheExitDoesNotWaitForAHungServer) {
    CSmtpPeer stalled({"--user", "cam@vigilo.test", "--stall-data"});
    PointMailAt(Door().m_alertType, stalled.Port());
    CFtpPeer ftp;
    PointFtpAt(Door().m_alertType, ftp.Port());
    // Two mail jobs and one FTP job are outstanding when Stop is called.
    ASSERT_EQ(m_service.Alerts().MailAlert(0, EVideoKind::Motion), 1);
    ASSERT_EQ(m_service.Alerts().MailAlert(0, EVideoKind::Motion), 1);
    ASSERT_EQ(m_service.Alerts().FtpAlert(0, EVideoKind::Motion), 1);

    const auto start = std::chrono::steady_clock::now();
    m_service.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // What the workers had not delivered is dropped, and nothing new starts.
    m_loop.ProcessPending();
    EXPECT_EQ(m_service.Runner().Busy(), 0u);
    // Unsaved lines are dropped so that the checks below see only what the FTP alert made after
    // Stop writes.
    m_log.DiscardUnsaved();
    EXPECT_EQ(m_service.Alerts().FtpAlert(0, EVideoKind::Motion), 1);
    // The upload's failed line and its reason, at once.
    ASSERT_EQ(LogTexts().size(), 2u);
    EXPECT_EQ(LogTexts()[0], "Alert service - FTP upload : snap shot the file" +
                                 m_alerts.LastSnapshotPath(0) + " failed.");
    // Only the reason's opening is checked.
    EXPECT_EQ(LogTexts()[1].rfind("Alert service - Log to the FTP server failed. (", 0), 0u);
}
