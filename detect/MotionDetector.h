#pragma once

#include "detect/MotionKernel.h"

class CDeviceFrames;

// Share of the picture, in percent (0 to 100), whose luma changed by 15 or
// more between the reference frame and the current frame, after a 3 x 3
// erosion removed isolated changes. 0 for an empty picture or while the
// reference does not have the current frame's size. Allocates nothing; the
// reference's luma is kept until the reference changes. With a detection
// mask (frames.Mask()) the share is taken among the examined pixels only,
// the ignored ones left out as if outside the picture; the mask is fitted
// to the frame size here when that changed.
double MotionRatio(CDeviceFrames& frames);

// Motion when the ratio, truncated to a whole percentage, reaches the
// threshold percentage (the camera's sensitivity + 1).
bool IsMotion(double ratio, int thresholdPercent);

// The light-switch guard: more than `guardPercent` of the examined pixels
// changed at once is a lighting change, not motion. 0 is off.
bool IsLightSwitch(double ratio, int guardPercent);

// MotionRatio with a chosen kernel, for tests and benchmarks.
double MotionRatioWith(CDeviceFrames& frames, EMotionKernel kernel);
