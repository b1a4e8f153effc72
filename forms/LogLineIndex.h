#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Where the lines of one daily log file start. Only every kStride-th line's
// offset is kept, so a year of 100,000-line days costs a few megabytes; a
// line is found from its anchor by skipping at most kStride - 1 line ends.
class CLogLineIndex {
public:
    static constexpr std::size_t kStride = 64;

    // Counts the lines of `content` (a last line without its line end counts too).
    void Build(std::string_view content);
    std::size_t LineCount() const { return m_count; }

    // Line `line` (0 is the first) without its line end, read from `content`,
    // which is the indexed content or a longer one that starts with it. Empty
    // when the content has become shorter than the index.
    std::string_view Line(std::string_view content, std::size_t line) const;
    // Where line `line` starts in `content`, npos when the content is too short.
    std::size_t LineStart(std::string_view content, std::size_t line) const;
    // The line starting at `start`, without its line end.
    static std::string_view LineAt(std::string_view content, std::size_t start);
    // The start of the line before the one starting at `start` (> 0).
    static std::size_t PreviousLineStart(std::string_view content, std::size_t start);

private:
    std::vector<std::uint64_t> m_anchors;
    std::size_t m_count = 0;
};
