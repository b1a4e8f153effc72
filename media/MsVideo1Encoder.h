#pragma once

#include <cstdint>
#include <vector>

// Vigilo's own encoder for the "Microsoft Video 1" format (handler MSVC), the
// default recording codec: each 4x4 block of an RGB555 picture is written
// with one, two or eight colours, and every picture is a key frame. It picks
// per block the cheapest of the three for the picture it keeps, at a fraction
// of the cost of a search over all colour pairs, so that one core records
// many cameras. FFmpeg's decoder, and every player of the format, read it.
class CMsVideo1Encoder {
public:
    // True when the format carries a picture of this size whole: both sides
    // multiples of four.
    static bool Fits(int width, int height);

    // `quality` 0 (smallest files) to 100 (every block in eight colours where
    // that is closer): the weight of the bytes against the picture's error.
    explicit CMsVideo1Encoder(int quality = kDefaultQuality);

    // Encodes a top-down RGB555 little-endian picture whose rows are
    // `stride` bytes apart into `out` (replaced). The size must fit.
    void Encode(const uint8_t* pixels, int stride, int width, int height,
                std::vector<uint8_t>& out) const;

    static constexpr int kDefaultQuality = 75;

private:
    // The weight of one bit in units of squared colour error (5-bit levels).
    int m_lambda;
};
