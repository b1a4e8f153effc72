#pragma once

#include "base/Frame.h"
#include "capture/CaptureSource.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// One device's current frame. The display clock writes it, the controller
// reads it, both at any time: a writer fills a back buffer and swaps it in,
// so a reader always gets one whole frame and never waits for a grab. From a
// source that shares its frames the buffer takes the frame itself, no copy.
class CFrameBuffer {
public:
    enum EWriteResult {
        kWriteNoFrame = 0,
        kWriteOk = 1,
        // The source now delivers another size: the buffer keeps its old
        // frame until the owner calls Resize.
        kWriteSizeChanged = 2,
    };

    // A black frame of the default size.
    CFrameBuffer();

    // Reallocates for a new size; the frame becomes black. Sizes that are not
    // positive or are refused (FrameAlloc.h), and sizes whose memory cannot
    // be had, leave the buffer as it is and return false.
    bool Resize(SFrameSize size);
    SFrameSize Size() const;

    // Grabs the source's newest frame into the buffer.
    int WriteFrom(CCaptureSource& source);

    // Copies the whole current frame when it fits; 1 on success, else 0.
    int CopyTo(uint8_t* dst, std::size_t dstBytes, SFrameSize* size = nullptr) const;

    // Runs `reader` on the current frame in place; writers wait meanwhile, so
    // keep it short.
    void Read(const std::function<void(const uint8_t* frame, SFrameSize size)>& reader) const;

    // The current frame itself, for a reader that keeps it past the lock.
    SharedFrame Share() const;

    // Counts the frames written; a reader can tell whether a new one came.
    uint64_t Sequence() const;

private:
    // With the writer mutex held: makes `frame` current.
    void Publish(std::shared_ptr<SFramePixels> frame);
    void Publish(SharedFrame frame);

    // Writers take m_writerMutex for the whole write; the front buffer and
    // the size are changed only under m_mutex as well.
    std::mutex m_writerMutex;
    mutable std::mutex m_mutex;
    SFrameSize m_size;
    SharedFrame m_front;
    // Filled by copying sources; only writers touch it.
    std::shared_ptr<SFramePixels> m_back;
    uint64_t m_sequence = 0;
};
