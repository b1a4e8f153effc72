// Network cameras at their own resolution, through the real controller: the
// live frames, a snapshot and a recording's frames of a 640 x 480 camera keep
// its 1-pixel detail, and pictures of a running camera are taken from its
// source, not asked of the camera again.
#include "app/DeviceRecordFrames.h"
#include "support/ControllerFixture.h"
#include "support/ScriptServer.h"
#include "support/TestHttpServer.h"
#include "support/TestJpeg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr SFrameSize kOwn{640, 480};
// 1-pixel detail measures far above this (the stream's checkers about 74, a
// JPEG checkerboard over 200); through a picture half as wide, near 0.
constexpr double kKeepsDetail = 40;
constexpr int kSize640 = 3; // the snapshot and video size choice for 640 x 480

CCameraData NetworkCamera(const std::string& url) {
    CCameraData camera;
    camera.m_type = CCameraData::kTypeNetworkCamera;
    camera.m_name = "Yard";
    camera.m_ipUrl = url;
    camera.m_snapshotSize = kSize640;
    camera.m_videoSize = kSize640;
    // No caption over the measured picture.
    camera.m_showCameraName = camera.m_showDate = camera.m_showTime = 0;
    return camera;
}

SDecodedJpeg ReadJpegFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return DecodeTestJpeg(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

class NetworkCameraPictureTest : public ControllerFixture {
protected:
    NetworkCameraPictureTest() : ControllerFixture("netpicture") {}

    // Display refreshes and the loop's posted messages (a new frame size
    // among them) until `done` or a real-time limit, without moving the
    // virtual clock: a JPEG camera's worker then fetches once, at its start.
    bool RefreshUntil(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end || !m_pacer->WaitIdle())
                return false;
            m_pacer->Tick();
            if (!m_pacer->WaitIdle())
                return false;
            m_dlg->Loop().ProcessPending();
            std::this_thread::sleep_for(20ms); // the camera's pace, not a timer
        }
        return true;
    }

    // The device's current frame has the camera's own size and its detail.
    bool ShowsTheCamerasOwnPicture(int device) {
        const CFrameBuffer* buffer = m_dlg->Devices().FindCurrentFrame(device);
        if (buffer == nullptr || buffer->Sequence() == 0 || !(buffer->Size() == kOwn))
            return false;
        double contrast = 0;
        buffer->Read([&](const uint8_t* frame, SFrameSize size) {
            contrast = NeighbourContrast(frame, size.width, size.height);
        });
        return contrast > kKeepsDetail;
    }

    // Takes a snapshot as the camera's snapshot button does and reads it.
    SDecodedJpeg Snapshot() {
        EXPECT_EQ(m_dlg->Loop().Send(kMsgSnapshotButton, 0, 0), 0);
        return ReadJpegFile(m_dlg->LocalAlerts().LastSnapshotPath(0));
    }
};

} // namespace

TEST_F(NetworkCameraPictureTest, AJpegCameraKeepsItsOwnPictureInFramesSnapshotsAndRecordings) {
    const JpegBytes checker = CheckerJpeg(kOwn.width, kOwn.height);
    CTestHttpServer server([&](const std::string&, int) {
        return STestReply(TestHttpOk(std::string(checker.begin(), checker.end())));
    });
    const CCameraData camera =
        NetworkCamera("http://127.0.0.1:" + std::to_string(server.Port()) + "/snapshot.jpg");
    CMainDlg& dlg = MakeController(camera);
    dlg.Initialize();
    const int device = dlg.Cameras().DeviceForCamera(0);
    ASSERT_GE(device, 0);

    // The frames the views and the detector get are the camera's own.
    ASSERT_TRUE(RefreshUntil([&] { return ShowsTheCamerasOwnPicture(device); }));
    // The worker waits for the virtual clock now: any further request to the
    // camera would be one of the pictures below.
    const std::size_t requests = server.Requests().size();

    const SDecodedJpeg shot = Snapshot();
    ASSERT_EQ(shot.width, kOwn.width);
    ASSERT_EQ(shot.height, kOwn.height);
    EXPECT_GT(NeighbourContrast(shot.bgr.data(), shot.width, shot.height), kKeepsDetail);

    CDeviceRecordFrames recording(dlg.Devices());
    std::vector<uint8_t> frame;
    SFrameSize size;
    ASSERT_TRUE(recording.CopyFrame(dlg.SysData().GetCamera(0), frame, size));
    ASSERT_EQ(size, kOwn);
    EXPECT_GT(NeighbourContrast(frame.data(), size.width, size.height), kKeepsDetail);

    EXPECT_EQ(server.Requests().size(), requests)
        << "the snapshot and the recording's frame were asked of the camera again";
    ASSERT_TRUE(dlg.Exit(false));
}

TEST_F(NetworkCameraPictureTest, AStreamCamerasSnapshotKeepsItsOwnPicture) {
    // Checkers of 1 pixel need a high bit rate to survive H.264 at all.
    CScriptServer server("support/rtsp_server.py",
                         {"--size", "640x480", "--pattern", "checkers-1", "--bitrate", "20000"});
    ASSERT_TRUE(server.Start()) << "the RTSP test server did not start";
    const CCameraData camera =
        NetworkCamera("rtsp://127.0.0.1:" + std::to_string(server.Port()) + "/cam");
    CMainDlg& dlg = MakeController(camera);
    dlg.Initialize();
    const int device = dlg.Cameras().DeviceForCamera(0);
    ASSERT_GE(device, 0);

    ASSERT_TRUE(RefreshUntil([&] { return ShowsTheCamerasOwnPicture(device); }));
    const SDecodedJpeg shot = Snapshot();
    ASSERT_EQ(shot.width, kOwn.width);
    ASSERT_EQ(shot.height, kOwn.height);
    EXPECT_GT(NeighbourContrast(shot.bgr.data(), shot.width, shot.height), kKeepsDetail);
    ASSERT_TRUE(dlg.Exit(false));
}
