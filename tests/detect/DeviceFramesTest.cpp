#include "DetectTestFrames.h"

#include "detect/DeviceFrames.h"
#include "detect/MotionDetector.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(DeviceFrames, StartsAtTheDefaultSizeWithoutReference) {
    CDeviceFrames frames;
    EXPECT_EQ(frames.FrameWidth(), 320);
    EXPECT_EQ(frames.FrameHeight(), 240);
    EXPECT_EQ(frames.FrameBytes(), 230400u);
    // No reference yet: the first tick takes one instead of comparing the
    // first frame against a black picture.
    EXPECT_EQ(frames.RefBytes(), 0u);
    EXPECT_TRUE(frames.ReferenceSizeChanged());
}

TEST(DeviceFrames, ResizeRejectsImpossibleSizes) {
    CDeviceFrames frames;
    EXPECT_FALSE(frames.Resize(-1, 10));
    EXPECT_FALSE(frames.Resize(10, 16385));
    EXPECT_EQ(frames.FrameWidth(), 320);
    EXPECT_EQ(frames.FrameBytes(), 230400u);
    EXPECT_TRUE(frames.Resize(0, 0));
    EXPECT_EQ(frames.FrameBytes(), 0u);
}

// A re-created reference holds the current frame, so the next comparison
// sees no change rather than the whole picture.
TEST(DeviceFrames, RecreatedReferenceHoldsTheCurrentFrame) {
    CDeviceFrames frames;
    frames.RecreateReference();
    ASSERT_TRUE(frames.Resize(64, 48));
    EXPECT_TRUE(frames.ReferenceSizeChanged());
    std::fill_n(frames.CurFrame(), frames.FrameBytes(), uint8_t{200});
    frames.RecreateReference();
    EXPECT_FALSE(frames.ReferenceSizeChanged());
    EXPECT_EQ(frames.RefBytes(), frames.FrameBytes());
    EXPECT_TRUE(
        std::equal(frames.RefFrame(), frames.RefFrame() + frames.RefBytes(), frames.CurFrame()));
    EXPECT_EQ(MotionRatio(frames), 0.0);
}

TEST(DeviceFrames, CopyCurrentToReferenceFollowsASizeChange) {
    CDeviceFrames frames;
    frames.RecreateReference();
    ASSERT_TRUE(frames.Resize(10, 10));
    std::fill_n(frames.CurFrame(), frames.FrameBytes(), uint8_t{7});
    frames.CopyCurrentToReference();
    EXPECT_EQ(frames.RefBytes(), 300u);
    EXPECT_EQ(frames.RefFrame()[299], 7);
}

// A camera turned on its side keeps its byte count; the reference must still
// be taken again, or every row would be compared with the wrong pixels.
TEST(DeviceFrames, AReferenceOfTheSameBytesButOtherSidesIsRecreated) {
    CDeviceFrames frames;
    ASSERT_TRUE(frames.Resize(64, 48));
    std::fill_n(frames.CurFrame(), frames.FrameBytes(), uint8_t{9});
    frames.RecreateReference();
    ASSERT_FALSE(frames.ReferenceSizeChanged());
    ASSERT_TRUE(frames.Resize(48, 64));
    EXPECT_TRUE(frames.ReferenceSizeChanged());
    EXPECT_EQ(MotionRatio(frames), 0.0) << "no comparison against a reference of other sides";
    frames.CopyCurrentToReference();
    EXPECT_FALSE(frames.ReferenceSizeChanged());
}

// The detector takes the display's frame without copying it, and a frame
// it shares is never written through it: a caller that writes gets its own.
TEST(DeviceFrames, ASharedFrameIsReadInPlaceAndCopiedOnlyForWriting) {
    CDeviceFrames frames;
    ASSERT_TRUE(frames.Resize(8, 4));
    auto pixels = std::make_shared<SFramePixels>();
    pixels->size = {8, 4};
    pixels->WritableBytes().assign(frames.FrameBytes(), 50);
    const SharedFrame shared = pixels;

    auto wrongSize = std::make_shared<SFramePixels>(pixels->Bytes(), SFrameSize{4, 8});
    EXPECT_FALSE(frames.ShareCurrent(wrongSize)) << "the same bytes but other sides";
    EXPECT_FALSE(frames.ShareCurrent(nullptr));
    ASSERT_TRUE(frames.ShareCurrent(shared));
    const CDeviceFrames& reading = frames;
    EXPECT_EQ(reading.CurFrame(), shared->Bytes().data());

    frames.CopyCurrentToReference();
    EXPECT_EQ(frames.RefFrame(), shared->Bytes().data()) << "the reference shares it too";
    EXPECT_EQ(MotionRatio(frames), 0.0);

    uint8_t* own = frames.CurFrame();
    EXPECT_NE(own, shared->Bytes().data());
    EXPECT_EQ(own[0], 50) << "the copy holds the shared picture";
    std::fill_n(own, frames.FrameBytes(), uint8_t{200});
    EXPECT_EQ(shared->Bytes()[0], 50);
    EXPECT_EQ(frames.RefFrame()[0], 50);
    EXPECT_GT(MotionRatio(frames), 50.0);
}

} // namespace
