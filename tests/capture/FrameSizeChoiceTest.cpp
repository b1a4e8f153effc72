/*
 * Covers how a frame size is chosen from what a capture device offers. ChooseFrameSize picks an
 * index and size from a list of SFrameCapability. SizeInRange turns a stepped or continuous range
 * into one size, capped at full HD. CapabilityOfFrameSize converts a V4L2 frame size answer into a
 * capability. For real device lists, MeasureAgainstLargest runs over the list before the choice is
 * made.
 */
#include "capture/FrameSizeChoice.h"
#include "capture/V4l2Devices.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <vector>

TEST(SFrameSizeChoice, PicksPerTheNegotiationRule) {
    // {usable, width, height, maxWidth, maxHeight}
    auto cap = [](bool usable, int w, int h, int mw, int mh) {
        // Fills in only usability and the offered and maximum sizes; every other field keeps its
        // default.
        SFrameCapability c;
        c.usable = usable;
        c.width = w;
        c.height = h;
        c.maxWidth = mw;
        c.maxHeight = mh;
        return c;
    };
    struct Case {
        const char* what;
        std::vector<SFrameCapability> caps;
        int index;
        SFrameSize size;
    };
    // An index of -1 with 320x240 means nothing usable was offered. In the cases, an offer that
    // equals its own maximum is taken at once, and the first such match wins. Without such a
    // match, a later offer that is at least as large as all before it replaces earlier ones: of
    // 640x480, 640x360 and 640x480, index 3 wins. Unusable offers and 0x0 offers never count.
    const Case cases[] = {
        {"the device tells nothing", {}, -1, {320, 240}},
        {"only unusable formats", {cap(false, 1280, 720, 1280, 720)}, -1, {320, 240}},
        {"the largest wins at once",
         {cap(true, 640, 480, 1920, 1080), cap(true, 1920, 1080, 1920, 1080),
          cap(true, 1280, 720, 1920, 1080)},
         1,
         {1920, 1080}},
        {"the first exact match, not a later one",
         {cap(true, 1280, 720, 1280, 720), cap(true, 1280, 720, 1280, 720)},
         0,
         {1280, 720}},
        {"no exact match: the last at least as large as all before",
         {cap(true, 320, 240, 2000, 2000), cap(true, 640, 480, 2000, 2000),
          cap(true, 640, 360, 2000, 2000), cap(true, 640, 480, 2000, 2000)},
         3,
         {640, 480}},
        {"a wider but lower offer does not beat a larger one",
         {cap(true, 800, 600, 0, 0), cap(true, 1024, 200, 0, 0)},
         0,
         {800, 600}},
        {"unusable and empty offers are passed over",
         {cap(false, 1920, 1080, 1920, 1080), cap(true, 0, 0, 0, 0),
          cap(true, 640, 480, 1920, 1080)},
         2,
         {640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case also checks the returned size, not only the index, so a right index with the
        // wrong size fails.
        const SFrameSizeChoice choice = ChooseFrameSize(c.caps);
        EXPECT_EQ(choice.index, c.index);
        EXPECT_EQ(choice.size, c.size);
    }
}

// A device as V4L2 lists it: raw formats first at small sizes, JPEG frames up
// to full HD, and a format we cannot use at an even larger size.
TEST(SFrameSizeChoice, DeviceListChoosesItsLargestUsableOffer) {
    // The maximum fields are left at their defaults here. The comparison against the list is done
    // by MeasureAgainstLargest below.
    auto offer = [](uint32_t fourcc, bool usable, int w, int h) {
        SFrameCapability c;
        c.pixelFormat = fourcc;
        c.usable = usable;
        c.width = w;
        c.height = h;
        return c;
    };
    std::vector<SFrameCapability> caps = {
        offer(V4L2_PIX_FMT_YUYV, true, 640, 480),    offer(V4L2_PIX_FMT_YUYV, true, 320, 240),
        offer(V4L2_PIX_FMT_H264, false, 3840, 2160), offer(V4L2_PIX_FMT_MJPEG, true, 1280, 720),
        offer(V4L2_PIX_FMT_MJPEG, true, 1920, 1080), offer(V4L2_PIX_FMT_MJPEG, true, 640, 480),
    };
    // Run on the whole list before choosing. Here the unusable H264 offer at 3840x2160 is skipped,
    // and the usable MJPEG 1920x1080 at index 4 is taken.
    MeasureAgainstLargest(caps);
    const SFrameSizeChoice choice = ChooseFrameSize(caps);
    ASSERT_EQ(choice.index, 4);
    EXPECT_EQ(caps[choice.index].pixelFormat, V4L2_PIX_FMT_MJPEG);
    EXPECT_EQ(choice.size, (SFrameSize{1920, 1080}));
}

// A size range stands for its largest size not above 1920 x 1080, on its
// steps: a driver may claim ranges up to 65535 x 65535.
TEST(SFrameSizeChoice, RangesAreTakenAtTheirLargestSizeUpToFullHd) {
    // Ranges are given as {min width, max width, width step, min height, max height, height step}.
    // Worked steps of 16 from 16: 1920 = 16 + 16·119 fits, but heights go 1072 then 1088, so 1072.
    // From an odd start: 100 + 300·6 = 1900 and 50 + 100·10 = 1050. A range wholly above the cap
    // gives its minimum, and so does a range whose step or maximum leaves no other size.
    const struct {
        const char* what;
        SFrameSizeRange range;
        SFrameSize size;
    } cases[] = {
        {"continuous up to 65535", {1, 65535, 1, 1, 65535, 1}, {1920, 1080}},
        {"steps of 16", {16, 4096, 16, 16, 2160, 16}, {1920, 1072}},
        {"steps from an odd start", {100, 4000, 300, 50, 3000, 100}, {1900, 1050}},
        {"all below the cap", {160, 640, 32, 120, 480, 8}, {640, 480}},
        {"the cap exactly", {320, 1920, 320, 240, 1080, 120}, {1920, 1080}},
        {"all above the cap: its smallest", {2592, 4000, 8, 1944, 3000, 8}, {2592, 1944}},
        {"a step of 0 counts as 1", {16, 4096, 0, 16, 4096, 0}, {1920, 1080}},
        {"a maximum below the minimum", {640, 320, 16, 480, 240, 16}, {640, 480}},
        {"a step beyond the range", {320, 1280, 5000, 240, 720, 5000}, {320, 240}},
    };
    // SCOPED_TRACE labels any failure with the case's description.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SizeInRange(c.range), c.size);
    }
}

// The capabilities a scan makes of what the driver answers, and the choice
// among them: a range competes at its capped size, a listed size as it stands
// unless it is beyond any frame's bounds.
TEST(SFrameSizeChoice, DeviceWithRangesChoosesABoundedSize) {
    // Builds a driver answer for a single listed size of the given pixel format.
    auto discrete = [](uint32_t fourcc, uint32_t w, uint32_t h) {
        v4l2_frmsizeenum e{};
        e.pixel_format = fourcc;
        e.type = V4L2_FRMSIZE_TYPE_DISCRETE;
        e.discrete = {w, h};
        return e;
    };
    // Builds a stepwise or continuous answer, always starting at 16x16, with the same step for
    // width and height.
    auto range = [](uint32_t fourcc, uint32_t type, uint32_t maxW, uint32_t maxH, uint32_t step) {
        v4l2_frmsizeenum e{};
        e.pixel_format = fourcc;
        e.type = type;
        e.stepwise = {16, maxW, step, 16, maxH, step};
        return e;
    };
    const struct {
        const char* what;
        std::vector<v4l2_frmsizeenum> offers;
        int index;
        SFrameSize size;
    } cases[] = {
        {"a continuous range beats smaller listed sizes",
         {discrete(V4L2_PIX_FMT_MJPEG, 1280, 720),
          range(V4L2_PIX_FMT_YUYV, V4L2_FRMSIZE_TYPE_CONTINUOUS, 65535, 65535, 1)},
         1,
         {1920, 1080}},
        {"a stepwise range at its steps",
         {range(V4L2_PIX_FMT_YUYV, V4L2_FRMSIZE_TYPE_STEPWISE, 4096, 2160, 16),
          discrete(V4L2_PIX_FMT_MJPEG, 640, 480)},
         0,
         {1920, 1072}},
        {"a listed size larger than full HD keeps winning",
         {range(V4L2_PIX_FMT_YUYV, V4L2_FRMSIZE_TYPE_STEPWISE, 4096, 2160, 16),
          discrete(V4L2_PIX_FMT_MJPEG, 3840, 2160)},
         1,
         {3840, 2160}},
        {"a listed size beyond any frame is passed over",
         {discrete(V4L2_PIX_FMT_MJPEG, 65535, 65535), discrete(V4L2_PIX_FMT_MJPEG, 1280, 720)},
         1,
         {1280, 720}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SFrameCapability> caps;
        for (const v4l2_frmsizeenum& offer : c.offers)
            caps.push_back(CapabilityOfFrameSize(offer, true));
        // Cases: a continuous range counts at its capped 1920x1080, so it beats a listed 1280x720.
        // A listed 3840x2160 still beats the capped range. A listed 65535x65535 lies beyond the
        // frame bounds and is passed over.
        MeasureAgainstLargest(caps);
        const SFrameSizeChoice choice = ChooseFrameSize(caps);
        EXPECT_EQ(choice.index, c.index);
        EXPECT_EQ(choice.size, c.size);
    }
    EXPECT_FALSE(CapabilityOfFrameSize(discrete(V4L2_PIX_FMT_H264, 640, 480), false).usable);
}
