#pragma once

#include "detect/DeviceFrames.h"
#include "detect/MotionKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Small helpers shared by the detector tests.

inline std::vector<EMotionKernel> SupportedKernels() {
    std::vector<EMotionKernel> kernels{EMotionKernel::Portable};
    if (MotionKernelSupported(EMotionKernel::Avx2))
        kernels.push_back(EMotionKernel::Avx2);
    return kernels;
}

inline std::string KernelName(EMotionKernel kernel) {
    return kernel == EMotionKernel::Avx2 ? "Avx2" : "Portable";
}

inline std::vector<uint8_t> GrayFrame(int width, int height, uint8_t value) {
    return std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 3, value);
}

// Paints a w x h rectangle at (x, y) in one colour.
inline void FillRect(std::vector<uint8_t>& frame, int frameWidth, int x, int y, int w, int h,
                     uint8_t blue, uint8_t green, uint8_t red) {
    for (int row = y; row < y + h; ++row) {
        for (int col = x; col < x + w; ++col) {
            uint8_t* p = &frame[(static_cast<std::size_t>(row) * frameWidth + col) * 3];
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    }
}

// A noisy scene and a second frame that differs from it by noise everywhere
// and by large changes in blobs, so that a mask has changed and unchanged
// areas, lone pixels and edges of every kind. Odd seeds keep the noise under
// the threshold; even ones make it cross the threshold at random.
struct SFramePair {
    std::vector<uint8_t> ref;
    std::vector<uint8_t> cur;
};

inline SFramePair RandomFramePair(int width, int height, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    const int noise = seed % 2 ? 12 : 45;
    std::uniform_int_distribution<int> small(-noise, noise);
    std::uniform_int_distribution<int> large(-255, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    SFramePair pair;
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
    pair.ref.resize(bytes);
    for (auto& b : pair.ref)
        b = static_cast<uint8_t>(byte(rng));
    pair.cur = pair.ref;
    const auto clampAdd = [](uint8_t v, int d) {
        return static_cast<uint8_t>(std::min(255, std::max(0, v + d)));
    };
    for (std::size_t i = 0; i < bytes; ++i)
        pair.cur[i] = clampAdd(pair.cur[i], small(rng));
    std::uniform_int_distribution<int> xs(0, width - 1);
    std::uniform_int_distribution<int> ys(0, height - 1);
    const int blobs = 1 + (width * height) / 200;
    for (int n = 0; n < blobs; ++n) {
        const int bx = xs(rng);
        const int by = ys(rng);
        const int bw = 1 + percent(rng) % 24;
        const int bh = 1 + percent(rng) % 16;
        for (int y = by; y < std::min(height, by + bh); ++y) {
            for (int x = bx; x < std::min(width, bx + bw); ++x) {
                uint8_t* p = &pair.cur[(static_cast<std::size_t>(y) * width + x) * 3];
                for (int c = 0; c < 3; ++c)
                    p[c] = clampAdd(p[c], large(rng));
            }
        }
    }
    // Some lone changed pixels too.
    for (int n = 0; n < blobs; ++n) {
        uint8_t* p = &pair.cur[(static_cast<std::size_t>(ys(rng)) * width + xs(rng)) * 3];
        p[1] = static_cast<uint8_t>(p[1] ^ 0x80);
    }
    return pair;
}

// Device buffers of the given size holding `ref` as reference and `cur` as
// the current frame.
inline void LoadFrames(CDeviceFrames& frames, int width, int height,
                       const std::vector<uint8_t>& ref, const std::vector<uint8_t>& cur) {
    ASSERT_TRUE(frames.Resize(width, height));
    std::copy(ref.begin(), ref.end(), frames.CurFrame());
    frames.CopyCurrentToReference();
    std::copy(cur.begin(), cur.end(), frames.CurFrame());
}
