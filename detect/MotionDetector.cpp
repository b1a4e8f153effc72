#include "detect/MotionDetector.h"

#include "detect/DeviceFrames.h"
#include "detect/MotionKernel.h"
#include "detect/PlaneOps.h"

#include <cmath>

double MotionRatio(CDeviceFrames& frames) {
    return MotionRatioWith(frames, BestMotionKernel());
}

double MotionRatioWith(CDeviceFrames& frames, EMotionKernel kernel) {
    const int width = frames.FrameWidth();
    const int height = frames.FrameHeight();
    if (width <= 0 || height <= 0 || frames.ReferenceSizeChanged())
        return 0.0;
    const std::size_t count = CountErodedChanges(kernel, frames.CurFrame(), frames.RefLuma(), width,
                                                 height, frames.MaskRows());
    return ChangedPercent(count, width, height);
}

bool IsMotion(double ratio, int thresholdPercent) {
    // A NaN compares false: no motion.
    return std::trunc(ratio) >= thresholdPercent;
}
