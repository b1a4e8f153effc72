/*
 * Drives CMotionPreview::Tick with 100 x 100 frames of three bytes per pixel, built by GrayFrame
 * and FillRect. Ticks alternate between one that is not measured and one that compares with the
 * earlier frame. The measured tick paints the changed pixels, eroded by one pixel on each side,
 * into the buffer it is given, and reports the ratio as text with a beep flag set against p. A
 * mask from SetMask confines the ratio to examined pixels. The orientation either mirrors the
 * buffer in place or only sets upsideDown.
 */
#include "detect/DetectTestFrames.h"

#include "detect/MotionView.h"
#include "forms/MotionPreview.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kSide = 100; // 10000 pixels: each surviving pixel is 0.01 %

std::vector<uint8_t> StillFrame() {
    return GrayFrame(kSide, kSide, 80);
}

// A changed block of w x h pixels erodes to (w - 2) x (h - 2).
std::vector<uint8_t> FrameWithBlock(int w, int h, uint8_t level = 20) {
    auto frame = StillFrame();
    FillRect(frame, kSide, 10, 10, w, h, level, level, level);
    return frame;
}

// Takes the frame by value, so Tick paints a scratch copy and the caller's frame never changes.
SMotionPreviewTick Tick(CMotionPreview& preview, std::vector<uint8_t> frame, int p,
                        int orientation = kViewNormal) {
    return preview.Tick(frame.data(), kSide, kSide, orientation, p);
}

TEST(MotionPreview, MeasuresEverySecondTickAndBeepsAboveThreshold) {
    struct SCase {
        int w, h, p;
        const char* text;
        bool beep;
    };
    // Ratios are over 10000 pixels: 41 x 43 erodes to 1599 pixels, 15.99 %, which is under 16 and
    // stays silent. 33 x 50 gives 1650, 16.5 %, which beeps at 16 but not at 17. A 2 x 2 block
    // erodes to nothing.
    const SCase cases[] = {
        {41, 43, 16, "15.990%", false}, // 39 x 41 = 1599 pixels
        {35, 52, 16, "16.500%", true},  // 33 x 50 = 1650
        {35, 52, 17, "16.500%", false},
        {2, 2, 1, "0.000%", false},
    };
    for (const auto& c : cases) {
        CMotionPreview preview;
        const auto first = Tick(preview, StillFrame(), c.p);
        EXPECT_FALSE(first.measured);
        EXPECT_FALSE(first.beep);
        const auto second = Tick(preview, FrameWithBlock(c.w, c.h), c.p);
        EXPECT_TRUE(second.measured);
        EXPECT_EQ(second.ratioText, c.text);
        EXPECT_EQ(second.beep, c.beep) << c.text << " vs " << c.p;
        EXPECT_FALSE(Tick(preview, StillFrame(), c.p).measured);
    }
}

TEST(MotionPreview, PaintsTheMaskRedButComparesWithTheUnpaintedFrame) {
    CMotionPreview preview;
    Tick(preview, StillFrame(), 16);
    auto moved = FrameWithBlock(30, 30);
    const auto tick = preview.Tick(moved.data(), kSide, kSide, kViewNormal, 16);
    ASSERT_TRUE(tick.measured);
    // Reads the third byte of pixel (x, y), the byte the preview sets to 255 where it found
    // motion.
    const auto red = [&](int x, int y) {
        return moved[(static_cast<std::size_t>(y) * kSide + x) * 3 + 2];
    };
    EXPECT_EQ(red(20, 20), 255);
    // Column 10 is the block's first column, so erosion leaves it unpainted at the block's level
    // of 20.
    EXPECT_EQ(red(10, 20), 20) << "block border eroded away";
    EXPECT_EQ(red(5, 5), 80);

    // An unmeasured tick, then a measured one over two identical unpainted block frames; a ratio
    // of 0 shows that the red painted at the earlier measure is not compared.
    Tick(preview, FrameWithBlock(30, 30), 16);
    const auto again = Tick(preview, FrameWithBlock(30, 30), 16);
    ASSERT_TRUE(again.measured);
    EXPECT_EQ(again.ratioText, "0.000%") << "the painted mask is not motion";
}

TEST(MotionPreview, AppliesTheOrientation) {
    CMotionPreview preview;
    auto frame = StillFrame();
    FillRect(frame, kSide, 0, 0, 1, 1, 1, 2, 3);
    auto copy = frame;
    EXPECT_FALSE(preview.Tick(copy.data(), kSide, kSide, kViewMirror, 16).upsideDown);
    EXPECT_EQ(copy[(kSide - 1) * 3 + 2], 3);
    copy = frame;
    EXPECT_TRUE(preview.Tick(copy.data(), kSide, kSide, kViewTopDownMirror, 16).upsideDown);
    EXPECT_EQ(copy[(kSide - 1) * 3 + 2], 3);
    copy = frame;
    EXPECT_TRUE(preview.Tick(copy.data(), kSide, kSide, kViewTopDown, 16).upsideDown);
    EXPECT_EQ(copy, frame);
}

TEST(MotionPreview, SizeChangeStartsOver) {
    CMotionPreview preview;
    Tick(preview, StillFrame(), 16);
    auto small = GrayFrame(10, 10, 80);
    // A new size throws away the stored frame, so this tick, which the alternation would have
    // measured, only starts over.
    EXPECT_FALSE(preview.Tick(small.data(), 10, 10, kViewNormal, 16).measured);
    EXPECT_TRUE(preview.Tick(small.data(), 10, 10, kViewNormal, 16).measured);
}

} // namespace

namespace {

// A mask of the preview's size (top row first) ignoring its left half.
std::shared_ptr<SMaskImage> LeftHalfIgnored() {
    auto mask = std::make_shared<SMaskImage>(SMaskImage::Examined(kSide, kSide));
    for (int y = 0; y < kSide; ++y)
        std::fill_n(&mask->pixels[static_cast<std::size_t>(y) * kSide], kSide / 2,
                    SMaskImage::kIgnored);
    return mask;
}

TEST(MotionPreviewMask, TheRatioIsTheDetectorsShareAmongTheExaminedPixels) {
    // The block at x 10..44 lies in the ignored half; at x 60..94 in the examined one.
    auto right = StillFrame();
    // A 35 x 52 block at x 60..94, y 10..61 erodes to 33 x 50 = 1650 pixels, all in the examined
    // half.
    FillRect(right, kSide, 60, 10, 35, 52, 20, 20, 20);
    struct SCase {
        int orientation;
        std::vector<uint8_t> frame;
        const char* text;
    };
    const SCase cases[] = {
        {kViewNormal, FrameWithBlock(35, 52), "0.000%"},
        {kViewNormal, right, "33.000%"}, // 33 x 50 of 5000 examined pixels
        // Mirrored for the eye only: the mask stays where the camera has it.
        {kViewMirror, right, "33.000%"},
        {kViewTopDownMirror, FrameWithBlock(35, 52), "0.000%"},
    };
    for (const SCase& c : cases) {
        CMotionPreview preview;
        preview.SetMask(LeftHalfIgnored());
        Tick(preview, StillFrame(), 16, c.orientation);
        auto shown = c.frame;
        const auto tick = preview.Tick(shown.data(), kSide, kSide, c.orientation, 16);
        EXPECT_EQ(tick.ratioText, c.text) << "orientation " << c.orientation;
        // The ignored half is shown darkened: on the left, or on the right when mirrored.
        const bool mirrored = c.orientation == kViewMirror || c.orientation == kViewTopDownMirror;
        const int dark = mirrored ? kSide - 1 : 0;
        // Row 90 lies below every block. On the ignored side the first byte drops from 80 to 20,
        // while the examined side keeps 80.
        EXPECT_EQ(shown[(static_cast<std::size_t>(90) * kSide + dark) * 3], 80 / 4);
        EXPECT_EQ(shown[(static_cast<std::size_t>(90) * kSide + (kSide - 1 - dark)) * 3], 80);
    }

    // Taking the mask away measures the whole picture again at once.
    CMotionPreview preview;
    preview.SetMask(LeftHalfIgnored());
    Tick(preview, StillFrame(), 16);
    // Removed after the reference tick, so the block at x 10..44 now counts: 1650 of 10000 pixels
    // gives 16.500 %.
    preview.SetMask(nullptr);
    EXPECT_EQ(Tick(preview, FrameWithBlock(35, 52), 16).ratioText, "16.500%");
}

} // namespace
