#include "capture/FrameSizeChoice.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <vector>

TEST(SFrameSizeChoice, PicksPerTheNegotiationRule) {
    // {usable, width, height, maxWidth, maxHeight}
    auto cap = [](bool usable, int w, int h, int mw, int mh) {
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
        const SFrameSizeChoice choice = ChooseFrameSize(c.caps);
        EXPECT_EQ(choice.index, c.index);
        EXPECT_EQ(choice.size, c.size);
    }
}

// A device as V4L2 lists it: raw formats first at small sizes, JPEG frames up
// to full HD, and a format we cannot use at an even larger size.
TEST(SFrameSizeChoice, DeviceListChoosesItsLargestUsableOffer) {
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
    MeasureAgainstLargest(caps);
    const SFrameSizeChoice choice = ChooseFrameSize(caps);
    ASSERT_EQ(choice.index, 4);
    EXPECT_EQ(caps[choice.index].pixelFormat, V4L2_PIX_FMT_MJPEG);
    EXPECT_EQ(choice.size, (SFrameSize{1920, 1080}));
}
