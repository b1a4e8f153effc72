#pragma once

#include "base/Frame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes a JPEG picture and stretches it to width x height into frame, in
// the frame layout (BGR, bottom row first). On any failure (not a JPEG, a
// cut or corrupt picture, an absurd size) it returns false and frame is
// untouched, so the caller's prepared contents stay.
bool DecodeJpegToFrame(const std::uint8_t* jpeg, std::size_t size, std::uint8_t* frame, int width,
                       int height);

// Decodes a JPEG picture at its own size into frame, resized to hold it, in
// the frame layout; size becomes the picture's size. Refuses what
// DecodeJpegToFrame refuses and the sizes FrameAlloc.h refuses. On failure it
// returns false with size untouched; frame is then scratch (it may have been
// resized and partly written).
bool DecodeJpegAtOwnSize(const std::uint8_t* jpeg, std::size_t size,
                         std::vector<std::uint8_t>& frame, SFrameSize& pictureSize);

// The picture's own width and height from its header; false when it is not a
// JPEG whose header can be read.
bool ReadJpegSize(const std::uint8_t* jpeg, std::size_t size, int& width, int& height);
