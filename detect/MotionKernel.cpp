/*
 * Chooses and runs the motion kernel: a CPU check picks AVX2 once, and each entry point falls back
 * to the portable loops when AVX2 is not asked for or not present. The portable count builds
 * one-bit change rows into a three-slot ring and ORs in ignored pixels. It erodes and counts each
 * row once the row below exists, then ends with the last row against the outside. Both kernels
 * share Luma and the MaskRows helpers.
 */
#include "detect/MotionKernel.h"

#include "detect/Luma.h"
#include "detect/MaskRows.h"
#include "detect/MotionKernelAvx2.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace {

bool CpuHasAvx2() {
    // Initialises the feature data that __builtin_cpu_supports reads; the vector path needs popcnt
    // as well as AVX2.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

// kBytes per pixel of `cur`: 3 for a BGR frame, 1 for its luma.
template <int kBytes>
void MaskRowPortable(const uint8_t* cur, const uint8_t* refLuma, int width, uint64_t* row) {
    const std::size_t words = MaskRowWords(width);
    for (std::size_t w = 0; w < words; ++w) {
        const int x0 = static_cast<int>(w * 64);
        // n is 64 for every full word and the remainder for the last, e.g. width 100 gives words
        // of 64 and 36 pixels.
        const int n = std::min(64, width - x0);
        uint64_t bits = 0;
        for (int i = 0; i < n; ++i) {
            const std::size_t x = static_cast<std::size_t>(x0 + i);
            const uint8_t* p = cur + kBytes * x;
            const int l = kBytes == 3 ? Luma(p[0], p[1], p[2]) : p[0];
            const int diff = std::abs(l - int(refLuma[x]));
            // e.g. luma 120 against reference 100 sets the bit, while 110 does not.
            bits |= uint64_t{diff >= 15} << i;
        }
        row[w] = bits;
    }
    // Padding bits read as changed, so the rightmost real pixel is not eroded by the border.
    row[words - 1] |= LastWordPadding(width);
}

// A null neighbour row lies outside the picture and is left out. With a
// mask, only the examined survivors of the middle row count.
template <bool kMasked>
std::size_t CountRowPortable(const uint64_t* above, const uint64_t* row, const uint64_t* below,
                             std::size_t words, uint64_t lastPixels, const uint64_t* examined) {
    const auto column = [&](std::size_t i) {
        uint64_t v = row[i];
        if (above)
            v &= above[i];
        if (below)
            v &= below[i];
        return v;
    };
    std::size_t count = 0;
    // All ones stands for the column left of pixel 0, which lies outside the picture.
    uint64_t before = ~uint64_t{0};
    uint64_t v = column(0);
    for (std::size_t i = 0; i < words; ++i) {
        const uint64_t after = i + 1 < words ? column(i + 1) : ~uint64_t{0};
        uint64_t eroded = ErodedWord(before, v, after);
        // Padding bits survive erosion, so they are cleared before counting.
        if (i + 1 == words)
            eroded &= lastPixels;
        if constexpr (kMasked)
            eroded &= examined[i];
        count += static_cast<std::size_t>(std::popcount(eroded));
        before = v;
        v = after;
    }
    return count;
}

template <bool kMasked, int kBytes>
std::size_t CountErodedPortable(const uint8_t* cur, const uint8_t* refLuma, int width, int height,
                                uint64_t* maskRows, const uint64_t* examined) {
    const std::size_t words = MaskRowWords(width);
    const uint64_t lastPixels = LastWordPixels(width);
    // Row y lives in slot y % 3, e.g. row 4 overwrites row 1, which row 3's count no longer needs.
    const auto slot = [&](int y) { return maskRows + static_cast<std::size_t>(y % 3) * words; };
    const std::size_t stride = static_cast<std::size_t>(width);
    std::size_t count = 0;
    const auto examinedRow = [&](int y) {
        return kMasked ? examined + static_cast<std::size_t>(y) * words : nullptr;
    };
    for (int y = 0; y < height; ++y) {
        MaskRowPortable<kBytes>(cur + kBytes * stride * y, refLuma + stride * y, width, slot(y));
        if constexpr (kMasked) {
            // Ignored pixels read as changed, as the picture's outside does.
            for (std::size_t w = 0; w < words; ++w)
                slot(y)[w] |= ~examinedRow(y)[w];
        }
        // Row y - 1 is counted once its lower neighbour y is built; the first row has no row above
        // and passes null.
        if (y >= 1)
            count += CountRowPortable<kMasked>(y >= 2 ? slot(y - 2) : nullptr, slot(y - 1), slot(y),
                                               words, lastPixels, examinedRow(y - 1));
    }
    // The last row has no row below; for height 1 it has neither neighbour.
    count += CountRowPortable<kMasked>(height >= 2 ? slot(height - 2) : nullptr, slot(height - 1),
                                       nullptr, words, lastPixels, examinedRow(height - 1));
    return count;
}

} // namespace

bool MotionKernelSupported(EMotionKernel kernel) {
    switch (kernel) {
    case EMotionKernel::Portable:
        return true;
    case EMotionKernel::Avx2: {
        // The static makes the CPU check run only once.
        static const bool hasAvx2 = CpuHasAvx2();
        return hasAvx2;
    }
    }
    return false;
}

EMotionKernel BestMotionKernel() {
    static const EMotionKernel best =
        MotionKernelSupported(EMotionKernel::Avx2) ? EMotionKernel::Avx2 : EMotionKernel::Portable;
    return best;
}

void LumaPixels(EMotionKernel kernel, const uint8_t* bgr, uint8_t* luma, std::size_t pixels) {
    // Asking for AVX2 on a CPU without it falls through to the scalar loop.
    if (kernel == EMotionKernel::Avx2 && MotionKernelSupported(kernel)) {
        LumaPixelsAvx2(bgr, luma, pixels);
        return;
    }
    for (std::size_t i = 0; i < pixels; ++i)
        luma[i] = Luma(bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2]);
}

namespace {

template <int kBytes>
std::size_t CountEroded(EMotionKernel kernel, const uint8_t* cur, const uint8_t* refLuma, int width,
                        int height, uint64_t* maskRows, const uint64_t* examined) {
    // Returning here keeps words - 1 in the row builders from wrapping for zero width.
    if (width <= 0 || height <= 0)
        return 0;
    const bool avx2 = kernel == EMotionKernel::Avx2 && MotionKernelSupported(kernel);
    if (avx2)
        return CountErodedAvx2(cur, kBytes, refLuma, width, height, maskRows, examined);
    // Separate instantiations keep any mask test out of the unmasked pass.
    if (examined != nullptr)
        return CountErodedPortable<true, kBytes>(cur, refLuma, width, height, maskRows, examined);
    return CountErodedPortable<false, kBytes>(cur, refLuma, width, height, maskRows, nullptr);
}

} // namespace

std::size_t CountErodedChanges(EMotionKernel kernel, const uint8_t* cur, const uint8_t* refLuma,
                               int width, int height, uint64_t* maskRows,
                               const uint64_t* examined) {
    return CountEroded<3>(kernel, cur, refLuma, width, height, maskRows, examined);
}

std::size_t CountErodedLumaChanges(EMotionKernel kernel, const uint8_t* curLuma,
                                   const uint8_t* refLuma, int width, int height,
                                   uint64_t* maskRows, const uint64_t* examined) {
    return CountEroded<1>(kernel, curLuma, refLuma, width, height, maskRows, examined);
}
