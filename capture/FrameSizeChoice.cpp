#include "capture/FrameSizeChoice.h"

FrameSizeChoice ChooseFrameSize(const std::vector<FrameCapability>& capabilities) {
    FrameSizeChoice best;
    int bestW = -1;
    int bestH = -1;
    for (int i = 0; i < static_cast<int>(capabilities.size()); ++i) {
        const FrameCapability& c = capabilities[i];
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
