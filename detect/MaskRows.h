#pragma once

#include <cstddef>
#include <cstdint>

// One-bit mask rows as the fused motion count keeps them: pixel x of a row
// is bit x % 64 of word x / 64. Bits past the last pixel are set, so that a
// neighbour outside the picture never erodes a pixel away.

// 64-bit words in one mask row; the fused count needs three rows.
constexpr std::size_t MaskRowWords(int width) {
    return width <= 0 ? 0 : (static_cast<std::size_t>(width) + 63) / 64;
}

// Bits of the last word that belong to pixels.
constexpr uint64_t LastWordPixels(int width) {
    return width % 64 == 0 ? ~uint64_t{0} : (uint64_t{1} << (width % 64)) - 1;
}

constexpr uint64_t LastWordPadding(int width) {
    return ~LastWordPixels(width);
}

// The survivors of a 3 x 3 erosion in one word: `column` is the vertical AND
// of the word, `before` and `after` the neighbouring columns' words.
constexpr uint64_t ErodedWord(uint64_t before, uint64_t column, uint64_t after) {
    return column & ((column << 1) | (before >> 63)) & ((column >> 1) | (after << 63));
}
