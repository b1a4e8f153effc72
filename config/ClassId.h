#pragma once

#include <array>
#include <cstdint>

// A 128-bit class identifier in its stored layout: a 32-bit value, two
// 16-bit values and eight single bytes.
struct SClassId {
    uint32_t m_data1 = 0;
    uint16_t m_data2 = 0;
    uint16_t m_data3 = 0;
    std::array<uint8_t, 8> m_data4{};

    bool operator==(const SClassId&) const = default;
};
