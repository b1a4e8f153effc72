/*
 * Refuses frame sizes outside the side and pixel bounds, and resizes a frame buffer only when the
 * size passes and the memory can be had.
 */
#include "capture/FrameAlloc.h"

#include <new>
#include <stdexcept>

bool FrameSizeAllowed(SFrameSize size) {
    return size.width > 0 && size.height > 0 && size.width <= kMaxFrameSide &&
           size.height <= kMaxFrameSide &&
           static_cast<long long>(size.width) * size.height <= kMaxFramePixels;
}

bool TryResizeFrame(std::vector<uint8_t>& buffer, SFrameSize size) {
    if (!FrameSizeAllowed(size))
        return false;
    try {
        buffer.resize(size.Bytes());
    } catch (const std::bad_alloc&) {
        // A throwing resize leaves the vector as it was, so the previous frame stays usable.
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}
