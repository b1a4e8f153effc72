// The 100 ms camera tick of the alert dispatcher for a full wall of 16 slots
// of 640 x 480 Demo Camera pictures: with alert services on and a still
// scene, and with motion in every slot on every tick (the actions are no-ops,
// so only the dispatcher's own work is measured). Each case reports its CPU
// time per tick as a share of the 100 ms tick on one core.

#include "alerts/AlertDispatcher.h"
#include "base/Clock.h"
#include "base/Frame.h"
#include "capture/DemoCaptureSource.h"
#include "config/SysData.h"
#include "detect/DeviceFrames.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kDemoWidth = 320;
constexpr int kDemoHeight = 240;
constexpr double kTickNs = 100e6;
// Still pictures per scene, cycled so the sensor noise differs between ticks.
constexpr int kStillFrames = 4;

using Picture = std::vector<uint8_t>;

// The demo scene at `sceneMs`, each pixel doubled to 640 x 480.
Picture RenderLarge(int scene, int64_t sceneMs) {
    Picture small(FrameBytes(kDemoWidth, kDemoHeight));
    CDemoCaptureSource::RenderFrame(scene, sceneMs, small.data());
    Picture large(FrameBytes(kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* src = &small[static_cast<std::size_t>(y / 2) * kDemoWidth * 3];
        uint8_t* dst = &large[static_cast<std::size_t>(y) * kWidth * 3];
        for (int x = 0; x < kWidth; ++x) {
            std::memcpy(dst + x * 3, src + (x / 2) * 3, 3);
        }
    }
    return large;
}

// A moment of the scene's cycle: the middle of its crossing, or well away from it.
int64_t SceneMs(int scene, bool crossing, int still) {
    const int64_t start = CDemoCaptureSource::CrossingStartMs(scene);
    if (crossing) {
        return start + CDemoCaptureSource::kCrossingMs / 2;
    }
    return (start + CDemoCaptureSource::kCrossingMs + 4000 + still * 500) %
           CDemoCaptureSource::kCycleMs;
}

// The pictures of the four scenes: stills, and one frame with the shape in it.
struct SScenes {
    std::array<std::vector<Picture>, CDemoCaptureSource::kSceneCount> still;
    std::array<Picture, CDemoCaptureSource::kSceneCount> shape;

    SScenes() {
        for (int i = 0; i < CDemoCaptureSource::kSceneCount; ++i) {
            for (int s = 0; s < kStillFrames; ++s) {
                still[i].push_back(RenderLarge(i + 1, SceneMs(i + 1, false, s)));
            }
            shape[i] = RenderLarge(i + 1, SceneMs(i + 1, true, 0));
        }
    }
};

const SScenes& Scenes() {
    static const SScenes scenes;
    return scenes;
}

// The controller side: every slot shows a camera with its services on; the
// newest picture is one of the scene's, chosen by the tick.
class CBenchHost : public CDispatchSlots, public CDispatchFrames {
public:
    CBenchHost() {
        for (auto& f : m_frames) {
            f = std::make_unique<CDeviceFrames>();
            f->Resize(kWidth, kHeight);
        }
    }
    bool IsAlertOn(int) const override { return true; }
    int CameraAt(int slot) const override { return slot; }
    CDeviceFrames* DetectorFrames(int slot) override { return m_frames[slot].get(); }
    bool TakeCurrentFrame(int slot) override {
        const Picture& p = *m_newest[slot];
        std::copy(p.begin(), p.end(), m_frames[slot]->CurFrame());
        return true;
    }
    bool IsCameraLost(int) const override { return false; }

    // Tick `tick`'s pictures: a still of each slot's scene, or, with motion,
    // the shape and a still in turn so every tick differs from the reference.
    void Show(int tick, bool motion) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const int scene = slot % CDemoCaptureSource::kSceneCount;
            const bool shape = motion && tick % 2 == 0;
            m_newest[slot] =
                shape ? &Scenes().shape[scene] : &Scenes().still[scene][tick % kStillFrames];
        }
    }

private:
    std::array<std::unique_ptr<CDeviceFrames>, kSlotCount> m_frames;
    std::array<const Picture*, kSlotCount> m_newest{};
};

class CNoActions : public CLocalActions {
public:
    int PlaySound(int) override { return 1; }
    int Snapshot(int) override { return 1; }
    int OpenUrl(int) override { return 1; }
    int RunProgram(int) override { return 1; }
};

int64_t ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

void CameraTick(benchmark::State& state, bool motion) {
    Scenes();
    CManualClock clock;
    clock.SetLocal(2026, 3, 7, 8, 5, 0);
    CSysData sys;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        CCameraData camera;
        camera.m_name = "Demo " + std::to_string(slot + 1);
        camera.SetWebcam();
        camera.m_deviceId = CDemoCaptureSource::IdOfScene(slot % 4 + 1);
        sys.AddCamera(camera); // default motion alerts: snapshot and sound
    }
    CBenchHost host;
    CAlertLockTable locks;
    CNoActions actions;
    int64_t lines = 0;
    CAlertDispatcher dispatcher{SDispatcherParts{sys, clock, host, host, locks, actions,
                                                 [&](const std::string&) { ++lines; }}};
    host.Show(1, false);
    dispatcher.OnCameraTick(); // the first pictures become the references
    lines = 0;
    int tick = 0;
    const int64_t cpuStart = ThreadCpuNs();
    for (auto _ : state) {
        clock.Advance(100);
        host.Show(tick++, motion);
        if (motion) {
            // Released at once, so every tick starts the alerts again.
            locks = CAlertLockTable{};
        }
        dispatcher.OnCameraTick();
    }
    const double cpuPerTick =
        static_cast<double>(ThreadCpuNs() - cpuStart) / static_cast<double>(state.iterations());
    state.counters["tick_share_pct"] = 100.0 * cpuPerTick / kTickNs;
    state.counters["alert_lines_per_tick"] =
        static_cast<double>(lines) / static_cast<double>(state.iterations());
    if (motion && lines == 0) {
        state.SkipWithError("the shape did not fire any motion alert");
    }
    if (!motion && lines != 0) {
        state.SkipWithError("a still scene fired a motion alert");
    }
}

BENCHMARK_CAPTURE(CameraTick, still_16x640x480, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CameraTick, motion_16x640x480, true)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
