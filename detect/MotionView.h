#pragma once

#include <cstdint>

class CDeviceFrames;

// Display views of a camera (the camera record's view type).
enum EViewType {
    kViewNormal = 0,
    kViewTopDown = 1,
    kViewMirror = 2,
    kViewIndoor = 3,   // moving areas in bright green
    kViewOutdoor = 4,  // outlines of moving objects in red
    kViewBirdview = 5, // shown as is
    kViewTopDownMirror = 6,
};

// Applies the view's processing to `frameCopy`, a copy of the device's
// current frame (FrameBytes() bytes), before it is drawn. Returns true when
// the result must be drawn upside down. Unknown view types draw the frame
// unchanged and upright. The motion views of all devices share one lock.
bool RenderView(CDeviceFrames& frames, int viewType, uint8_t* frameCopy);

// Reverses the pixel order of every row of a BGR frame.
void MirrorRows(uint8_t* bgr, int width, int height);
