#pragma once

// JPEG pictures for the network camera tests, made with TurboJPEG's encoder.
#include "base/Frame.h"

#include <cstdint>
#include <cstdlib>
#include <string>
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

// The quadrant picture in softer colours under a faint grain, as a camera's
// sensor gives: detail that a quality-100 file keeps and a lighter copy
// mostly drops, so the two differ in bytes as real pictures do.
inline JpegBytes GrainyQuadrantJpeg(int width, int height) {
    JpegBytes pixels(FrameBytes(width, height));
    std::uint32_t seed = 7;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const SBgr c = kQuadrants[y * 2 / height][x * 2 / width];
            seed = seed * 1103515245u + 12345u;
            const int grain = static_cast<int>((seed >> 16) % 7) - 3;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            for (int k = 0; k < 3; ++k) {
                const int level = (k == 0 ? c.b : k == 1 ? c.g : c.r) > 128 ? 240 : 16;
                p[k] = static_cast<std::uint8_t>(level + grain);
            }
        }
    }
    return EncodeJpeg(pixels, width, height);
}

struct SDecodedJpeg {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr; // top row first
};

// The picture of a JPEG file's bytes; 0 x 0 when they do not decode.
inline SDecodedJpeg DecodeTestJpeg(const std::string& jpeg) {
    SDecodedJpeg picture;
    tjhandle handle = tjInitDecompress();
    int subsampling = 0;
    int colorspace = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
    if (!jpeg.empty() && tjDecompressHeader3(handle, bytes, jpeg.size(), &picture.width,
                                             &picture.height, &subsampling, &colorspace) == 0) {
        picture.bgr.resize(FrameBytes(picture.width, picture.height));
        if (tjDecompress2(handle, bytes, jpeg.size(), picture.bgr.data(), picture.width, 0,
                          picture.height, TJPF_BGR, 0) != 0)
            picture = {};
    }
    tjDestroy(handle);
    return picture;
}
