// One-picture fetches of a network camera that runs in this process: they
// take the running source's newest picture instead of asking the camera.
#include "capture/RunningCameras.h"
#include "base/Clock.h"
#include "capture/IpCameraFixture.h"
#include "capture/NetworkCameraSource.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

using namespace ipcamtest;

constexpr SFrameSize kOwn{640, 480};

TEST(RunningCamerasTest, AFetchOfARunningJpegCameraTakesItsCurrentPictureWithoutARequest) {
    const std::string checker = AsText(CheckerJpeg(kOwn.width, kOwn.height));
    std::atomic<bool> broken{false};
    CTestHttpServer server([&](const std::string&, int) {
        return STestReply{broken ? "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n"
                                 : TestHttpOk(checker)};
    });
    const SIpCameraSettings settings = Camera(server.Port());
    CManualClock clock;
    CFetchLog log;
    CNetworkCameraSource live(settings, kOwnPictureSize, &clock);
    live.SetOnFetched(log.Callback());
    ASSERT_EQ(live.Open(settings.m_ipUrl), 1);
    ASSERT_TRUE(log.WaitFor(1, 0));
    // The worker waits for the test's clock now: every further request is
    // one a fetch below made.
    std::size_t requests = server.Requests().size();

    // At the camera's own size the picture is the camera's, pixel for pixel;
    // at another it is stretched from it.
    for (const SFrameSize size : {kOwn, SFrameSize{320, 240}}) {
        Bytes frame(size.Bytes(), 0x5a);
        EXPECT_TRUE(FetchIpFrame(settings, frame.data(), size.width, size.height, Patient()));
        EXPECT_EQ(server.Requests().size(), requests) << size.width;
        if (size == kOwn) {
            EXPECT_GT(NeighbourContrast(frame.data(), size.width, size.height), 200);
        }
    }

    // A running camera whose last fetch failed has no current picture: the
    // camera itself is asked, and its answer counts.
    broken = true;
    clock.Advance(CIpCameraSource::kFetchIntervalMs);
    ASSERT_TRUE(log.WaitFor(1, 1));
    requests = server.Requests().size();
    Bytes frame(kOwn.Bytes(), 0x5a);
    SIpFetchResult result;
    EXPECT_FALSE(FetchIpFrame(settings, frame.data(), kOwn.width, kOwn.height, Patient(), &result));
    EXPECT_EQ(result.m_error, EIpFetchError::HttpStatus);
    EXPECT_EQ(server.Requests().size(), requests + 1);
    EXPECT_EQ(frame, Bytes(kOwn.Bytes(), 0x5a));

    // Back. A second source of the same camera (a settings preview) comes
    // and goes; the live one stays listed.
    broken = false;
    clock.Advance(CIpCameraSource::kFetchIntervalMs);
    ASSERT_TRUE(log.WaitFor(2, 1));
    {
        CManualClock previewClock;
        CFetchLog previewLog;
        CNetworkCameraSource preview(settings, kOwnPictureSize, &previewClock);
        preview.SetOnFetched(previewLog.Callback());
        ASSERT_EQ(preview.Open(settings.m_ipUrl), 1);
        ASSERT_TRUE(previewLog.WaitFor(1, 0));
    }
    requests = server.Requests().size();
    EXPECT_TRUE(FetchIpFrame(settings, frame.data(), kOwn.width, kOwn.height, Patient()));
    EXPECT_EQ(server.Requests().size(), requests);

    // Closed, the camera is asked again.
    live.Close();
    EXPECT_TRUE(FetchIpFrame(settings, frame.data(), kOwn.width, kOwn.height, Patient()));
    EXPECT_EQ(server.Requests().size(), requests + 1);
    EXPECT_GT(NeighbourContrast(frame.data(), kOwn.width, kOwn.height), 200);
}

} // namespace
