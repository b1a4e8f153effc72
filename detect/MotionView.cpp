#include "detect/MotionView.h"

#include "detect/MotionMask.h"
#include "detect/PlaneOps.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// The display refresh may run the views of several devices from a timer
// thread while the settings or another refresh runs them too.
std::mutex g_viewsLock;

// What a motion view works on: the planes and state of a device's buffers
// or of a window's own view, one frame size.
struct SViewWork {
    int width;
    int height;
    std::size_t frameBytes;
    uint8_t* lumaA;
    uint8_t* lumaB;
    uint8_t* background;
    EViewBackground& backgroundKind;
    int& skip;
    const uint8_t* examined = nullptr; // the detection mask's plane, when one applies
    bool painted = false;              // this refresh painted a mask in
};

std::size_t Pixels(const SViewWork& v) {
    return PlanePixels(v.width, v.height);
}

// Every second refresh compares the frame with the previous one and paints
// the eroded change mask into green; the other one only records the frame.
void IndoorView(SViewWork& v, uint8_t* frame) {
    const bool process = v.skip != 0;
    v.skip = process ? 0 : 1;
    // Right after another view the background is not a frame of ours.
    if (process && v.backgroundKind == EViewBackground::IndoorFrame) {
        if (v.examined)
            ErodedChangeMaskMasked(frame, v.background, v.examined, v.lumaA, v.lumaB, v.width,
                                   v.height);
        else
            ErodedChangeMask(frame, v.background, v.lumaA, v.lumaB, v.width, v.height);
        PaintChannelMax(frame, kChannelGreen, v.lumaB, v.width, v.height);
        v.painted = true;
    }
    if (v.examined)
        DimIgnored(frame, v.examined, Pixels(v));
    std::memcpy(v.background, frame, v.frameBytes);
    v.backgroundKind = EViewBackground::IndoorFrame;
}

// The background follows the scene one luma step per refresh; the outlines
// of what differs from it are painted into red.
void OutdoorView(SViewWork& v, uint8_t* frame) {
    const int w = v.width;
    const int h = v.height;
    if (v.backgroundKind != EViewBackground::OutdoorLuma) {
        std::fill_n(v.background, v.frameBytes, uint8_t{0});
        LumaPlane(frame, v.background, w, h);
        v.backgroundKind = EViewBackground::OutdoorLuma;
        if (v.examined)
            DimIgnored(frame, v.examined, Pixels(v));
        return;
    }
    uint8_t* a = v.lumaA;
    uint8_t* b = v.lumaB;
    LumaPlane(frame, a, w, h);
    MoveTowardsPlane(v.background, a, w, h);
    AbsDiffPlane(v.background, a, b, w, h);
    ThresholdPlane(b, a, w, h);
    if (v.examined)
        MarkIgnoredChanged(a, v.examined, Pixels(v));
    ErodePlane(a, b, w, h);
    if (v.examined)
        KeepExamined(b, v.examined, Pixels(v));
    DilatePlane(b, a, w, h);
    EdgePlane(a, b, w, h);
    if (v.examined) {
        KeepExamined(b, v.examined, Pixels(v));
        DimIgnored(frame, v.examined, Pixels(v));
    }
    PaintChannelMax(frame, kChannelRed, b, w, h);
    v.painted = true;
}

bool Render(SViewWork& v, int viewType, uint8_t* frameCopy) {
    if (v.frameBytes == 0)
        return IsShownUpsideDown(viewType);
    switch (viewType) {
    case kViewTopDown:
        return true;
    case kViewMirror:
        MirrorRows(frameCopy, v.width, v.height);
        return false;
    case kViewTopDownMirror:
        MirrorRows(frameCopy, v.width, v.height);
        return true;
    case kViewIndoor: {
        std::lock_guard<std::mutex> lock(g_viewsLock);
        IndoorView(v, frameCopy);
        return false;
    }
    case kViewOutdoor: {
        std::lock_guard<std::mutex> lock(g_viewsLock);
        OutdoorView(v, frameCopy);
        return false;
    }
    case kViewBirdview: {
        std::lock_guard<std::mutex> lock(g_viewsLock);
        if (v.examined)
            DimIgnored(frameCopy, v.examined, Pixels(v));
        return false;
    }
    default:
        return false;
    }
}

} // namespace

bool CMotionViewState::Fit(int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    if (width == m_width && height == m_height)
        return true;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    try {
        m_lumaA.assign(pixels, 0);
        m_lumaB.assign(pixels, 0);
        m_background.assign(pixels * 3, 0);
    } catch (const std::bad_alloc&) {
        m_width = m_height = 0;
        return false;
    }
    m_width = width;
    m_height = height;
    Reset();
    return true;
}

void CMotionViewState::Reset() {
    m_backgroundKind = EViewBackground::None;
    m_skip = 0;
    m_painted = false;
}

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
    SViewWork work{frames.FrameWidth(),
                   frames.FrameHeight(),
                   frames.FrameBytes(),
                   frames.LumaA(),
                   frames.LumaB(),
                   frames.ViewBackground(),
                   frames.m_viewBackgroundKind,
                   frames.m_viewSkip};
    return Render(work, viewType, frameCopy);
}

bool RenderView(CMotionViewState& state, int viewType, uint8_t* frameCopy) {
    SViewWork work{state.m_width,          state.m_height,       state.m_background.size(),
                   state.m_lumaA.data(),   state.m_lumaB.data(), state.m_background.data(),
                   state.m_backgroundKind, state.m_skip};
    if (IsMotionView(viewType) && state.m_mask.Fit(state.m_width, state.m_height))
        work.examined = state.m_mask.Plane();
    const bool upsideDown = Render(work, viewType, frameCopy);
    state.m_painted = work.painted;
    return upsideDown;
}
