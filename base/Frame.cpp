#include "base/Frame.h"

#include <algorithm>
#include <new>

const std::vector<uint8_t>& SFramePixels::Bytes() const {
    // Written once per filling: readers that come back keep the line shared.
    if (!m_read.load(std::memory_order_relaxed)) {
        m_read.store(true, std::memory_order_relaxed);
    }
    if (!m_pending.load(std::memory_order_acquire)) {
        return m_bytes;
    }
    std::lock_guard lock(m_developMutex);
    if (m_pending.load(std::memory_order_relaxed)) {
        bool developed = false;
        try {
            m_bytes.resize(size.Bytes());
            developed = m_developer->Develop(m_bytes.data(), size);
        } catch (const std::bad_alloc&) {
            std::vector<uint8_t>().swap(m_bytes);
        }
        if (!developed && !m_bytes.empty()) {
            // A picture that cannot be made shows black, never stale pixels.
            std::fill(m_bytes.begin(), m_bytes.end(), uint8_t{0});
        }
        // The source's planes go back to it as soon as they are not needed.
        m_developer.reset();
        m_pending.store(false, std::memory_order_release);
    }
    return m_bytes;
}

std::vector<uint8_t>& SFramePixels::WritableBytes() {
    m_read.store(false, std::memory_order_relaxed);
    if (m_pending.load(std::memory_order_relaxed)) {
        m_developer.reset();
        m_pending.store(false, std::memory_order_relaxed);
    }
    return m_bytes;
}

void SFramePixels::SetPending(std::unique_ptr<IFrameDeveloper> developer) {
    m_read.store(false, std::memory_order_relaxed);
    m_developer = std::move(developer);
    m_pending.store(m_developer != nullptr, std::memory_order_relaxed);
}
