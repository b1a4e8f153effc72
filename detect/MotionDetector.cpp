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
    const uint64_t* examined = mask.Fit(width, height) ? mask.Rows() : nullptr;
    const uint8_t* refLuma = frames.RefLuma();
    const CDeviceFrames& current = frames;
    if (refLuma == nullptr || (current.CurLuma() == nullptr && current.CurFrame() == nullptr))
        return 0.0;
    const std::size_t count =
        current.CurLuma() != nullptr
            ? CountErodedLumaChanges(kernel, current.CurLuma(), refLuma, width, height,
                                     frames.MaskRows(), examined)
            : CountErodedChanges(kernel, current.CurFrame(), refLuma, width, height,
                                 frames.MaskRows(), examined);
    return examined != nullptr ? ExaminedPercent(count, mask.Examined())
                               : ChangedPercent(count, width, height);
}

bool IsLightSwitch(double ratio, int guardPercent) {
    return guardPercent > 0 && ratio > static_cast<double>(guardPercent);
}

bool IsMotion(double ratio, int thresholdPercent) {
    // A NaN compares false: no motion.
    return std::trunc(ratio) >= thresholdPercent;
}
