#include "capture/DemoCaptureSource.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

namespace {

constexpr int kW = kDefaultFrameWidth;
constexpr int kH = kDefaultFrameHeight;

// The moving shape of each scene, in picture coordinates (row 0 at the top).
struct ShapeStyle {
    int width;
    int height;
    int top;
    bool leftToRight;
    int level; // grey level of the shape: far from the background's range
};

constexpr std::array<ShapeStyle, CDemoCaptureSource::kSceneCount> kShapes = {{
    {130, 170, 40, true, 225},
    {200, 120, 100, false, 20},
    {150, 150, 60, true, 230},
    {170, 150, 50, false, 15},
}};

// Per-scene colour cast of the background, kept small so that its luma stays
// between about 45 and 185 and the shape always differs by more than 15.
constexpr std::array<std::array<int, 3>, CDemoCaptureSource::kSceneCount> kTints = {{
    {10, 0, -10},
    {-8, 4, 12},
    {0, 8, -6},
    {12, -4, 0},
}};

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h =
        a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Smooth value noise over 32-pixel cells, 0 to 255.
int CellNoise(int scene, int x, int y) {
    constexpr int kCell = 32;
    const int cx = x / kCell;
    const int cy = y / kCell;
    const int fx = x % kCell;
    const int fy = y % kCell;
    auto corner = [&](int i, int j) {
        return static_cast<int>(Hash(static_cast<uint32_t>(scene), static_cast<uint32_t>(cx + i),
                                     static_cast<uint32_t>(cy + j) + 1000u) &
                                0xFF);
    };
    const int top = corner(0, 0) * (kCell - fx) + corner(1, 0) * fx;
    const int bottom = corner(0, 1) * (kCell - fx) + corner(1, 1) * fx;
    return (top * (kCell - fy) + bottom * fy) / (kCell * kCell);
}

// Grey level of the still background at a picture position, 60 to 170.
int BackgroundLevel(int scene, int x, int y) {
    // A gradient, soft blotches, a fixed grain and a few still "objects".
    int v = 80 + (scene % 2 == 0 ? x : y) * 30 / (scene % 2 == 0 ? kW : kH);
    v += (CellNoise(scene, x, y) - 128) * 30 / 128;
    v += static_cast<int>(Hash(static_cast<uint32_t>(scene), static_cast<uint32_t>(x),
                               static_cast<uint32_t>(y)) %
                          13) -
         6;
    const int stripe = (x / (20 + 6 * scene) + y / (24 + 4 * scene)) % 5;
    if (stripe == 0) {
        v += 25;
    }
    if (x > 30 * scene && x < 30 * scene + 50 && y > 20 && y < 80) {
        v += 35; // a window or picture frame, different per scene
    }
    return std::clamp(v, 60, 170);
}

const std::vector<uint8_t>& Background(int scene) {
    // Built once per scene: the background never changes.
    static const std::array<std::vector<uint8_t>, CDemoCaptureSource::kSceneCount> backgrounds =
        [] {
            std::array<std::vector<uint8_t>, CDemoCaptureSource::kSceneCount> all;
            for (int s = 1; s <= CDemoCaptureSource::kSceneCount; ++s) {
                auto& bg = all[s - 1];
                bg.resize(FrameBytes(kW, kH));
                const auto& tint = kTints[s - 1];
                for (int y = 0; y < kH; ++y) {
                    uint8_t* row = bg.data() + static_cast<std::size_t>(kH - 1 - y) * kW * 3;
                    for (int x = 0; x < kW; ++x) {
                        const int v = BackgroundLevel(s, x, y);
                        for (int c = 0; c < 3; ++c) {
                            row[x * 3 + c] = static_cast<uint8_t>(v + tint[c]);
                        }
                    }
                }
            }
            return all;
        }();
    return backgrounds[scene - 1];
}

int64_t NowMs(const CClock& clock) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               clock.Monotonic().time_since_epoch())
        .count();
}

} // namespace

CDemoCaptureSource::CDemoCaptureSource(const CClock* clock)
    : m_clock(clock ? *clock : SystemClock()) {}

int CDemoCaptureSource::SceneOfId(const std::string& deviceId) {
    for (int s = 1; s <= kSceneCount; ++s) {
        if (deviceId == IdOfScene(s)) {
            return s;
        }
    }
    return 0;
}

std::string CDemoCaptureSource::IdOfScene(int scene) {
    return "demo://" + std::to_string(scene);
}

int64_t CDemoCaptureSource::CrossingStartMs(int scene) {
    // Every scene is still for the first three seconds after Open.
    return 3000 + (scene - 1) * kCrossingMs;
}

bool CDemoCaptureSource::IsCrossing(int scene, int64_t sceneMs) {
    if (scene < 1 || scene > kSceneCount || sceneMs < 0) {
        return false;
    }
    const int64_t inCycle = sceneMs % kCycleMs;
    const int64_t start = CrossingStartMs(scene);
    return inCycle >= start && inCycle < start + kCrossingMs;
}

void CDemoCaptureSource::RenderFrame(int scene, int64_t sceneMs, uint8_t* frame) {
    scene = std::clamp(scene, 1, kSceneCount);
    sceneMs = std::max<int64_t>(sceneMs, 0);
    std::memcpy(frame, Background(scene).data(), FrameBytes(kW, kH));

    if (IsCrossing(scene, sceneMs)) {
        const ShapeStyle& shape = kShapes[scene - 1];
        const int64_t progress = sceneMs % kCycleMs - CrossingStartMs(scene);
        const int travel = kW + shape.width;
        int left = static_cast<int>(progress * travel / kCrossingMs) - shape.width;
        if (!shape.leftToRight) {
            left = kW - shape.width - left;
        }
        const int x0 = std::max(left, 0);
        const int x1 = std::min(left + shape.width, kW);
        for (int y = shape.top; y < shape.top + shape.height && y < kH; ++y) {
            uint8_t* row = frame + static_cast<std::size_t>(kH - 1 - y) * kW * 3;
            for (int x = x0; x < x1; ++x) {
                // A faint texture on the shape, so it looks like a thing and
                // not a hole; still far from the background's levels.
                const int shade = ((x - left) / 8 + (y - shape.top) / 8) % 2 == 0 ? 0 : 8;
                const int v = shape.level > 128 ? shape.level - shade : shape.level + shade;
                row[x * 3 + 0] = static_cast<uint8_t>(v);
                row[x * 3 + 1] = static_cast<uint8_t>(v);
                row[x * 3 + 2] = static_cast<uint8_t>(v);
            }
        }
    }

    // Sensor noise: the same small offset on the three channels of a pixel,
    // new every 100 ms. Two frames of a still scene differ by at most twice
    // the amplitude in luma, far below the change threshold of 15.
    const uint32_t tick = static_cast<uint32_t>(sceneMs / 100);
    const std::size_t pixels = static_cast<std::size_t>(kW) * kH;
    for (std::size_t i = 0; i < pixels; ++i) {
        const int noise = static_cast<int>(Hash(static_cast<uint32_t>(i), tick,
                                                static_cast<uint32_t>(scene) + 77u) %
                                           (2 * kNoiseAmplitude + 1)) -
                          kNoiseAmplitude;
        if (noise == 0) {
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            uint8_t& b = frame[i * 3 + c];
            b = static_cast<uint8_t>(std::clamp(b + noise, 0, 255));
        }
    }
}

int CDemoCaptureSource::Open(const std::string& deviceId) {
    const int scene = SceneOfId(deviceId);
    std::lock_guard lock(m_mutex);
    SetLastError(0);
    if (scene == 0) {
        // Not one of ours: nothing to report, the camera is just not found.
        return 0;
    }
    m_scene = scene;
    m_openedAtMs = NowMs(m_clock);
    m_deviceId = deviceId;
    SetSize({kW, kH});
    SetOpened(1);
    return 1;
}

int CDemoCaptureSource::GrabFrameWithSize(uint8_t* buffer, std::size_t bufferBytes,
                                          SFrameSize& size) {
    std::lock_guard lock(m_mutex);
    size = Size();
    if (!IsOpened()) {
        return 0;
    }
    if (buffer == nullptr || bufferBytes < FrameBytes(kW, kH)) {
        return 0;
    }
    RenderFrame(m_scene, NowMs(m_clock) - m_openedAtMs, buffer);
    return 1;
}

void CDemoCaptureSource::Close() {
    std::lock_guard lock(m_mutex);
    SetOpened(0);
    m_scene = 0;
}
