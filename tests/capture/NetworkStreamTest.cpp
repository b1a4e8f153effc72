#include "capture/CaptureSourceFactory.h"
#include "capture/FrameBuffer.h"
#include "capture/NetworkCameraSource.h"
#include "capture/StreamFailure.h"
#include "net/TestPki.h"
#include "support/ScriptServer.h"
#include "support/SilentListener.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::steady_clock;

namespace {

CNetworkCameraSource::Tuning FastTuning() {
    CNetworkCameraSource::Tuning t;
    t.stream.reconnectMin = 100ms;
    t.stream.reconnectMax = 1000ms;
    t.stream.openTimeout = 5000ms;
    t.stream.stallTimeout = 2000ms;
    return t;
}

SIpCameraSettings Camera(const std::string& url, const std::string& user = {},
                         const std::string& password = {}) {
    SIpCameraSettings s;
    s.m_ipUrl = url;
    s.m_ipUser = user;
    s.m_ipPassword = password;
    return s;
}

std::string RtspUrl(int port) {
    return "rtsp://127.0.0.1:" + std::to_string(port) + "/cam";
}

// Grabs frames until two differ, as a moving ball makes them.
bool SeesMovement(CCaptureSource& source) {
    CFrameBuffer buffer;
    std::vector<uint8_t> first;
    return WaitUntil([&] {
        if (!(buffer.Size() == source.Size()) && !buffer.Resize(source.Size()))
            return false;
        if (buffer.WriteFrom(source) != CFrameBuffer::kWriteOk)
            return false;
        std::vector<uint8_t> now(buffer.Size().Bytes());
        buffer.CopyTo(now.data(), now.size());
        if (first.empty() || first.size() != now.size()) {
            first = now;
            return false;
        }
        return now != first;
    });
}

} // namespace

TEST(NetworkStream, RtspCameraDeliversMovingFramesAtItsOwnSize) {
    CScriptServer server("support/rtsp_server.py", {"--size", "352x288"});
    ASSERT_TRUE(server.Start()) << "the RTSP test server did not start";
    CNetworkCameraSource source(Camera(RtspUrl(server.Port())), {}, nullptr, FastTuning());
    ASSERT_EQ(source.Open("cam"), 1);
    EXPECT_TRUE(source.IsStream());
    ASSERT_TRUE(WaitUntil([&] { return source.IsLive(); })) << source.FailureText();
    EXPECT_EQ(source.Failure(), EStreamFailure::None);
    EXPECT_EQ(source.FailureText(), "");

    // The negotiated size reaches the caller through the grab, as a local
    // camera's new size does.
    std::vector<uint8_t> frame(FrameBytes(352, 288));
    SFrameSize size;
    ASSERT_TRUE(
        WaitUntil([&] { return source.GrabFrameWithSize(frame.data(), frame.size(), size); }));
    EXPECT_EQ(size, (SFrameSize{352, 288}));
    EXPECT_EQ(source.Size(), (SFrameSize{352, 288}));
    EXPECT_TRUE(SeesMovement(source));

    // A one-picture fetch of the camera (a snapshot, a recording) takes the
    // open stream's newest frame, stretched, without a session of its own.
    const SIpCameraSettings settings = Camera(RtspUrl(server.Port()));
    std::vector<uint8_t> small(FrameBytes(176, 144), 0);
    SIpFetchResult result;
    EXPECT_TRUE(FetchIpFrame(settings, small.data(), 176, 144, {}, &result))
        << IpFetchErrorText(result.m_error);
    EXPECT_NE(std::count(small.begin(), small.end(), 0), static_cast<long>(small.size()));

    source.Close();
    EXPECT_FALSE(source.IsLive());
    EXPECT_EQ(source.GrabFrame(frame.data(), frame.size()), 0);
    // Closed, the stream is no longer there to picture, and RTSP is no JPEG.
    EXPECT_FALSE(FetchIpFrame(settings, small.data(), 176, 144, {}, &result));
    EXPECT_EQ(result.m_error, EIpFetchError::StreamAnswer);
}

TEST(NetworkStream, H265CameraIsReadAsWell) {
    CScriptServer server("support/rtsp_server.py", {"--codec", "h265"});
    ASSERT_TRUE(server.Start());
    CNetworkCameraSource source(Camera(RtspUrl(server.Port())), {}, nullptr, FastTuning());
    ASSERT_EQ(source.Open("cam"), 1);
    ASSERT_TRUE(WaitUntil([&] { return source.IsLive(); })) << source.FailureText();
    EXPECT_TRUE(SeesMovement(source));
    EXPECT_EQ(source.Size(), (SFrameSize{320, 240}));
}

// Cameras serve rtsps:// with a certificate of their own making, which no
// one can check: the stream is read over TLS without checking it, as a
// browser user would accept it once.
TEST(NetworkStream, RtspsCameraIsReadOverTlsWithItsLogin) {
    const CTestPki& pki = CTestPki::Get();
    CScriptServer server("support/rtsp_server.py",
                         {"--tls", pki.Cert("untrusted"), pki.Key("untrusted"), "--user", "viewer",
                          "--password", "pw"});
    ASSERT_TRUE(server.Start());
    const std::string url = "rtsps://127.0.0.1:" + std::to_string(server.Port()) + "/cam";
    CNetworkCameraSource source(Camera(url, "viewer", "pw"), {}, nullptr, FastTuning());
    ASSERT_EQ(source.Open(url), 1);
    EXPECT_TRUE(source.IsStream());
    ASSERT_TRUE(WaitUntil([&] { return source.IsLive(); })) << source.FailureText();
    EXPECT_TRUE(SeesMovement(source));

    // The same server without TLS in the URL is not a stream we can read.
    CNetworkCameraSource plain(Camera(RtspUrl(server.Port()), "viewer", "pw"), {}, nullptr,
                               FastTuning());
    ASSERT_EQ(plain.Open("plain"), 1);
    ASSERT_TRUE(WaitUntil([&] { return plain.Attempts() >= 1; }));
    EXPECT_FALSE(plain.IsLive());
    EXPECT_NE(plain.Failure(), EStreamFailure::None);
}

TEST(NetworkStream, LoginIsSentAndAWrongPasswordIsALoginFailure) {
    const std::string password = "s3cr:t@/pw";
    CScriptServer server("support/rtsp_server.py", {"--user", "viewer", "--password", password});
    ASSERT_TRUE(server.Start());
    const std::string url = RtspUrl(server.Port());

    CNetworkCameraSource good(Camera(url, "viewer", password), {}, nullptr, FastTuning());
    ASSERT_EQ(good.Open(url), 1);
    EXPECT_TRUE(WaitUntil([&] { return good.IsLive(); })) << good.FailureText();
    good.Close();

    for (const std::string& wrong : {std::string("guess"), std::string()}) {
        SCOPED_TRACE(wrong);
        CNetworkCameraSource bad(Camera(url, wrong.empty() ? "" : "viewer", wrong), {}, nullptr,
                                 FastTuning());
        ASSERT_EQ(bad.Open(url), 1);
        ASSERT_TRUE(WaitUntil([&] { return bad.Attempts() >= 1; }));
        EXPECT_EQ(bad.Failure(), EStreamFailure::LoginRefused);
        EXPECT_EQ(bad.FailureText(), "The camera refused the user name or password.");
        EXPECT_FALSE(bad.IsLive());
    }

    // A login typed into the URL itself is used, and never shown.
    const std::string inUrl =
        "rtsp://viewer:s3cr%3At%40%2Fpw@127.0.0.1:" + std::to_string(server.Port()) + "/cam";
    CNetworkCameraSource typed(Camera(inUrl), {}, nullptr, FastTuning());
    ASSERT_EQ(typed.Open(inUrl), 1);
    EXPECT_TRUE(WaitUntil([&] { return typed.IsLive(); })) << typed.FailureText();
    EXPECT_EQ(typed.ShownUrl().find("s3cr"), std::string::npos) << typed.ShownUrl();
}

TEST(NetworkStream, KilledStreamIsLostAndBackWhenTheServerReturns) {
    CScriptServer server("support/rtsp_server.py", {});
    ASSERT_TRUE(server.Start());
    const int port = server.Port();
    CNetworkCameraSource source(Camera(RtspUrl(port)), {}, nullptr, FastTuning());
    ASSERT_EQ(source.Open("cam"), 1);
    ASSERT_TRUE(WaitUntil([&] { return source.IsLive(); })) << source.FailureText();

    server.Kill();
    ASSERT_TRUE(WaitUntil([&] { return !source.IsLive(); }));
    std::vector<uint8_t> frame(FrameBytes(320, 240));
    EXPECT_EQ(source.GrabFrame(frame.data(), frame.size()), 0) << "no frozen picture";
    EXPECT_EQ(source.IsOpened(), 1) << "still open: it is reconnecting";

    ASSERT_TRUE(server.Start(port));
    const auto back = steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return source.IsLive(); }));
    EXPECT_LT(steady_clock::now() - back, 5s) << "back within a few seconds";
    EXPECT_TRUE(SeesMovement(source));
}

TEST(NetworkStream, CameraDownAtOpenIsPickedUpWhenItComes) {
    CScriptServer probe("support/rtsp_server.py", {});
    ASSERT_TRUE(probe.Start());
    const int port = probe.Port();
    probe.Kill();

    CNetworkCameraSource source(Camera(RtspUrl(port)), {}, nullptr, FastTuning());
    ASSERT_EQ(source.Open("cam"), 1) << "a dead camera still opens: it is read when it comes";
    ASSERT_TRUE(WaitUntil([&] { return source.Attempts() >= 1; }));
    EXPECT_EQ(source.Failure(), EStreamFailure::Unreachable) << source.FailureText();
    EXPECT_EQ(source.FailureText(), "The camera's address cannot be reached.");

    CScriptServer server("support/rtsp_server.py", {});
    ASSERT_TRUE(server.Start(port));
    EXPECT_TRUE(WaitUntil([&] { return source.IsLive(); }));
}

TEST(NetworkStream, MjpegAnswerSwitchesTheCameraToTheStreamReader) {
    CScriptServer server("support/mjpeg_server.py", {"--user", "viewer", "--password", "pw:1"});
    ASSERT_TRUE(server.Start());
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());

    auto source = CreateNetworkCameraSource(Camera(base + "/video", "viewer", "pw:1"), "Yard");
    auto* camera = dynamic_cast<CNetworkCameraSource*>(source.get());
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(source->Open(source->m_deviceId), 1);
    // Found at the first answer, not after a buffer's worth of stream.
    ASSERT_TRUE(WaitUntil([&] { return camera->IsStream(); }, 5s));
    ASSERT_TRUE(WaitUntil([&] { return source->IsLive(); })) << camera->FailureText();
    EXPECT_TRUE(SeesMovement(*source));
    EXPECT_EQ(source->Size(), (SFrameSize{320, 240}));

    // It stays a stream across a loss: read again when the camera returns.
    const int port = server.Port();
    server.Kill();
    ASSERT_TRUE(WaitUntil([&] { return !source->IsLive(); }));
    ASSERT_TRUE(server.Start(port));
    ASSERT_TRUE(WaitUntil([&] { return source->IsLive(); })) << camera->FailureText();
    EXPECT_TRUE(camera->IsStream());

    // The same camera's single picture is still fetched as JPEG, stretched.
    auto still = CreateNetworkCameraSource(Camera(base + "/snapshot.jpg", "viewer", "pw:1"),
                                           "Still", {160, 120});
    auto* stillCamera = dynamic_cast<CNetworkCameraSource*>(still.get());
    ASSERT_EQ(still->Open(still->m_deviceId), 1);
    std::vector<uint8_t> frame(FrameBytes(160, 120));
    EXPECT_TRUE(WaitUntil([&] { return still->GrabFrame(frame.data(), frame.size()) == 1; }));
    EXPECT_FALSE(stillCamera->IsStream());

    // A wrong password on the stream's first answer is a login failure.
    CNetworkCameraSource bad(Camera(base + "/video", "viewer", "nope"));
    ASSERT_EQ(bad.Open("yard"), 1);
    ASSERT_TRUE(WaitUntil([&] { return bad.Attempts() >= 1; }));
    EXPECT_EQ(bad.Failure(), EStreamFailure::LoginRefused);
}

TEST(NetworkStream, UnreachableAddressesAreReportedAsSuch) {
    CScriptServer probe("support/mjpeg_server.py", {});
    ASSERT_TRUE(probe.Start());
    const std::string port = std::to_string(probe.Port());
    probe.Kill(); // nothing listens there now
    for (const std::string& url :
         {"rtsp://127.0.0.1:" + port + "/cam", "http://127.0.0.1:" + port + "/video"}) {
        SCOPED_TRACE(url);
        CNetworkCameraSource source(Camera(url), {}, nullptr, FastTuning());
        ASSERT_EQ(source.Open(url), 1);
        ASSERT_TRUE(WaitUntil([&] { return source.Attempts() >= 1; }));
        EXPECT_EQ(source.Failure(), EStreamFailure::Unreachable) << source.FailureText();
        const auto start = steady_clock::now();
        source.Close();
        EXPECT_LT(steady_clock::now() - start, 2s);
    }
}

TEST(NetworkStream, SilentServerIsNoAnswerAndNeverHoldsClose) {
    // A listener that accepts (the kernel does) and never says a word.
    CSilentListener silent;
    ASSERT_GT(silent.Port(), 0);
    const std::string url = RtspUrl(silent.Port());

    CNetworkCameraSource::Tuning tuning = FastTuning();
    tuning.stream.openTimeout = 300ms;
    CNetworkCameraSource quick(Camera(url), {}, nullptr, tuning);
    ASSERT_EQ(quick.Open(url), 1);
    ASSERT_TRUE(WaitUntil([&] { return quick.Attempts() >= 1; }));
    EXPECT_EQ(quick.Failure(), EStreamFailure::NoAnswer) << quick.FailureText();

    // With the default time-out the first attempt is still waiting: Close
    // ends it at once.
    CNetworkCameraSource patient(Camera(url));
    ASSERT_EQ(patient.Open(url), 1);
    const auto start = steady_clock::now();
    patient.Close();
    EXPECT_LT(steady_clock::now() - start, 2s);
}

namespace {

// The most this process has held at once, in bytes.
long long PeakResidentBytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    long long kilobytes = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %lld kB", &kilobytes) == 1)
            break;
    }
    std::fclose(status);
    return kilobytes * 1024;
}

} // namespace

// A part that never ends, declared huge or without any boundary: the reader
// holds at most one capped part, drops it and tells why, at every reconnect.
TEST(NetworkStream, HostileMjpegPartIsDroppedAtTheCap) {
    for (const char* mode : {"huge-length", "no-boundary"}) {
        SCOPED_TRACE(mode);
        CScriptServer server("support/hostile_mjpeg_server.py", {mode});
        ASSERT_TRUE(server.Start());
        const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/video";
        const long long peakBefore = PeakResidentBytes();
        CNetworkCameraSource source(Camera(url), {}, nullptr, FastTuning());
        ASSERT_EQ(source.Open(url), 1);
        ASSERT_TRUE(WaitUntil([&] { return source.IsStream(); }, 5s));
        // Two attempts: the first stream open and one reconnect.
        EXPECT_TRUE(WaitUntil([&] { return source.Attempts() >= 3; }));
        EXPECT_EQ(source.Failure(), EStreamFailure::PictureTooLarge);
        EXPECT_EQ(source.FailureText(),
                  "The camera sends pictures larger than 4 MB; they are dropped.");
        EXPECT_FALSE(source.IsLive());
        source.Close();
        EXPECT_LT(PeakResidentBytes() - peakBefore, 64LL << 20);
    }
}
