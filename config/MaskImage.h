#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A camera's detection mask as it is kept on disk: one byte a pixel, top
// row first, 0 where the picture is ignored and 255 where it is examined.
struct SMaskImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    static constexpr uint8_t kIgnored = 0;
    static constexpr uint8_t kExamined = 255;

    // An all-examined mask of width x height pixels.
    static SMaskImage Examined(int width, int height) {
        SMaskImage image;
        image.width = width;
        image.height = height;
        image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                            kExamined);
        return image;
    }
    bool IsValid() const {
        return width > 0 && height > 0 &&
               pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    // True when some pixel is ignored; a mask without one changes nothing.
    bool IgnoresAny() const {
        for (uint8_t p : pixels)
            if (p == kIgnored)
                return true;
        return false;
    }
};
