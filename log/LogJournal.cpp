#include "log/LogJournal.h"

#include "base/PathJoin.h"
#include "log/LogFile.h"

#include <cerrno>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// "2011-03-05 09:07:02|..." gives 2011-03-05; false for anything else.
bool LineDate(const std::string& line, std::tm& date) {
    int year = 0, month = 0, day = 0;
    char dash1 = 0, dash2 = 0;
    if (std::sscanf(line.c_str(), "%4d%c%2d%c%2d", &year, &dash1, &month, &dash2, &day) != 5 ||
        dash1 != '-' || dash2 != '-' || month < 1 || month > 12 || day < 1 || day > 31) {
        return false;
    }
    date = std::tm{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    return true;
}

// CRC-32 (the polynomial of zip and PNG), bit by bit: lines are short.
uint32_t Crc32(std::string_view data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

constexpr size_t kHeaderBytes = 1 + 8 + 8; // mark, length, checksum

bool ParseHex(std::string_view digits, uint32_t& value) {
    value = 0;
    for (const char c : digits) {
        int v = -1;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        }
        if (v < 0) {
            return false;
        }
        value = value << 4 | static_cast<uint32_t>(v);
    }
    return true;
}

// The whole record at `pos` (which holds a mark): its line and the offset
// after it; false when the record is torn or damaged.
bool ReadRecord(std::string_view content, size_t pos, std::string& line, size_t& next) {
    if (content.size() - pos < kHeaderBytes) {
        return false;
    }
    uint32_t length = 0, crc = 0;
    if (!ParseHex(content.substr(pos + 1, 8), length) ||
        !ParseHex(content.substr(pos + 9, 8), crc)) {
        return false;
    }
    const size_t begin = pos + kHeaderBytes;
    if (content.size() - begin <= length || content[begin + length] != '\n') {
        return false;
    }
    const std::string_view text = content.substr(begin, length);
    if (Crc32(text) != crc) {
        return false;
    }
    line.assign(text);
    next = begin + length + 1;
    return true;
}

} // namespace

std::string CLogJournal::Record(const std::string& line) {
    char header[kHeaderBytes + 1];
    std::snprintf(header, sizeof(header), "%c%08x%08x", kRecordMark,
                  static_cast<unsigned>(line.size()), static_cast<unsigned>(Crc32(line)));
    std::string record(header, kHeaderBytes);
    record += line;
    record += '\n';
    return record;
}

std::vector<std::string> CLogJournal::Parse(const std::string& content) {
    std::vector<std::string> lines;
    const std::string_view all(content);
    size_t pos = 0;
    while (pos < all.size()) {
        if (all[pos] == kRecordMark) {
            std::string line;
            size_t next = 0;
            if (ReadRecord(all, pos, line, next)) {
                lines.push_back(std::move(line));
                pos = next;
            } else {
                // Torn: what follows may be whole again from its next mark.
                const size_t mark = all.find(kRecordMark, pos + 1);
                pos = mark == std::string_view::npos ? all.size() : mark;
            }
            continue;
        }
        // A plain line of the earlier form, up to its newline. One that a
        // record mark cuts short was torn and is dropped.
        const size_t newline = all.find('\n', pos);
        const size_t mark = all.find(kRecordMark, pos);
        if (mark < newline) {
            pos = mark;
            continue;
        }
        const size_t end = newline == std::string_view::npos ? all.size() : newline;
        if (end > pos) {
            lines.emplace_back(all.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return lines;
}

CLogJournal::~CLogJournal() {
    CloseFile();
}

void CLogJournal::SetFolder(const std::string& folder) {
    if (folder != m_folder) {
        CloseFile();
        m_folder = folder;
    }
}

std::string CLogJournal::Path() const {
    return JoinPath(m_folder, kFileName);
}

void CLogJournal::CloseFile() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

bool CLogJournal::EnsureOpen() {
    // A log without a folder keeps its lines in memory only; a journal in
    // whatever the working folder happens to be would be found by no one.
    if (m_fd < 0 && !m_folder.empty()) {
        // No folder is made here: the daily save makes it, and until then the
        // lines are in memory anyway.
        m_fd = open(Path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    return m_fd >= 0;
}

bool CLogJournal::Append(const std::string& line) {
    if (!EnsureOpen()) {
        return false;
    }
    const std::string data = Record(line);
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(m_fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A full disk took part of the record: cut it off, so the next
            // record starts clean. Should that fail too, the replay still
            // recognises the torn record and drops it alone.
            const off_t end = lseek(m_fd, 0, SEEK_END);
            if (done > 0 && end >= static_cast<off_t>(done)) {
                [[maybe_unused]] int rc = ftruncate(m_fd, end - static_cast<off_t>(done));
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void CLogJournal::Clear() {
    if (m_fd >= 0) {
        [[maybe_unused]] int rc = ftruncate(m_fd, 0);
    } else if (!m_folder.empty()) {
        [[maybe_unused]] int rc = truncate(Path().c_str(), 0);
    }
}

int CLogJournal::Recover(const CLogFile& file, const std::tm& today) {
    if (m_folder.empty()) {
        return 0;
    }
    std::ifstream in(Path(), std::ios::binary);
    if (!in) {
        return 0;
    }
    std::stringstream content;
    content << in.rdbuf();
    in.close();
    // Lines grouped by their date, in the order they were written.
    std::map<std::tuple<int, int, int>, std::pair<std::tm, std::deque<std::string>>> days;
    std::vector<std::tuple<int, int, int>> order;
    int count = 0;
    for (std::string& line : Parse(content.str())) {
        if (line.empty()) {
            continue;
        }
        std::tm date = today;
        LineDate(line, date);
        const auto key = std::make_tuple(date.tm_year, date.tm_mon, date.tm_mday);
        auto [it, added] = days.try_emplace(key, date, std::deque<std::string>{});
        if (added) {
            order.push_back(key);
        }
        it->second.second.push_back(std::move(line));
        ++count;
    }
    for (size_t i = 0; i < order.size(); ++i) {
        const auto& [date, lines] = days[order[i]];
        if (!file.Append(lines, date)) {
            // Keep only the days not written yet, so no line is saved twice.
            Clear();
            for (size_t j = i; j < order.size(); ++j) {
                for (const std::string& kept : days[order[j]].second) {
                    Append(kept);
                }
            }
            return -1;
        }
    }
    Clear();
    return count;
}
