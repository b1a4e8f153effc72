#pragma once

#include "base/Clock.h"
#include "capture/CaptureSource.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A synthetic camera for tests and demonstrations: a textured still scene that
// a large shape crosses for a few seconds every 20 seconds, with a little
// sensor noise that stays well below the motion detector's change threshold.
// The ids "demo://1" to "demo://4" give four different scenes.
class CDemoCaptureSource : public CCaptureSource {
public:
    static constexpr int kSceneCount = 4;
    static constexpr int64_t kCycleMs = 20000;
    static constexpr int64_t kCrossingMs = 4000;
    // Largest change the noise makes to any channel of a still pixel.
    static constexpr int kNoiseAmplitude = 2;

    // Milliseconds on a monotonic clock. The scene's time starts at Open.

    // Without a clock the source uses the steady clock; tests pass a manual one.
    // Scenes move in `clock`'s time (the system's when null).
    explicit CDemoCaptureSource(const CClock* clock = nullptr);

    int Open(const std::string& deviceId) override;
    int GrabFrameWithSize(uint8_t* buffer, std::size_t bufferBytes, SFrameSize& size) override;
    void Close() override;

    // 1 to 4 for "demo://1" to "demo://4", else 0.
    static int SceneOfId(const std::string& deviceId);
    static std::string IdOfScene(int scene);

    // When, within each cycle, the shape of a scene is in the picture. The
    // scenes cross at different times so that several demo cameras do not all
    // move at once.
    static int64_t CrossingStartMs(int scene);
    static bool IsCrossing(int scene, int64_t sceneMs);

    // The picture of a scene at a time since Open: a pure function, so that
    // tests can step through it without waiting. `frame` holds 320 x 240 x 3.
    static void RenderFrame(int scene, int64_t sceneMs, uint8_t* frame);

private:
    const CClock& m_clock;
    std::mutex m_mutex;
    int m_scene = 0;
    int64_t m_openedAtMs = 0;
};
