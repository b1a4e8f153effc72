/*
 * Checks that CDeviceRecordFrames gives a camera record its frames. A local webcam gets the latest
 * frame its scanned device grabbed through the CDeviceSet display clock. A network camera is
 * fetched over HTTP and scaled to its video size. Each test also checks a failing case, an unknown
 * device index or a closed port, where CopyFrame returns false.
 */
#include "app/DeviceRecordFrames.h"
#include "app/DeviceSet.h"
#include "config/CameraData.h"
#include "media/MediaTestUtil.h"
#include "media/Snapshot.h"
#include "support/ManualTickPacer.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// A device whose frames are one grey level.
class CGreySource : public CCaptureSource {
public:
    int Open(const std::string&) override {
        SetOpened(1);
        SetSize({8, 6});
        return 1;
    }
    // Always reports 8x6 and fills the whole frame with 77, so a grabbed frame can be told from an
    // empty buffer; a buffer too small for the frame yields 0.
    int GrabFrameWithSize(uint8_t* buffer, std::size_t bytes, SFrameSize& size) override {
        size = {8, 6};
        if (bytes < size.Bytes())
            return 0;
        std::fill(buffer, buffer + size.Bytes(), 77);
        return 1;
    }
    void Close() override { SetOpened(0); }
};

TEST(DeviceRecordFramesTest, LocalCamerasGiveTheirDevicesCurrentFrame) {
    CDeviceSet devices;
    auto pacer = std::make_unique<CManualPacer>();
    // Kept as a raw pointer because the pacer itself is moved into the periodic thread that drives
    // the display clock.
    CManualPacer* clock = pacer.get();
    devices.SetDisplayClock(std::make_unique<CPeriodicThread>(std::move(pacer)));
    devices.SetPlatformScan([](SCaptureDeviceInfo(&table)[kSlotCount], bool, int* errorCode) {
        return ScanCaptureDevices(table, {{"Cam", "/dev/video0"}}, false, errorCode);
    });
    devices.SetSourceFactory([](const std::string&) { return std::make_unique<CGreySource>(); });
    int error = 0;
    ASSERT_EQ(devices.Scan(false, &error), 1);
    ASSERT_EQ(devices.Open(0), 1);
    // Only refreshed devices are grabbed on a tick, so without this the frame would stay empty.
    devices.SetRefreshed(0, true);
    devices.StartDisplayClock();
    // Waiting idle before and after the tick makes the grab finish before the clock is stopped and
    // the frame is read.
    ASSERT_TRUE(clock->WaitIdle());
    clock->Tick();
    ASSERT_TRUE(clock->WaitIdle());
    devices.StopDisplayClock();

    CDeviceRecordFrames frames(devices);
    CCameraData camera;
    camera.SetWebcam();
    camera.m_captureIndex = 0;
    EXPECT_EQ(frames.FrameSize(camera), (SFrameSize{8, 6}));
    std::vector<uint8_t> frame;
    SFrameSize size{0, 0};
    ASSERT_TRUE(frames.CopyFrame(camera, frame, size));
    EXPECT_EQ(size, (SFrameSize{8, 6}));
    ASSERT_EQ(frame.size(), size.Bytes());
    EXPECT_EQ(frame[0], 77);

    camera.m_captureIndex = 9; // a device the scan did not find
    EXPECT_FALSE(frames.CopyFrame(camera, frame, size));
    EXPECT_EQ(frames.FrameSize(camera), (SFrameSize{0, 0}));
}

TEST(DeviceRecordFramesTest, NetworkCamerasAreFetchedAtTheirVideoSize) {
    // A red picture, written as a snapshot would be, served by a loopback camera.
    CScratchFolder folder;
    CCameraData plain;
    plain.m_showCameraName = plain.m_showDate = plain.m_showTime = 0;
    const std::vector<uint8_t> red = SolidFrame(320, 240, 0, 0, 255);
    // The snapshot is saved with the name, date and time captions turned off, so the served JPEG
    // is the solid picture alone.
    ASSERT_EQ(SaveSnapshot(folder / "red.jpg", plain, {red.data(), {320, 240}, false}, {}), 1);
    std::ifstream in(folder / "red.jpg", std::ios::binary);
    const std::string jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    CTestHttpServer server([&](const std::string&, int) { return STestReply{TestHttpOk(jpeg)}; });

    CDeviceSet devices;
    CDeviceRecordFrames frames(devices);
    CCameraData camera;
    camera.m_type = CCameraData::kTypeNetworkCamera;
    camera.m_ipUrl = "http://127.0.0.1/picture.jpg";
    camera.m_ipPort = server.Port();
    // Video size 0 is expected to give 160x120, so the 320x240 picture comes back at half its
    // width and height.
    camera.m_videoSize = 0;
    EXPECT_EQ(frames.FrameSize(camera), (SFrameSize{160, 120}));
    std::vector<uint8_t> frame;
    SFrameSize size{0, 0};
    ASSERT_TRUE(frames.CopyFrame(camera, frame, size));
    EXPECT_EQ(size, (SFrameSize{160, 120}));
    // JPEG coding is lossy, so the colour is checked with margins: byte 2 high and byte 1 low.
    EXPECT_GT(frame[2], 200);
    EXPECT_LT(frame[1], 60);

    // Nothing listens on this port, so the fetch fails and CopyFrame reports it with false.
    camera.m_ipPort = ClosedTestPort();
    EXPECT_FALSE(frames.CopyFrame(camera, frame, size));
}

} // namespace
