/*
 * Tests the single-byte plane operations on w x h planes. Erode, dilate and the edge filter are
 * compared with direct pixel-by-pixel versions written here, over sizes from 1 x 1 up to 640 wide.
 * Small hand-worked planes pin the exact edge values, the pixelwise operations and the moving of
 * one channel in and out of three-byte pixels.
 */
#include "detect/PlaneOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Plane = std::vector<uint8_t>;

// The 3 x 3 window written out directly, to check the separable form.
Plane Window(const Plane& in, int w, int h, bool takeMax) {
    // The reference visits every pixel's full 3 x 3 window and skips neighbours outside the plane,
    // so border pixels use only the clipped window.
    Plane out(in.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Starting at 255 for the minimum and 0 for the maximum means the pixel's own value
            // always decides at least once.
            uint8_t v = takeMax ? 0 : 255;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const uint8_t n = in[static_cast<std::size_t>(ny) * w + nx];
                    v = takeMax ? std::max(v, n) : std::min(v, n);
                }
            }
            out[static_cast<std::size_t>(y) * w + x] = v;
        }
    }
    return out;
}

TEST(PlaneOps, ErodeAndDilateClipTheWindowAtTheBorder) {
    // Wide enough for the vector loops and their remainders, too.
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 5},  {5, 1},  {2, 2},
                                         {3, 4}, {17, 9}, {67, 5}, {640, 3}};
    // A fixed seed gives the same random planes on every run.
    std::mt19937 rng(3);
    for (const auto& [w, h] : sizes) {
        Plane in(static_cast<std::size_t>(w) * h);
        for (auto& v : in)
            v = static_cast<uint8_t>(rng());
        Plane out(in.size());
        ErodePlane(in.data(), out.data(), w, h);
        EXPECT_EQ(out, Window(in, w, h, false)) << w << "x" << h;
        DilatePlane(in.data(), out.data(), w, h);
        EXPECT_EQ(out, Window(in, w, h, true)) << w << "x" << h;
    }
}

TEST(PlaneOps, EdgeDividesByTheWeightsUsedAtTheBorder) {
    // Worked values: the corner (0, 0) gives (404 - 1 - 0) / 2 = 201. The centre gives 200 - 71 =
    // 129, with no division. Bottom middle gives (160 - 9 - 3 - 50) / 1 = 98.
    const Plane in = {
        101, 1,  7,  //
        0,   50, 30, //
        9,   40, 3,
    };
    // Corner (0,0): (404 - 1 - 0) / 2; centre: 200 - 71, no division; right
    // edge: (120 - 7 - 3 - 50) / 1; negative sums clamp to 0.
    const Plane expected = {
        201, 0,   0,  //
        0,   129, 60, //
        0,   98,  0,
    };
    Plane out(9);
    EdgePlane(in.data(), out.data(), 3, 3);
    EXPECT_EQ(out, expected);

    const Plane single = {200};
    EdgePlane(single.data(), out.data(), 1, 1);
    // A 1 x 1 plane has no neighbours, so 4 * 200 is divided by all four weights and gives the
    // value back.
    EXPECT_EQ(out[0], 200) << "a lone pixel: 4 * v / 4";

    const Plane bright = {0, 0, 0, 0, 255, 0, 0, 0, 0};
    // A lone 255 surrounded by zeros gives 4 * 255 = 1020 at the centre, clamped to 255.
    EdgePlane(bright.data(), out.data(), 3, 3);
    EXPECT_EQ(out[4], 255) << "clamped at 255";
}

// The outline filter pixel by pixel, every weight checked.
Plane Edge(const Plane& in, int w, int h) {
    Plane out(in.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto at = [&](int nx, int ny) {
                return in[static_cast<std::size_t>(ny) * w + nx];
            };
            // Every present neighbour is subtracted and takes one from the weight. A centre pixel
            // has all four neighbours, which leaves a weight of 0 and no division.
            int sum = 4 * at(x, y);
            int weights = 4;
            const int around[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& d : around) {
                const int nx = x + d[0];
                const int ny = y + d[1];
                if (nx >= 0 && ny >= 0 && nx < w && ny < h) {
                    sum -= at(nx, ny);
                    --weights;
                }
            }
            // Division truncates towards zero before the clamp, so a negative quotient still ends
            // at 0.
            if (weights != 0)
                sum /= weights;
            out[static_cast<std::size_t>(y) * w + x] =
                static_cast<uint8_t>(std::clamp(sum, 0, 255));
        }
    }
    return out;
}

TEST(PlaneOps, EdgeAndChannelPaintMatchThePixelByPixelRuleAtEverySize) {
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1},  {1, 3},  {2, 2},
                                         {3, 3}, {33, 4}, {67, 5}, {640, 3}};
    std::mt19937 rng(7);
    for (const auto& [w, h] : sizes) {
        Plane in(static_cast<std::size_t>(w) * h);
        for (auto& v : in)
            v = static_cast<uint8_t>(rng() % 3 == 0 ? 255 : rng());
        Plane out(in.size());
        EdgePlane(in.data(), out.data(), w, h);
        EXPECT_EQ(out, Edge(in, w, h)) << w << "x" << h;

        std::vector<uint8_t> frame(in.size() * 3);
        for (auto& v : frame)
            v = static_cast<uint8_t>(rng());
        for (int channel : {kChannelBlue, kChannelGreen, kChannelRed}) {
            std::vector<uint8_t> painted = frame;
            PaintChannelMax(painted.data(), channel, in.data(), w, h);
            std::vector<uint8_t> expected = frame;
            // PaintChannelMax must raise only the chosen channel of each pixel to the plane's
            // value, leaving lower plane values and the other channels alone.
            for (std::size_t i = 0; i < in.size(); ++i) {
                uint8_t& value = expected[3 * i + channel];
                value = std::max(value, in[i]);
            }
            EXPECT_EQ(painted, expected) << w << "x" << h << " channel " << channel;
        }
    }
}

TEST(PlaneOps, PixelwiseOperations) {
    const Plane a = {0, 14, 15, 200, 255, 100};
    const Plane b = {10, 0, 30, 100, 0, 100};
    Plane out(6);

    // AbsDiffPlane must give the absolute difference of the two planes byte by byte.
    AbsDiffPlane(a.data(), b.data(), out.data(), 3, 2);
    EXPECT_EQ(out, (Plane{10, 14, 15, 100, 255, 0}));
    // Run in place. 14 gives 0 and 15 gives 255, so the threshold sits at 15 and set pixels become
    // 255.
    ThresholdPlane(out.data(), out.data(), 3, 2);
    EXPECT_EQ(out, (Plane{0, 0, 255, 255, 255, 0}));
    MaxPlane(a.data(), b.data(), out.data(), 3, 2);
    EXPECT_EQ(out, (Plane{10, 14, 30, 200, 255, 100}));

    Plane background = a;
    // Each background byte moves one step towards the target: 0 becomes 1 towards 10, 14 becomes
    // 13, 255 becomes 254, and equal values stay.
    MoveTowardsPlane(background.data(), b.data(), 3, 2);
    EXPECT_EQ(background, (Plane{1, 13, 16, 199, 254, 100}));

    // 127 is not counted while 128 and 255 are, so two set pixels are counted.
    EXPECT_EQ(CountSet((Plane{127, 128, 255, 0}).data(), 2, 2), 2u);
    // A zero second argument yields 0.0.
    EXPECT_EQ(ChangedPercent(1, 0, 5), 0.0);
}

TEST(PlaneOps, ChannelsComeOutAndGoBack) {
    std::vector<uint8_t> bgr = {1, 2, 3, 4, 5, 6};
    Plane plane(2);
    // Pixels are three bytes; green is byte 1 and red is byte 2, as the extracted values show.
    TakeChannel(bgr.data(), kChannelGreen, plane.data(), 2, 1);
    EXPECT_EQ(plane, (Plane{2, 5}));
    TakeChannel(bgr.data(), kChannelRed, plane.data(), 2, 1);
    EXPECT_EQ(plane, (Plane{3, 6}));
    const Plane red = {9, 8};
    // Only the red bytes are overwritten; blue and green keep 1, 2 and 4, 5.
    PutChannel(red.data(), kChannelRed, bgr.data(), 2, 1);
    EXPECT_EQ(bgr, (std::vector<uint8_t>{1, 2, 9, 4, 5, 8}));
}

} // namespace
