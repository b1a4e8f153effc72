#pragma once

#include <cstdint>

// Luma of one blue, green, red pixel, bit-identical to truncating
// 0.0721 B + 0.7154 G + 0.2125 R evaluated in double precision.
//
// In integers the value is floor((721 B + 7154 G + 2125 R) / 10000). The
// double evaluation agrees everywhere except at fifteen colours where the sum
// is a whole number and the rounding of the three products lands just below
// it; those are listed in a small perfect-hash table and get one less.

// Hash of a packed key (B | G << 8 | R << 16): the two 16-bit halves weighted
// 5 and 17 (the low half taken as signed), bucket = sign bit * 8 plus bits
// 9..11. The vector path computes the very same bits.
constexpr int kLumaHashLow = 5;
constexpr int kLumaHashHigh = 17;
constexpr int kLumaHashShift = 9;

// Bucket -> the one colour key that rounds down there, or a key no pixel has.
constexpr uint32_t kLumaRoundDownKeys[16] = {
    0xFFFFFFFFu, 0x001536B3u, 0x00B204FEu, 0x004566E3u, 0x00A30303u, 0x001204FEu,
    0x009566E3u, 0x00F30303u, 0x00E9E9E9u, 0x0076F578u, 0x00548306u, 0x0049E9E9u,
    0x00C6F578u, 0x0099E9E9u, 0x0026F578u, 0x00048306u,
};

constexpr unsigned LumaHashBucket(uint32_t key) {
    const int32_t low = static_cast<int16_t>(static_cast<uint16_t>(key & 0xFFFFu));
    const int32_t high = static_cast<int32_t>(key >> 16);
    const uint32_t h = static_cast<uint32_t>(low * kLumaHashLow + high * kLumaHashHigh);
    return ((h >> 31) << 3) | ((h >> kLumaHashShift) & 7u);
}

constexpr uint8_t Luma(uint8_t blue, uint8_t green, uint8_t red) {
    const uint32_t sum = 721u * blue + 7154u * green + 2125u * red;
    const uint32_t key = blue | (green << 8) | (static_cast<uint32_t>(red) << 16);
    const uint32_t roundDown = kLumaRoundDownKeys[LumaHashBucket(key)] == key ? 1u : 0u;
    return static_cast<uint8_t>(sum / 10000u - roundDown);
}
