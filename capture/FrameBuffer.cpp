#include "capture/FrameBuffer.h"

#include "capture/FrameAlloc.h"

#include <cstring>

namespace {

// A black frame of this size, or null when the size is refused or its
// memory cannot be had.
std::shared_ptr<SFramePixels> BlackFrame(SFrameSize size) {
    std::shared_ptr<SFramePixels> frame;
    try {
        frame = std::make_shared<SFramePixels>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!TryResizeFrame(frame->WritableBytes(), size)) {
        return nullptr;
    }
    frame->size = size;
    return frame;
}

} // namespace

CFrameBuffer::CFrameBuffer() : m_front(BlackFrame(m_size)) {}

bool CFrameBuffer::Resize(SFrameSize size) {
    SharedFrame black = BlackFrame(size);
    if (!black) {
        return false;
    }
    std::lock_guard writer(m_writerMutex);
    std::lock_guard lock(m_mutex);
    m_size = size;
    m_front = std::move(black);
    m_back.reset();
    return true;
}

SFrameSize CFrameBuffer::Size() const {
    std::lock_guard lock(m_mutex);
    return m_size;
}

void CFrameBuffer::Publish(SharedFrame frame) {
    std::lock_guard lock(m_mutex);
    m_front = std::move(frame);
    ++m_sequence;
}

void CFrameBuffer::Publish(std::shared_ptr<SFramePixels> frame) {
    SharedFrame previous;
    {
        std::lock_guard lock(m_mutex);
        previous = std::move(m_front);
        m_front = std::move(frame);
        ++m_sequence;
    }
    // The frame it replaces is filled next, unless a reader still holds it.
    if (HeldOnlyHere(previous)) {
        m_back = std::const_pointer_cast<SFramePixels>(std::move(previous));
    }
}

int CFrameBuffer::WriteFrom(CCaptureSource& source) {
    std::lock_guard writer(m_writerMutex);
    // m_size only changes under m_writerMutex, which this writer holds.
    SFrameSize grabbed{0, 0};
    SharedFrame shared;
    const int sharedOk = source.ShareNewest(shared, grabbed);
    if (sharedOk >= 0) {
        if (grabbed.width > 0 && grabbed.height > 0 && !(grabbed == m_size)) {
            return kWriteSizeChanged;
        }
        if (sharedOk == 0 || !shared || !(shared->size == m_size)) {
            return kWriteNoFrame;
        }
        Publish(std::move(shared));
        return kWriteOk;
    }
    if (!m_back || m_back->WritableBytes().size() != m_size.Bytes()) {
        m_back = BlackFrame(m_size);
        if (!m_back) {
            return kWriteNoFrame;
        }
    }
    grabbed = SFrameSize{0, 0};
    std::vector<uint8_t>& back = m_back->WritableBytes();
    const int ok = source.GrabFrameWithSize(back.data(), back.size(), grabbed);
    if (grabbed.width > 0 && grabbed.height > 0 && !(grabbed == m_size)) {
        return kWriteSizeChanged;
    }
    if (!ok) {
        return kWriteNoFrame;
    }
    m_back->size = m_size;
    Publish(std::move(m_back));
    return kWriteOk;
}

int CFrameBuffer::CopyTo(uint8_t* dst, std::size_t dstBytes, SFrameSize* size) const {
    std::lock_guard lock(m_mutex);
    if (size != nullptr) {
        *size = m_size;
    }
    if (dst == nullptr || !m_front) {
        return 0;
    }
    // A pending picture is made here, by the first reader that needs it.
    const std::vector<uint8_t>& bytes = m_front->Bytes();
    if (bytes.size() != m_size.Bytes() || dstBytes < bytes.size()) {
        return 0;
    }
    std::memcpy(dst, bytes.data(), bytes.size());
    return 1;
}

void CFrameBuffer::Read(
    const std::function<void(const uint8_t* frame, SFrameSize size)>& reader) const {
    std::lock_guard lock(m_mutex);
    if (m_front) {
        const std::vector<uint8_t>& bytes = m_front->Bytes();
        if (!bytes.empty() && bytes.size() == m_size.Bytes()) {
            reader(bytes.data(), m_size);
        }
    }
}

SharedFrame CFrameBuffer::Share() const {
    std::lock_guard lock(m_mutex);
    return m_front;
}

uint64_t CFrameBuffer::Sequence() const {
    std::lock_guard lock(m_mutex);
    return m_sequence;
}
