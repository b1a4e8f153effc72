// A network camera that streams RTSP, through the real controller: its frames
// reach the detector and fire a motion alert, a stream that dies and comes
// back is logged as lost and back, and its password shows in no log line.
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "media/FreeSpace.h"
#include "media/GuiApplication.h"
#include "support/GreySource.h"
#include "support/ManualTickPacer.h"
#include "support/ScriptServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kPassword = "Pa55:w@rd";

class NetworkStreamCameraTest : public ::testing::Test {
protected:
    NetworkStreamCameraTest() {
        m_folder = fs::temp_directory_path() / ("vigilo-stream-" + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_clock.SetLocal(2026, 3, 5, 9, 7, 2);
        EnsureGuiApplication();
    }
    ~NetworkStreamCameraTest() override {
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
            return ScanCaptureDevices(table, {}, false, errorCode);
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

    // One display refresh and a little of the loop's virtual time, until
    // `done` or a real-time limit: the stream arrives at its own pace.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = 15s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (!m_pacer->WaitIdle())
                return false;
            m_pacer->Tick();
            if (!m_pacer->WaitIdle())
                return false;
            m_dlg->Loop().RunFor(200);
            std::this_thread::sleep_for(20ms); // the camera's pace, not a timer
        }
        return true;
    }

    bool Logged(const std::string& text) const {
        for (const std::string& line : m_dlg->EventLog().Lines()) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    fs::path m_folder;
    CManualClock m_clock;
    CSilentNotifier m_notifier;
    CManualPacer* m_pacer = nullptr;
    std::unique_ptr<CMainDlg> m_dlg;
};

} // namespace

TEST_F(NetworkStreamCameraTest, MotionFiresAndALostStreamComesBackWithItsLogLines) {
    CScriptServer server("support/rtsp_server.py", {"--user", "porch", "--password", kPassword});
    ASSERT_TRUE(server.Start()) << "the RTSP test server did not start";
    const int port = server.Port();

    CCameraData camera;
    camera.m_type = CCameraData::kTypeNetworkCamera;
    camera.m_name = "Porch";
    camera.m_ipUrl = "rtsp://127.0.0.1:" + std::to_string(port) + "/cam";
    camera.m_ipUser = "porch";
    camera.m_ipPassword = kPassword;
    camera.m_sensitivity = 0; // 1%: the moving ball is a small part of the picture
    camera.m_motionSound = 0;
    camera.m_motionSnapshot = 1;
    CMainDlg& dlg = Make(camera);
    dlg.Initialize();
    const int device = dlg.Cameras().DeviceForCamera(0);
    ASSERT_GE(device, 0);

    // The ball moves: the snapshot alert fires.
    ASSERT_TRUE(RunUntil([&] { return Logged("[Motion Detection] Porch"); }));
    // The snapshot pictures the stream.
    const auto snapshots = fs::directory_iterator(m_folder / "snapshot_output");
    EXPECT_TRUE(std::any_of(fs::begin(snapshots), fs::end(snapshots), [](const auto& entry) {
        return entry.path().extension() == ".jpg" && entry.file_size() > 1000;
    }));

    // The camera dies and comes back on the same address.
    server.Kill();
    ASSERT_TRUE(RunUntil([&] { return Logged("The video of the camera - Porch was lost"); }));
    ASSERT_TRUE(server.Start(port));
    ASSERT_TRUE(RunUntil([&] { return Logged("The video of the camera - Porch is back."); }, 10s));
    EXPECT_TRUE(dlg.Devices().Source(device)->IsLive());

    for (const std::string& line : dlg.EventLog().Lines()) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
        EXPECT_EQ(line.find("Pa55"), std::string::npos) << line;
    }
    ASSERT_TRUE(dlg.Exit(false));
}
