#include "capture/LatestFrame.h"

#include "capture/FrameAlloc.h"

#include <cstring>

namespace {

// A reader thread fills at most one buffer at a time, and the stages after it
// hold one or two: more spares than this are memory nobody needs.
constexpr std::size_t kMaxSpares = 3;

} // namespace

bool CLatestFrame::PrepareBack(SFrameSize size) {
    if (!FrameSizeAllowed(size)) {
        return false;
    }
    if (!m_back) {
        std::lock_guard lock(m_mutex);
        // A spare held only here can be filled: once not the front, a buffer
        // is never handed out again, so nobody can take it meanwhile.
        for (auto spare = m_spares.begin(); spare != m_spares.end(); ++spare) {
            if (HeldOnlyHere(*spare)) {
                m_back = std::move(*spare);
                m_spares.erase(spare);
                break;
            }
        }
    }
    try {
        if (!m_back) {
            m_back = std::make_shared<SFramePixels>();
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_back->size = size;
    return true;
}

uint8_t* CLatestFrame::BackBuffer(SFrameSize size) {
    if (!PrepareBack(size) || !TryResizeFrame(m_back->WritableBytes(), size)) {
        return nullptr;
    }
    return m_back->WritableBytes().data();
}

void CLatestFrame::SetBackPending(std::unique_ptr<IFrameDeveloper> developer) {
    if (m_back) {
        m_back->SetPending(std::move(developer));
    }
}

uint8_t* CLatestFrame::BackLuma() {
    if (!m_back) {
        return nullptr;
    }
    const std::size_t pixels = m_back->size.Bytes() / 3;
    try {
        m_back->luma.resize(pixels);
    } catch (const std::bad_alloc&) {
        m_back->luma.clear();
        return nullptr;
    }
    return m_back->luma.data();
}

void CLatestFrame::DropBackLuma() {
    if (m_back) {
        m_back->luma.clear();
    }
}

void CLatestFrame::Publish() {
    std::lock_guard lock(m_mutex);
    if (!m_back) {
        return;
    }
    if (m_front) {
        if (m_spares.size() >= kMaxSpares) {
            m_spares.erase(m_spares.begin());
        }
        m_spares.push_back(std::move(m_front));
    }
    m_front = std::move(m_back);
    m_recent[m_recentNext++ % m_recent.size()] = m_front;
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

bool CLatestFrame::WaitLiveLocked(std::unique_lock<std::mutex>& lock,
                                  std::chrono::milliseconds firstFrameWait) {
    if (!m_hadFrame) {
        // Just opened: the first frame is usually on its way.
        const uint64_t resets = m_resets;
        m_published.wait_for(lock, firstFrameWait,
                             [&] { return m_hadFrame || m_resets != resets; });
    }
    return m_live && m_front != nullptr;
}

int CLatestFrame::CopyNewest(uint8_t* dst, std::size_t dstBytes, SFrameSize& size,
                             std::chrono::milliseconds firstFrameWait) {
    std::unique_lock lock(m_mutex);
    if (!WaitLiveLocked(lock, firstFrameWait)) {
        return 0;
    }
    size = m_front->size;
    // A pending picture is made here, by the first reader that needs it.
    const std::vector<uint8_t>& bytes = m_front->Bytes();
    if (dst == nullptr || bytes.empty() || dstBytes < bytes.size()) {
        return 0;
    }
    std::memcpy(dst, bytes.data(), bytes.size());
    return 1;
}

int CLatestFrame::ShareNewest(SharedFrame& frame, SFrameSize& size,
                              std::chrono::milliseconds firstFrameWait) {
    std::unique_lock lock(m_mutex);
    if (!WaitLiveLocked(lock, firstFrameWait)) {
        return 0;
    }
    size = m_front->size;
    frame = m_front;
    return 1;
}

bool CLatestFrame::RecentlyRead() const {
    std::lock_guard lock(m_mutex);
    // Read late counts too: the display shows a frame while the next is on
    // its way, so a watched frame is often read only once superseded.
    for (const auto& recent : m_recent) {
        const std::shared_ptr<SFramePixels> frame = recent.lock();
        if (frame && frame->WasRead()) {
            return true;
        }
    }
    return false;
}

bool CLatestFrame::IsLive() const {
    std::lock_guard lock(m_mutex);
    return m_live;
}

uint64_t CLatestFrame::Published() const {
    std::lock_guard lock(m_mutex);
    return m_count;
}
