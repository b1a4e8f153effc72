#pragma once

#include "config/ViewType.h"

#include <cstdint>

class CDeviceFrames;

// Applies the view's processing to `frameCopy`, a copy of the device's
// current frame (FrameBytes() bytes), before it is drawn. Returns true when
// the result must be drawn upside down. Unknown view types draw the frame
// unchanged and upright. The motion views of all devices share one lock.
bool RenderView(CDeviceFrames& frames, int viewType, uint8_t* frameCopy);

// Reverses the pixel order of every row of a BGR frame.
void MirrorRows(uint8_t* bgr, int width, int height);
