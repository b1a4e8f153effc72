#pragma once

#include "base/Frame.h"
#include "detect/MotionMask.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What the indoor and outdoor views last left in m_viewBackground.
enum class EViewBackground { None, IndoorFrame, OutdoorLuma };

// The frame buffers of one capture device: the newest frame, the reference
// frame that motion is measured against, and the work planes and state of
// the display views. The controller owns one per device index.
//
// The reference frame is private because its luma is cached for the motion
// ratio: every change to it goes through a method here, which drops the
// cache.
class CDeviceFrames {
public:
    // 320 x 240 with no reference yet.
    CDeviceFrames();

    // (Re)allocates the current frame and the work planes for width x height
    // pixels, cleared. The reference keeps its size until the caller
    // re-creates it (ReferenceSizeChanged() tells). Returns false, changing
    // nothing, for a negative size, one past 16384 in either direction, or
    // when memory runs out.
    bool Resize(int width, int height);

    int FrameWidth() const { return m_frameWidth; }
    int FrameHeight() const { return m_frameHeight; }
    std::size_t FrameBytes() const { return m_frameBytes; }
    std::size_t RefBytes() const {
        return m_hasReference ? ::FrameBytes(m_refWidth, m_refHeight) : 0;
    }
    std::size_t Pixels() const { return m_frameBytes / 3; }

    // True while there is no reference or it does not have the current frame's
    // width and height (a turned camera keeps its byte count); then there is
    // no motion ratio to compute.
    bool ReferenceSizeChanged() const {
        return !m_hasReference || m_refWidth != m_frameWidth || m_refHeight != m_frameHeight;
    }

    // A reference of the current size, holding the current frame (comparing
    // the next frame against a blank buffer would report motion).
    void RecreateReference();

    // Drops the reference: the next frame taken becomes it (after a camera
    // was lost, its old reference would make the first new frame an alarm).
    void ForgetReference() { m_hasReference = false; }

    // Makes the current frame the reference (re-creating it first when the
    // size changed).
    void CopyCurrentToReference();

    // Takes a frame of the current size as the newest without copying it;
    // false, changing nothing, for a frame of another size.
    bool ShareCurrent(SharedFrame frame);

    // The newest frame, FrameBytes() bytes in the shared frame layout; null
    // before there is one. The writable one is the detector's own copy (made
    // when the newest was shared), for callers that fill it themselves; null
    // when its memory cannot be had.
    uint8_t* CurFrame();
    const uint8_t* CurFrame() const;

    // The newest frame's luma when its reader worked it out, else nullptr.
    const uint8_t* CurLuma() const;

    // The reference frame, RefBytes() bytes; null without one or when its
    // pending picture could not be developed.
    const uint8_t* RefFrame() const;

    // Luma of the reference, computed when first asked for after a change;
    // null when its memory cannot be had.
    const uint8_t* RefLuma();

    // Three one-bit rows for the fused motion count.
    uint64_t* MaskRows() { return m_maskRows.data(); }

    // Work planes of the display views, width x height bytes each, and the
    // views' background: a whole frame (indoor) or a luma plane (outdoor).
    // Made when a view first asks: most cameras never show one here.
    uint8_t* LumaA() { return ViewPlanes().lumaA.data(); }
    uint8_t* LumaB() { return ViewPlanes().lumaB.data(); }
    uint8_t* ViewBackground() { return ViewPlanes().background.data(); }

    // The camera's detection mask (none by default), fitted to the frames
    // when the ratio is measured.
    CMotionMask& Mask() { return m_mask; }
    const CMotionMask& Mask() const { return m_mask; }

    // The light-switch guard: when more than this share of the examined
    // pixels changed, the change is the light's, not motion. 0 is off.
    int m_lightSwitchPercent = 0;

    EViewBackground m_viewBackgroundKind = EViewBackground::None;
    int m_viewSkip = 0; // indoor view alternation

private:
    struct SViewPlanes {
        std::vector<uint8_t> lumaA;
        std::vector<uint8_t> lumaB;
        std::vector<uint8_t> background;
    };
    SViewPlanes& ViewPlanes();
    // The detector's own copy, made at the frame's size when first needed;
    // nullptr when its memory cannot be had.
    uint8_t* OwnFrame();

    // The newest frame is either shared (m_curShared) or the detector's own
    // copy; the reference is always shared, so making it costs no copy.
    SharedFrame m_curShared;
    std::vector<uint8_t> m_curFrame;
    SharedFrame m_refFrame;
    SViewPlanes m_viewPlanes;
    std::vector<uint8_t> m_refLuma;
    std::vector<uint64_t> m_maskRows;
    CMotionMask m_mask;
    bool m_refLumaValid = false;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    std::size_t m_frameBytes = 0;
    bool m_hasReference = false;
    int m_refWidth = 0;
    int m_refHeight = 0;
};
