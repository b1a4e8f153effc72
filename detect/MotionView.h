#pragma once

#include "config/ViewType.h"
#include "detect/DeviceFrames.h"
#include "detect/MotionMask.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// True for the views that highlight motion (3, 4, 5): they keep state from
// one refresh to the next and run under the shared views lock.
constexpr bool IsMotionView(int viewType) {
    return viewType == kViewIndoor || viewType == kViewOutdoor || viewType == kViewBirdview;
}

// The work planes and the previous-picture state of one motion view, for a
// window's view of a camera. It is its own, apart from the detector's
// buffers, so that drawing a camera never moves what its motion is measured
// against, and two windows on one camera never share a background.
class CMotionViewState {
public:
    // Sized for width x height frames, everything cleared when the size
    // changes; false for an empty or impossible size.
    bool Fit(int width, int height);
    // Forgets the previous picture: the next refresh starts the view over.
    void Reset();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The last refresh painted motion in; the indoor view does so on every
    // second one only, and the outdoor view not on the one that starts it.
    bool Painted() const { return m_painted; }

    // The camera's detection mask: the motion views highlight nothing on
    // ignored pixels and show them darkened, as the detector leaves them out.
    CMotionMask& Mask() { return m_mask; }

private:
    friend bool RenderView(CMotionViewState& state, int viewType, uint8_t* frameCopy);

    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_lumaA;
    std::vector<uint8_t> m_lumaB;
    std::vector<uint8_t> m_background;
    EViewBackground m_backgroundKind = EViewBackground::None;
    int m_skip = 0;
    bool m_painted = false;
    CMotionMask m_mask;
};

// Applies the view's processing to `frameCopy`, a copy of the device's
// current frame (FrameBytes() bytes), before it is drawn. Returns true when
// the result must be drawn upside down. Unknown view types draw the frame
// unchanged and upright. The motion views of all devices share one lock.
// Snapshots are drawn this way and show no detection mask.
bool RenderView(CDeviceFrames& frames, int viewType, uint8_t* frameCopy);

// The same views over a window's own state: `frameCopy` is a frame of the
// state's size (Fit() first). Same lock, same pictures.
bool RenderView(CMotionViewState& state, int viewType, uint8_t* frameCopy);

// Reverses the pixel order of every row of a BGR frame.
void MirrorRows(uint8_t* bgr, int width, int height);
