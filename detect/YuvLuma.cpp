#include "detect/YuvLuma.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The converter's BT.601 YUV-to-RGB coefficients (16.16 fixed point, for
// video-range chroma): V to red, U to blue, U and V to green (subtracted).
constexpr double kCrv = 104597 / 65536.0;
constexpr double kCbu = 132201 / 65536.0;
constexpr double kCgu = 25675 / 65536.0;
constexpr double kCgv = 53279 / 65536.0;
// Luma.h's weights of red, green and blue.
constexpr double kWeightR = 0.2125;
constexpr double kWeightG = 0.7154;
constexpr double kWeightB = 0.0721;

// The sum is kept in 16-bit lanes with 7 fraction bits, lifted by
// kLift levels so that it never goes below zero.
constexpr int kFractionBits = 7;
constexpr int kLift = 80;
// The converter's rounding leaves its picture's luma about a level below
// the exact map's; this keeps both on the same level.
constexpr double kRoundingOffset = -1.0;

// The map in fixed point: each chroma sample's term is worked out as the
// vector code does it, (c - 128) * 128 times a 16-bit weight, high half kept.
struct SLumaMap {
    int yWeight = 0; // per level of Y, in 1/128ths
    int uWeight = 0; // per level of U or V, in 1/65536ths
    int vWeight = 0;
    int constant = 0; // the Y offset and the lift, in 1/128ths
};

SLumaMap MakeMap(bool fullRange) {
    SLumaMap map;
    const double scale = 1 << kFractionBits;
    const double yWeight = fullRange ? 1.0 : 255.0 / 219.0;
    const double yOffset = fullRange ? 0.0 : 16.0;
    // Full-range chroma spans 255 levels where video range spans 224.
    const double chroma = fullRange ? 224.0 / 255.0 : 1.0;
    map.yWeight = static_cast<int>(std::lround(yWeight * scale));
    map.uWeight =
        static_cast<int>(std::lround((kWeightB * kCbu - kWeightG * kCgu) * chroma * 65536));
    map.vWeight =
        static_cast<int>(std::lround((kWeightR * kCrv - kWeightG * kCgv) * chroma * 65536));
    map.constant =
        static_cast<int>(std::lround((kLift + kRoundingOffset) * scale - map.yWeight * yOffset));
    return map;
}

const SLumaMap& MapFor(bool fullRange) {
    static const SLumaMap video = MakeMap(false);
    static const SLumaMap full = MakeMap(true);
    return fullRange ? full : video;
}

// The high half of a signed 16 x 16-bit product, as _mm_mulhi_epi16 gives it.
int MulHigh(int a, int b) {
    return (a * b) >> 16;
}

uint16_t ChromaTerm(int u, int v, const SLumaMap& map) {
    return static_cast<uint16_t>(MulHigh((u - 128) * 128, map.uWeight) +
                                 MulHigh((v - 128) * 128, map.vWeight) + map.constant);
}

uint8_t LumaOf(int y, int chromaTerm, int yWeight) {
    const int sum = static_cast<uint16_t>(y * yWeight + chromaTerm);
    return static_cast<uint8_t>(std::clamp((sum >> kFractionBits) - kLift, 0, 255));
}

// One chroma row's terms, one per pixel: `terms` gets width values.
void ChromaTerms(const uint8_t* u, const uint8_t* v, int width, int shiftX, const SLumaMap& map,
                 uint16_t* terms) {
    int x = 0;
#if defined(__SSE2__)
    if (shiftX <= 1) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i mid = _mm_set1_epi16(128);
        const __m128i uWeight = _mm_set1_epi16(static_cast<int16_t>(map.uWeight));
        const __m128i vWeight = _mm_set1_epi16(static_cast<int16_t>(map.vWeight));
        const __m128i constant = _mm_set1_epi16(static_cast<int16_t>(map.constant));
        const int step = 8 << shiftX; // pixels per 8 chroma samples
        for (; x + step <= width; x += step) {
            const int c = x >> shiftX;
            const __m128i us =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + c)), zero);
            const __m128i vs =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + c)), zero);
            const __m128i tu = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(us, mid), 7), uWeight);
            const __m128i tv = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(vs, mid), 7), vWeight);
            const __m128i term = _mm_add_epi16(_mm_add_epi16(tu, tv), constant);
            if (shiftX == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(terms + x), term);
            } else {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(terms + x),
                                 _mm_unpacklo_epi16(term, term));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(terms + x + 8),
                                 _mm_unpackhi_epi16(term, term));
            }
        }
    }
#endif
    for (; x < width; ++x) {
        const int c = x >> shiftX;
        terms[x] = ChromaTerm(u[c], v[c], map);
    }
}

} // namespace

void LumaFromYuv(const SYuvPicture& p, uint8_t* luma) {
    if (p.width <= 0 || p.height <= 0 || luma == nullptr) {
        return;
    }
    const SLumaMap& map = MapFor(p.fullRange);
    // The chroma terms of one chroma row, one per pixel; rows that share
    // their chroma reuse them.
    thread_local std::vector<uint16_t> terms;
    terms.resize(static_cast<std::size_t>(p.width));
    int chromaRow = -1;
    for (int y = 0; y < p.height; ++y) {
        if ((y >> p.chromaShiftY) != chromaRow) {
            chromaRow = y >> p.chromaShiftY;
            const uint8_t* u = p.planes[1] + static_cast<std::ptrdiff_t>(chromaRow) * p.strides[1];
            const uint8_t* v = p.planes[2] + static_cast<std::ptrdiff_t>(chromaRow) * p.strides[2];
            ChromaTerms(u, v, p.width, p.chromaShiftX, map, terms.data());
        }
        const uint8_t* row = p.planes[0] + static_cast<std::ptrdiff_t>(y) * p.strides[0];
        uint8_t* out = luma + static_cast<std::size_t>(p.height - 1 - y) * p.width;
        const uint16_t* t = terms.data();
        int x = 0;
#if defined(__SSE2__)
        const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(map.yWeight));
        const __m128i zero = _mm_setzero_si128();
        const __m128i lift = _mm_set1_epi16(kLift);
        for (; x + 16 <= p.width; x += 16) {
            const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(ys, zero), weight);
            __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(ys, zero), weight);
            lo = _mm_add_epi16(lo, _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + x)));
            hi = _mm_add_epi16(hi, _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + x + 8)));
            // Below the lift is black; packing saturates above 255.
            lo = _mm_subs_epu16(_mm_srli_epi16(lo, kFractionBits), lift);
            hi = _mm_subs_epu16(_mm_srli_epi16(hi, kFractionBits), lift);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; x < p.width; ++x) {
            out[x] = LumaOf(row[x], t[x], map.yWeight);
        }
    }
}
