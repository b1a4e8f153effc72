#pragma once

#include "base/Frame.h"

#include <cstdint>
#include <vector>

// One format a device offers: a pixel format at a frame size, and the largest
// size the device can deliver, against which the offer is measured.
struct SFrameCapability {
    uint32_t pixelFormat = 0; // V4L2 fourcc
    bool usable = true;       // false for formats we cannot decode
    int width = 0;
    int height = 0;
    int maxWidth = 0;
    int maxHeight = 0;
};

// Which capability to apply: index -1 means none, and the size is then the
// default 320 x 240.
struct SFrameSizeChoice {
    int index = -1;
    SFrameSize size;
};

// A range of sizes a device offers instead of a list (V4L2 "stepwise" and
// "continuous"): the widths min, min + step, ... up to max, and the heights
// likewise, as the driver reports them.
struct SFrameSizeRange {
    uint32_t minWidth = 0;
    uint32_t maxWidth = 0;
    uint32_t stepWidth = 1;
    uint32_t minHeight = 0;
    uint32_t maxHeight = 0;
    uint32_t stepHeight = 1;
};

// The largest size a range is taken at. Its own maximum may be huge (a
// driver may offer up to 65535 x 65535), and every frame costs that size
// several times over.
constexpr SFrameSize kLargestRangeSize{1920, 1080};

// The size a range stands for: its largest width and height not above
// kLargestRangeSize, each on the range's steps; the range's smallest where
// even that is above. A step of 0 counts as 1, a maximum below the minimum
// as the minimum.
SFrameSize SizeInRange(const SFrameSizeRange& range);

// Sets every capability's maximum to the largest usable size among them (by
// area), so that the largest offer wins whatever its pixel format and place.
void MeasureAgainstLargest(std::vector<SFrameCapability>& capabilities);

// The first usable capability whose size is the largest the device offers
// wins at once; otherwise the last one that is at least as wide and as high
// as every usable one before it.
SFrameSizeChoice ChooseFrameSize(const std::vector<SFrameCapability>& capabilities);
