#pragma once

#include "detect/MotionKernel.h"

class CDeviceFrames;

// Share of the picture, in percent (0 to 100), whose luma changed by 15 or
// more between the reference frame and the current frame, after a 3 x 3
// erosion removed isolated changes. 0 for an empty picture or while the
// reference does not have the current frame's size. Allocates nothing; the
// reference's luma is kept until the reference changes.
double MotionRatio(CDeviceFrames& frames);

// Motion when the ratio, truncated to a whole percentage, reaches the
// threshold percentage (the camera's sensitivity + 1).
bool IsMotion(double ratio, int thresholdPercent);

// MotionRatio with a chosen kernel, for tests and benchmarks.
double MotionRatioWith(CDeviceFrames& frames, EMotionKernel kernel);
