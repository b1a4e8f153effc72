#include "app/RecordingState.h"
#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "app/SlotCameras.h"
#include "config/SysData.h"
#include "media/GuiApplication.h"
#include "media/MediaTestUtil.h"
#include "media/RecorderTestSupport.h"
#include "support/HandlePosts.h"
#include "support/ManualTickPacer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace {

// The recording component reached through its messages and timers, as the
// controller routes them, over cameras that give pattern frames.
class RecordingStateTest : public ::testing::Test {
protected:
    RecordingStateTest() : m_sys(m_folder.Path()) {
        EnsureGuiApplication();
        m_sys.m_general.m_videoDir = m_folder / "video_output";
        std::filesystem::create_directories(m_sys.m_general.m_videoDir);
        std::filesystem::create_directories(m_folder / "cache");
        m_sys.AddCamera(LosslessCamera("Front"));
        m_sys.AddCamera(LosslessCamera("Back"));
        m_slots.AssignInOrder(m_sys.GetCameraCount());
        Make();
    }

    void Make() {
        m_recording.reset();
        m_router = CMessageRouter();
        SRecordingWiring wiring;
        wiring.sysData = &m_sys;
        wiring.slots = &m_slots;
        wiring.programFolder = m_folder.Path();
        wiring.frames = &m_frames;
        wiring.log = [this](const std::string& text) { m_log.push_back(text); };
        wiring.freeSpace = &m_freeSpace;
        wiring.recordClock = [this] {
            auto pacer = std::make_unique<CManualPacer>();
            m_pacer = pacer.get();
            return std::make_unique<CPeriodicThread>(std::move(pacer));
        };
        m_recording = std::make_unique<CRecordingState>(m_loop, std::move(wiring));
        m_recording->RegisterRoutes(m_router);
        m_loop.SetHandler([this](unsigned message, intptr_t w, intptr_t l) {
            return m_router.Route(message, w, l);
        });
    }

    long Send(unsigned message, intptr_t lParam = 0, intptr_t wParam = 0) {
        return m_loop.Send(message, wParam, lParam);
    }
    void Tick() {
        ASSERT_TRUE(m_pacer->WaitIdle());
        m_pacer->Tick();
        ASSERT_TRUE(m_pacer->WaitIdle());
    }
    // Handles what other threads post until `done` holds (bounded).
    template <class Pred> bool HandlePostsUntil(Pred done) {
        return ::HandlePostsUntil(m_loop, done, std::chrono::seconds(30));
    }
    bool Running(unsigned timer) const { return m_loop.IsTimerRunning(timer); }
    std::string LastLog() const { return m_log.empty() ? "" : m_log.back(); }
    const CVideoRecorder& Recorder() const { return m_recording->Recorder(); }

    CScratchFolder m_folder;
    CManualClock m_clock;
    CEventLoop m_loop{m_clock};
    CSysData m_sys;
    CSlotCameras m_slots;
    CFakeRecordFrames m_frames;
    CFakeFreeSpace m_freeSpace{-1};
    std::vector<std::string> m_log;
    CManualPacer* m_pacer = nullptr;
    CMessageRouter m_router;
    std::unique_ptr<CRecordingState> m_recording;
};

TEST_F(RecordingStateTest, TheRecordButtonStartsAndStopsWithTheClockAndItsIdleCheck) {
    EXPECT_EQ(Send(kMsgStartManualRecording, 0), 0);
    EXPECT_EQ(LastLog(), "Start to record video for the camera:Front successfully.");
    EXPECT_TRUE(m_recording->IsRunning(EVideoKind::Video, 0));
    EXPECT_TRUE(Recorder().IsClockRunning());
    EXPECT_TRUE(Running(kTimerRecordingIdle));
    Tick();
    Tick();
    EXPECT_EQ(Send(kMsgStopManualRecording, 0), 0);
    EXPECT_EQ(LastLog(), "Stop video recording of the camera - Front successfully.");
    EXPECT_EQ(Probe(Recorder().CurrentFile(0)).Frames(), 2);
    EXPECT_EQ(Send(kMsgStopManualRecording, 0), -1);
    EXPECT_EQ(LastLog(), "Stop video recording of the camera - Front failed.");

    // A minute with nothing recorded stops the clock and its check.
    m_loop.RunFor(59999);
    EXPECT_TRUE(Recorder().IsClockRunning());
    m_loop.RunFor(1);
    EXPECT_FALSE(Recorder().IsClockRunning());
    EXPECT_FALSE(Running(kTimerRecordingIdle));
    // The next recording starts both again.
    EXPECT_EQ(Send(kMsgStartManualRecording, 1), 0);
    EXPECT_TRUE(Recorder().IsClockRunning());
    EXPECT_TRUE(Running(kTimerRecordingIdle));
    // While something records, the minute check leaves them.
    m_loop.RunFor(60000);
    EXPECT_TRUE(Recorder().IsClockRunning());
    EXPECT_TRUE(Running(kTimerRecordingIdle));
}

TEST_F(RecordingStateTest, TheSpaceCheckStopsEveryRecordingWhenTheDiskRunsLow) {
    ASSERT_EQ(Send(kMsgStartManualRecording, 1), 0);
    EXPECT_FALSE(Running(kTimerFreeSpaceGuard)) << "manual recordings start no check";
    ASSERT_EQ(m_recording->StartAlertRecording(0, EPostAction::Video, EVideoKind::Motion), 1);
    EXPECT_TRUE(Running(kTimerFreeSpaceGuard));
    m_loop.RunFor(100);
    EXPECT_TRUE(m_recording->IsRunning(EVideoKind::Motion, 0))
        << "a failing query never stops anything";

    m_freeSpace.Set(10 * 1024);
    m_loop.RunFor(33);
    // The stop says why, once, before the recordings' own stop lines.
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(),
                         "Stopped every recording because the free space is less than 50 MB"),
              1);
    m_loop.RunFor(330);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(),
                         "Stopped every recording because the free space is less than 50 MB"),
              1);
    EXPECT_FALSE(m_recording->IsRunning(EVideoKind::Motion, 0));
    EXPECT_FALSE(m_recording->IsRunning(EVideoKind::Video, 1));
    EXPECT_EQ(LastLog(), "Stop video recording of the camera - Back successfully.");
    EXPECT_EQ(Recorder().LastRecordFile(0), Recorder().Writer(0, EVideoKind::Motion).GetFileName());
    EXPECT_TRUE(Running(kTimerFreeSpaceGuard)) << "the check runs on until exit";

    // With the guard off, an alert recording starts no check.
    m_sys.m_general.m_videoFreeSpaceCheck = 0;
    m_loop.StopTimer(kTimerFreeSpaceGuard);
    m_clock.Advance(1000);
    ASSERT_EQ(m_recording->StartAlertRecording(0, EPostAction::Email, EVideoKind::Period), 1);
    EXPECT_FALSE(Running(kTimerFreeSpaceGuard));
}

TEST_F(RecordingStateTest, TheCacheTurnsOverOnItsTimerAndMergesAnnounceTheirEnd) {
    m_sys.m_cameras[0].m_preEventSeconds = 2;
    m_sys.m_cameras[0].m_preEventMotion = 1;
    m_sys.m_cameras[0].m_alertType.m_videoDuration = 2;
    std::vector<std::pair<int, int>> finished;
    m_recording->SetMergeFinished(
        [&](int result, int slot) { finished.emplace_back(result, slot); });
    m_recording->Start();
    EXPECT_TRUE(Running(kTimerSegmentRotation));
    EXPECT_TRUE(m_recording->IsRunning(EVideoKind::Cache, 0));
    EXPECT_FALSE(m_recording->IsRunning(EVideoKind::Cache, 1));
    for (int second = 0; second < 3; ++second) {
        Tick();
        m_loop.RunFor(1000);
    }
    EXPECT_EQ(Recorder().Segments(0).size(), 3u);

    ASSERT_EQ(m_recording->StartAlertRecording(0, EPostAction::Video, EVideoKind::Motion), 1);
    Tick();
    m_loop.RunFor(1000);
    EXPECT_EQ(m_recording->IsRecordingDue(EVideoKind::Motion, 0), 0);
    Tick();
    m_loop.RunFor(1000);
    ASSERT_EQ(m_recording->IsRecordingDue(EVideoKind::Motion, 0), 1);
    EXPECT_EQ(Send(kMsgStopMotionRecording, 0), 0);
    // The merge thread reports through the loop.
    ASSERT_TRUE(HandlePostsUntil([&] { return !finished.empty(); }));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], std::make_pair(4, 0));
    EXPECT_FALSE(Recorder().IsMergePending(0));
    EXPECT_EQ(Probe(Recorder().LastRecordFile(0)).Frames(), 2 + 2);
    // Zeros (a failed merge) reach nobody.
    Send(kMsgMergeEnded, 0, 0);
    EXPECT_EQ(finished.size(), 1u);

    // Changed settings delete the camera's segments; the exit deletes the
    // rest and stops what runs.
    Send(kMsgDeleteCacheSegments, 0);
    EXPECT_TRUE(Recorder().Segments(0).empty());
    ASSERT_EQ(Send(kMsgStartManualRecording, 0), 0);
    m_loop.RunFor(1000);
    m_recording->Stop();
    EXPECT_EQ(LastLog(), "Stop video recording of the camera - Front successfully.");
    EXPECT_FALSE(m_recording->IsRunning(EVideoKind::Video, 0));
    EXPECT_FALSE(Recorder().IsClockRunning());
    for (unsigned timer : {kTimerSegmentRotation, kTimerRecordingIdle, kTimerFreeSpaceGuard})
        EXPECT_FALSE(Running(timer)) << timer;
    EXPECT_TRUE(m_folder.Names("cache").empty());
}

TEST_F(RecordingStateTest, AFullDiskClosesTheRecordingWithALogLine) {
    m_sys.m_cameras[0] = LosslessCamera("Front", false);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 40 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Make();
        if (Send(kMsgStartManualRecording, 0) != 0)
            ::_exit(1);
        const std::string path = Recorder().CurrentFile(0);
        const std::string line =
            "Recording video for the camera - Front stopped: writing " + path + " failed.";
        for (int i = 0; i < 100 && LastLog() != line; ++i) {
            m_frames.m_seed = i;
            m_pacer->WaitIdle();
            m_pacer->Tick();
            m_pacer->WaitIdle();
            m_loop.ProcessPending();
        }
        const bool closed = LastLog() == line && m_recording->IsRunning(EVideoKind::Video, 0) &&
                            !Recorder().Writer(0, EVideoKind::Video).IsOpen();
        ::_exit(closed ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(RecordingStateFlagsTest, WithoutWiringOnlyFlagsAreKept) {
    CManualClock clock;
    CEventLoop loop(clock);
    CRecordingState recording(loop);
    CMessageRouter router;
    recording.RegisterRoutes(router);
    recording.MarkStarted(EVideoKind::Motion, 3);
    EXPECT_TRUE(recording.IsRunning(EVideoKind::Motion, 3));
    EXPECT_TRUE(recording.AnyUserRecording());
    recording.StopRecording(EVideoKind::Motion, 3);
    EXPECT_FALSE(recording.IsRunning(EVideoKind::Motion, 3));
    EXPECT_EQ(router.Route(kMsgStartManualRecording, 0, 0), -1);
    EXPECT_FALSE(recording.IsRunning(EVideoKind::Video, 0));
}

} // namespace
