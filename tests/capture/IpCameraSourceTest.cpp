#include "capture/IpCameraSource.h"
#include "base/Clock.h"
#include "base/Frame.h"
#include "capture/CaptureErrors.h"
#include "capture/CaptureSourceFactory.h"
#include "capture/FrameBuffer.h"
#include "capture/IpCameraFixture.h"
#include "capture/NetworkCameraSource.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace ipcamtest;

constexpr int kIntervalMs = 100;

// The factory's network camera, with its worker's fetches counted.
struct SNetworkCamera {
    CFetchLog log; // first: it outlives the worker that reports to it
    std::unique_ptr<CCaptureSource> source;
    CNetworkCameraSource* ip = nullptr;

    SNetworkCamera(const SIpCameraSettings& settings, CClock& clock)
        : source(CreateNetworkCameraSource(settings, "Porch", {kWidth, kHeight}, &clock)),
          ip(dynamic_cast<CNetworkCameraSource*>(source.get())) {
        if (ip)
            ip->SetOnFetched(log.Callback());
    }
};

TEST(IpCameraSourceTest, DeliversPicturesThroughGrabFrameAndTheFrameBuffer) {
    CTestHttpServer server(
        [](const std::string&, int) { return STestReply{TestHttpOk(CameraPicture())}; });
    CManualClock clock;
    const SIpCameraSettings settings = Camera(server.Port());
    SNetworkCamera camera(settings, clock);
    ASSERT_NE(camera.ip, nullptr) << "the factory made another kind of source";
    CCaptureSource& source = *camera.source;
    EXPECT_EQ(source.m_deviceId, settings.m_ipUrl);
    EXPECT_EQ(source.m_displayName, "Porch");
    EXPECT_EQ(source.Size(), (SFrameSize{kWidth, kHeight}));

    Bytes frame = Prepared();
    EXPECT_EQ(source.GrabFrame(frame.data(), frame.size()), 0) << "not open yet";
    ASSERT_EQ(source.Open(source.m_deviceId), 1);
    EXPECT_EQ(source.IsOpened(), 1);
    EXPECT_EQ(source.LastError(), 0);

    ASSERT_TRUE(camera.log.WaitFor(1, 0));
    EXPECT_EQ(source.GrabFrame(frame.data(), frame.size()), 1);
    ExpectQuadrants(frame);

    // A buffer too small for the camera's frame gets nothing, but the size.
    Bytes small(frame.size() - 1, 7);
    SFrameSize size;
    EXPECT_EQ(source.GrabFrameWithSize(small.data(), small.size(), size), 0);
    EXPECT_EQ(size, (SFrameSize{kWidth, kHeight}));
    EXPECT_EQ(small, Bytes(frame.size() - 1, 7));

    // The display clock's path: the frame buffer grabs like from any source.
    CFrameBuffer buffer;
    ASSERT_TRUE(buffer.Resize(source.Size()));
    EXPECT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteOk);
    Bytes copied(frame.size());
    ASSERT_EQ(buffer.CopyTo(copied.data(), copied.size()), 1);
    ExpectQuadrants(copied);

    source.Close();
    EXPECT_EQ(source.IsOpened(), 0);
    frame = Prepared();
    EXPECT_EQ(source.GrabFrame(frame.data(), frame.size()), 0);
    EXPECT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteNoFrame);
    EXPECT_EQ(frame, Prepared());
    EXPECT_EQ(server.Requests().size(), 1u) << "fetches follow the source's clock";
}

TEST(IpCameraSourceTest, AFailingCameraGivesNoFrame) {
    std::atomic<bool> broken{false};
    CTestHttpServer server([&](const std::string&, int) {
        return STestReply{broken ? TestHttpOk("<html>busy</html>") : TestHttpOk(CameraPicture())};
    });
    CManualClock clock;
    SNetworkCamera camera(Camera(server.Port()), clock);
    ASSERT_NE(camera.ip, nullptr);
    CCaptureSource& source = *camera.source;
    EXPECT_FALSE(source.IsLive()) << "no picture yet";
    ASSERT_EQ(source.Open(source.m_deviceId), 1);
    ASSERT_TRUE(camera.log.WaitFor(1, 0));
    Bytes frame = Prepared();
    ASSERT_EQ(source.GrabFrame(frame.data(), frame.size()), 1);
    EXPECT_TRUE(source.IsLive());

    // The last picture stays in the worker, but a dead camera's frozen
    // picture is not a frame, and the source tells that the camera is lost.
    broken = true;
    clock.Advance(kIntervalMs);
    ASSERT_TRUE(camera.log.WaitFor(1, 1));
    frame = Prepared();
    EXPECT_EQ(source.GrabFrame(frame.data(), frame.size()), 0);
    EXPECT_EQ(frame, Prepared());
    EXPECT_EQ(camera.ip->LastResult().m_error, EIpFetchError::NotJpeg);
    EXPECT_FALSE(source.IsLive());

    // Back.
    broken = false;
    clock.Advance(kIntervalMs);
    ASSERT_TRUE(camera.log.WaitFor(2, 1));
    EXPECT_TRUE(source.IsLive());
    EXPECT_EQ(source.GrabFrame(frame.data(), frame.size()), 1);
    ExpectQuadrants(frame);
    source.Close();
    EXPECT_FALSE(source.IsLive());

    // A camera that never answers opens (its worker runs) but gives nothing.
    SIpCameraSettings refused;
    refused.m_ipUrl = "127.0.0.1";
    refused.m_ipPort = ClosedTestPort();
    SNetworkCamera dead(refused, clock);
    ASSERT_EQ(dead.source->Open(dead.source->m_deviceId), 1);
    ASSERT_TRUE(dead.log.WaitFor(0, 1));
    frame = Prepared();
    EXPECT_EQ(dead.source->GrabFrame(frame.data(), frame.size()), 0);
    EXPECT_EQ(frame, Prepared());
    EXPECT_EQ(dead.ip->LastResult().m_error, EIpFetchError::Network);
}

TEST(IpCameraSourceTest, PicturesKeepTheCamerasOwnSizeAndTheBuffersFollowAChange) {
    const std::string checker = AsText(CheckerJpeg(640, 480));
    const std::string small = AsText(QuadrantJpeg(176, 144));
    std::atomic<bool> shrunk{false};
    CTestHttpServer server(
        [&](const std::string&, int) { return STestReply{TestHttpOk(shrunk ? small : checker)}; });
    CManualClock clock;
    CFetchLog log;
    CNetworkCameraSource source(Camera(server.Port()), kOwnPictureSize, &clock);
    source.SetOnFetched(log.Callback());
    ASSERT_EQ(source.Open("camera"), 1);
    ASSERT_TRUE(log.WaitFor(1, 0));

    // The display clock's path: the buffer learns the size from the grab,
    // is resized by its owner, and then holds the camera's own pixels.
    CFrameBuffer buffer;
    EXPECT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteSizeChanged);
    EXPECT_EQ(source.Size(), (SFrameSize{640, 480}));
    ASSERT_TRUE(buffer.Resize(source.Size()));
    ASSERT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteOk);
    buffer.Read([](const uint8_t* frame, SFrameSize size) {
        EXPECT_GT(NeighbourContrast(frame, size.width, size.height), 200);
    });

    // The camera changes its size, as a stream may.
    shrunk = true;
    clock.Advance(kIntervalMs);
    ASSERT_TRUE(log.WaitFor(2, 0));
    EXPECT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteSizeChanged);
    EXPECT_EQ(source.Size(), (SFrameSize{176, 144}));
    ASSERT_TRUE(buffer.Resize(source.Size()));
    ASSERT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteOk);
}

TEST(IpCameraSourceTest, CloseIsPromptWhileTheCameraIsSilent) {
    CTestHttpServer silent([](const std::string&, int) { return STestReply{"", true}; });
    SIpFetchOptions options = Patient();
    options.m_receiveTimeoutMs = 120000; // far longer than this test may take
    options.m_totalTimeoutMs = 120000;
    CIpCameraSource source(Camera(silent.Port()), {kWidth, kHeight}, nullptr, options);
    for (std::size_t round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(source.Open("camera"), 1);
        ASSERT_TRUE(silent.WaitForRequests(round));
        Bytes frame = Prepared();
        EXPECT_EQ(source.GrabFrame(frame.data(), frame.size()), 0);
        EXPECT_EQ(frame, Prepared());

        const auto before = std::chrono::steady_clock::now();
        source.Close();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 60s)
            << "Close waited for the time-out";
        EXPECT_EQ(source.IsOpened(), 0);
    }
}

TEST(IpCameraSourceTest, ACameraWithoutUrlIsNotOpened) {
    for (const char* url : {"", "  "}) {
        SIpCameraSettings settings;
        settings.m_ipUrl = url;
        CIpCameraSource source(settings);
        EXPECT_EQ(source.Open("camera"), 0);
        EXPECT_EQ(source.LastError(), 0) << "nothing to tell the user";
        EXPECT_EQ(source.IsOpened(), 0);
    }
    // Without a frame size the pictures keep the camera's own, unknown until
    // the first one comes: the default size stands in.
    SIpCameraSettings settings;
    EXPECT_EQ(CIpCameraSource(settings).Size(), SFrameSize{});
    EXPECT_EQ(CIpCameraSource(settings, {0, 240}).Size(), SFrameSize{});
    EXPECT_EQ(CIpCameraSource(settings, {640, 480}).Size(), (SFrameSize{640, 480}));
}

TEST(IpCameraSourceTest, AFrameSizeBeyondMemoryFailsToOpen) {
    // A frame size no memory holds makes a source that fails to open with a
    // clear error, not an exception in its owner.
    SIpCameraSettings somewhere;
    somewhere.m_ipUrl = "127.0.0.1";
    for (SFrameSize absurd : {SFrameSize{100000, 100000}, SFrameSize{16385, 2}}) {
        std::unique_ptr<CCaptureSource> huge;
        ASSERT_NO_THROW(huge = CreateNetworkCameraSource(somewhere, "Huge", absurd));
        EXPECT_EQ(huge->Open(huge->m_deviceId), 0);
        EXPECT_EQ(huge->LastError(), kCaptureErrFrameMemory);
        EXPECT_EQ(huge->IsOpened(), 0);
    }
}

} // namespace
