#include "forms/MotionPreview.h"

#include "base/Frame.h"
#include "detect/MotionView.h"
#include "detect/PlaneOps.h"

#include <algorithm>
#include <cstdio>

SMotionPreviewTick CMotionPreview::Tick(uint8_t* frame, int width, int height, int orientation,
                                        int thresholdPercent) {
    SMotionPreviewTick tick;
    tick.upsideDown = orientation == kViewTopDown || orientation == kViewTopDownMirror;
    if (width <= 0 || height <= 0)
        return tick;
    // Compared and painted as the camera delivers it, where the mask lies;
    // mirrored for the eye at the end (the ratio does not depend on it).
    const bool mirror = orientation == kViewMirror || orientation == kViewTopDownMirror;
    const uint8_t* examined = m_mask.Fit(width, height) ? m_mask.Plane() : nullptr;

    // The first frame (or the first of a new size) only starts the count;
    // the ratio comes on every second tick after it.
    if (!m_hasPrevious || width != m_width || height != m_height) {
        KeepFrame(frame, width, height);
        m_tickCount = 1;
    } else if (++m_tickCount % 2 == 0) {
        uint8_t* b = m_planeB.data();
        if (examined) {
            ErodedChangeMaskMasked(frame, m_previous.data(), examined, m_planeA.data(), b, width,
                                   height);
            tick.ratio = ExaminedPercent(CountSet(b, width, height), m_mask.Examined());
        } else {
            ErodedChangeMask(frame, m_previous.data(), m_planeA.data(), b, width, height);
            tick.ratio = ChangedPercent(CountSet(b, width, height), width, height);
        }
        tick.measured = true;
        char text[32];
        std::snprintf(text, sizeof text, "%.3f%%", tick.ratio);
        tick.ratioText = text;
        tick.beep = tick.ratio > static_cast<double>(thresholdPercent);

        // The next comparison must see the picture, not the mask painted on it.
        KeepFrame(frame, width, height);
        PaintChannelMax(frame, kChannelRed, b, width, height);
    }
    if (examined)
        DimIgnored(frame, examined, PlanePixels(width, height));
    if (mirror)
        MirrorRows(frame, width, height);
    return tick;
}

void CMotionPreview::Reset() {
    m_hasPrevious = false;
    m_tickCount = 0;
}

void CMotionPreview::KeepFrame(const uint8_t* frame, int width, int height) {
    if (width != m_width || height != m_height || m_previous.empty()) {
        const std::size_t pixels = PlanePixels(width, height);
        m_previous.resize(FrameBytes(width, height));
        m_planeA.resize(pixels);
        m_planeB.resize(pixels);
        m_width = width;
        m_height = height;
    }
    std::copy_n(frame, m_previous.size(), m_previous.begin());
    m_hasPrevious = true;
}
