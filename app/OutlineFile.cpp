/*
 * Loads an outline file as 16-bit little-endian values and checks them before anything is kept.
 * The table starts with the mark, the width and the height; then each row holds a run count
 * followed by left and right pairs. Parse turns the runs into spans of row, left and right, and
 * keeps the raw table only when every row and run is valid and no value is left over.
 */
#include "app/OutlineFile.h"

#include <filesystem>
#include <fstream>

namespace {

// Writes the reason only when the caller asked for one, and returns nullopt, so each check can
// simply return its result.
std::optional<COutline> Fail(std::string* error, std::string text) {
    if (error != nullptr)
        *error = std::move(text);
    return std::nullopt;
}

} // namespace

std::optional<COutline> COutline::Load(const std::string& path, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return Fail(error, "Cannot open the outline file " + path + " (no such file).");
    // Opening at the end lets tellg give the size without reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return Fail(error, "Cannot open the outline file " + path + ".");
    const std::streamoff size = in.tellg();
    if (size < 0)
        return Fail(error, "Cannot read the outline file " + path + ".");
    // The size is checked before anything is allocated, so a huge file costs nothing.
    if (static_cast<std::uintmax_t>(size) > kMaxFileBytes) {
        return Fail(error, "The outline file " + path + " is too large (" + std::to_string(size) +
                               " bytes).");
    }
    // The values are two bytes each, so an odd size cannot be a table.
    if (size % 2 != 0) {
        return Fail(error, "The outline file " + path + " has an odd size (" +
                               std::to_string(size) + " bytes).");
    }
    std::vector<char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    // An empty file skips the read and is refused by Parse as an empty table.
    if (!bytes.empty() && !in.read(bytes.data(), size))
        return Fail(error, "Cannot read the outline file " + path + ".");

    // Byte 2i is the low half and byte 2i+1 the high half: bytes 0x34, 0x12 give 0x1234.
    std::vector<uint16_t> table(bytes.size() / 2);
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    std::string why;
    auto outline = Parse(std::move(table), &why);
    if (!outline)
        return Fail(error, "The outline file " + path + " is damaged. " + why);
    return outline;
}

std::optional<COutline> COutline::Parse(std::vector<uint16_t> table, std::string* error) {
    if (table.empty())
        return Fail(error, "The outline table is empty.");
    // The file-size limit, counted in two-byte values, also holds for a table that is passed in
    // directly.
    if (table.size() > kMaxFileBytes / 2)
        return Fail(error, "The outline table holds too many values (" +
                               std::to_string(table.size()) + ").");
    if (table.size() < 3)
        return Fail(error, "The outline table ends before the window size.");
    if (table[0] != kMagic)
        return Fail(error, "The table is not an outline (no \"VO\" mark).");
    const int width = table[1];
    const int height = table[2];
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
        return Fail(error, "The window size " + std::to_string(width) + " x " +
                               std::to_string(height) + " is outside 1..4096.");
    }

    COutline outline;
    outline.m_width = width;
    outline.m_height = height;
    // Row data begins after the mark, the width and the height.
    std::size_t at = 3;
    for (int y = 0; y < height; ++y) {
        if (at >= table.size())
            return Fail(error, "The outline table ends before row " + std::to_string(y) + ".");
        const std::size_t runs = table[at++];
        // Each run takes two values; comparing against what is left keeps a
        // hostile count from reaching past the end.
        if (runs > (table.size() - at) / 2) {
            return Fail(error, "Row " + std::to_string(y) + " announces " + std::to_string(runs) +
                                   " runs but the table ends first.");
        }
        // Starting at -1 lets the first run begin at 0.
        int previousRight = -1;
        for (std::size_t r = 0; r < runs; ++r) {
            const int left = table[at++];
            const int right = table[at++];
            const std::string where =
                "Row " + std::to_string(y) + ", run " + std::to_string(r + 1) + ": ";
            // right is never below left plus one, and it may equal the width, so the runs look
            // half-open: with width 10, a run of (8, 10) is accepted.
            if (left >= right) {
                return Fail(error, where + "the run is empty or reversed (" + std::to_string(left) +
                                       ", " + std::to_string(right) + ").");
            }
            if (right > width) {
                return Fail(error, where + "the run ends at " + std::to_string(right) +
                                       ", beyond the width " + std::to_string(width) + ".");
            }
            // Runs must be separated by a gap: after (2, 5), the run (5, 8) is refused and (6, 8)
            // is accepted.
            if (left <= previousRight) {
                return Fail(error, where + "the run starts at " + std::to_string(left) +
                                       ", not beyond the run before (ending at " +
                                       std::to_string(previousRight) + ").");
            }
            previousRight = right;
            outline.m_spans.push_back({y, left, right});
        }
    }
    // Extra values mean the height or a run count disagrees with the data, so the table is refused
    // instead of being cut short.
    if (at != table.size()) {
        return Fail(error, std::to_string(table.size() - at) +
                               " values follow the last row; the row count is wrong.");
    }
    // The table is stored only after every check has passed.
    outline.m_table = std::move(table);
    return outline;
}
