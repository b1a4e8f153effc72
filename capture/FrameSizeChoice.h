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

// Sets every capability's maximum to the largest usable size among them (by
// area), so that the largest offer wins whatever its pixel format and place.
void MeasureAgainstLargest(std::vector<SFrameCapability>& capabilities);

// The first usable capability whose size is the largest the device offers
// wins at once; otherwise the last one that is at least as wide and as high
// as every usable one before it.
SFrameSizeChoice ChooseFrameSize(const std::vector<SFrameCapability>& capabilities);
