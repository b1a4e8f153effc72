#include "detect/DeviceFrames.h"

#include "capture/Frame.h"
#include "detect/MotionKernel.h"

#include <algorithm>

namespace {

constexpr int kMaxFrameSide = 32767;

} // namespace

CDeviceFrames::CDeviceFrames() {
    Resize(kDefaultFrameWidth, kDefaultFrameHeight);
}

bool CDeviceFrames::Resize(int width, int height) {
    if (width < 0 || height < 0 || width > kMaxFrameSide || height > kMaxFrameSide)
        return false;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    m_frameWidth = width;
    m_frameHeight = height;
    m_frameBytes = ::FrameBytes(width, height);
    m_curFrame.assign(m_frameBytes, 0);
    m_lumaA.assign(pixels, 0);
    m_lumaB.assign(pixels, 0);
    m_channelPlane.assign(pixels, 0);
    m_viewBackground.assign(m_frameBytes, 0);
    m_viewBackgroundKind = EViewBackground::None;
    m_viewSkip = 0;
    m_refLuma.assign(pixels, 0);
    m_refLumaValid = false;
    m_maskRows.assign(3 * MaskRowWords(width), 0);
    return true;
}

void CDeviceFrames::RecreateReference() {
    m_refFrame = m_curFrame;
    m_refBytes = m_frameBytes;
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
