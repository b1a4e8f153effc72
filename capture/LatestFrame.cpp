#include "capture/LatestFrame.h"

#include "capture/FrameAlloc.h"

#include <cstring>

uint8_t* CLatestFrame::BackBuffer(SFrameSize size) {
    // Only the writer touches the back buffer, so no lock is needed for it.
    if (!TryResizeFrame(m_back, size)) {
        return nullptr;
    }
    m_backSize = size;
    return m_back.data();
}

void CLatestFrame::Publish() {
    std::lock_guard lock(m_mutex);
    m_front.swap(m_back);
    std::swap(m_frontSize, m_backSize);
    m_live = true;
    m_hadFrame = true;
    ++m_count;
    m_published.notify_all();
}

void CLatestFrame::MarkLost() {
    std::lock_guard lock(m_mutex);
    m_live = false;
}

void CLatestFrame::Reset() {
    std::lock_guard lock(m_mutex);
    m_live = false;
    m_hadFrame = false;
    ++m_resets;
    m_published.notify_all();
}

int CLatestFrame::CopyNewest(uint8_t* dst, std::size_t dstBytes, SFrameSize& size,
                             std::chrono::milliseconds firstFrameWait) {
    std::unique_lock lock(m_mutex);
    if (!m_hadFrame) {
        // Just opened: the first frame is usually on its way.
        const uint64_t resets = m_resets;
        m_published.wait_for(lock, firstFrameWait,
                             [&] { return m_hadFrame || m_resets != resets; });
    }
    if (!m_live) {
        return 0;
    }
    size = m_frontSize;
    if (dst == nullptr || dstBytes < m_front.size()) {
        return 0;
    }
    std::memcpy(dst, m_front.data(), m_front.size());
    return 1;
}

bool CLatestFrame::IsLive() const {
    std::lock_guard lock(m_mutex);
    return m_live;
}

uint64_t CLatestFrame::Published() const {
    std::lock_guard lock(m_mutex);
    return m_count;
}
