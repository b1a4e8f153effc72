// The whole alert chain over the real controller in virtual time: frames
// grabbed by the display clock, motion found by the dispatcher, a motion
// video alert recorded and ended when its clip length has run.
#include "files/SmallVolume.h"
#include "support/ControllerFixture.h"
#include "support/DemoCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class AlertChainTest : public ControllerFixture {
protected:
    AlertChainTest() : ControllerFixture("chain") {}
    // The controller's sources read `m_level`: they go first.
    ~AlertChainTest() override { m_dlg.reset(); }

    // Over Demo Camera 1's device row, whose source shows `m_level`.
    CMainDlg& Make(const CCameraData& camera) {
        return MakeController(camera, {{"Demo Camera 1", "demo://1"}}, [this](const std::string&) {
            return std::make_unique<CGreySource>(m_level, SFrameSize{320, 240});
        });
    }

    // The display clock grabs a picture of this grey level; then `ms` of the loop.
    void Show(int level, int ms) {
        m_level = level;
        ASSERT_TRUE(m_pacer->WaitIdle());
        m_pacer->Tick();
        ASSERT_TRUE(m_pacer->WaitIdle());
        m_dlg->Loop().RunFor(ms);
    }

    std::atomic<int> m_level{60};
};

} // namespace

TEST_F(AlertChainTest, AMotionClipOfTenSecondsEndsAfterTenSeconds) {
    CCameraData camera = DemoCamera("Door", 1);
    camera.m_motionSound = 0;
    camera.m_motionSnapshot = 0;
    camera.m_motionVideo = 1;
    camera.m_alertType.m_videoDuration = 10;
    CMainDlg& dlg = Make(camera);
    dlg.Initialize();

    // A still scene: the first frame becomes the reference, nothing fires.
    Show(60, 300);
    Show(60, 300);
    EXPECT_FALSE(Logged("[Motion Detection]"));
    EXPECT_EQ(dlg.View().StatusIconSeconds(0, CViewState::kStatusIconMotion), 0);

    // The whole picture changes: the video alert starts its recording, and
    // the view's motion mark lights.
    Show(200, 300);
    ASSERT_TRUE(Logged("[Motion Detection] Door-starts the recording video alert."));
    EXPECT_GT(dlg.View().StatusIconSeconds(0, CViewState::kStatusIconMotion), 0);
    EXPECT_TRUE(Logged("Alert service - Start to record the video file "));
    const std::string end = "[Motion Detection Alert Service] - End recording the video file:";

    // Not before its ten seconds...
    for (int i = 0; i < 9; ++i) {
        Show(200, 1000);
    }
    EXPECT_FALSE(Logged(end));
    // ...and once they have run; the motion mark is dark again by then.
    Show(200, 1500);
    EXPECT_TRUE(Logged(end));
    EXPECT_EQ(dlg.View().StatusIconSeconds(0, CViewState::kStatusIconMotion), 0);
    const auto recordings = fs::directory_iterator(m_folder / "video_output");
    EXPECT_TRUE(std::any_of(fs::begin(recordings), fs::end(recordings), [](const auto& entry) {
        return entry.path().filename().string().find("M.avi") != std::string::npos;
    }));
    ASSERT_TRUE(dlg.Exit(false));
}

// A disk with no room left: the clip's file cannot be written, the free-space
// guard stops the recording and says why, and no empty video is left behind.
TEST_F(AlertChainTest, AClipOnAFullDiskLeavesNoEmptyFileAndSaysWhy) {
    const std::string videos = (m_folder / "video_output").string();
    fs::create_directories(videos);
    const int code = RunOnSmallVolume(videos, 256, [&] {
        FillVolume(videos);
        CCameraData camera = DemoCamera("Door", 1);
        camera.m_motionSound = 0;
        camera.m_motionSnapshot = 0;
        camera.m_motionVideo = 1;
        camera.m_alertType.m_videoDuration = 2;
        CMainDlg& dlg = Make(camera);
        dlg.Initialize();
        Show(60, 300);
        Show(60, 300);
        Show(200, 300);
        for (int i = 0; i < 4; ++i)
            Show(200, 1000);
        const std::string end = "[Motion Detection Alert Service] - End recording the video file:";
        int result = 1; // nothing said why the clip came to nothing
        for (const std::string& line : dlg.EventLog().Lines()) {
            if (line.find("|Stopped every recording because the free space is less than 50 MB") !=
                std::string::npos)
                result = result == 1 ? 0 : result;
            if (line.find(end) != std::string::npos)
                result = line.size() > 8 && line.substr(line.size() - 8) == " failed." ? 0 : 2;
        }
        for (const auto& entry : fs::directory_iterator(videos)) {
            if (entry.path().extension() == ".avi")
                result = 3; // an empty recording was left
        }
        if (result != 0) {
            for (const std::string& line : dlg.EventLog().Lines())
                std::fprintf(stderr, "%s\n", line.c_str());
        }
        dlg.Exit(false);
        return result;
    });
    if (code == kNoSmallVolume)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(code, 0) << "1: no line says why, 2: a normal end line, 3: an empty file was left";
}
