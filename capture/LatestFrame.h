#pragma once

#include "base/Frame.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The newest frame of a source whose reader thread delivers frames on its
// own. One writer (the reader thread) fills a back buffer and publishes it;
// any number of grabbers copy the front buffer or share it. A published
// buffer that nobody holds any more is filled again, so sharing costs a new
// buffer only while the stages after the source still hold the old ones.
class CLatestFrame {
public:
    // The writer's buffer for a frame of this size; valid until Publish.
    // nullptr when the size is refused or its memory cannot be had: the
    // writer then drops that frame and does not Publish.
    uint8_t* BackBuffer(SFrameSize size);
    // The writer's frame of this size with no bytes made, for a picture left
    // pending (SetBackPending); false as BackBuffer gives nullptr.
    bool PrepareBack(SFrameSize size);
    // The back frame's picture is made by `developer` when first read.
    void SetBackPending(std::unique_ptr<IFrameDeveloper> developer);
    // The luma plane of the back buffer, one byte per pixel of the size last
    // given to BackBuffer; nullptr when its memory cannot be had.
    uint8_t* BackLuma();
    // The back buffer will carry no luma.
    void DropBackLuma();
    // Makes the back buffer, of the size last given to BackBuffer, the newest frame.
    void Publish();
    // The input died: grabs fail at once until the next frame is published.
    void MarkLost();
    // Back to "no frame yet", as after opening; wakes a grab that waits.
    void Reset();

    // Copies the newest frame when it fits the buffer; 1 on success. Before
    // the first frame since Reset it waits up to `firstFrameWait` for one.
    // `size` is set to the newest frame's size when there is one.
    int CopyNewest(uint8_t* dst, std::size_t dstBytes, SFrameSize& size,
                   std::chrono::milliseconds firstFrameWait);

    // As CopyNewest, but hands out the newest frame itself instead of a copy.
    int ShareNewest(SharedFrame& frame, SFrameSize& size, std::chrono::milliseconds firstFrameWait);

    // Whether anyone took the pixels of one of the last few frames published:
    // then somebody watches this source.
    bool RecentlyRead() const;

    bool IsLive() const;
    uint64_t Published() const;

private:
    // With the mutex held: waits for a first frame after a reset; false when
    // there is no live frame.
    bool WaitLiveLocked(std::unique_lock<std::mutex>& lock,
                        std::chrono::milliseconds firstFrameWait);

    mutable std::mutex m_mutex;
    std::condition_variable m_published;
    std::shared_ptr<SFramePixels> m_front;
    // Only the writer touches the back buffer.
    std::shared_ptr<SFramePixels> m_back;
    // Frames published before the front one; those that nobody else holds
    // are filled again.
    std::vector<std::shared_ptr<SFramePixels>> m_spares;
    // The last frames published, newest at m_recentNext - 1.
    std::array<std::weak_ptr<SFramePixels>, 4> m_recent;
    std::size_t m_recentNext = 0;
    bool m_live = false;
    bool m_hadFrame = false;
    uint64_t m_count = 0;
    uint64_t m_resets = 0;
};
