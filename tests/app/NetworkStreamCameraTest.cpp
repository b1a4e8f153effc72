// A network camera that streams RTSP, through the real controller: its frames
// reach the detector and fire a motion alert, a stream that dies and comes
// back is logged as lost and back, and its password shows in no log line.
#include "support/ControllerFixture.h"
#include "support/ScriptServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kPassword = "Pa55:w@rd";

class NetworkStreamCameraTest : public ControllerFixture {
protected:
    NetworkStreamCameraTest() : ControllerFixture("stream") {}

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
    CMainDlg& dlg = MakeController(camera);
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
    // The loop's virtual time runs ahead of the real stream on a busy
    // machine, so a slow first picture may read as a stall for a moment.
    EXPECT_TRUE(RunUntil([&] { return dlg.Devices().Source(device)->IsLive(); }, 10s));

    for (const std::string& line : dlg.EventLog().Lines()) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
        EXPECT_EQ(line.find("Pa55"), std::string::npos) << line;
    }
    ASSERT_TRUE(dlg.Exit(false));
}
