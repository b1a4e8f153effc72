#pragma once

#include <cstddef>

// A frame is width x height x 3 bytes: blue, green, red per pixel, no row
// padding, bottom row first. Every source fills this layout and every
// consumer reads it.
constexpr int kDefaultFrameWidth = 320;
constexpr int kDefaultFrameHeight = 240;

constexpr std::size_t FrameBytes(int width, int height)
{
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}
