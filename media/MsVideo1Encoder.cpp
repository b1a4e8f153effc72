#include "media/MsVideo1Encoder.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// One block's pixels in the order the format stores them: rows from the
// block's bottom up, each from left to right.
struct SBlock {
    int r[16];
    int g[16];
    int b[16];
};

struct SPair {
    uint16_t first = 0;  // the colour of the pixels whose bit is set
    uint16_t second = 0; // the colour of the pixels whose bit is clear
    unsigned bits = 0;   // bit k set: pixel k of the group takes `first`
    int error = 0;       // squared error of the group with these colours
};

inline uint16_t Pack(int r, int g, int b) {
    return static_cast<uint16_t>((r << 10) | (g << 5) | b);
}

inline int Distance(const SBlock& block, int i, int r, int g, int b) {
    const int dr = block.r[i] - r;
    const int dg = block.g[i] - g;
    const int db = block.b[i] - b;
    return dr * dr + dg * dg + db * db;
}

// The rounded mean of the pixels `index[0..count)` of `block` selected by
// `mask` (bit k: index[k]); false when none is selected.
inline bool Mean(const SBlock& block, const int* index, int count, unsigned mask, int& r, int& g,
                 int& b) {
    int n = 0, sr = 0, sg = 0, sb = 0;
    for (int k = 0; k < count; ++k) {
        if (mask & (1u << k)) {
            const int i = index[k];
            sr += block.r[i];
            sg += block.g[i];
            sb += block.b[i];
            ++n;
        }
    }
    if (n == 0)
        return false;
    r = (sr + n / 2) / n;
    g = (sg + n / 2) / n;
    b = (sb + n / 2) / n;
    return true;
}

// Two colours for a group of pixels: split at the mean of the channel that
// spreads most, then one round of assigning each pixel to the nearer colour
// and taking the means again. Close to the best pair for the cost of two
// passes over the group.
SPair FitPair(const SBlock& block, const int* index, int count) {
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0}, sum[3] = {0, 0, 0};
    for (int k = 0; k < count; ++k) {
        const int i = index[k];
        const int v[3] = {block.r[i], block.g[i], block.b[i]};
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], v[c]);
            hi[c] = std::max(hi[c], v[c]);
            sum[c] += v[c];
        }
    }
    int axis = 0;
    for (int c = 1; c < 3; ++c) {
        if (hi[c] - lo[c] > hi[axis] - lo[axis])
            axis = c;
    }
    const int* channel = axis == 0 ? block.r : axis == 1 ? block.g : block.b;
    unsigned mask = 0;
    for (int k = 0; k < count; ++k) {
        if (channel[index[k]] * count > sum[axis])
            mask |= 1u << k;
    }
    const unsigned all = (1u << count) - 1;
    int r0 = 0, g0 = 0, b0 = 0, r1 = 0, g1 = 0, b1 = 0;
    for (int round = 0; round < 2; ++round) {
        const bool hasFirst = Mean(block, index, count, mask, r0, g0, b0);
        const bool hasSecond = Mean(block, index, count, all & ~mask, r1, g1, b1);
        if (!hasFirst) {
            r0 = r1, g0 = g1, b0 = b1;
        }
        if (!hasSecond) {
            r1 = r0, g1 = g0, b1 = b0;
        }
        if (round == 1)
            break;
        unsigned next = 0;
        for (int k = 0; k < count; ++k) {
            if (Distance(block, index[k], r0, g0, b0) < Distance(block, index[k], r1, g1, b1))
                next |= 1u << k;
        }
        if (next == mask)
            break;
        mask = next;
    }
    SPair pair;
    pair.first = Pack(r0, g0, b0);
    pair.second = Pack(r1, g1, b1);
    for (int k = 0; k < count; ++k) {
        const bool first =
            Distance(block, index[k], r0, g0, b0) < Distance(block, index[k], r1, g1, b1);
        if (first)
            pair.bits |= 1u << k;
        pair.error +=
            first ? Distance(block, index[k], r0, g0, b0) : Distance(block, index[k], r1, g1, b1);
    }
    return pair;
}

inline void Put(std::vector<uint8_t>& out, uint16_t word) {
    out.push_back(static_cast<uint8_t>(word & 0xFF));
    out.push_back(static_cast<uint8_t>(word >> 8));
}

// The pixels of the four 2x2 quarters, in the order of their colour pairs:
// bottom-left, bottom-right, top-left, top-right.
constexpr int kQuarter[4][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15}};
constexpr int kWhole[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Bits of each kind of block: the flags word and the colours.
constexpr int kOneColourBits = 16;
constexpr int kTwoColourBits = 48;
constexpr int kEightColourBits = 144;

void EncodeBlock(const SBlock& block, int lambda, std::vector<uint8_t>& out) {
    // One colour: the mean.
    int r = 0, g = 0, b = 0;
    Mean(block, kWhole, 16, 0xFFFF, r, g, b);
    int oneError = 0;
    for (int i = 0; i < 16; ++i)
        oneError += Distance(block, i, r, g, b);
    const uint16_t one = Pack(r, g, b);
    // A colour whose word would read as a skip code is written as a pair.
    const bool oneFits = ((one | 0x8000) >> 10) != 0x21;
    // Two colours cost 32 bits more than one: they cannot pay when one
    // colour's whole error is below what those bits weigh.
    if (oneFits && oneError <= lambda * (kTwoColourBits - kOneColourBits)) {
        Put(out, one | 0x8000);
        return;
    }
    const SPair two = FitPair(block, kWhole, 16);
    const long oneCost = oneFits ? oneError + static_cast<long>(lambda) * kOneColourBits : LONG_MAX;
    const long twoCost = two.error + static_cast<long>(lambda) * kTwoColourBits;
    long best = std::min(oneCost, twoCost);
    SPair quarters[4];
    long eightCost = LONG_MAX;
    // Eight colours only pay where two leave enough error to win back.
    if (two.error > lambda * (kEightColourBits - kTwoColourBits)) {
        int error = 0;
        for (int q = 0; q < 4; ++q) {
            quarters[q] = FitPair(block, kQuarter[q], 4);
            error += quarters[q].error;
        }
        eightCost = error + static_cast<long>(lambda) * kEightColourBits;
        best = std::min(best, eightCost);
    }

    if (best == oneCost) {
        Put(out, one | 0x8000);
    } else if (best == twoCost) {
        // The flags' top bit must be clear, so the last pixel takes the
        // second colour; the first colour's top bit must be clear too.
        uint16_t flags = static_cast<uint16_t>(two.bits);
        uint16_t first = two.first, second = two.second;
        if (flags & 0x8000) {
            flags = static_cast<uint16_t>(~flags);
            std::swap(first, second);
        }
        Put(out, flags);
        Put(out, first);
        Put(out, second);
    } else {
        uint16_t flags = 0;
        uint16_t colours[8];
        for (int q = 0; q < 4; ++q) {
            unsigned bits = quarters[q].bits;
            colours[2 * q] = quarters[q].first;
            colours[2 * q + 1] = quarters[q].second;
            // The last pixel is the last of the top-right quarter.
            if (q == 3 && (bits & 0x8)) {
                bits = ~bits & 0xF;
                std::swap(colours[6], colours[7]);
            }
            for (int k = 0; k < 4; ++k) {
                if (bits & (1u << k))
                    flags |= static_cast<uint16_t>(1u << kQuarter[q][k]);
            }
        }
        // The first colour's top bit tells eight colours from two.
        colours[0] |= 0x8000;
        Put(out, flags);
        for (uint16_t colour : colours)
            Put(out, colour);
    }
}

} // namespace

bool CMsVideo1Encoder::Fits(int width, int height) {
    return width > 0 && height > 0 && width % 4 == 0 && height % 4 == 0;
}

CMsVideo1Encoder::CMsVideo1Encoder(int quality) {
    quality = std::clamp(quality, 0, 100);
    // From 8 (small files) down to 0 (closest picture) per bit.
    m_lambda = (100 - quality) * 8 / 100;
}

void CMsVideo1Encoder::Encode(const uint8_t* pixels, int stride, int width, int height,
                              std::vector<uint8_t>& out) const {
    out.clear();
    out.reserve(static_cast<std::size_t>(width / 4) * (height / 4) * 18);
    SBlock block;
    // Blocks from the picture's bottom up, as the format stores them.
    for (int top = height - 4; top >= 0; top -= 4) {
        for (int left = 0; left < width; left += 4) {
            for (int y = 0; y < 4; ++y) {
                const uint8_t* row =
                    pixels + static_cast<std::ptrdiff_t>(top + 3 - y) * stride + left * 2;
                for (int x = 0; x < 4; ++x) {
                    const int word = row[2 * x] | (row[2 * x + 1] << 8);
                    const int i = y * 4 + x;
                    block.r[i] = (word >> 10) & 31;
                    block.g[i] = (word >> 5) & 31;
                    block.b[i] = word & 31;
                }
            }
            EncodeBlock(block, m_lambda, out);
        }
    }
}
