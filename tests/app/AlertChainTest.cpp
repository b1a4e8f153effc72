// The whole alert chain over the real controller in virtual time: frames
// grabbed by the display clock, motion found by the dispatcher, a motion
// video alert recorded and ended when its clip length has run.
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "media/FreeSpace.h"
#include "media/GuiApplication.h"
#include "support/GreySource.h"
#include "support/ManualTickPacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AlertChainTest : public ::testing::Test {
protected:
    AlertChainTest() {
        m_folder = fs::temp_directory_path() / ("vigilo-chain-" + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_clock.SetLocal(2026, 3, 5, 9, 7, 2);
        EnsureGuiApplication();
    }
    ~AlertChainTest() override {
        m_dlg.reset();
        fs::remove_all(m_folder);
    }

    CMainDlg& Make(const CCameraData& camera) {
        CSysDataFile file(m_folder.string(), false);
        file.m_sysData.m_general.m_alertOnStartup = 1;
        file.m_sysData.AddCamera(camera);
        EXPECT_EQ(file.Store(), 1);

        SMainDlgOptions options;
        options.programFolder = m_folder.string();
        options.autostartConfigHome = (m_folder / "config").string();
        options.devices.platformScan = [](SCaptureDeviceInfo(&table)[kSlotCount], bool,
                                          int* errorCode) {
            return ScanCaptureDevices(table, {{"Demo Camera 1", "demo://1"}}, false, errorCode);
        };
        options.devices.sourceFactory = [this](const std::string&) {
            return std::make_unique<CGreySource>(m_level, SFrameSize{320, 240});
        };
        options.devices.displayClock = [this] {
            auto pacer = std::make_unique<CManualPacer>();
            m_pacer = pacer.get();
            return std::make_unique<CPeriodicThread>(std::move(pacer));
        };
        options.localAlerts = [] {
            SLocalAlertPlatform platform;
            platform.freeSpace = std::make_unique<CFakeFreeSpace>(int64_t{1} << 40);
            return platform;
        };
        m_dlg = std::make_unique<CMainDlg>(options, m_clock, m_notifier);
        return *m_dlg;
    }

    // The display clock grabs a picture of this grey level; then `ms` of the loop.
    void Show(int level, int ms) {
        m_level = level;
        ASSERT_TRUE(m_pacer->WaitIdle());
        m_pacer->Tick();
        ASSERT_TRUE(m_pacer->WaitIdle());
        m_dlg->Loop().RunFor(ms);
    }

    bool Logged(const std::string& text) const {
        for (const std::string& line : m_dlg->EventLog().Lines()) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    fs::path m_folder;
    CManualClock m_clock;
    CSilentNotifier m_notifier;
    std::atomic<int> m_level{60};
    CManualPacer* m_pacer = nullptr;
    std::unique_ptr<CMainDlg> m_dlg;
};

} // namespace

TEST_F(AlertChainTest, AMotionClipOfTenSecondsEndsAfterTenSeconds) {
    CCameraData camera;
    camera.SetWebcam();
    camera.m_name = "Door";
    camera.m_deviceId = "demo://1";
    camera.m_deviceDisplayName = "Demo Camera 1";
    camera.m_captureIndex = 0;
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
