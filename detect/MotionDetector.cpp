#include "detect/MotionDetector.h"

#include "detect/DeviceFrames.h"
#include "detect/MotionKernel.h"
#include "detect/PlaneOps.h"

#include <cmath>
#include <utility>

double MotionRatio(CDeviceFrames& frames) {
    return MotionRatioWith(frames, BestMotionKernel());
}

double MotionRatioWith(CDeviceFrames& frames, EMotionKernel kernel) {
    const int width = frames.FrameWidth();
    const int height = frames.FrameHeight();
    if (width <= 0 || height <= 0 || frames.ReferenceSizeChanged())
        return 0.0;
    CMotionMask& mask = frames.Mask();
    if (mask.Fit(width, height)) {
        const std::size_t count =
            CountErodedChanges(kernel, std::as_const(frames).CurFrame(), frames.RefLuma(), width,
                               height, frames.MaskRows(), mask.Rows());
        return ExaminedPercent(count, mask.Examined());
    }
    const std::size_t count =
        CountErodedChanges(kernel, std::as_const(frames).CurFrame(), frames.RefLuma(), width,
                           height, frames.MaskRows());
    return ChangedPercent(count, width, height);
}

bool IsLightSwitch(double ratio, int guardPercent) {
    return guardPercent > 0 && ratio > static_cast<double>(guardPercent);
}

bool IsMotion(double ratio, int thresholdPercent) {
    // A NaN compares false: no motion.
    return std::trunc(ratio) >= thresholdPercent;
}
