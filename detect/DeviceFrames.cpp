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
    std::vector<uint8_t> curFrame, refLuma;
    std::vector<uint64_t> maskRows;
    try {
        curFrame.assign(bytes, 0);
        refLuma.assign(pixels, 0);
        maskRows.assign(3 * MaskRowWords(width), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_curShared.reset();
    m_curFrame.swap(curFrame);
    m_viewPlanes = SViewPlanes();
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

bool CDeviceFrames::ShareCurrent(SharedFrame frame) {
    if (!frame || frame->size.width != m_frameWidth || frame->size.height != m_frameHeight ||
        frame->bytes.size() != m_frameBytes) {
        return false;
    }
    m_curShared = std::move(frame);
    return true;
}

const uint8_t* CDeviceFrames::CurFrame() const {
    return m_curShared ? m_curShared->bytes.data() : m_curFrame.data();
}

const uint8_t* CDeviceFrames::CurLuma() const {
    return m_curShared && m_curShared->luma.size() == Pixels() ? m_curShared->luma.data() : nullptr;
}

uint8_t* CDeviceFrames::CurFrame() {
    // A caller that writes gets the detector's own copy of the newest frame.
    if (m_curShared) {
        std::copy(m_curShared->bytes.begin(), m_curShared->bytes.end(), m_curFrame.begin());
        m_curShared.reset();
    }
    return m_curFrame.data();
}

CDeviceFrames::SViewPlanes& CDeviceFrames::ViewPlanes() {
    const std::size_t pixels = m_frameBytes / 3;
    if (m_viewPlanes.lumaA.size() != pixels) {
        m_viewPlanes.lumaA.assign(pixels, 0);
        m_viewPlanes.lumaB.assign(pixels, 0);
        m_viewPlanes.background.assign(m_frameBytes, 0);
    }
    return m_viewPlanes;
}

void CDeviceFrames::RecreateReference() {
    if (m_curShared) {
        m_refFrame = m_curShared;
    } else {
        m_refFrame = std::make_shared<const SFramePixels>(
            SFramePixels{m_curFrame, SFrameSize{m_frameWidth, m_frameHeight}, {}});
    }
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
    if (m_curShared) {
        m_refFrame = m_curShared;
    } else if (HeldOnlyHere(m_refFrame)) {
        // Nobody else holds the old reference: it takes the copy.
        auto own = std::const_pointer_cast<SFramePixels>(m_refFrame);
        std::copy(m_curFrame.begin(), m_curFrame.end(), own->bytes.begin());
        own->luma.clear(); // it was the luma of the old picture
    } else {
        m_refFrame = std::make_shared<const SFramePixels>(
            SFramePixels{m_curFrame, SFrameSize{m_frameWidth, m_frameHeight}, {}});
    }
    m_refLumaValid = false;
}

const uint8_t* CDeviceFrames::RefLuma() {
    // A reference shared from a reader's frame brings its luma along.
    if (m_refFrame && m_refFrame->luma.size() == RefBytes() / 3) {
        return m_refFrame->luma.data();
    }
    if (!m_refLumaValid) {
        LumaPixels(BestMotionKernel(), RefFrame(), m_refLuma.data(), Pixels());
        m_refLumaValid = true;
    }
    return m_refLuma.data();
}
