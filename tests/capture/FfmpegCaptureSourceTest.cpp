#include "capture/FfmpegCaptureSource.h"
#include "capture/CaptureErrors.h"
#include "capture/CaptureSourceFactory.h"
#include "capture/DemoCaptureSource.h"
#include "capture/FrameBuffer.h"
#include "capture/V4l2Devices.h"
#include "support/SilentListener.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace std::chrono_literals;
using std::chrono::steady_clock;

namespace {

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// A real ffmpeg process that streams a test picture over TCP to the first
// client that connects.
class CStreamServer {
public:
    CStreamServer(int port, SFrameSize size) {
        const std::string source = "testsrc=size=" + std::to_string(size.width) + "x" +
                                   std::to_string(size.height) + ":rate=10";
        const std::string url = "tcp://127.0.0.1:" + std::to_string(port) + "?listen=1";
        std::vector<std::string> args = {"ffmpeg", "-nostdin", "-loglevel", "error", "-re",
                                         "-f",     "lavfi",    "-i",        source,  "-g",
                                         "5",      "-f",       "mpegts",    url};
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
    }
    ~CStreamServer() { Kill(); }
    bool Running() const { return m_pid > 0; }
    void Signal(int sig) {
        if (m_pid > 0) {
            kill(m_pid, sig);
        }
    }
    void Kill() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

// Connects to the server while it starts up: ffmpeg needs a moment before it listens.
int OpenStream(CFfmpegCaptureSource& source, int port) {
    const std::string url = "tcp://127.0.0.1:" + std::to_string(port);
    const std::map<std::string, std::string> options = {{"analyzeduration", "1000000"},
                                                        {"probesize", "500000"}};
    int opened = 0;
    WaitUntil([&] { return (opened = source.OpenInput(url, "mpegts", options)) == 1; });
    return opened;
}

CFfmpegCaptureSource::Tuning FastTuning() {
    CFfmpegCaptureSource::Tuning t;
    t.reconnectMin = 100ms;
    t.reconnectMax = 1000ms;
    t.openTimeout = 5000ms;
    t.stallTimeout = 3000ms;
    return t;
}

} // namespace

TEST(FfmpegCaptureSource, DeliversFramesOfTheStreamSize) {
    CFfmpegCaptureSource source;
    ASSERT_EQ(source.OpenInput("testsrc=size=640x480:rate=25,realtime", "lavfi"), 1)
        << CaptureErrorText(source.LastError());
    EXPECT_EQ(source.IsOpened(), 1);
    EXPECT_EQ(source.LastError(), 0);
    EXPECT_EQ(source.Size(), (SFrameSize{640, 480}));

    std::vector<uint8_t> frame(FrameBytes(640, 480));
    ASSERT_TRUE(WaitUntil([&] { return source.GrabFrame(frame.data(), frame.size()) == 1; }));
    // A buffer one byte short gets nothing.
    EXPECT_EQ(source.GrabFrame(frame.data(), frame.size() - 1), 0);

    // Frames keep coming, through the display path as well.
    CFrameBuffer buffer;
    ASSERT_TRUE(buffer.Resize(source.Size()));
    const uint64_t before = source.FramesDelivered();
    ASSERT_TRUE(WaitUntil([&] { return source.FramesDelivered() > before + 2; }));
    EXPECT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteOk);

    source.Close();
    EXPECT_EQ(source.IsOpened(), 0);
    EXPECT_EQ(source.GrabFrame(frame.data(), frame.size()), 0);
}

// With a luma worker set, every shared frame carries the luma of its own
// pixels, worked out by the reader; without one it carries none.
TEST(FfmpegCaptureSource, SharedFramesCarryTheLumaOfTheirOwnPixels) {
    const auto green = [](const uint8_t* bgr, uint8_t* luma, std::size_t pixels) {
        for (std::size_t i = 0; i < pixels; ++i)
            luma[i] = bgr[3 * i + 1];
    };
    for (const FrameLumaFn worker : {static_cast<FrameLumaFn>(green), FrameLumaFn{}}) {
        SetFrameLuma(worker);
        CFfmpegCaptureSource source;
        ASSERT_EQ(source.OpenInput("testsrc=size=64x48:rate=25,realtime", "lavfi"), 1);
        SharedFrame frame;
        SFrameSize size{0, 0};
        ASSERT_TRUE(WaitUntil([&] { return source.ShareNewest(frame, size) == 1; }));
        source.Close();
        ASSERT_EQ(frame->size, (SFrameSize{64, 48}));
        if (worker == nullptr) {
            EXPECT_TRUE(frame->luma.empty());
            continue;
        }
        ASSERT_EQ(frame->luma.size(), 64u * 48u);
        for (std::size_t i = 0; i < frame->luma.size(); ++i)
            ASSERT_EQ(frame->luma[i], frame->Bytes()[3 * i + 1]) << "pixel " << i;
    }
}

TEST(FfmpegCaptureSource, FramesAreBgrBottomRowFirst) {
    // Blue over red: the buffer must begin with the red bottom row.
    CFfmpegCaptureSource source;
    ASSERT_EQ(source.OpenInput("color=c=red:s=64x48:r=25,"
                               "drawbox=x=0:y=0:w=64:h=24:c=blue:t=fill,realtime",
                               "lavfi"),
              1);
    std::vector<uint8_t> frame(FrameBytes(64, 48));
    ASSERT_TRUE(WaitUntil([&] { return source.GrabFrame(frame.data(), frame.size()) == 1; }));
    auto near = [](int value, int expected) { return std::abs(value - expected) <= 12; };
    const uint8_t* bottom = frame.data();                 // first row in memory
    const uint8_t* top = frame.data() + 47 * 64 * 3 + 30; // last row in memory
    EXPECT_TRUE(near(bottom[0], 0) && near(bottom[1], 0) && near(bottom[2], 255))
        << int(bottom[0]) << "," << int(bottom[1]) << "," << int(bottom[2]);
    EXPECT_TRUE(near(top[0], 255) && near(top[1], 0) && near(top[2], 0))
        << int(top[0]) << "," << int(top[1]) << "," << int(top[2]);
}

TEST(FfmpegCaptureSource, FailuresMapToCodes) {
    struct Case {
        const char* url;
        const char* format;
        int code;
    };
    const Case cases[] = {
        {"testsrc", "no-such-input-format", kCaptureErrInputFormat},
        {"/nonexistent/camera.mkv", "", kCaptureErrOpenDevice},
        {"no_such_filter=1", "lavfi", kCaptureErrOpenDevice},
        // Sound only: no video stream to show.
        {"sine=frequency=440:duration=1", "lavfi", kCaptureErrVideoStream},
        // Wider than any frame may be: refused before a buffer is asked for.
        {"color=size=16400x16:rate=5", "lavfi", kCaptureErrFrameMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        CFfmpegCaptureSource source;
        EXPECT_EQ(source.OpenInput(c.url, c.format), 0);
        EXPECT_EQ(source.LastError(), c.code);
        EXPECT_EQ(source.IsOpened(), 0);
        std::vector<uint8_t> frame(FrameBytes(320, 240));
        EXPECT_EQ(source.GrabFrame(frame.data(), frame.size()), 0);
    }
}

TEST(FfmpegCaptureSource, OpenOfAnAbsentDevice) {
    CFfmpegCaptureSource source;
    EXPECT_EQ(source.Open("/dev/v4l/by-id/usb-none-video-index0"), 0);
    EXPECT_EQ(source.IsOpened(), 0);
    if (EnumerateV4l2Devices().empty()) {
        // No capture device on this machine at all.
        EXPECT_EQ(source.LastError(), kCaptureErrNoDevice);
    } else {
        EXPECT_EQ(source.LastError(), 0) << "an unknown id is not an error to show";
    }
}

TEST(FfmpegCaptureSource, SilentPeerFailsTheOpenInBoundedTime) {
    // A listener that never sends: the connection succeeds, the probe waits.
    CSilentListener silent;
    ASSERT_GT(silent.Port(), 0);

    CFfmpegCaptureSource::Tuning tuning;
    tuning.openTimeout = 500ms;
    CFfmpegCaptureSource source(tuning);
    const auto start = steady_clock::now();
    EXPECT_EQ(source.OpenInput("tcp://127.0.0.1:" + std::to_string(silent.Port()), "mpegts"), 0);
    EXPECT_NE(source.LastError(), 0);
    EXPECT_LT(steady_clock::now() - start, 20s);
}

TEST(FfmpegCaptureSource, ComesBackAfterItsInputDiesAndReturns) {
    const int port = FreePort();
    auto server = std::make_unique<CStreamServer>(port, SFrameSize{320, 240});
    ASSERT_TRUE(server->Running()) << "ffmpeg is needed for this test";

    CFfmpegCaptureSource source(FastTuning());
    ASSERT_EQ(OpenStream(source, port), 1) << CaptureErrorText(source.LastError());
    EXPECT_EQ(source.Size(), (SFrameSize{320, 240}));
    CFrameBuffer buffer;
    ASSERT_TRUE(buffer.Resize(source.Size()));
    ASSERT_TRUE(WaitUntil([&] { return buffer.WriteFrom(source) == CFrameBuffer::kWriteOk; }));

    // The input dies: grabs fail instead of repeating a frozen picture.
    server->Kill();
    ASSERT_TRUE(WaitUntil([&] { return !source.IsLive(); }));
    std::vector<uint8_t> frame(FrameBytes(320, 240));
    EXPECT_EQ(source.GrabFrame(frame.data(), frame.size()), 0);
    EXPECT_EQ(source.IsOpened(), 1) << "still open: it is reconnecting";

    // It returns, at another size: the source reports it and the frame buffer
    // refuses the new frames until it is resized.
    server = std::make_unique<CStreamServer>(port, SFrameSize{160, 120});
    ASSERT_TRUE(WaitUntil([&] { return source.IsLive(); }, 30s));
    EXPECT_GE(source.ReconnectCount(), 1);
    EXPECT_EQ(source.Size(), (SFrameSize{160, 120}));
    SFrameSize grabbed;
    ASSERT_TRUE(WaitUntil(
        [&] { return source.GrabFrameWithSize(frame.data(), frame.size(), grabbed) == 1; }));
    EXPECT_EQ(grabbed, (SFrameSize{160, 120}));
    EXPECT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteSizeChanged);
    ASSERT_TRUE(buffer.Resize(source.Size()));
    EXPECT_TRUE(WaitUntil([&] { return buffer.WriteFrom(source) == CFrameBuffer::kWriteOk; }));
}

// The pauses between attempts to reopen a lost input follow the source's
// clock: 0.5 s after the first failure, doubling up to 5 s.
TEST(FfmpegCaptureSource, ReconnectionBacksOffInVirtualTime) {
    char folder[] = "/tmp/vigilo-backoff-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string clip = std::string(folder) + "/clip.avi";
    const std::string make = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=5 "
                             "-frames:v 3 -c:v mjpeg " +
                             clip;
    ASSERT_EQ(std::system(make.c_str()), 0) << "ffmpeg is needed for this test";

    CManualClock clock;
    CFfmpegCaptureSource source(CFfmpegCaptureSource::Tuning{}, &clock);
    ASSERT_EQ(source.OpenInput(clip, "avi"), 1) << CaptureErrorText(source.LastError());
    // The clip is gone once it has been read: every reopen fails.
    std::remove(clip.c_str());

    // The reader reaches the end and tries again at once, since it had
    // delivered; that first failure starts the pauses.
    ASSERT_TRUE(WaitUntil([&] { return source.ReopenAttempts() >= 1; }));
    std::this_thread::sleep_for(50ms);
    const int pauses[] = {500, 1000, 2000, 4000, 5000, 5000};
    for (int pause : pauses) {
        const int before = source.ReopenAttempts();
        clock.Advance(pause - 1);
        std::this_thread::sleep_for(20ms); // a wrong pause would show here
        EXPECT_EQ(source.ReopenAttempts(), before) << "pause " << pause;
        clock.Advance(1);
        EXPECT_TRUE(WaitUntil([&] { return source.ReopenAttempts() == before + 1; }))
            << "pause " << pause;
    }
    source.Close();
    rmdir(folder);
}

TEST(FfmpegCaptureSource, CloseIsPromptWhileTheReadIsBlocked) {
    const int port = FreePort();
    CStreamServer server(port, SFrameSize{160, 120});
    ASSERT_TRUE(server.Running());
    CFfmpegCaptureSource::Tuning tuning = FastTuning();
    tuning.stallTimeout = 60000ms; // only Close can end the blocked read
    CFfmpegCaptureSource source(tuning);
    ASSERT_EQ(OpenStream(source, port), 1);
    ASSERT_TRUE(WaitUntil([&] { return source.IsLive(); }));

    // Frozen, not dead: the connection stays open and sends nothing.
    server.Signal(SIGSTOP);
    // Let the reader run dry and block: on a busy machine it may still have
    // a second of pictures queued in the socket, so wait until none come.
    uint64_t frames = source.FramesDelivered();
    for (int quiet = 0, round = 0; quiet < 3 && round < 100; ++round) {
        std::this_thread::sleep_for(100ms);
        const uint64_t now = source.FramesDelivered();
        quiet = now == frames ? quiet + 1 : 0;
        frames = now;
    }
    const auto start = steady_clock::now();
    source.Close();
    EXPECT_LT(steady_clock::now() - start, 5s);
    EXPECT_LE(source.FramesDelivered(), frames + 10);
    server.Signal(SIGCONT);
}

TEST(CaptureSourceFactory, ChoosesTheKindByDeviceId) {
    auto demo = CreateCaptureSource("demo://2", "Demo Camera[2]");
    EXPECT_NE(dynamic_cast<CDemoCaptureSource*>(demo.get()), nullptr);
    EXPECT_EQ(demo->m_deviceId, "demo://2");
    EXPECT_EQ(demo->m_displayName, "Demo Camera[2]");
    EXPECT_EQ(demo->IsOpened(), 0) << "created unopened";

    auto device = CreateCaptureSource("/dev/v4l/by-id/usb-cam-video-index0", "USB Camera");
    EXPECT_NE(dynamic_cast<CFfmpegCaptureSource*>(device.get()), nullptr);
    EXPECT_EQ(device->Size(), (SFrameSize{320, 240})) << "the size before any negotiation";
}
