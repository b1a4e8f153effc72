/*
 * Exercises CVideoRecorder against fakes: a manual clock for file names and due times, frames
 * whose content follows m_seed, and a free-space query. A manual pacer runs the recording clock's
 * thread one tick at a time, and a recorder of events collects log lines. Tests start recordings,
 * drive ticks and stop them, then probe or decode the written files to check frame counts, frame
 * rates, orientation, captions and error handling. The pre-event segment cache, its rotation and
 * its merge into motion clips are covered, as is a disk that fills while recording.
 */
#include "media/VideoRecorder.h"
#include "config/SysData.h"
#include "media/GuiApplication.h"
#include "media/MediaTestUtil.h"
#include "media/RecorderTestSupport.h"
#include "support/ManualTickPacer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace {

// A tiny frame keeps the files small; DecodeFrames takes the same size to split the decoded stream
// into frames.
constexpr SFrameSize kSize{64, 48};

class VideoRecorderTest : public ::testing::Test {
protected:
    // m_sys is built from m_folder's path, which works only because m_folder is declared, and so
    // constructed, before m_sys.
    VideoRecorderTest() : m_sys(m_folder.Path()) {
        EnsureGuiApplication(); // as the program does at start-up, on its main thread
        m_sys.m_general.m_videoDir = m_folder / "video_output";
        std::filesystem::create_directories(m_sys.m_general.m_videoDir);
        std::filesystem::create_directories(m_folder / "cache");
        m_sys.AddCamera(LosslessCamera("Front"));
        m_sys.AddCamera(LosslessCamera("Back"));
        MakeRecorder();
    }
    // The recorder is destroyed first, while the fakes and the folder it was given still exist.
    ~VideoRecorderTest() override { m_recorder.reset(); }

    void MakeRecorder() {
        // The old recorder is destroyed before the new one is built, and m_pacer is taken from the
        // new pacer before setup hands its ownership to CPeriodicThread.
        m_recorder.reset();
        auto pacer = std::make_unique<CManualPacer>();
        m_pacer = pacer.get();
        SRecorderSetup setup;
        setup.sysData = &m_sys;
        setup.programFolder = m_folder.Path();
        setup.clock = &m_clock;
        setup.frames = &m_frames;
        // Slots below the camera count map to the camera with the same index, others to -1, which
        // StartManual(7) relies on.
        setup.cameraAt = [this](int slot) { return slot < m_sys.GetCameraCount() ? slot : -1; };
        setup.freeSpace = &m_freeSpace;
        setup.recordClock = std::make_unique<CPeriodicThread>(std::move(pacer));
        m_recorder = std::make_unique<CVideoRecorder>(std::move(setup), m_events);
    }

    // One tick of the recording clock, on its own thread.
    void Tick(int count = 1) {
        // Waiting for idle before and after each tick ensures the tick's work has finished before
        // the test reads files or state. A failed ASSERT returns only from Tick, not from the
        // test.
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(m_recorder->IsClockRunning());
            ASSERT_TRUE(m_pacer->WaitIdle());
            m_pacer->Tick();
            ASSERT_TRUE(m_pacer->WaitIdle());
        }
    }

    CCameraData& Camera(int index) { return m_sys.m_cameras[index]; }
    // Empty string when nothing was logged, so tests can compare without checking the log's size.
    std::string LastLog() const { return m_events.m_log.empty() ? "" : m_events.m_log.back(); }

    CScratchFolder m_folder;
    CSysData m_sys;
    CManualClock m_clock;
    CFakeRecordFrames m_frames;
    // -1 makes the free-space query fail, which IsVideoSpaceLow treats as never low.
    CFakeFreeSpace m_freeSpace{-1};
    CFakeRecorderEvents m_events;
    CManualPacer* m_pacer = nullptr;
    std::unique_ptr<CVideoRecorder> m_recorder;
};

TEST_F(VideoRecorderTest, TwoKindsOfOneSlotGetTheSameCaptionedFrames) {
    Camera(0).m_preEventButton = 1; // keeps the cache running without merging the motion clip
    m_recorder->StartSegmentCache();
    // 1 means the alert recording started; the manual calls return 0 on success instead.
    ASSERT_EQ(m_recorder->StartAlertRecording(0, EPostAction::Video, EVideoKind::Motion), 1);
    EXPECT_EQ(LastLog(),
              "Alert service - Start to record the video file " + m_recorder->CurrentFile(0));
    for (int i = 0; i < 3; ++i) {
        // Seeds 0, 5 and 10 give three different frames, so the comparison checks their order as
        // well as their content.
        m_frames.m_seed = 5 * i;
        Tick();
    }
    EXPECT_EQ(m_recorder->StopAlertRecording(EVideoKind::Motion, 0), 0);
    const std::string motion = m_recorder->LastRecordFile(0);
    const std::string segment = m_recorder->Segments(0).back();
    // Closes the open cache segment so its file can be decoded.
    m_recorder->Recorders().Writer(0, EVideoKind::Cache).CloseFile();

    const auto motionFrames = DecodeFrames(motion, kSize);
    const auto cacheFrames = DecodeFrames(segment, kSize);
    ASSERT_EQ(motionFrames.size(), 3u);
    EXPECT_EQ(motionFrames, cacheFrames);
    // The caption is in the frames: they differ from what the camera gave.
    const std::vector<uint8_t> raw = PatternFrame(kSize, 0);
    // Turns the seed-0 frame's bottom-up rows top down, matching the decoded first frame apart
    // from the caption.
    std::vector<uint8_t> upright(raw.size());
    const std::size_t row = kSize.width * 3;
    for (int y = 0; y < kSize.height; ++y)
        std::copy_n(raw.begin() + (kSize.height - 1 - y) * row, row, upright.begin() + y * row);
    EXPECT_NE(motionFrames[0], upright);
    EXPECT_EQ(Probe(motion).Get("r_frame_rate"), "9/1");
    EXPECT_EQ(DecodeErrors(motion), "");
}

TEST_F(VideoRecorderTest, ViewTypesTurnTheRecordedPicture) {
    struct SCase {
        int viewType;
        bool flip, mirror;
    } cases[] = {{0, false, false}, {1, true, false},  {2, false, true}, {6, true, true},
                 {3, false, false}, {4, false, false}, {5, false, false}};
    Camera(0) = LosslessCamera("Front", false);
    const std::vector<uint8_t> raw = PatternFrame(kSize, 1);
    m_frames.m_seed = 1;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.viewType);
        Camera(0).m_viewType = c.viewType;
        m_clock.Advance(1000); // a new file name
        ASSERT_EQ(m_recorder->StartManual(0), 0);
        Tick();
        ASSERT_EQ(m_recorder->StopManual(0), 0);
        const auto frames = DecodeFrames(m_recorder->CurrentFile(0), kSize);
        ASSERT_EQ(frames.size(), 1u);
        for (int y = 0; y < kSize.height; ++y) {
            // Decoded rows run top down; stored rows bottom up.
            const int from = c.flip ? y : kSize.height - 1 - y;
            for (int x = 0; x < kSize.width; ++x) {
                // Mirror reads columns from the right, so x = 0 compares with stored column 63.
                const int fx = c.mirror ? kSize.width - 1 - x : x;
                const uint8_t* want = &raw[(from * kSize.width + fx) * 3];
                const uint8_t* got = &frames[0][(y * kSize.width + x) * 3];
                ASSERT_TRUE(std::equal(want, want + 3, got)) << x << "," << y;
            }
        }
    }
}

TEST_F(VideoRecorderTest, ManualRecordingStartsStopsAndSaysSo) {
    ASSERT_EQ(m_recorder->StartManual(0), 0);
    EXPECT_EQ(LastLog(), "Start to record video for the camera:Front successfully.");
    EXPECT_TRUE(m_recorder->IsRunning(EVideoKind::Video, 0));
    EXPECT_TRUE(m_recorder->IsClockRunning());
    // The first recording starts the clock once.
    EXPECT_EQ(m_events.m_clockStarts, 1);
    EXPECT_TRUE(m_recorder->AnyUserRecording());
    Tick(2);
    // The file being written is in use (the backup and file manager leave it).
    EXPECT_EQ(m_recorder->FilesInUse(), std::vector<std::string>{m_recorder->CurrentFile(0)});
    EXPECT_EQ(m_recorder->StopManual(0), 0);
    EXPECT_EQ(LastLog(), "Stop video recording of the camera - Front successfully.");
    // Two ticks wrote two frames.
    EXPECT_EQ(Probe(m_recorder->CurrentFile(0)).Frames(), 2);
    EXPECT_TRUE(m_recorder->FilesInUse().empty());

    // Stopping what is not recording says so and changes nothing.
    EXPECT_EQ(m_recorder->StopManual(0), -1);
    EXPECT_EQ(LastLog(), "Stop video recording of the camera - Front failed.");
    EXPECT_FALSE(m_recorder->IsRunning(EVideoKind::Video, 0));

    // A compressor that cannot be found fails the start and clears the flag.
    Camera(0).m_codecHandler = MakeFourCC("ZZZZ");
    m_clock.Advance(1000);
    EXPECT_EQ(m_recorder->StartManual(0), -1);
    EXPECT_EQ(LastLog(), "Start to record video for the camera:Front failed.");
    EXPECT_FALSE(m_recorder->IsRunning(EVideoKind::Video, 0));
    // The failed start leaves no file under the name it would have used.
    EXPECT_FALSE(Exists(m_recorder->CurrentFile(0)));

    // So does a disk below the guard's threshold; a slot without a camera too.
    Camera(0).m_codecHandler = MakeFourCC("MSVC");
    // 49 * 1024 fails and 50 * 1024 passes, so the guard's limit lies above the first value and at
    // or below the second.
    m_freeSpace.Set(49 * 1024);
    EXPECT_EQ(m_recorder->StartManual(0), -1);
    m_freeSpace.Set(50 * 1024);
    m_clock.Advance(1000);
    EXPECT_EQ(m_recorder->StartManual(0), 0);
    EXPECT_EQ(m_recorder->StartManual(7), -1);
    // Slot 7 has no camera, so the log line names none.
    EXPECT_EQ(LastLog(), "Start to record video for the camera: failed.");
}

TEST_F(VideoRecorderTest, NetworkCamerasRecordWhatTheyAnswerUnturnedAtOneFrameASecond) {
    Camera(1) = LosslessCamera("Gate", false);
    Camera(1).m_type = CCameraData::kTypeNetworkCamera;
    Camera(1).m_captureIndex = -1;
    // View type 6 flips and mirrors a local camera's picture; this network camera's picture must
    // come out unturned.
    Camera(1).m_viewType = 6;
    m_frames.m_seed = 2;
    ASSERT_EQ(m_recorder->StartManual(1), 0);
    // Two ticks without an answer write no frame, so the single frame comes from the third tick.
    m_frames.m_networkAnswers = false;
    Tick(2);
    m_frames.m_networkAnswers = true;
    Tick();
    ASSERT_EQ(m_recorder->StopManual(1), 0);
    const std::string path = m_recorder->CurrentFile(1);
    EXPECT_EQ(Probe(path).Get("r_frame_rate"), "1/1");
    const auto frames = DecodeFrames(path, kSize);
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<uint8_t> raw = PatternFrame(kSize, 2);
    const std::size_t row = kSize.width * 3;
    // The first decoded row equals the last stored row: only the bottom-up storage is turned over,
    // with no flip or mirror.
    EXPECT_TRUE(std::equal(frames[0].begin(), frames[0].begin() + row,
                           raw.begin() + (kSize.height - 1) * row))
        << "a network camera's picture is recorded as it came";
}

TEST_F(VideoRecorderTest, AlertClipsAreDueAtTheirLength) {
    Camera(0).m_alertType.m_mailVideoDuration = 10;
    Camera(0).m_alertType.m_ftpVideoDuration = 4;
    Camera(0).m_alertType.m_videoDuration = 6;
    // Email uses m_mailVideoDuration (10 s) with Motion, Ftp uses the 4 s with Period, and Video
    // uses the 6 s with Scheduler.
    ASSERT_EQ(m_recorder->StartAlertRecording(0, EPostAction::Email, EVideoKind::Motion), 1);
    ASSERT_EQ(m_recorder->StartAlertRecording(0, EPostAction::Ftp, EVideoKind::Period), 1);
    ASSERT_EQ(m_recorder->StartAlertRecording(0, EPostAction::Video, EVideoKind::Scheduler), 1);
    struct SStep {
        int advanceMs;
        int motion, period, scheduler;
    } steps[] = {{3999, 0, 0, 0}, {1, 0, 1, 0},   {2000, 0, 1, 1},
                 {3000, 0, 1, 1}, {999, 0, 1, 1}, {1, 1, 1, 1}};
    // The advances add up. At 3999 ms nothing is due, and at 4000 the 4 s Period clip is. At 6000
    // the 6 s Scheduler clip is due, and the 10 s Motion clip is still not due at 9999 but is at
    // 10000.
    for (const SStep& s : steps) {
        m_clock.Advance(s.advanceMs);
        EXPECT_EQ(m_recorder->IsRecordingDue(EVideoKind::Motion, 0), s.motion);
        EXPECT_EQ(m_recorder->IsRecordingDue(EVideoKind::Period, 0), s.period);
        EXPECT_EQ(m_recorder->IsRecordingDue(EVideoKind::Scheduler, 0), s.scheduler);
    }
    // A manual recording never becomes due.
    EXPECT_EQ(m_recorder->IsRecordingDue(EVideoKind::Video, 0), 0);
    // The wall clock set back an hour does not hold the clip open.
    m_clock.Set(m_clock.Now() - std::chrono::hours(1));
    EXPECT_EQ(m_recorder->IsRecordingDue(EVideoKind::Motion, 0), 1);
}

TEST_F(VideoRecorderTest, TheClockStopsWhenIdleAndStartsAgainWithTheNextRecording) {
    EXPECT_FALSE(m_recorder->IsClockRunning());
    ASSERT_EQ(m_recorder->StartManual(0), 0);
    // Returns false while a recording runs, and the clock keeps going.
    EXPECT_FALSE(m_recorder->StopClockWhenIdle());
    EXPECT_TRUE(m_recorder->IsClockRunning());
    m_recorder->StopManual(0);
    EXPECT_TRUE(m_recorder->StopClockWhenIdle());
    EXPECT_FALSE(m_recorder->IsClockRunning());
    m_clock.Advance(1000);
    ASSERT_EQ(m_recorder->StartManual(0), 0);
    EXPECT_TRUE(m_recorder->IsClockRunning());
    // The restart counts as a second clock start.
    EXPECT_EQ(m_events.m_clockStarts, 2);
}

TEST_F(VideoRecorderTest, LowSpaceAndExitStopRecordingsInTheirOrder) {
    ASSERT_EQ(m_recorder->StartManual(1), 0);
    ASSERT_EQ(m_recorder->StartManual(0), 0);
    m_recorder->StartAlertRecording(0, EPostAction::Video, EVideoKind::Motion);
    m_recorder->StartAlertRecording(1, EPostAction::Video, EVideoKind::Period);
    EXPECT_EQ(m_events.m_spaceChecks, 2);
    std::vector<std::pair<EVideoKind, int>> stops;
    // Collects, without stopping anything, the order in which the recorder would stop its
    // recordings.
    m_recorder->ForEachRecordingToStop(
        [&](EVideoKind kind, int slot) { stops.emplace_back(kind, slot); });
    const std::vector<std::pair<EVideoKind, int>> expected = {{EVideoKind::Video, 0},
                                                              {EVideoKind::Video, 1},
                                                              {EVideoKind::Period, 1},
                                                              {EVideoKind::Motion, 0}};
    // Manual videos come first, by slot, then the alert clips, with Period on slot 1 before Motion
    // on slot 0.
    EXPECT_EQ(stops, expected);

    EXPECT_FALSE(m_recorder->IsVideoSpaceLow()); // the query fails: never low
    // 10 is below the guard, so space is low while the check setting is on; setting it to 0 turns
    // the check off.
    m_freeSpace.Set(10);
    EXPECT_TRUE(m_recorder->IsVideoSpaceLow());
    m_sys.m_general.m_videoFreeSpaceCheck = 0;
    EXPECT_FALSE(m_recorder->IsVideoSpaceLow());
}

TEST_F(VideoRecorderTest, TheCacheKeepsItsNewestSegmentsUnlessAMergeWaitsForThem) {
    // Three seconds of pre-event video for motion alerts, on camera 0 only.
    Camera(0).m_preEventSeconds = 3;
    Camera(0).m_preEventMotion = 1;
    m_sys.m_general.m_videoNameFormat = "MMDD-HHMMSS"; // segments keep their own name form
    m_recorder->StartSegmentCache();
    EXPECT_EQ(m_events.m_rotations, 1);
    EXPECT_TRUE(m_recorder->IsRunning(EVideoKind::Cache, 0));
    EXPECT_FALSE(m_recorder->IsRunning(EVideoKind::Cache, 1)) << "no pre-event flag";
    for (int second = 0; second < 6; ++second) {
        Tick();
        // Only 999 ms after the tick, no rotation is due yet; the remaining 1 ms makes each
        // second's rotation happen.
        m_clock.Advance(999);
        m_recorder->RotateSegments();
        // The list grows by one a second up to 4: three closed segments covering the 3 pre-event
        // seconds, plus the open one, with older ones deleted.
        EXPECT_EQ(m_recorder->Segments(0).size(), std::min(second + 1, 4)) << "not due yet";
        m_clock.Advance(1);
        m_recorder->RotateSegments();
    }
    ASSERT_EQ(m_recorder->Segments(0).size(), 4u) << "three closed segments and the open one";
    EXPECT_EQ(m_folder.Names("cache").size(), 4u);
    // The oldest kept segment is named for camera 0 and the local time three seconds ago, whatever
    // m_videoNameFormat says.
    EXPECT_EQ(std::filesystem::path(m_recorder->Segments(0).front()).filename().string(),
              SegmentFileName(0, LocalStampOf(std::chrono::system_clock::to_time_t(
                                     m_clock.Now() - std::chrono::seconds(3)))));

    // A motion clip with pre-event video: the segments stay while it records.
    Tick();
    ASSERT_EQ(m_recorder->StartAlertRecording(0, EPostAction::Video, EVideoKind::Motion), 1);
    // The start marks a merge as pending, which keeps rotation from deleting segments.
    EXPECT_TRUE(m_recorder->IsMergePending(0));
    for (int second = 0; second < 2; ++second) {
        Tick();
        m_clock.Advance(1000);
        m_recorder->RotateSegments();
    }
    // Two more rotations with nothing deleted: 4 + 2 = 6.
    EXPECT_EQ(m_recorder->Segments(0).size(), 6u);
    Tick();
    ASSERT_EQ(m_recorder->StopAlertRecording(EVideoKind::Motion, 0), 0);
    ASSERT_TRUE(m_events.WaitForMerges(1));
    // The merge is reported as (4, 0); passing the same pair to OnMergeEnded clears the pending
    // flag.
    EXPECT_EQ(m_events.m_merges.back(), std::make_pair(4, 0));
    m_recorder->OnMergeEnded(4, 0);
    EXPECT_FALSE(m_recorder->IsMergePending(0));
    // The three seconds before the clip (one frame each) and its own three frames.
    const std::string clip = m_recorder->LastRecordFile(0);
    EXPECT_EQ(Probe(clip).Frames(), 6);
    EXPECT_EQ(DecodeErrors(clip), "");

    m_clock.Advance(1000);
    m_recorder->RotateSegments();
    // Once no merge is waiting, the next rotation trims the list back to 4.
    EXPECT_EQ(m_recorder->Segments(0).size(), 4u);

    // Changed settings delete the camera's segments; the exit deletes the rest.
    m_recorder->DeleteSegmentsOfCamera(0);
    EXPECT_TRUE(m_recorder->Segments(0).empty());
    m_clock.Advance(1000);
    m_recorder->RotateSegments();
    // The camera's segments start again, with one open segment, at the next rotation.
    EXPECT_EQ(m_recorder->Segments(0).size(), 1u);
    m_recorder->Shutdown();
    EXPECT_TRUE(m_folder.Names("cache").empty());
    // Shutdown also stops the clock.
    EXPECT_FALSE(m_recorder->IsClockRunning());
}

// A disk that fills during a recording closes that recording; what was
// written stays readable.
TEST_F(VideoRecorderTest, AFullDiskClosesTheRecordingAndKeepsItsFrames) {
    Camera(0) = LosslessCamera("Front", false);
    const std::string settings = m_folder / "SysData.dat";
    const std::string stored = "settings as they were";
    // A settings file with a set time and content, checked at the end to be byte for byte
    // unchanged after the failed write.
    WriteFileAt(settings, 1299330000, stored);
    // The file size limit and the ignored SIGXFSZ apply only in the child, so the test process and
    // later tests keep their normal limits.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        // 60 * 1024 = 61440 bytes per file the child writes, which the recording must reach within
        // 100 ticks.
        limit.rlim_cur = limit.rlim_max = 60 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // A fresh recorder built in the child, after the limit is set.
        MakeRecorder();
        if (m_recorder->StartManual(0) != 0)
            ::_exit(1);
        // Ticks the recorders directly, with no clock thread, until the first failure is reported
        // or 100 ticks have passed.
        for (int i = 0; i < 100 && m_events.m_failures.empty(); ++i) {
            m_frames.m_seed = i;
            m_recorder->Recorders().Tick();
        }
        // The failure must be reported exactly once, as Video, and must close the writer while the
        // recording stays marked as running.
        const bool closed = m_events.m_failures.size() == 1 &&
                            m_events.m_failures[0].kind == EVideoKind::Video &&
                            !m_recorder->Writer(0, EVideoKind::Video).IsOpen() &&
                            m_recorder->IsRunning(EVideoKind::Video, 0);
        // Later ticks write nothing and report nothing again.
        m_recorder->Recorders().Tick();
        ::_exit(closed && m_events.m_failures.size() == 1 ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::vector<std::string> videos = m_folder.Names("video_output");
    ASSERT_EQ(videos.size(), 1u);
    const std::string path = m_folder / ("video_output/" + videos[0]);
    // More than two frames were written before the disk filled.
    EXPECT_GT(Probe(path).Frames(), 2);
    EXPECT_EQ(DecodeErrors(path), "");
    EXPECT_EQ(ReadBytes(settings), std::vector<uint8_t>(stored.begin(), stored.end()));
}

} // namespace
