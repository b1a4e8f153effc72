#include "capture/DemoCaptureSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;

constexpr int kW = kDefaultFrameWidth;
constexpr int kH = kDefaultFrameHeight;

// The motion detector's rule, written out small here so these tests do not
// depend on a higher layer: BT.709 luma truncated, a pixel changes at a luma
// difference of 15 or more, a 3 x 3 erosion clipped at the border, and the
// share of surviving pixels in percent.
std::vector<int> Luma(const Frame& f) {
    std::vector<int> l(static_cast<std::size_t>(kW) * kH);
    for (std::size_t i = 0; i < l.size(); ++i) {
        l[i] = static_cast<int>(0.0721 * f[i * 3] + 0.7154 * f[i * 3 + 1] + 0.2125 * f[i * 3 + 2]);
    }
    return l;
}

double MotionRatio(const Frame& current, const Frame& reference) {
    const auto a = Luma(current);
    const auto b = Luma(reference);
    std::vector<uint8_t> mask(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        mask[i] = std::abs(a[i] - b[i]) >= 15 ? 255 : 0;
    }
    // Separable erosion: the minimum over a row window, then over a column window.
    std::vector<uint8_t> rows(mask.size());
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            uint8_t m = mask[y * kW + x];
            if (x > 0) {
                m = std::min(m, mask[y * kW + x - 1]);
            }
            if (x + 1 < kW) {
                m = std::min(m, mask[y * kW + x + 1]);
            }
            rows[y * kW + x] = m;
        }
    }
    int count = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            uint8_t m = rows[y * kW + x];
            if (y > 0) {
                m = std::min(m, rows[(y - 1) * kW + x]);
            }
            if (y + 1 < kH) {
                m = std::min(m, rows[(y + 1) * kW + x]);
            }
            count += m >= 128 ? 1 : 0;
        }
    }
    return count * 100.0 / (kW * kH);
}

int MaxLumaDifference(const Frame& a, const Frame& b) {
    const auto la = Luma(a);
    const auto lb = Luma(b);
    int worst = 0;
    for (std::size_t i = 0; i < la.size(); ++i) {
        worst = std::max(worst, std::abs(la[i] - lb[i]));
    }
    return worst;
}

Frame Render(int scene, int64_t ms) {
    Frame f(FrameBytes(kW, kH));
    CDemoCaptureSource::RenderFrame(scene, ms, f.data());
    return f;
}

// A manual clock set in milliseconds since the test began; it only moves on.
struct ManualClock {
    CManualClock clock;
    const CClock::MonoTime origin = clock.Monotonic();
    const CClock* Fn() { return &clock; }
    void Set(int64_t ms) {
        const auto now =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock.Monotonic() - origin);
        clock.Advance(ms - now.count());
    }
};

} // namespace

TEST(DemoCaptureSource, OpensOnlyItsOwnIds) {
    struct Case {
        const char* id;
        int opened;
    };
    const Case cases[] = {
        {"demo://1", 1}, {"demo://2", 1}, {"demo://3", 1},    {"demo://4", 1},
        {"demo://0", 0}, {"demo://5", 0}, {"demo://", 0},     {"demo:/1", 0},
        {"", 0},         {"DEMO://1", 0}, {"/dev/video0", 0}, {"demo://1 ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CDemoCaptureSource source;
        EXPECT_EQ(source.Open(c.id), c.opened);
        EXPECT_EQ(source.IsOpened(), c.opened);
        // An unknown id is "not found", never an error to show.
        EXPECT_EQ(source.LastError(), 0);
        EXPECT_EQ(source.Size(), (SFrameSize{kW, kH}));
        if (c.opened) {
            EXPECT_EQ(source.m_deviceId, c.id);
        }
    }
}

TEST(DemoCaptureSource, GrabRespectsOpenStateAndBufferSize) {
    ManualClock clock;
    CDemoCaptureSource source(clock.Fn());
    Frame frame(FrameBytes(kW, kH) + 16, 0xAB);

    EXPECT_EQ(source.GrabFrame(frame.data(), frame.size()), 0) << "not open yet";

    ASSERT_EQ(source.Open("demo://2"), 1);
    // One byte short: nothing is written at all.
    EXPECT_EQ(source.GrabFrame(frame.data(), FrameBytes(kW, kH) - 1), 0);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint8_t b) { return b == 0xAB; }));
    EXPECT_EQ(source.GrabFrame(nullptr, frame.size()), 0);

    SFrameSize size{0, 0};
    EXPECT_EQ(source.GrabFrameWithSize(frame.data(), frame.size(), size), 1);
    EXPECT_EQ(size, (SFrameSize{kW, kH}));
    // A larger buffer is fine, and the bytes past the frame stay untouched.
    EXPECT_EQ(frame[FrameBytes(kW, kH)], 0xAB);

    source.Close();
    EXPECT_EQ(source.IsOpened(), 0);
    EXPECT_EQ(source.GrabFrame(frame.data(), frame.size()), 0);
    source.Close(); // twice is harmless
}

TEST(DemoCaptureSource, FollowsTheInjectedClockFromOpen) {
    ManualClock clock;
    clock.Set(123456);
    CDemoCaptureSource source(clock.Fn());
    ASSERT_EQ(source.Open("demo://3"), 1);

    for (int64_t t : std::initializer_list<int64_t>{
             0, 100, 2950, CDemoCaptureSource::CrossingStartMs(3) + 1500, 61234}) {
        clock.Set(123456 + t);
        Frame grabbed(FrameBytes(kW, kH));
        ASSERT_EQ(source.GrabFrame(grabbed.data(), grabbed.size()), 1);
        EXPECT_EQ(grabbed, Render(3, t)) << "at " << t << " ms";
    }
}

TEST(DemoCaptureSource, ScenesAreDistinctAndDeterministic) {
    for (int a = 1; a <= CDemoCaptureSource::kSceneCount; ++a) {
        EXPECT_EQ(Render(a, 500), Render(a, 500));
        for (int b = a + 1; b <= CDemoCaptureSource::kSceneCount; ++b) {
            EXPECT_GT(MotionRatio(Render(a, 500), Render(b, 500)), 5.0)
                << "scenes " << a << " and " << b << " look alike";
        }
    }
}

// The scene must give the detector something to find now and then, and
// nothing at all the rest of the time.
TEST(DemoCaptureSource, MotionOnlyWhileTheShapeCrosses) {
    constexpr int kDefaultThresholdPercent = 16;
    for (int scene = 1; scene <= CDemoCaptureSource::kSceneCount; ++scene) {
        SCOPED_TRACE(scene);
        const Frame reference = Render(scene, 0);
        int movingSteps = 0;
        int detectedSteps = 0;
        // Two cycles, sampled every other camera tick.
        for (int64_t t = 100; t < 2 * CDemoCaptureSource::kCycleMs; t += 200) {
            const Frame current = Render(scene, t);
            const double ratio = MotionRatio(current, reference);
            if (!CDemoCaptureSource::IsCrossing(scene, t)) {
                ASSERT_EQ(ratio, 0.0) << "still scene shows motion at " << t << " ms";
                ASSERT_LT(MaxLumaDifference(current, reference), 15) << t;
                continue;
            }
            ++movingSteps;
            detectedSteps += static_cast<int>(ratio) >= kDefaultThresholdPercent ? 1 : 0;
        }
        // 4 s of every 20 s cross, and the shape is large enough to pass the
        // default sensitivity for most of its way.
        EXPECT_EQ(movingSteps, 2 * CDemoCaptureSource::kCrossingMs / 200);
        EXPECT_GT(detectedSteps, movingSteps / 2);
    }
}
