#pragma once

// JPEG pictures for the network camera tests, made with TurboJPEG's encoder.
#include "base/Frame.h"

#include <cstdint>
#include <vector>

#include <turbojpeg.h>

using JpegBytes = std::vector<std::uint8_t>;

struct SBgr {
    int b, g, r;
};

// Top-left red, top-right green, bottom-left blue, bottom-right white, so
// both mirror and flip mistakes show.
inline const SBgr kQuadrants[2][2] = {{{0, 0, 255}, {0, 255, 0}}, {{255, 0, 0}, {255, 255, 255}}};

// Encodes top-down pixels; empty when the encoder refuses them.
inline JpegBytes EncodeJpeg(const JpegBytes& pixels, int width, int height,
                            int pixelFormat = TJPF_BGR, int subsampling = TJSAMP_444,
                            int quality = 95) {
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    JpegBytes out;
    if (tjCompress2(handle, pixels.data(), width, 0, height, pixelFormat, &jpeg, &size, subsampling,
                    quality, 0) == 0)
        out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

// The four-coloured quadrant picture at any size.
inline JpegBytes QuadrantJpeg(int width, int height) {
    JpegBytes pixels(FrameBytes(width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const SBgr c = kQuadrants[y * 2 / height][x * 2 / width];
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<std::uint8_t>(c.b);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.r);
        }
    }
    return EncodeJpeg(pixels, width, height);
}
