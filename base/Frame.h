#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// A published frame that the stages after its source hold instead of copying
// it: the reader thread, the display buffer and the detector may all point at
// the same pixels. Once shared it is never written again.
struct SFramePixels {
    std::vector<uint8_t> bytes;
    SFrameSize size{0, 0};
    // One byte per pixel: the detector's luma of `bytes`, worked out by the
    // reader while the frame was still in its cache; empty when it did not.
    std::vector<uint8_t> luma;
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
using FrameLumaFn = void (*)(const uint8_t* bgr, uint8_t* luma, std::size_t pixels);
inline std::atomic<FrameLumaFn>& FrameLumaSlot() {
    static std::atomic<FrameLumaFn> slot{nullptr};
    return slot;
}
inline void SetFrameLuma(FrameLumaFn fn) {
    FrameLumaSlot().store(fn);
}
inline FrameLumaFn FrameLuma() {
    return FrameLumaSlot().load();
}
