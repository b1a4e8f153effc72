/*
 * Tests the motion ratio for each supported kernel: fixed scenes with known percentages, random
 * frame pairs checked against MotionRatioReference, the cached reference luma across reference
 * changes and resizes, and frames that carry their own luma. The fixture loads a pair into
 * CDeviceFrames with LoadFrames, then calls MotionRatioWith with the test's kernel. Plain tests
 * cover the no-reference and empty-picture cases and how IsMotion compares a ratio with its
 * threshold.
 */
#include "DetectTestFrames.h"

#include "detect/DeviceFrames.h"
#include "detect/MotionDetector.h"
#include "detect/MotionKernel.h"
#include "detect/MotionReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The current frame is passed first and the reference second; the two scratch planes hold one byte
// per pixel, width * height each.
double Reference(int width, int height, const std::vector<uint8_t>& ref,
                 const std::vector<uint8_t>& cur) {
    std::vector<uint8_t> a(static_cast<std::size_t>(width) * height);
    std::vector<uint8_t> b(a.size());
    return MotionRatioReference(cur.data(), ref.data(), width, height, a.data(), b.data());
}

class MotionRatioTest : public ::testing::TestWithParam<EMotionKernel> {
protected:
    // m_frames lives as long as the test, so every call reuses the same buffers and cached
    // reference luma, which ReferenceCacheFollowsEveryChange relies on.
    double Ratio(int width, int height, const std::vector<uint8_t>& ref,
                 const std::vector<uint8_t>& cur) {
        LoadFrames(m_frames, width, height, ref, cur);
        return MotionRatioWith(m_frames, GetParam());
    }

    CDeviceFrames m_frames;
};

TEST_P(MotionRatioTest, SmallScenes) {
    const auto still = GrayFrame(320, 240, 90);

    EXPECT_EQ(Ratio(320, 240, still, still), 0.0) << "identical frames";

    auto lone = still;
    FillRect(lone, 320, 160, 120, 1, 1, 255, 255, 255);
    // Erosion drops a changed pixel that has unchanged neighbours, so a lone pixel counts as
    // nothing.
    EXPECT_EQ(Ratio(320, 240, still, lone), 0.0) << "a single changed pixel erodes away";

    auto block = still;
    FillRect(block, 320, 100, 50, 100, 100, 250, 250, 250);
    const double blockRatio = Ratio(320, 240, still, block);
    // The 100 x 100 block loses its one-pixel border to erosion, leaving 98 x 98 = 9604 of 76800
    // pixels, 12.505 percent: below a threshold of 16 and above one of 10.
    EXPECT_DOUBLE_EQ(blockRatio, 98.0 * 98.0 * 100.0 / 76800.0);
    EXPECT_FALSE(IsMotion(blockRatio, 16));
    EXPECT_TRUE(IsMotion(blockRatio, 10));

    // A block touching the picture corner keeps its border pixels: outside
    // neighbours are left out, not counted as unchanged.
    auto corner = still;
    FillRect(corner, 320, 0, 0, 10, 10, 250, 250, 250);
    // Only the block's two inner edges erode, so 9 x 9 = 81 pixels remain, about 0.105 percent.
    EXPECT_DOUBLE_EQ(Ratio(320, 240, still, corner), 9.0 * 9.0 * 100.0 / 76800.0);

    // A uniform shift of 14 stays under the change threshold and 15 reaches it in either
    // direction; with the whole picture changed and its edge not eroding, the ratio is exactly
    // 100.
    EXPECT_EQ(Ratio(320, 240, still, GrayFrame(320, 240, 90 + 14)), 0.0) << "+14 is no change";
    EXPECT_EQ(Ratio(320, 240, still, GrayFrame(320, 240, 90 + 15)), 100.0) << "+15 is";
    EXPECT_EQ(Ratio(320, 240, GrayFrame(320, 240, 105), still), 100.0) << "-15 is";
}

// The fast kernel against the plain five-pass form, on sizes around the
// 32- and 64-pixel blocks and on degenerate pictures.
TEST_P(MotionRatioTest, MatchesReferenceOnOddSizes) {
    const std::pair<int, int> sizes[] = {
        {1, 1},  {2, 3},   {3, 2},   {7, 5},   {1, 40},  {40, 1},    {31, 3},
        {32, 4}, {33, 5},  {63, 2},  {64, 3},  {65, 7},  {95, 4},    {96, 5},
        {97, 3}, {127, 6}, {128, 2}, {129, 9}, {191, 4}, {321, 239}, {640, 480},
    };
    uint32_t seed = 1;
    for (const auto& [w, h] : sizes) {
        for (int round = 0; round < 3; ++round) {
            // The seed rises each round, so odd and even seeds alternate between noise that stays
            // under the threshold and noise that crosses it.
            const auto pair = RandomFramePair(w, h, seed++);
            EXPECT_EQ(Ratio(w, h, pair.ref, pair.cur), Reference(w, h, pair.ref, pair.cur))
                << w << "x" << h << " seed " << seed - 1;
        }
    }
}

// The cached reference luma must follow every change of the reference.
TEST_P(MotionRatioTest, ReferenceCacheFollowsEveryChange) {
    const int w = 67;
    const int h = 23;
    const auto a = RandomFramePair(w, h, 11);
    const auto b = RandomFramePair(w, h, 12);
    const auto check = [&](const std::vector<uint8_t>& ref, const std::vector<uint8_t>& cur,
                           const char* step) {
        // Only the current frame is rewritten, so the reference stays whatever was last taken;
        // `ref` names it for the expected value.
        std::copy(cur.begin(), cur.end(), m_frames.CurFrame());
        EXPECT_EQ(MotionRatioWith(m_frames, GetParam()), Reference(w, h, ref, cur)) << step;
    };

    LoadFrames(m_frames, w, h, a.ref, a.cur);
    check(a.ref, a.cur, "first use");
    check(a.ref, b.cur, "new current frame, same reference");

    // Writing b.ref into the current frame and then copying it makes b.ref the new reference,
    // which the cache must pick up.
    std::copy(b.ref.begin(), b.ref.end(), m_frames.CurFrame());
    m_frames.CopyCurrentToReference();
    check(b.ref, a.cur, "after CopyCurrentToReference");

    // One column wider sets ReferenceSizeChanged, and the ratio is 0 instead of comparing against
    // the old reference.
    ASSERT_TRUE(m_frames.Resize(w + 1, h));
    EXPECT_TRUE(m_frames.ReferenceSizeChanged());
    EXPECT_EQ(MotionRatioWith(m_frames, GetParam()), 0.0) << "no ratio across a size change";
    // Going back to the reference's size clears the flag without taking a new reference, so b.ref
    // is compared again.
    ASSERT_TRUE(m_frames.Resize(w, h));
    std::copy(a.cur.begin(), a.cur.end(), m_frames.CurFrame());
    EXPECT_FALSE(m_frames.ReferenceSizeChanged());
    check(b.ref, a.cur, "back to the reference's size");

    std::copy(a.ref.begin(), a.ref.end(), m_frames.CurFrame());
    // RecreateReference takes the current frame, a.ref, as the reference.
    m_frames.RecreateReference();
    check(a.ref, b.cur, "after RecreateReference");
}

// A stream reader hands the detector each frame with its luma already worked
// out; counting from that luma must give exactly what counting from the
// picture gives, with and without a mask.
TEST_P(MotionRatioTest, FramesThatCarryTheirLumaCountTheSame) {
    const std::pair<int, int> sizes[] = {{1, 1}, {7, 5}, {33, 5}, {65, 7}, {97, 3}, {321, 239}};
    uint32_t seed = 100;
    for (const auto& [w, h] : sizes) {
        const std::size_t pixels = static_cast<std::size_t>(w) * h;
        const auto pair = RandomFramePair(w, h, seed++);
        const auto withLuma = [&](const std::vector<uint8_t>& bgr) {
            auto frame = std::make_shared<SFramePixels>();
            frame->WritableBytes() = bgr;
            frame->size = {w, h};
            frame->luma.resize(pixels);
            // The carried luma comes from the same kernel under test, so both counting paths start
            // from identical values.
            LumaPixels(GetParam(), bgr.data(), frame->luma.data(), pixels);
            return frame;
        };
        const SharedFrame ref = withLuma(pair.ref);
        const SharedFrame cur = withLuma(pair.cur);

        ASSERT_TRUE(m_frames.Resize(w, h));
        // The reference is shared from `ref` together with its luma, then `cur` is shared as the
        // current frame, so CurLuma is non-null.
        ASSERT_TRUE(m_frames.ShareCurrent(ref));
        m_frames.CopyCurrentToReference();
        ASSERT_TRUE(m_frames.ShareCurrent(cur));
        ASSERT_NE(std::as_const(m_frames).CurLuma(), nullptr);
        EXPECT_EQ(MotionRatioWith(m_frames, GetParam()), Reference(w, h, pair.ref, pair.cur))
            << w << "x" << h;

        // Every third pixel ignored, as a mask does.
        const std::size_t words = MaskRowWords(w);
        // Examined bits are packed 64 pixels to a word, MaskRowWords(w) words a row; bit x % 64 of
        // word x / 64 marks pixel x as examined.
        std::vector<uint64_t> examined(words * h, 0);
        for (std::size_t y = 0; y < static_cast<std::size_t>(h); ++y)
            for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x)
                if ((x + y) % 3 != 0)
                    examined[y * words + x / 64] |= uint64_t{1} << (x % 64);
        // Scratch space of three mask rows, shared by both counting calls.
        std::vector<uint64_t> rows(3 * words);
        const uint64_t* masks[] = {nullptr, examined.data()};
        for (const uint64_t* mask : masks) {
            // The first pass runs unmasked and the second with the mask; CountErodedChanges takes
            // the current BGR picture, while CountErodedLumaChanges takes the current luma.
            const std::size_t fromPicture = CountErodedChanges(
                GetParam(), pair.cur.data(), ref->luma.data(), w, h, rows.data(), mask);
            const std::size_t fromLuma = CountErodedLumaChanges(
                GetParam(), cur->luma.data(), ref->luma.data(), w, h, rows.data(), mask);
            EXPECT_EQ(fromLuma, fromPicture) << w << "x" << h << (mask ? " masked" : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, MotionRatioTest, ::testing::ValuesIn(SupportedKernels()),
                         [](const auto& info) { return KernelName(info.param); });

TEST(MotionRatio, EmptyPictureAndSizeChangeGiveZero) {
    CDeviceFrames frames;
    // A default CDeviceFrames has no reference bytes yet, so nothing is compared.
    EXPECT_EQ(MotionRatio(frames), 0.0) << "no reference yet";
    frames.RecreateReference();
    ASSERT_TRUE(frames.Resize(0, 0));
    frames.RecreateReference();
    EXPECT_EQ(MotionRatio(frames), 0.0);
}

TEST(MotionRatio, IsMotionTruncatesTheRatio) {
    struct SCase {
        double ratio;
        int p;
        bool motion;
    };
    // IsMotion truncates the ratio before comparing it: 15.99 becomes 15, below 16; 12.505 becomes
    // 12, at least 10; NaN is never motion.
    const SCase cases[] = {
        {0.0, 1, false},     {15.99, 16, false},
        {16.0, 16, true},    {16.5, 16, true},
        {12.505, 10, true},  {100.0, 50, true},
        {49.999, 50, false}, {std::numeric_limits<double>::quiet_NaN(), 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMotion(c.ratio, c.p), c.motion) << c.ratio << " vs " << c.p;
}

} // namespace
