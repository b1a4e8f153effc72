#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A frame is width x height x 3 bytes: blue, green, red per pixel, no row
// padding, bottom row first. Every source fills this layout and every
// consumer reads it.
constexpr int kDefaultFrameWidth = 320;
constexpr int kDefaultFrameHeight = 240;

constexpr std::size_t FrameBytes(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

// A frame's size in pixels, passed as one value so that width and height are
// never read from two different moments.
struct SFrameSize {
    int width = kDefaultFrameWidth;
    int height = kDefaultFrameHeight;

    std::size_t Bytes() const { return width > 0 && height > 0 ? FrameBytes(width, height) : 0; }
    bool operator==(const SFrameSize&) const = default;
};

// Makes a picture that its source kept in its own form (a decoder's planes)
// into the frame layout, the first time anyone asks for its pixels.
class IFrameDeveloper {
public:
    virtual ~IFrameDeveloper() = default;
    // Writes the picture into `bgr`, FrameBytes of `size`; false when it cannot.
    virtual bool Develop(uint8_t* bgr, SFrameSize size) = 0;
};

// A published frame that the stages after its source hold instead of copying
// it: the reader thread, the display buffer and the detector may all point at
// the same pixels. Once shared it is never written again, except that a
// picture left pending is developed, once, by its first reader.
struct SFramePixels {
    SFrameSize size{0, 0};
    // One byte per pixel: the detector's luma of the picture, worked out by
    // the reader while the frame was still in its cache; empty when it did not.
    std::vector<uint8_t> luma;

    SFramePixels() = default;
    SFramePixels(std::vector<uint8_t> bytes, SFrameSize frameSize)
        : size(frameSize), m_bytes(std::move(bytes)) {}
    SFramePixels(const SFramePixels&) = delete;
    SFramePixels& operator=(const SFramePixels&) = delete;

    // The picture in the frame layout, developed first when its source left
    // it pending. Empty only when the memory for a pending picture could not
    // be had.
    const std::vector<uint8_t>& Bytes() const;
    // For the frame's one holder, before anyone else may read it: the buffer
    // to fill. A pending picture is dropped.
    std::vector<uint8_t>& WritableBytes();
    // For the frame's one holder: the picture of `size` stays in its source's
    // form until a reader asks for the bytes. Detection reads only the luma,
    // so most pictures of an unwatched camera are never developed.
    void SetPending(std::unique_ptr<IFrameDeveloper> developer);
    bool IsPending() const { return m_pending.load(std::memory_order_acquire); }
    // Whether anyone asked for the bytes since the frame was last filled:
    // its source makes the next pictures itself while somebody watches.
    bool WasRead() const { return m_read.load(std::memory_order_relaxed); }

private:
    mutable std::vector<uint8_t> m_bytes;
    mutable std::mutex m_developMutex;
    mutable std::unique_ptr<IFrameDeveloper> m_developer;
    mutable std::atomic<bool> m_pending{false};
    mutable std::atomic<bool> m_read{false};
};
using SharedFrame = std::shared_ptr<const SFramePixels>;

// True when the caller's pointer is the frame's only holder, so the caller
// may write it: no other holder is left, and none can appear, since frames
// are handed out only by whoever already holds them. The fence orders the
// writes after the last holder's reads (the count is read relaxed).
template <class T> bool HeldOnlyHere(const std::shared_ptr<T>& frame) {
    if (frame.use_count() != 1) {
        return false;
    }
#if !defined(__SANITIZE_THREAD__)
    std::atomic_thread_fence(std::memory_order_acquire);
#endif
    return true;
}

// How a frame's reader works out its luma (see SFramePixels::luma): set once
// at start-up by the part that knows the detector; null, frames carry none.
// From the frame's own bytes:
using FrameLumaFn = void (*)(const uint8_t* bgr, uint8_t* luma, std::size_t pixels);
// One slot per kind of worker, told apart by its type.
template <class Fn> std::atomic<Fn>& LumaWorkerSlot() {
    static std::atomic<Fn> slot{nullptr};
    return slot;
}
inline void SetFrameLuma(FrameLumaFn fn) {
    LumaWorkerSlot<FrameLumaFn>().store(fn);
}
inline FrameLumaFn FrameLuma() {
    return LumaWorkerSlot<FrameLumaFn>().load();
}

// From a decoder's 8-bit planar YUV picture, without making its BGR: the
// chroma planes are subsampled by 1 << chromaShiftX across and
// 1 << chromaShiftY down; full range is JPEG's 0..255, else 16..235 (BT.601
// in both, as the conversion to BGR reads them). The luma is written bottom
// row first, as the frame's bytes are.
struct SYuvPicture {
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {0, 0, 0};
    int width = 0;
    int height = 0;
    int chromaShiftX = 0;
    int chromaShiftY = 0;
    bool fullRange = false;
};
using YuvLumaFn = void (*)(const SYuvPicture& picture, uint8_t* luma);
inline void SetYuvLuma(YuvLumaFn fn) {
    LumaWorkerSlot<YuvLumaFn>().store(fn);
}
inline YuvLumaFn YuvLuma() {
    return LumaWorkerSlot<YuvLumaFn>().load();
}
