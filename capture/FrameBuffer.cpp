#include "capture/FrameBuffer.h"

#include "capture/FrameAlloc.h"

#include <cstring>

CFrameBuffer::CFrameBuffer() : m_front(m_size.Bytes(), 0), m_back(m_size.Bytes(), 0) {}

bool CFrameBuffer::Resize(SFrameSize size) {
    std::vector<uint8_t> front;
    std::vector<uint8_t> back;
    if (!TryResizeFrame(front, size) || !TryResizeFrame(back, size)) {
        return false;
    }
    std::lock_guard writer(m_writerMutex);
    std::lock_guard lock(m_mutex);
    m_size = size;
    m_front.swap(front);
    m_back.swap(back);
    return true;
}

SFrameSize CFrameBuffer::Size() const {
    std::lock_guard lock(m_mutex);
    return m_size;
}

void CFrameBuffer::Publish() {
    std::lock_guard lock(m_mutex);
    m_front.swap(m_back);
    ++m_sequence;
}

int CFrameBuffer::WriteFrom(CCaptureSource& source) {
    std::lock_guard writer(m_writerMutex);
    // m_size only changes under m_writerMutex, which this writer holds.
    SFrameSize grabbed{0, 0};
    const int ok = source.GrabFrameWithSize(m_back.data(), m_back.size(), grabbed);
    if (grabbed.width > 0 && grabbed.height > 0 && !(grabbed == m_size)) {
        return kWriteSizeChanged;
    }
    if (!ok) {
        return kWriteNoFrame;
    }
    Publish();
    return kWriteOk;
}

int CFrameBuffer::CopyTo(uint8_t* dst, std::size_t dstBytes, SFrameSize* size) const {
    std::lock_guard lock(m_mutex);
    if (size != nullptr) {
        *size = m_size;
    }
    if (dst == nullptr || dstBytes < m_front.size()) {
        return 0;
    }
    std::memcpy(dst, m_front.data(), m_front.size());
    return 1;
}

void CFrameBuffer::Read(
    const std::function<void(const uint8_t* frame, SFrameSize size)>& reader) const {
    std::lock_guard lock(m_mutex);
    reader(m_front.data(), m_size);
}

uint64_t CFrameBuffer::Sequence() const {
    std::lock_guard lock(m_mutex);
    return m_sequence;
}
