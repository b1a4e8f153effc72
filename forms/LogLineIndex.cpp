#include "forms/LogLineIndex.h"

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
        if (end == nullptr) {
            break;
        }
        pos = static_cast<std::size_t>(static_cast<const char*>(end) - data) + 1;
    }
}

std::string_view CLogLineIndex::Line(std::string_view content, std::size_t line) const {
    if (line >= m_count) {
        return {};
    }
    const char* data = content.data();
    std::size_t pos = m_anchors[line / kStride];
    for (std::size_t skip = line % kStride; skip > 0; --skip) {
        if (pos >= content.size()) {
            return {};
        }
        const void* end = std::memchr(data + pos, '\n', content.size() - pos);
        if (end == nullptr) {
            return {};
        }
        pos = static_cast<std::size_t>(static_cast<const char*>(end) - data) + 1;
    }
    if (pos >= content.size()) {
        return {};
    }
    const void* found = std::memchr(data + pos, '\n', content.size() - pos);
    std::size_t end =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : content.size();
    if (end > pos && data[end - 1] == '\r') {
        --end;
    }
    return content.substr(pos, end - pos);
}
