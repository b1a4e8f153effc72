/*
 * Tests the alert services on their own: per-slot alert locks counted down by the once-a-second
 * message, stopping a slot's services, and the timers that starting them runs. The fixture builds
 * a manual clock, an event loop, the system data and the slot table. It registers the services'
 * handlers on a router, so each test drives them by message id as the controller does, and it
 * collects log lines in a vector.
 */
#include "app/AlertServices.h"
#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "app/RecordingState.h"
#include "app/SlotCameras.h"
#include "config/SysData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The alert services on their own, over a slot table they do not own, reached
// through their messages as the controller routes them.
class AlertServicesTest : public ::testing::Test {
protected:
    // Without these routes, Send would reach no handler.
    AlertServicesTest() { m_alerts.RegisterRoutes(m_router); }

    // Puts the cameras in slots 0, 1, ...
    void SetCameras(const std::vector<CCameraData>& cameras) {
        for (const CCameraData& camera : cameras) {
            m_sys.AddCamera(camera);
        }
        // Slots are assigned after every camera is added, so slot i holds camera i.
        m_slots.AssignInOrder(m_sys.GetCameraCount());
    }

    long Send(unsigned message, intptr_t lParam = 0) { return m_router.Route(message, 0, lParam); }

    // Members are built in declaration order, so the clock, the loop, the system data and the
    // slots all exist before the recording state and the services that take them by reference.
    CManualClock m_clock;
    CEventLoop m_loop{m_clock};
    CSysData m_sys;
    CSlotCameras m_slots;
    CRecordingState m_recording{m_loop};
    std::vector<std::string> m_log;
    CAlertServices m_alerts{m_slots, m_sys, m_recording, m_loop,
                            [this](const std::string& text) { m_log.push_back(text); }};
    CMessageRouter m_router;
};

} // namespace

// The snapshot delay is 3: its lock ages 1, 2 and 3 and stays set, then is released at age 4 and
// stays at 4. The sound delay is 1, so its lock is released at age 2. Seconds 1 to 4 each began
// with the snapshot lock set, giving four refreshes of slot 0.
TEST_F(AlertServicesTest, AlertLockIsReleasedOnceItsAgeExceedsTheDelay) {
    CCameraData camera;
    camera.m_name = "Door";
    camera.m_delaySnapshot = 3;
    camera.m_delaySound = 1;
    SetCameras({camera});
    m_alerts.LockAlert(0, EAlertKind::Snapshot);
    m_alerts.LockAlert(0, EAlertKind::Sound);
    std::vector<int> refreshed;
    m_alerts.SetRefreshReference([&](int slot) { refreshed.push_back(slot); });

    const int expectedSnapshotLock[] = {1, 1, 1, 0, 0};
    for (int second = 1; second <= 5; ++second) {
        Send(kMsgAlertSecond);
        EXPECT_EQ(m_alerts.Locks(0)[int(EAlertKind::Snapshot)], expectedSnapshotLock[second - 1])
            << "after countdown " << second;
    }
    EXPECT_EQ(m_alerts.LockAges(0)[int(EAlertKind::Snapshot)], 4) << "a released lock stops ageing";
    EXPECT_EQ(m_alerts.Locks(0)[int(EAlertKind::Sound)], 0);
    EXPECT_EQ(m_alerts.LockAges(0)[int(EAlertKind::Sound)], 2);
    // A second that began with a lock set refreshes the reference frame.
    EXPECT_EQ(refreshed, (std::vector<int>{0, 0, 0, 0}));
}

// Stopping a slot's services ends the recordings they started (motion, period,
// scheduler), and leaves the manual recording and the pre-event cache running.
TEST_F(AlertServicesTest, StoppingTheServicesEndsOnlyTheAlertRecordings) {
    CCameraData camera;
    camera.m_name = "Yard";
    SetCameras({camera, camera});
    // Every kind runs on both slots, so the stop can be seen to end only some kinds, and only on
    // slot 0.
    for (int kind = 0; kind < kVideoKindCount; ++kind) {
        m_recording.MarkStarted(static_cast<EVideoKind>(kind), 0);
        m_recording.MarkStarted(static_cast<EVideoKind>(kind), 1);
    }
    Send(kMsgStartAlertServices, 0);
    Send(kMsgStartAlertServices, 1);
    EXPECT_EQ(Send(kMsgStopAlertServices, 0), 0);
    EXPECT_FALSE(m_alerts.IsOn(0));
    EXPECT_TRUE(m_alerts.IsOn(1));

    EXPECT_FALSE(m_recording.IsRunning(EVideoKind::Motion, 0));
    EXPECT_FALSE(m_recording.IsRunning(EVideoKind::Period, 0));
    EXPECT_FALSE(m_recording.IsRunning(EVideoKind::Scheduler, 0));
    EXPECT_TRUE(m_recording.IsRunning(EVideoKind::Video, 0));
    EXPECT_TRUE(m_recording.IsRunning(EVideoKind::Cache, 0));
    for (int kind = 0; kind < kVideoKindCount; ++kind) {
        EXPECT_TRUE(m_recording.IsRunning(static_cast<EVideoKind>(kind), 1)) << kind;
    }
    EXPECT_EQ(m_log.back(), "Stop alert services for the camera - Yard successfully.");
}

// The status "AVAILABLE" in capitals must count as available, so both timers start.
TEST_F(AlertServicesTest, AStatusInCapitalsStillRunsTheCameraTimers) {
    CCameraData camera;
    camera.m_name = "Gate";
    camera.m_status = "AVAILABLE";
    SetCameras({camera});
    Send(kMsgStartAlertServices, 0);
    EXPECT_TRUE(m_loop.IsTimerRunning(kTimerCameraTick));
    EXPECT_TRUE(m_loop.IsTimerRunning(kTimerAlertSecond));
}
