#include "detect/MotionKernelAvx2.h"

#include "detect/Luma.h"
#include "detect/MaskRows.h"

#include <immintrin.h>

#include <cstring>

// Only the functions marked here use AVX2; the rest of the program stays
// plain x86-64 and reaches them after a CPU check.
#define VIGILO_AVX2 __attribute__((target("avx2,popcnt")))

namespace {

// Luma of 8 pixels: lane 0 holds pixels 0..3 from byte 0 of its 16 bytes,
// lane 1 the next four from byte 4 (loaded 4 bytes early so that the last
// group of a row never reads past its pixels).
VIGILO_AVX2 inline __m256i LumaGroup(const uint8_t* lane0, const uint8_t* lane1) {
    // Per pixel j: B, 0, G, 0 as two 16-bit words, and B, G, R, 0 as a key.
    const __m256i shuffleBg =
        _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, //
                         4, -1, 5, -1, 7, -1, 8, -1, 10, -1, 11, -1, 13, -1, 14, -1);
    const __m256i shuffleKey =
        _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, //
                         4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m256i weightsBg = _mm256_set1_epi32(721 | (7154 << 16));
    const __m256i weightR = _mm256_set1_epi32(2125 << 16);
    const __m256i hashWeights = _mm256_set1_epi32(kLumaHashLow | (kLumaHashHigh << 16));
    const __m256i roundDownLow =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLumaRoundDownKeys));
    const __m256i roundDownHigh =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLumaRoundDownKeys + 8));

    const __m256i px = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(lane1),
                                           reinterpret_cast<const __m128i*>(lane0));
    const __m256i bg = _mm256_shuffle_epi8(px, shuffleBg);
    const __m256i key = _mm256_shuffle_epi8(px, shuffleKey);
    const __m256i sum =
        _mm256_add_epi32(_mm256_madd_epi16(bg, weightsBg), _mm256_madd_epi16(key, weightR));

    // floor(sum / 10000) in single precision: sum is exact as a float, and
    // the float nearest 1e-4 lies just below it, so the product errs
    // downwards by less than half a unit in the last place at whole numbers
    // and stays more than 0.00009 below the next one elsewhere.
    const __m256 scaled = _mm256_mul_ps(_mm256_cvtepi32_ps(sum), _mm256_set1_ps(1e-4f));
    const __m256i luma = _mm256_cvttps_epi32(scaled);

    // The fifteen colours that round down: the bucket's low three bits pick
    // within a table half, the hash's sign bit picks the half.
    const __m256i hash = _mm256_madd_epi16(key, hashWeights);
    const __m256i index = _mm256_srli_epi32(hash, kLumaHashShift);
    const __m256 low = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(roundDownLow, index));
    const __m256 high = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(roundDownHigh, index));
    const __m256i expected =
        _mm256_castps_si256(_mm256_blendv_ps(low, high, _mm256_castsi256_ps(hash)));
    return _mm256_add_epi32(luma, _mm256_cmpeq_epi32(key, expected));
}

// Luma of the 32 pixels at p (96 bytes, read no further). Group k covers
// pixels 4k..4k+3 and 16+4k..19+4k so that the packs come out in order.
VIGILO_AVX2 inline __m256i Luma32(const uint8_t* p) {
    const __m256i g0 = LumaGroup(p, p + 44);
    const __m256i g1 = LumaGroup(p + 12, p + 56);
    const __m256i g2 = LumaGroup(p + 24, p + 68);
    const __m256i g3 = LumaGroup(p + 36, p + 80);
    return _mm256_packus_epi16(_mm256_packs_epi32(g0, g1), _mm256_packs_epi32(g2, g3));
}

template <int kBytes>
VIGILO_AVX2 inline uint32_t ChangedBits32(const uint8_t* cur, const uint8_t* refLuma) {
    const __m256i a =
        kBytes == 3 ? Luma32(cur) : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cur));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(refLuma));
    const __m256i diff = _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
    const __m256i changed = _mm256_cmpeq_epi8(_mm256_max_epu8(diff, _mm256_set1_epi8(15)), diff);
    return static_cast<uint32_t>(_mm256_movemask_epi8(changed));
}

template <int kBytes>
VIGILO_AVX2 void MaskRow(const uint8_t* cur, const uint8_t* refLuma, int width, uint64_t* row) {
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const uint32_t bits = ChangedBits32<kBytes>(cur + kBytes * x, refLuma + x);
        std::memcpy(reinterpret_cast<char*>(row) + x / 8, &bits, sizeof bits);
    }
    if (x < width) {
        // Fewer than 32 pixels are left; they share the word x falls in.
        uint64_t& word = row[x / 64];
        word = x % 64 == 0 ? 0 : word & 0xFFFFFFFFu;
        for (; x < width; ++x) {
            const uint8_t* p = cur + kBytes * x;
            const int l = kBytes == 3 ? Luma(p[0], p[1], p[2]) : p[0];
            const int diff = l > refLuma[x] ? l - refLuma[x] : refLuma[x] - l;
            word |= uint64_t{diff >= 15} << (x % 64);
        }
    }
    row[MaskRowWords(width) - 1] |= LastWordPadding(width);
}

template <bool kMasked>
VIGILO_AVX2 std::size_t CountRow(const uint64_t* above, const uint64_t* row, const uint64_t* below,
                                 std::size_t words, uint64_t lastPixels, const uint64_t* examined) {
    // A missing neighbour row lies outside the picture: all ones.
    const uint64_t* a = above ? above : row;
    const uint64_t* b = below ? below : row;
    std::size_t count = 0;
    uint64_t before = ~uint64_t{0};
    uint64_t v = a[0] & row[0] & b[0];
    for (std::size_t i = 0; i + 1 < words; ++i) {
        const uint64_t after = a[i + 1] & row[i + 1] & b[i + 1];
        uint64_t eroded = ErodedWord(before, v, after);
        if constexpr (kMasked)
            eroded &= examined[i];
        count += static_cast<std::size_t>(_mm_popcnt_u64(eroded));
        before = v;
        v = after;
    }
    uint64_t last = ErodedWord(before, v, ~uint64_t{0}) & lastPixels;
    if constexpr (kMasked)
        last &= examined[words - 1];
    count += static_cast<std::size_t>(_mm_popcnt_u64(last));
    return count;
}

template <bool kMasked, int kBytes>
VIGILO_AVX2 std::size_t CountEroded(const uint8_t* cur, const uint8_t* refLuma, int width,
                                    int height, uint64_t* maskRows, const uint64_t* examined) {
    const std::size_t words = MaskRowWords(width);
    const uint64_t lastPixels = LastWordPixels(width);
    const std::size_t stride = static_cast<std::size_t>(width);
    uint64_t* rows[3] = {maskRows, maskRows + words, maskRows + 2 * words};
    const auto examinedRow = [&](int y) {
        return kMasked ? examined + static_cast<std::size_t>(y) * words : nullptr;
    };
    std::size_t count = 0;
    for (int y = 0; y < height; ++y) {
        MaskRow<kBytes>(cur + kBytes * stride * y, refLuma + stride * y, width, rows[y % 3]);
        if constexpr (kMasked) {
            // Ignored pixels read as changed, as the picture's outside does.
            const uint64_t* ex = examinedRow(y);
            uint64_t* row = rows[y % 3];
            for (std::size_t w = 0; w < words; ++w)
                row[w] |= ~ex[w];
        }
        if (y >= 1)
            count += CountRow<kMasked>(y >= 2 ? rows[(y - 2) % 3] : nullptr, rows[(y - 1) % 3],
                                       rows[y % 3], words, lastPixels, examinedRow(y - 1));
    }
    count +=
        CountRow<kMasked>(height >= 2 ? rows[(height - 2) % 3] : nullptr, rows[(height - 1) % 3],
                          nullptr, words, lastPixels, examinedRow(height - 1));
    return count;
}

} // namespace

VIGILO_AVX2 void LumaPixelsAvx2(const uint8_t* bgr, uint8_t* luma, std::size_t pixels) {
    std::size_t i = 0;
    for (; i + 32 <= pixels; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(luma + i), Luma32(bgr + 3 * i));
    for (; i < pixels; ++i)
        luma[i] = Luma(bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2]);
}

VIGILO_AVX2 std::size_t CountErodedAvx2(const uint8_t* cur, int bytesPerPixel,
                                        const uint8_t* refLuma, int width, int height,
                                        uint64_t* maskRows, const uint64_t* examined) {
    if (bytesPerPixel == 1) {
        return examined ? CountEroded<true, 1>(cur, refLuma, width, height, maskRows, examined)
                        : CountEroded<false, 1>(cur, refLuma, width, height, maskRows, nullptr);
    }
    return examined ? CountEroded<true, 3>(cur, refLuma, width, height, maskRows, examined)
                    : CountEroded<false, 3>(cur, refLuma, width, height, maskRows, nullptr);
}
