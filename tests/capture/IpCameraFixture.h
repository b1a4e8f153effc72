#pragma once

// What the network camera tests share: the test picture, the frame it must
// become, camera settings for the test server and a log of worker fetches.
#include "base/Frame.h"
#include "capture/IpCamera.h"
#include "support/TestHttpServer.h"
#include "support/TestJpeg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ipcamtest {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Generous bound for anything that should happen "soon" on a loaded machine;
// only reached when something is broken.
constexpr auto kPatience = 20s;

inline std::string AsText(const JpegBytes& jpeg) {
    return std::string(jpeg.begin(), jpeg.end());
}

// A quadrant picture larger than the test frame, so it is scaled down.
inline std::string CameraPicture() {
    return AsText(QuadrantJpeg(64, 48));
}

// The frame size of the tests' cameras.
constexpr int kWidth = 32;
constexpr int kHeight = 24;

// The frame shows the quadrant picture, right way up and unmirrored.
inline void ExpectQuadrants(const Bytes& frame) {
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            const int x = kWidth / 4 + qx * kWidth / 2;
            const int y = kHeight / 4 + qy * kHeight / 2;
            // Bottom row first: picture row y is frame row height - 1 - y.
            const std::uint8_t* p =
                &frame[(static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x) * 3];
            SCOPED_TRACE(testing::Message() << "quadrant " << qx << "," << qy);
            EXPECT_NEAR(p[0], kQuadrants[qy][qx].b, 24);
            EXPECT_NEAR(p[1], kQuadrants[qy][qx].g, 24);
            EXPECT_NEAR(p[2], kQuadrants[qy][qx].r, 24);
        }
    }
}

// What a caller's frame holds before a fetch: a fetch that fails leaves it.
inline Bytes Prepared() {
    return Bytes(FrameBytes(kWidth, kHeight), 0x5a);
}

inline SIpCameraSettings Camera(int port, const std::string& path = "snapshot.jpg") {
    SIpCameraSettings settings;
    settings.m_ipUrl = "http://127.0.0.1:" + std::to_string(port) + "/" + path;
    settings.m_ipPort = ClosedTestPort(); // the port in the URL must win
    return settings;
}

// Time-outs no loaded machine reaches.
inline SIpFetchOptions Patient() {
    SIpFetchOptions options;
    options.m_connectTimeoutMs = 10000;
    options.m_receiveTimeoutMs = 10000;
    options.m_totalTimeoutMs = 30000;
    return options;
}

// Counts a worker's completed fetches for the test thread to wait on.
class CFetchLog {
public:
    std::function<void(bool)> Callback() {
        return [this](bool ok) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++(ok ? m_ok : m_failed);
            }
            m_changed.notify_all();
        };
    }
    bool WaitFor(int ok, int failed) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience,
                                  [&] { return m_ok >= ok && m_failed >= failed; });
    }
    int Completed() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ok + m_failed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_ok = 0;
    int m_failed = 0;
};

} // namespace ipcamtest
