#pragma once

// JPEG pictures for the network camera tests, made with TurboJPEG's encoder.
#include "base/Frame.h"

#include <cstdint>
#include <cstdlib>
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

// A grey checkerboard of 1-pixel cells, black and white, at full quality and
// without chroma subsampling: detail that only the picture's own size keeps,
// since any reduction averages it to a flat grey.
inline JpegBytes CheckerJpeg(int width, int height) {
    JpegBytes pixels(FrameBytes(width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t level = (x + y) % 2 == 0 ? 0 : 255;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = p[1] = p[2] = level;
        }
    }
    return EncodeJpeg(pixels, width, height, TJPF_BGR, TJSAMP_444, 100);
}

// The mean difference of green between horizontally neighbouring pixels of
// a frame (BGR, no row padding), over its middle half: 0 for a flat picture,
// far above 40 for 1-pixel detail, near 0 for the same detail that went
// through a picture of half the width.
inline double NeighbourContrast(const std::uint8_t* bgr, int width, int height) {
    long long sum = 0;
    long long count = 0;
    for (int y = height / 4; y < height * 3 / 4; ++y) {
        const std::uint8_t* row = bgr + static_cast<std::size_t>(y) * width * 3;
        for (int x = width / 4; x < width * 3 / 4; ++x) {
            sum += std::abs(int(row[x * 3 + 1]) - int(row[(x + 1) * 3 + 1]));
            ++count;
        }
    }
    return count > 0 ? static_cast<double>(sum) / static_cast<double>(count) : 0.0;
}
