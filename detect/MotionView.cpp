#include "detect/MotionView.h"

#include "detect/DeviceFrames.h"
#include "detect/PlaneOps.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The display refresh may run the views of several devices from a timer
// thread while the settings or another refresh runs them too.
std::mutex g_viewsLock;

// Every second refresh compares the frame with the previous one and paints
// the eroded change mask into green; the other one only records the frame.
void IndoorView(CDeviceFrames& frames, uint8_t* frame) {
    const int w = frames.FrameWidth();
    const int h = frames.FrameHeight();
    const bool process = frames.m_viewSkip != 0;
    frames.m_viewSkip = process ? 0 : 1;
    // Right after another view the background is not a frame of ours.
    if (process && frames.m_viewBackgroundKind == EViewBackground::IndoorFrame) {
        uint8_t* b = frames.LumaB();
        ErodedChangeMask(frame, frames.ViewBackground(), frames.LumaA(), b, w, h);
        PaintChannelMax(frame, kChannelGreen, b, frames.ChannelPlane(), w, h);
    }
    std::memcpy(frames.ViewBackground(), frame, frames.FrameBytes());
    frames.m_viewBackgroundKind = EViewBackground::IndoorFrame;
}

// The background follows the scene one luma step per refresh; the outlines
// of what differs from it are painted into red.
void OutdoorView(CDeviceFrames& frames, uint8_t* frame) {
    const int w = frames.FrameWidth();
    const int h = frames.FrameHeight();
    uint8_t* background = frames.ViewBackground();
    if (frames.m_viewBackgroundKind != EViewBackground::OutdoorLuma) {
        std::fill_n(background, frames.FrameBytes(), uint8_t{0});
        LumaPlane(frame, background, w, h);
        frames.m_viewBackgroundKind = EViewBackground::OutdoorLuma;
        return;
    }
    uint8_t* a = frames.LumaA();
    uint8_t* b = frames.LumaB();
    LumaPlane(frame, a, w, h);
    MoveTowardsPlane(background, a, w, h);
    AbsDiffPlane(background, a, b, w, h);
    ThresholdPlane(b, a, w, h);
    ErodePlane(a, b, w, h);
    DilatePlane(b, a, w, h);
    EdgePlane(a, b, w, h);
    PaintChannelMax(frame, kChannelRed, b, frames.ChannelPlane(), w, h);
}

} // namespace

void MirrorRows(uint8_t* bgr, int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bgr + rowBytes * y;
        for (int l = 0, r = width - 1; l < r; ++l, --r)
            std::swap_ranges(row + 3 * l, row + 3 * l + 3, row + 3 * r);
    }
}

bool RenderView(CDeviceFrames& frames, int viewType, uint8_t* frameCopy) {
    if (frames.FrameBytes() == 0)
        return IsShownUpsideDown(viewType);
    switch (viewType) {
    case kViewTopDown:
        return true;
    case kViewMirror:
        MirrorRows(frameCopy, frames.FrameWidth(), frames.FrameHeight());
        return false;
    case kViewTopDownMirror:
        MirrorRows(frameCopy, frames.FrameWidth(), frames.FrameHeight());
        return true;
    case kViewIndoor: {
        std::lock_guard<std::mutex> lock(g_viewsLock);
        IndoorView(frames, frameCopy);
        return false;
    }
    case kViewOutdoor: {
        std::lock_guard<std::mutex> lock(g_viewsLock);
        OutdoorView(frames, frameCopy);
        return false;
    }
    case kViewBirdview: {
        std::lock_guard<std::mutex> lock(g_viewsLock);
        return false;
    }
    default:
        return false;
    }
}
