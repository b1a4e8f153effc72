#include "DetectTestFrames.h"

#include "detect/DeviceFrames.h"
#include "detect/MotionDetector.h"
#include "detect/MotionKernel.h"
#include "detect/MotionMask.h"
#include "detect/MotionReference.h"
#include "detect/MotionView.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// A mask image (top row first) ignoring the w x h rectangle at (x, y).
std::shared_ptr<SMaskImage> IgnoreRect(int width, int height, int x, int y, int w, int h) {
    auto image = std::make_shared<SMaskImage>(SMaskImage::Examined(width, height));
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col)
            image->pixels[static_cast<std::size_t>(row) * width + col] = SMaskImage::kIgnored;
    return image;
}

std::shared_ptr<SMaskImage> RandomMask(int width, int height, uint32_t seed) {
    std::mt19937 rng(seed);
    auto image = std::make_shared<SMaskImage>(SMaskImage::Examined(width, height));
    // Rectangles of every size, and lone ignored pixels.
    std::uniform_int_distribution<int> xs(0, width - 1), ys(0, height - 1), side(1, 40);
    for (int n = 0; n < 6; ++n) {
        const int x = xs(rng), y = ys(rng), w = side(rng), h = side(rng);
        for (int row = y; row < std::min(height, y + h); ++row)
            for (int col = x; col < std::min(width, x + w); ++col)
                image->pixels[static_cast<std::size_t>(row) * width + col] = SMaskImage::kIgnored;
    }
    for (int n = 0; n < width * height / 50 + 1; ++n)
        image->pixels[static_cast<std::size_t>(ys(rng)) * width + xs(rng)] = SMaskImage::kIgnored;
    return image;
}

// The frame-order (bottom row first) plane of a top-first mask image of the same size.
std::vector<uint8_t> FramePlane(const SMaskImage& image) {
    std::vector<uint8_t> plane(image.pixels.size());
    for (int y = 0; y < image.height; ++y)
        std::copy_n(&image.pixels[static_cast<std::size_t>(image.height - 1 - y) * image.width],
                    image.width, &plane[static_cast<std::size_t>(y) * image.width]);
    return plane;
}

class MotionMaskTest : public ::testing::TestWithParam<EMotionKernel> {
protected:
    double Ratio(int width, int height, const std::vector<uint8_t>& ref,
                 const std::vector<uint8_t>& cur, std::shared_ptr<const SMaskImage> mask) {
        LoadFrames(m_frames, width, height, ref, cur);
        m_frames.Mask().SetImage(std::move(mask));
        return MotionRatioWith(m_frames, GetParam());
    }

    CDeviceFrames m_frames;
};

// Frame rows are stored bottom first: picture row r is frame row height-1-r.
void FillPictureRect(std::vector<uint8_t>& frame, int width, int height, int x, int y, int w, int h,
                     uint8_t value) {
    FillRect(frame, width, x, height - y - h, w, h, value, value, value);
}

TEST_P(MotionMaskTest, IgnoredPixelsAreLeftOutOfTheCountAndTheShare) {
    const auto still = GrayFrame(320, 240, 90);
    auto block = still;
    FillPictureRect(block, 320, 240, 200, 50, 100, 100, 250);

    // The block lies in the ignored left part: nothing changed that is examined.
    auto left = IgnoreRect(320, 240, 0, 0, 160, 240);
    auto moved = still;
    FillPictureRect(moved, 320, 240, 20, 50, 100, 100, 250);
    EXPECT_EQ(Ratio(320, 240, still, moved, left), 0.0);

    // In the examined right half the share is taken among its 160 x 240 pixels.
    EXPECT_DOUBLE_EQ(Ratio(320, 240, still, block, left), 98.0 * 98.0 * 100.0 / (160.0 * 240.0));

    // A change over the whole examined half is all of it: the ignored half
    // does not erode the column beside it, as the picture's edge does not.
    auto half = still;
    FillPictureRect(half, 320, 240, 160, 0, 160, 240, 250);
    EXPECT_EQ(Ratio(320, 240, still, half, left), 100.0);

    // Everything ignored: no ratio at all.
    EXPECT_EQ(Ratio(320, 240, still, half, IgnoreRect(320, 240, 0, 0, 320, 240)), 0.0);
}

TEST_P(MotionMaskTest, AgreesWithThePlainMaskedReference) {
    // Widths around the 32- and 64-pixel words and one-row and one-column pictures.
    const int sizes[][2] = {{320, 240}, {65, 7}, {63, 9}, {97, 33}, {1, 17}, {40, 1}, {128, 3}};
    uint32_t seed = 1;
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (int round = 0; round < 4; ++round, ++seed) {
            const SFramePair pair = RandomFramePair(w, h, seed);
            const auto mask = RandomMask(w, h, seed * 7);
            const std::vector<uint8_t> examined = FramePlane(*mask);
            std::vector<uint8_t> a(static_cast<std::size_t>(w) * h), b(a.size());
            const double expected = MotionRatioMaskedReference(
                pair.cur.data(), pair.ref.data(), examined.data(), w, h, a.data(), b.data());
            EXPECT_EQ(Ratio(w, h, pair.ref, pair.cur, mask), expected)
                << w << "x" << h << " seed " << seed;

            // The preview's and the views' plane form gives the same mask.
            std::vector<uint8_t> pa(a.size()), pb(a.size());
            ErodedChangeMaskMasked(pair.cur.data(), pair.ref.data(), examined.data(), pa.data(),
                                   pb.data(), w, h);
            EXPECT_EQ(pb, b) << w << "x" << h << " seed " << seed;
        }
    }
}

TEST_P(MotionMaskTest, AMaskThatIgnoresNothingIsNoMask) {
    const SFramePair pair = RandomFramePair(97, 33, 4);
    const double unmasked = Ratio(97, 33, pair.ref, pair.cur, nullptr);
    EXPECT_EQ(Ratio(97, 33, pair.ref, pair.cur,
                    std::make_shared<SMaskImage>(SMaskImage::Examined(97, 33))),
              unmasked);
    EXPECT_FALSE(m_frames.Mask().Fit(97, 33));
}

INSTANTIATE_TEST_SUITE_P(Kernels, MotionMaskTest, ::testing::ValuesIn(SupportedKernels()),
                         [](const auto& info) { return KernelName(info.param); });

TEST(MotionMaskFit, ScalesToTheFrameAndRefitsWhenTheSizeChanges) {
    // A 4 x 2 image ignoring its top-left quarter (pixels 0,1 of the top row).
    auto image = std::make_shared<SMaskImage>(SMaskImage::Examined(4, 2));
    image->pixels[0] = image->pixels[1] = SMaskImage::kIgnored;
    CMotionMask mask;
    mask.SetImage(image);
    ASSERT_TRUE(mask.Fit(8, 4));
    EXPECT_EQ(mask.Examined(), 32u - 8u);
    // The picture's top rows are the frame's last ones.
    const std::vector<uint8_t> top(mask.Plane() + 2 * 8, mask.Plane() + 4 * 8);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 255, 255, 255, 255,
                                           0, 0, 0, 0, 255, 255, 255, 255};
    EXPECT_EQ(top, expected);
    EXPECT_EQ(mask.Rows()[0], 0xFFu) << "bottom row all examined";
    EXPECT_EQ(mask.Rows()[3], 0xF0u) << "top row ignores its left half";

    ASSERT_TRUE(mask.Fit(640, 480));
    EXPECT_EQ(mask.Examined(), 640u * 480u * 3 / 4);
}

TEST(LightSwitchGuard, OnlyAnOptedInShareAboveTheGuardIsALightingChange) {
    struct SCase {
        double ratio;
        int guard;
        bool lightSwitch;
    };
    const SCase cases[] = {
        {100.0, 0, false},  {95.0, 90, true},  {90.0, 90, false},
        {90.001, 90, true}, {50.0, 90, false}, {100.0, 100, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(IsLightSwitch(c.ratio, c.guard), c.lightSwitch) << c.ratio << " / " << c.guard;
}

TEST(MotionViewMask, TheIndoorViewHighlightsOnlyExaminedPixelsAndDarkensTheRest) {
    const int w = 64, h = 48;
    CMotionViewState state;
    ASSERT_TRUE(state.Fit(w, h));
    state.Mask().SetImage(IgnoreRect(w, h, 0, 0, 32, h));
    const auto still = GrayFrame(w, h, 100);
    auto moved = still;
    FillRect(moved, w, 4, 4, 60, 40, 200, 200, 200); // across both halves

    // The first refresh only records the picture, the second compares.
    auto first = still;
    RenderView(state, 3, first.data());
    auto shown = moved;
    RenderView(state, 3, shown.data());
    ASSERT_TRUE(state.Painted());

    const auto at = [&](const std::vector<uint8_t>& f, int x, int y, int c) {
        return f[(static_cast<std::size_t>(y) * w + x) * 3 + c];
    };
    EXPECT_EQ(at(shown, 10, 20, 1), 200 / 4) << "ignored: darkened, no green";
    EXPECT_EQ(at(shown, 2, 2, 0), 100 / 4);
    EXPECT_EQ(at(shown, 40, 20, 1), 255) << "examined motion is green";
    EXPECT_EQ(at(shown, 40, 20, 0), 200);
}

} // namespace
