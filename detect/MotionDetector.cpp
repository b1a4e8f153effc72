/*
 * Turns reference and current frames into a changed-pixel percentage and judges it against the
 * motion threshold and the light-switch guard. MotionRatioWith runs the fused eroded count over
 * the frames' three mask rows. It uses the luma form of the current frame when one exists, else
 * its BGR pixels, and divides by the examined pixels when a mask fitted.
 */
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
    // When no mask fits (none set, or allocation failed), examined stays null, so the unmasked
    // pass and the whole-picture percentage are used.
    const uint64_t* examined = mask.Fit(width, height) ? mask.Rows() : nullptr;
    const uint8_t* refLuma = frames.RefLuma();
    const CDeviceFrames& current = frames;
    // The newest frame's luma when its reader brought one, else its pixels.
    const uint8_t* curLuma = current.CurLuma();
    const uint8_t* curFrame = curLuma == nullptr ? current.CurFrame() : nullptr;
    if (refLuma == nullptr || (curLuma == nullptr && curFrame == nullptr))
        return 0.0;
    const std::size_t count = curLuma != nullptr
                                  ? CountErodedLumaChanges(kernel, curLuma, refLuma, width, height,
                                                           frames.MaskRows(), examined)
                                  : CountErodedChanges(kernel, curFrame, refLuma, width, height,
                                                       frames.MaskRows(), examined);
    return examined != nullptr ? ExaminedPercent(count, mask.Examined())
                               : ChangedPercent(count, width, height);
}

bool IsLightSwitch(double ratio, int guardPercent) {
    return guardPercent > 0 && ratio > static_cast<double>(guardPercent);
}

// Truncation means 4.9 percent against a threshold of 5 is no motion, while 5.0 is.
bool IsMotion(double ratio, int thresholdPercent) {
    // A NaN compares false: no motion.
    return std::trunc(ratio) >= thresholdPercent;
}
