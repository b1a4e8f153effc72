#include "detect/DeviceFrames.h"

#include "base/Frame.h"
#include "detect/MotionKernel.h"

#include <algorithm>
#include <new>

namespace {

// Far beyond any camera, and small enough that sizes never overflow.
constexpr int kMaxFrameSide = 16384;

} // namespace

CDeviceFrames::CDeviceFrames() {
    Resize(kDefaultFrameWidth, kDefaultFrameHeight);
}

bool CDeviceFrames::Resize(int width, int height) {
    if (width < 0 || height < 0 || width > kMaxFrameSide || height > kMaxFrameSide)
        return false;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t bytes = ::FrameBytes(width, height);
    // Allocate everything before touching the members, so that running out
    // of memory leaves the old buffers intact.
    std::vector<uint8_t> curFrame, lumaA, lumaB, channelPlane, viewBackground, refLuma;
    std::vector<uint64_t> maskRows;
    try {
        curFrame.assign(bytes, 0);
        lumaA.assign(pixels, 0);
        lumaB.assign(pixels, 0);
        channelPlane.assign(pixels, 0);
        viewBackground.assign(bytes, 0);
        refLuma.assign(pixels, 0);
        maskRows.assign(3 * MaskRowWords(width), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_curFrame.swap(curFrame);
    m_lumaA.swap(lumaA);
    m_lumaB.swap(lumaB);
    m_channelPlane.swap(channelPlane);
    m_viewBackground.swap(viewBackground);
    m_refLuma.swap(refLuma);
    m_maskRows.swap(maskRows);
    m_frameWidth = width;
    m_frameHeight = height;
    m_frameBytes = bytes;
    m_viewBackgroundKind = EViewBackground::None;
    m_viewSkip = 0;
    m_refLumaValid = false;
    return true;
}

void CDeviceFrames::RecreateReference() {
    m_refFrame = m_curFrame;
    m_hasReference = true;
    m_refWidth = m_frameWidth;
    m_refHeight = m_frameHeight;
    m_refLumaValid = false;
}

void CDeviceFrames::CopyCurrentToReference() {
    if (ReferenceSizeChanged()) {
        RecreateReference();
        return;
    }
    std::copy(m_curFrame.begin(), m_curFrame.end(), m_refFrame.begin());
    m_refLumaValid = false;
}

const uint8_t* CDeviceFrames::RefLuma() {
    if (!m_refLumaValid) {
        LumaPixels(BestMotionKernel(), m_refFrame.data(), m_refLuma.data(), Pixels());
        m_refLumaValid = true;
    }
    return m_refLuma.data();
}
