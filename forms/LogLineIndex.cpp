/*
 * Indexes line starts in one log buffer sparsely: every line is counted, but only one offset is
 * stored per kStride lines. Lookups start from the nearest anchor and scan forward with memchr,
 * LineAt cuts a line at LF and drops a CR before it, and PreviousLineStart walks backward byte by
 * byte.
 */
#include "forms/LogLineIndex.h"

#include <algorithm>
#include <cstring>

void CLogLineIndex::Build(std::string_view content) {
    m_anchors.clear();
    m_count = 0;
    const char* data = content.data();
    std::size_t pos = 0;
    while (pos < content.size()) {
        if (m_count % kStride == 0) {
            m_anchors.push_back(pos);
        }
        ++m_count;
        const void* end = std::memchr(data + pos, '\n', content.size() - pos);
        // A last line without LF still counts but ends the scan; after a final LF pos equals the
        // size, so no empty line is added.
        if (end == nullptr) {
            break;
        }
        pos = static_cast<std::size_t>(static_cast<const char*>(end) - data) + 1;
    }
}

std::size_t CLogLineIndex::LineStart(std::string_view content, std::size_t line) const {
    if (line >= m_count) {
        return std::string_view::npos;
    }
    const char* data = content.data();
    std::size_t pos = m_anchors[line / kStride];
    for (std::size_t skip = line % kStride; skip > 0; --skip) {
        if (pos >= content.size()) {
            return std::string_view::npos;
        }
        const void* end = std::memchr(data + pos, '\n', content.size() - pos);
        if (end == nullptr) {
            return std::string_view::npos;
        }
        pos = static_cast<std::size_t>(static_cast<const char*>(end) - data) + 1;
    }
    // A start equal to the content size lies after a final LF, not at a line.
    return pos < content.size() ? pos : std::string_view::npos;
}

std::string_view CLogLineIndex::LineAt(std::string_view content, std::size_t start) {
    if (start >= content.size()) {
        return {};
    }
    const char* data = content.data();
    const void* found = std::memchr(data + start, '\n', content.size() - start);
    std::size_t end =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : content.size();
    // Only one CR right before the end is dropped, so a line ending in CR LF is returned without
    // either.
    if (end > start && data[end - 1] == '\r') {
        --end;
    }
    return content.substr(start, end - start);
}

std::size_t CLogLineIndex::PreviousLineStart(std::string_view content, std::size_t start) {
    // start - 1 is the previous line's end; its start follows the line end before it.
    std::size_t pos = std::min(start, content.size()) - 1;
    // For "ab\ncd" and start 3, pos begins at 2 and walks back to 0; the loop also stops at 0, so
    // the first line's start comes back.
    while (pos > 0 && content[pos - 1] != '\n') {
        --pos;
    }
    return pos;
}

std::string_view CLogLineIndex::Line(std::string_view content, std::size_t line) const {
    const std::size_t start = LineStart(content, line);
    return start == std::string_view::npos ? std::string_view{} : LineAt(content, start);
}
