#pragma once

#include <cstddef>
#include <cstdint>

// Decodes a JPEG picture and stretches it to width x height into frame, in
// the frame layout (BGR, bottom row first). On any failure (not a JPEG, a
// cut or corrupt picture, an absurd size) it returns false and frame is
// untouched, so the caller's prepared contents stay.
bool DecodeJpegToFrame(const std::uint8_t* jpeg, std::size_t size, std::uint8_t* frame, int width,
                       int height);

// The picture's own width and height from its header; false when it is not a
// JPEG whose header can be read.
bool ReadJpegSize(const std::uint8_t* jpeg, std::size_t size, int& width, int& height);
