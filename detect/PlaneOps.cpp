#include "detect/PlaneOps.h"

#include "detect/MotionKernel.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Out-of-place 3 x 3 minimum or maximum: a vertical pass into `out`, then a
// horizontal pass in place that carries the previous column's value.
template <typename Pick>
void Morph(const uint8_t* in, uint8_t* out, int width, int height, Pick pick) {
    const std::size_t w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = in + w * y;
        const uint8_t* above = y > 0 ? row - w : row;
        const uint8_t* below = y + 1 < height ? row + w : row;
        uint8_t* dst = out + w * y;
        for (std::size_t x = 0; x < w; ++x)
            dst[x] = pick(row[x], pick(above[x], below[x]));
        uint8_t before = dst[0];
        for (std::size_t x = 0; x < w; ++x) {
            const uint8_t here = dst[x];
            const uint8_t after = x + 1 < w ? dst[x + 1] : here;
            dst[x] = pick(here, pick(before, after));
            before = here;
        }
    }
}

} // namespace

std::size_t PlanePixels(int width, int height) {
    if (width <= 0 || height <= 0)
        return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

void LumaPlane(const uint8_t* bgr, uint8_t* luma, int width, int height) {
    LumaPixels(BestMotionKernel(), bgr, luma, PlanePixels(width, height));
}

void AbsDiffPlane(const uint8_t* a, const uint8_t* b, uint8_t* out, int width, int height) {
    const std::size_t n = PlanePixels(width, height);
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
        for (int x = 0; x < width; ++x) {
            const std::size_t i = w * y + x;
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
            if (weights != 0)
                sum /= weights;
            out[i] = static_cast<uint8_t>(std::clamp(sum, 0, 255));
        }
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
    if (pixels == 0 || count == 0)
        return 0.0;
    return static_cast<double>(count) * 100.0 / static_cast<double>(pixels);
}

void ErodedChangeMask(const uint8_t* frameA, const uint8_t* frameB, uint8_t* planeA,
                      uint8_t* planeB, int width, int height) {
    LumaPlane(frameA, planeA, width, height);
    LumaPlane(frameB, planeB, width, height);
    AbsDiffPlane(planeA, planeB, planeB, width, height);
    ThresholdPlane(planeB, planeA, width, height);
    ErodePlane(planeA, planeB, width, height);
}

void PaintChannelMax(uint8_t* bgr, int channel, const uint8_t* plane, uint8_t* channelPlane,
                     int width, int height) {
    TakeChannel(bgr, channel, channelPlane, width, height);
    MaxPlane(channelPlane, plane, channelPlane, width, height);
    PutChannel(channelPlane, channel, bgr, width, height);
}
