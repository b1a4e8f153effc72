/*
 * Implements the plane operations that motion detection and the views chain together: luma through
 * the selected motion kernel, absolute difference, threshold, background drift, channel copy and
 * maximum, 3 x 3 erosion and dilation, the outline filter and the set-pixel count. Each operation
 * sizes itself through PlanePixels, so a zero or negative width or height makes it do nothing.
 * ErodedChangeMask chains luma, difference, threshold and erosion over two work planes, ordered so
 * that the erosion never reads the plane it writes. PaintChannelMax raises one BGR channel to a
 * mask's values.
 */
#include "detect/PlaneOps.h"

#include "detect/MotionKernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Out-of-place 3 x 3 minimum or maximum: a vertical pass into a row of its
// own, then a horizontal pass from that row into `out`. Neither pass carries
// a value from one pixel to the next, so both run as vector code.
template <typename Pick>
void Morph(const uint8_t* in, uint8_t* out, int width, int height, Pick pick) {
    // Without this guard, an empty size would make `column` empty and the w - 1 index below would
    // wrap.
    if (width <= 0 || height <= 0)
        return;
    const std::size_t w = static_cast<std::size_t>(width);
    // One row per thread, kept: the views run on every refresh.
    thread_local std::vector<uint8_t> column;
    column.resize(w);
    uint8_t* v = column.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = in + w * y;
        // At the top and bottom rows the row itself stands in for the missing neighbour. The min
        // or max of a value with itself is that value, so this equals leaving the neighbour out.
        const uint8_t* above = y > 0 ? row - w : row;
        const uint8_t* below = y + 1 < height ? row + w : row;
        for (std::size_t x = 0; x < w; ++x)
            v[x] = pick(row[x], pick(above[x], below[x]));
        uint8_t* dst = out + w * y;
        // A single column has no horizontal neighbours, so the vertical result is final.
        if (w == 1) {
            dst[0] = v[0];
            continue;
        }
        // The first and last pixels have one horizontal neighbour each, so they pick over two
        // values.
        dst[0] = pick(v[0], v[1]);
        for (std::size_t x = 1; x + 1 < w; ++x)
            dst[x] = pick(v[x], pick(v[x - 1], v[x + 1]));
        dst[w - 1] = pick(v[w - 2], v[w - 1]);
    }
}

// The outline filter at one pixel, with the neighbours outside the picture
// left out; the border pixels take this way.
uint8_t EdgeAt(const uint8_t* in, int x, int y, int width, int height) {
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t i = w * y + x;
    // For example, at the top-left corner with value 10, right neighbour 4 and lower neighbour 6:
    // weights become 2, the sum is 40 - 4 - 6 = 30, and the result is 15.
    int sum = 4 * in[i];
    int weights = 4;
    if (x > 0) {
        sum -= in[i - 1];
        --weights;
    }
    if (x + 1 < width) {
        sum -= in[i + 1];
        --weights;
    }
    if (y > 0) {
        sum -= in[i - w];
        --weights;
    }
    if (y + 1 < height) {
        sum -= in[i + w];
        --weights;
    }
    // Weights reach 0 only when all four neighbours exist, and then the plain sum is used.
    if (weights != 0)
        sum /= weights;
    // Negative sums, where the centre is darker than its neighbours, clamp to 0.
    return static_cast<uint8_t>(std::clamp(sum, 0, 255));
}

// A mask is mostly 0, and max(v, 0) is v: runs of eight 0s are skipped
// whole, and only the pixels under the mask are touched.
template <int Channel> void PaintMax(uint8_t* bgr, const uint8_t* plane, std::size_t pixels) {
    std::size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        uint64_t run;
        // memcpy reads eight mask bytes at once without any alignment requirement.
        std::memcpy(&run, plane + i, sizeof run);
        if (run == 0)
            continue;
        for (std::size_t k = i; k < i + 8; ++k) {
            uint8_t& value = bgr[3 * k + Channel];
            value = std::max(value, plane[k]);
        }
    }
    // Handles the tail of fewer than eight pixels one by one.
    for (; i < pixels; ++i) {
        uint8_t& value = bgr[3 * i + Channel];
        value = std::max(value, plane[i]);
    }
}

} // namespace

std::size_t PlanePixels(int width, int height) {
    if (width <= 0 || height <= 0)
        return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

void LumaPlane(const uint8_t* bgr, uint8_t* luma, int width, int height) {
    // Delegates to whichever kernel BestMotionKernel selects.
    LumaPixels(BestMotionKernel(), bgr, luma, PlanePixels(width, height));
}

void AbsDiffPlane(const uint8_t* a, const uint8_t* b, uint8_t* out, int width, int height) {
    const std::size_t n = PlanePixels(width, height);
    // Compares before subtracting so the unsigned values never wrap; for example, 3 and 10 give 7
    // either way round.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
}

void ThresholdPlane(const uint8_t* in, uint8_t* out, int width, int height) {
    const std::size_t n = PlanePixels(width, height);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = in[i] >= kChangedLevel ? kMaskSet : 0;
}

void ErodePlane(const uint8_t* in, uint8_t* out, int width, int height) {
    Morph(in, out, width, height, [](uint8_t a, uint8_t b) { return std::min(a, b); });
}

void DilatePlane(const uint8_t* in, uint8_t* out, int width, int height) {
    Morph(in, out, width, height, [](uint8_t a, uint8_t b) { return std::max(a, b); });
}

void MoveTowardsPlane(uint8_t* background, const uint8_t* target, int width, int height) {
    const std::size_t n = PlanePixels(width, height);
    for (std::size_t i = 0; i < n; ++i)
        background[i] = static_cast<uint8_t>(background[i] + (background[i] < target[i]) -
                                             (background[i] > target[i]));
}

void TakeChannel(const uint8_t* bgr, int channel, uint8_t* plane, int width, int height) {
    const std::size_t n = PlanePixels(width, height);
    for (std::size_t i = 0; i < n; ++i)
        plane[i] = bgr[3 * i + channel];
}

void PutChannel(const uint8_t* plane, int channel, uint8_t* bgr, int width, int height) {
    const std::size_t n = PlanePixels(width, height);
    for (std::size_t i = 0; i < n; ++i)
        bgr[3 * i + channel] = plane[i];
}

void MaxPlane(const uint8_t* a, const uint8_t* b, uint8_t* out, int width, int height) {
    const std::size_t n = PlanePixels(width, height);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = std::max(a[i], b[i]);
}

void EdgePlane(const uint8_t* in, uint8_t* out, int width, int height) {
    const std::size_t w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        // Border rows, and planes narrower than 3, have missing neighbours and go through EdgeAt.
        if (y == 0 || y + 1 == height || width < 3) {
            for (int x = 0; x < width; ++x)
                out[w * y + x] = EdgeAt(in, x, y, width, height);
            continue;
        }
        // Inside, all four weights are used and their sum is 0: no division.
        const uint8_t* c = in + w * y;
        const uint8_t* up = c - w;
        const uint8_t* down = c + w;
        uint8_t* o = out + w * y;
        o[0] = EdgeAt(in, 0, y, width, height);
        for (std::size_t x = 1; x + 1 < w; ++x) {
            // For example, a centre of 50 with four neighbours of 10 gives 200 - 40 = 160; a
            // centre of 10 with neighbours of 50 gives -160, which clamps to 0.
            const int sum = 4 * c[x] - c[x - 1] - c[x + 1] - up[x] - down[x];
            o[x] = static_cast<uint8_t>(std::clamp(sum, 0, 255));
        }
        o[w - 1] = EdgeAt(in, width - 1, y, width, height);
    }
}

std::size_t CountSet(const uint8_t* plane, int width, int height) {
    const std::size_t n = PlanePixels(width, height);
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        count += plane[i] >= 128 ? 1 : 0;
    return count;
}

double ChangedPercent(std::size_t count, int width, int height) {
    const std::size_t pixels = PlanePixels(width, height);
    // A zero count or an empty picture returns 0 without dividing.
    if (pixels == 0 || count == 0)
        return 0.0;
    return static_cast<double>(count) * 100.0 / static_cast<double>(pixels);
}

void ErodedChangeMask(const uint8_t* frameA, const uint8_t* frameB, uint8_t* planeA,
                      uint8_t* planeB, int width, int height) {
    LumaPlane(frameA, planeA, width, height);
    LumaPlane(frameB, planeB, width, height);
    // planeB is both input and output; each index reads its values before writing, so this is safe
    // in place.
    AbsDiffPlane(planeA, planeB, planeB, width, height);
    // The threshold writes planeA, so the erosion reads planeA and writes planeB, which ErodePlane
    // requires.
    ThresholdPlane(planeB, planeA, width, height);
    ErodePlane(planeA, planeB, width, height);
}

void PaintChannelMax(uint8_t* bgr, int channel, const uint8_t* plane, int width, int height) {
    const std::size_t n = PlanePixels(width, height);
    // Each known channel picks a template with a fixed offset; any other channel value paints
    // nothing.
    if (channel == kChannelBlue)
        PaintMax<kChannelBlue>(bgr, plane, n);
    else if (channel == kChannelGreen)
        PaintMax<kChannelGreen>(bgr, plane, n);
    else if (channel == kChannelRed)
        PaintMax<kChannelRed>(bgr, plane, n);
}
