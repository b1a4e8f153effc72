#include "capture/FrameSizeChoice.h"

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
