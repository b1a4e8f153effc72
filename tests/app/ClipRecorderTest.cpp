// The alert clips over the real recording state, merge threads, e-mail jobs
// and a real SMTP server: a clip with pre-event video is mailed once its
// merge has ended, with the merged file.
#include "app/ClipRecorder.h"
#include "alerts/AlertTestSupport.h"
#include "alerts/NetworkAlertTestSupport.h"
#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/NetworkAlertsService.h"
#include "app/RecordingState.h"
#include "app/SlotCameras.h"
#include "media/AviTestUtil.h"
#include "media/RecorderTestSupport.h"
#include "support/HandlePosts.h"
#include "support/ManualTickPacer.h"
#include "support/ProtocolPeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace {

using namespace std::chrono_literals;

class ClipRecorderTest : public AlertsTest {
protected:
    ClipRecorderTest() {
        CCameraData& door = Door();
        const CCameraData lossless = LosslessCamera("Door", false);
        door.m_codecName = lossless.m_codecName;
        door.m_codecHandler = lossless.m_codecHandler;
        door.m_codecType = lossless.m_codecType;
        m_slots.AssignInOrder(m_sys.GetCameraCount());
        std::filesystem::create_directories(m_root / "cache");

        SRecordingWiring wiring;
        wiring.sysData = &m_sys;
        wiring.slots = &m_slots;
        wiring.programFolder = m_root.Path();
        wiring.frames = &m_frames;
        wiring.log = [this](const std::string& text) { m_log.AddLogLine("Local", text); };
        wiring.freeSpace = &m_space;
        wiring.recordClock = [this] {
            auto pacer = std::make_unique<CManualPacer>();
            m_pacer = pacer.get();
            return std::make_unique<CPeriodicThread>(std::move(pacer));
        };
        m_recording = std::make_unique<CRecordingState>(m_loop, std::move(wiring));
        SNetworkAlertOptions options;
        options.stopGrace = 100ms;
        m_service = std::make_unique<CNetworkAlertsService>(m_sys, m_alerts, m_log, m_clock, m_loop,
                                                            options);
        m_clips = std::make_unique<CClipRecorder>(
            *m_recording, m_loop, m_service->Alerts(),
            [this](const std::string& text) { m_log.AddLogLine("Local", text); });
        m_service->Alerts().SetRecorder(m_clips.get());
        m_recording->RegisterRoutes(m_router);
        m_service->RegisterRoutes(m_router);
        m_loop.SetHandler([this](unsigned message, intptr_t w, intptr_t l) {
            return m_router.Route(message, w, l);
        });
    }
    ~ClipRecorderTest() override {
        m_service->Stop();
        m_recording->Stop();
    }

    // One frame to every running recorder of the slot, then a second of the loop.
    void Second() {
        ASSERT_TRUE(m_pacer->WaitIdle());
        m_pacer->Tick();
        ASSERT_TRUE(m_pacer->WaitIdle());
        m_loop.RunFor(1000);
    }
    bool Logged(const std::string& text) const {
        for (const std::string& line : LogTexts()) {
            if (line == text)
                return true;
        }
        return false;
    }
    // Handles what the merge thread and the mail worker post until `done`
    // holds (bounded).
    template <class Pred> bool HandlePostsUntil(Pred done) {
        return ::HandlePostsUntil(m_loop, done, std::chrono::seconds(60));
    }

    CEventLoop m_loop{m_clock};
    CMessageRouter m_router;
    CSlotCameras m_slots;
    CFakeRecordFrames m_frames;
    CManualPacer* m_pacer = nullptr;
    std::unique_ptr<CRecordingState> m_recording;
    std::unique_ptr<CNetworkAlertsService> m_service;
    std::unique_ptr<CClipRecorder> m_clips;
};

} // namespace

TEST_F(ClipRecorderTest, AMotionClipWithPreEventVideoIsMailedAfterItsMerge) {
    CSmtpPeer peer({"--user", "cam@vigilo.test"});
    CCameraData& door = Door();
    PointMailAt(door.m_alertType, peer.Port());
    door.m_alertType.m_mailAttachment = 1;
    door.m_alertType.m_mailVideoDuration = 2;
    door.m_preEventMotion = 1;
    door.m_preEventSeconds = 2;

    // Three one-frame segments of pre-event video.
    m_recording->Start();
    for (int second = 0; second < 3; ++second)
        Second();
    ASSERT_EQ(m_service->Alerts().MailAlert(0, EVideoKind::Motion), 1);
    const std::string clip = m_recording->Recorder().CurrentFile(0);
    // Two frames of the clip; then its two seconds have run.
    Second();
    Second();
    m_clips->FinishDueRecordings(0);
    EXPECT_FALSE(m_recording->IsRunning(EVideoKind::Motion, 0));

    const std::string sent =
        "Alert service [Motion Detection] - Send the email with the video file ";
    ASSERT_TRUE(HandlePostsUntil([&] { return Logged(sent + clip); }));
    EXPECT_FALSE(m_service->Alerts().HasPendingClip(0, EVideoKind::Motion));
    // The mail carries the merged clip: the two segments before the clip's
    // start, then the clip's own two frames.
    const std::string attachment = peer.Message(1)["attachments"][0]["path"];
    EXPECT_EQ(Probe(attachment).Frames(), 2 + 2);
    EXPECT_EQ(ReadWholeFile(attachment), ReadWholeFile(clip));
    EXPECT_EQ(Probe(clip).Frames(), 2 + 2);
}
