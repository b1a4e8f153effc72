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
    const std::size_t bytes = ::FrameBytes(width, height);
    // Allocated before touching the members, so that running out of memory
    // leaves the old buffers intact.
    // The detector's own copy of the frame and the reference's luma are made
    // when first needed: a stream camera's frames are shared and bring their
    // luma, so it never needs them.
    std::vector<uint64_t> maskRows;
    try {
        maskRows.assign(3 * MaskRowWords(width), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_curShared.reset();
    std::vector<uint8_t>().swap(m_curFrame);
    m_viewPlanes = SViewPlanes();
    std::vector<uint8_t>().swap(m_refLuma);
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
    if (!frame || frame->size.width != m_frameWidth || frame->size.height != m_frameHeight) {
        return false;
    }
    m_curShared = std::move(frame);
    return true;
}

const uint8_t* CDeviceFrames::CurFrame() const {
    if (m_curShared) {
        // A pending picture is developed here; should its memory be
        // lacking, there is no frame.
        const std::vector<uint8_t>& bytes = m_curShared->Bytes();
        return bytes.size() == m_frameBytes ? bytes.data() : nullptr;
    }
    return m_curFrame.size() == m_frameBytes ? m_curFrame.data() : nullptr;
}

uint8_t* CDeviceFrames::OwnFrame() {
    if (m_curFrame.size() != m_frameBytes) {
        try {
            m_curFrame.assign(m_frameBytes, 0);
        } catch (const std::bad_alloc&) {
            m_curFrame.clear();
            return nullptr;
        }
    }
    return m_curFrame.data();
}

const uint8_t* CDeviceFrames::CurLuma() const {
    return m_curShared && m_curShared->luma.size() == Pixels() ? m_curShared->luma.data() : nullptr;
}

uint8_t* CDeviceFrames::CurFrame() {
    // A caller that writes gets the detector's own copy of the newest frame.
    uint8_t* own = OwnFrame();
    if (own != nullptr && m_curShared) {
        const std::vector<uint8_t>& bytes = m_curShared->Bytes();
        if (bytes.size() != m_frameBytes) {
            return nullptr; // its picture could not be made: no stale pixels
        }
        std::copy(bytes.begin(), bytes.end(), own);
        m_curShared.reset();
    }
    return own;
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
    } else if (OwnFrame() != nullptr) {
        m_refFrame = std::make_shared<const SFramePixels>(m_curFrame,
                                                          SFrameSize{m_frameWidth, m_frameHeight});
    } else {
        m_hasReference = false; // no memory for it: the next frame tries again
        return;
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
    } else if (OwnFrame() == nullptr) {
        return; // no memory for a copy: the reference stays
    } else if (HeldOnlyHere(m_refFrame)) {
        // Nobody else holds the old reference: it takes the copy.
        auto own = std::const_pointer_cast<SFramePixels>(m_refFrame);
        try {
            // A reader's frame left pending may hold no bytes yet.
            own->WritableBytes().assign(m_curFrame.begin(), m_curFrame.end());
        } catch (const std::bad_alloc&) {
            m_hasReference = false; // the next frame tries again
            m_refFrame.reset();
            return;
        }
        own->size = SFrameSize{m_frameWidth, m_frameHeight};
        own->luma.clear(); // it was the luma of the old picture
    } else {
        m_refFrame = std::make_shared<const SFramePixels>(m_curFrame,
                                                          SFrameSize{m_frameWidth, m_frameHeight});
    }
    m_refLumaValid = false;
}

const uint8_t* CDeviceFrames::RefFrame() const {
    if (!m_refFrame) {
        return nullptr;
    }
    const std::vector<uint8_t>& bytes = m_refFrame->Bytes();
    return bytes.size() == m_refFrame->size.Bytes() && !bytes.empty() ? bytes.data() : nullptr;
}

const uint8_t* CDeviceFrames::RefLuma() {
    // A reference shared from a reader's frame brings its luma along.
    if (m_refFrame && m_refFrame->luma.size() == RefBytes() / 3) {
        return m_refFrame->luma.data();
    }
    if (!m_refLumaValid || m_refLuma.size() != Pixels()) {
        try {
            m_refLuma.resize(Pixels());
        } catch (const std::bad_alloc&) {
            m_refLuma.clear();
            return nullptr;
        }
        const uint8_t* ref = RefFrame();
        if (ref == nullptr) {
            return nullptr;
        }
        LumaPixels(BestMotionKernel(), ref, m_refLuma.data(), Pixels());
        m_refLumaValid = true;
    }
    return m_refLuma.data();
}
