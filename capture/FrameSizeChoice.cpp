#include "capture/FrameSizeChoice.h"

#include <algorithm>
#include <climits>

namespace {

// The largest of min, min + step, ... not above max and not above cap;
// min itself when it is above cap.
int LargestOnSteps(uint32_t min, uint32_t max, uint32_t step, int cap) {
    const uint64_t lowest = min;
    const uint64_t highest = std::max<uint64_t>(lowest, max);
    const uint64_t limit = std::min<uint64_t>(highest, static_cast<uint64_t>(cap));
    uint64_t value = lowest;
    if (limit > lowest) {
        const uint64_t stride = step == 0 ? 1 : step;
        value = lowest + (limit - lowest) / stride * stride;
    }
    return static_cast<int>(std::min<uint64_t>(value, INT_MAX));
}

} // namespace

SFrameSize SizeInRange(const SFrameSizeRange& range) {
    return {
        LargestOnSteps(range.minWidth, range.maxWidth, range.stepWidth, kLargestRangeSize.width),
        LargestOnSteps(range.minHeight, range.maxHeight, range.stepHeight,
                       kLargestRangeSize.height)};
}

SFrameSizeChoice ChooseFrameSize(const std::vector<SFrameCapability>& capabilities) {
    SFrameSizeChoice best;
    int bestW = -1;
    int bestH = -1;
    for (int i = 0; i < static_cast<int>(capabilities.size()); ++i) {
        const SFrameCapability& c = capabilities[i];
        if (!c.usable || c.width <= 0 || c.height <= 0) {
            continue;
        }
        if (c.width == c.maxWidth && c.height == c.maxHeight) {
            return {i, {c.width, c.height}};
        }
        // Ties go to the later capability.
        if (c.width >= bestW && c.height >= bestH) {
            bestW = c.width;
            bestH = c.height;
            best = {i, {c.width, c.height}};
        }
    }
    return best;
}

void MeasureAgainstLargest(std::vector<SFrameCapability>& capabilities) {
    long bestArea = 0;
    int maxW = 0;
    int maxH = 0;
    for (const SFrameCapability& c : capabilities) {
        const long area = static_cast<long>(c.width) * c.height;
        if (c.usable && c.width > 0 && c.height > 0 && area > bestArea) {
            bestArea = area;
            maxW = c.width;
            maxH = c.height;
        }
    }
    for (SFrameCapability& c : capabilities) {
        c.maxWidth = maxW;
        c.maxHeight = maxH;
    }
}
