#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A four-character code as stored: the first character in the low byte, so
// "MSVC" is 0x4356534D.
constexpr uint32_t MakeFourCC(std::string_view code) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && i < code.size(); ++i) {
        value |= static_cast<uint32_t>(static_cast<uint8_t>(code[i])) << (8 * i);
    }
    return value;
}

inline std::string FourCCText(uint32_t value) {
    std::string text(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        text[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return text;
}
