#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A skinned window's outline: which pixels of each row belong to the window.
//
// The file is Vigilo's own: 16-bit little-endian values, read whole.
//   value 0      0x4F56, the bytes "VO"
//   value 1, 2   width and height of the window, each 1..4096
//   then, for each row from the top (y = 0) down to y = height - 1:
//     a run count n, then n pairs (left, right): pixels left <= x < right are
//     visible. Runs of a row are in order and apart: 0 <= left < right <= width,
//     and each left lies beyond the previous run's right. A row with no run is
//     wholly cut out.
//   nothing after the last row.
// A file of more than 4 MiB is refused before it is read.

// One opaque run of a window row: pixels [left, right) of row y are part of the window.
struct SOutlineSpan {
    int y;
    int left;
    int right;
};

class COutline {
public:
    static constexpr uint16_t kMagic = 0x4F56;
    static constexpr int kMaxSide = 4096;
    static constexpr std::size_t kMaxFileBytes = 4u << 20;

    // Reads the file whole as 16-bit little-endian values; nullopt with `error`
    // set when the file cannot be opened or its values do not describe an outline.
    static std::optional<COutline> Load(const std::string& path, std::string* error);
    static std::optional<COutline> Parse(std::vector<uint16_t> table, std::string* error);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The controller's outline table: the file's values as read.
    const std::vector<uint16_t>& Table() const { return m_table; }
    // The window's visible parts, row by row from the top, left to right.
    const std::vector<SOutlineSpan>& Spans() const { return m_spans; }

private:
    COutline() = default;

    int m_width = 0;
    int m_height = 0;
    std::vector<uint16_t> m_table;
    std::vector<SOutlineSpan> m_spans;
};
