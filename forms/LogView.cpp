/*
 * Lists the log browser's rows, newest first: the unsaved in-memory lines, then the daily files of
 * the folder, newest day first and each day from its last line up. The constructor lists the file
 * names once. FetchMore indexes one more day, records the row it starts at and grows m_rowCount,
 * so a day's rows exist only after it has been fetched. Row maps a row number to an unsaved line
 * or to a day and a line in it. It takes that day's text from a small most-recently-used cache,
 * reading the file again when needed, and uses the cursor to step to the line above the last one
 * found.
 */
#include "forms/LogView.h"

#include "base/PathJoin.h"
#include "log/EventLog.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of a leading "yyyy-mm-dd hh:mm:ss" (the year unpadded), 0 for none.
std::size_t StampLength(std::string_view line) {
    std::size_t year = 0;
    while (year < line.size() && year < 6 && IsDigit(line[year])) {
        ++year;
    }
    if (year == 0) {
        return 0;
    }
    constexpr std::string_view kRest = "-dd-dd dd:dd:dd";
    if (line.size() < year + kRest.size()) {
        return 0;
    }
    for (std::size_t i = 0; i < kRest.size(); ++i) {
        const char c = line[year + i];
        // A 'd' in the pattern accepts any digit; every other pattern character must match
        // exactly.
        if (kRest[i] == 'd' ? !IsDigit(c) : c != kRest[i]) {
            return 0;
        }
    }
    return year + kRest.size();
}

bool IsDailyFileName(const char* name) {
    std::string_view text(name);
    // The name must be exactly 8 digits then "log.txt", 15 characters in all, as in
    // "20110305log.txt".
    if (text.size() != 15 || text.substr(8) != "log.txt") {
        return false;
    }
    return std::all_of(text.begin(), text.begin() + 8, IsDigit);
}

// Reads up to `bytes`; the count read (less at the file's end), -1 on an error.
ssize_t ReadUpTo(int fd, char* into, std::size_t bytes) {
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = read(fd, into + done, bytes - done);
        // A read interrupted by a signal is retried rather than reported as an error.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        // End of file: the short count is returned, not an error.
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

SLogViewRow SplitLogLine(std::string_view line) {
    const auto bar = line.find('|');
    if (bar == std::string_view::npos) {
        return {"", std::string(line)};
    }
    return {std::string(line.substr(0, bar)), std::string(line.substr(bar + 1))};
}

SLogViewRow SplitSavedLine(std::string_view line) {
    SLogViewRow row;
    const std::size_t stamp = StampLength(line);
    // The stamp counts only when the line ends there or a space or bar follows it, so "2011-03-05
    // 10:20:305" is not split after its stamp.
    if (stamp > 0 && (stamp == line.size() || line[stamp] == ' ' || line[stamp] == '|')) {
        row.dateTime = std::string(line.substr(0, stamp));
        // min keeps the removal inside the view when the line is the stamp alone; otherwise the
        // stamp and its one separator go.
        line.remove_prefix(std::min(line.size(), stamp + 1));
    } else if (const auto bar = line.find('|'); bar != std::string_view::npos) {
        row.dateTime = CEventLog::EscapeText(line.substr(0, bar));
        line.remove_prefix(bar + 1);
    }
    row.message = CEventLog::EscapeText(line);
    return row;
}

std::vector<SLogViewRow> LogViewRows(const std::vector<std::string>& lines) {
    std::vector<SLogViewRow> rows;
    rows.reserve(lines.size());
    // Walking backwards puts the newest in-memory line first.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        rows.push_back(SplitLogLine(*it));
    }
    return rows;
}

CLogView::CLogView(std::string folder, std::vector<std::string> unsaved, ReadFn read)
    : m_folder(std::move(folder)), m_unsaved(std::move(unsaved)), m_read(std::move(read)),
      m_files(DailyFiles(m_folder)), m_rowCount(m_unsaved.size()) {
    // An empty function falls back to the file reader.
    if (!m_read) {
        m_read = ReadLogFile;
    }
}

std::vector<std::string> CLogView::DailyFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened gives no days.
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        if (IsDailyFileName(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    // The names are dates: their order is the days' order.
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

bool CLogView::ReadLogFile(const std::string& path, std::string& content) {
    content.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    // Only a regular file is read.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        auto size = static_cast<std::size_t>(st.st_size);
        off_t from = 0;
        // For a 300 MiB file, from is 44 MiB and the last 256 MiB are read.
        if (size > kMaxFileBytes) {
            from = static_cast<off_t>(size - kMaxFileBytes);
            size = kMaxFileBytes;
        }
        content.resize(size);
        ok = from == 0 || lseek(fd, from, SEEK_SET) == from;
        // A file cut short meanwhile gives what it still holds.
        const ssize_t got = ok ? ReadUpTo(fd, content.data(), size) : -1;
        ok = got >= 0;
        // A file that shrank after fstat keeps only the bytes actually read.
        content.resize(ok ? static_cast<std::size_t>(got) : 0);
        if (ok && from > 0) {
            // Only whole lines: drop the one the cut went through.
            const auto newline = content.find('\n');
            // If the cut part holds no newline, nothing is kept.
            content.erase(0, newline == std::string::npos ? content.size() : newline + 1);
        }
    }
    close(fd);
    if (!ok) {
        content.clear();
    }
    return ok;
}

std::size_t CLogView::FetchMore() {
    if (!CanFetchMore()) {
        return 0;
    }
    // Days are indexed in m_files order, newest first, so this is the next older file.
    const std::size_t day = m_days.size();
    std::string content;
    // An unreadable file still becomes a day with no lines, so CanFetchMore moves on past it.
    if (!m_read(JoinPath(m_folder, m_files[day]), content)) {
        content.clear();
    }
    SDay entry;
    // The running total, so this day's rows follow all rows known before it.
    entry.firstRow = m_rowCount;
    entry.index.Build(content);
    m_rowCount += entry.index.LineCount();
    m_days.push_back(std::move(entry));
    // The text just read is cached, so showing this day's rows right away needs no second read.
    Remember(day, std::move(content));
    // m_days.back() is used because entry was moved.
    return m_days.back().index.LineCount();
}

void CLogView::FetchAtLeast(std::size_t rows) {
    while (m_rowCount < rows && CanFetchMore()) {
        FetchMore();
    }
}

const std::string& CLogView::Remember(std::size_t day, std::string content) {
    // A day read again may differ from the text the cursor was found in.
    if (m_cursor.day == day) {
        m_cursor.valid = false;
    }
    m_cache.push_front({day, std::move(content)});
    // At most kCachedDays texts stay; the least recently used is dropped.
    while (m_cache.size() > kCachedDays) {
        m_cache.pop_back();
    }
    return m_cache.front().content;
}

const std::string& CLogView::Content(std::size_t day) {
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->day == day) {
            // splice moves the node without copying, so references to its content stay valid.
            m_cache.splice(m_cache.begin(), m_cache, it);
            return m_cache.front().content;
        }
    }
    std::string content;
    if (!m_read(JoinPath(m_folder, m_files[day]), content)) {
        // Gone since it was indexed (the sweep of old files): its rows show empty.
        content.clear();
    }
    return Remember(day, std::move(content));
}

SLogViewRow CLogView::Row(std::size_t row) {
    // Row 0 is the last unsaved line.
    if (row < m_unsaved.size()) {
        return SplitLogLine(m_unsaved[m_unsaved.size() - 1 - row]);
    }
    // Rows not yet indexed are empty; callers fetch first with FetchAtLeast.
    if (row >= m_rowCount) {
        return {};
    }
    // The last day that starts at or before the row.
    const auto after =
        std::upper_bound(m_days.begin(), m_days.end(), row,
                         [](std::size_t r, const SDay& d) { return r < d.firstRow; });
    // Days with no lines share their firstRow with the next day, and upper_bound lands past all of
    // them. With 2 unsaved lines, day 0 of 5 lines at row 2, an empty day 1 at 7 and day 2 of 4
    // lines at 7, row 8 gives day 2.
    const std::size_t day = static_cast<std::size_t>(after - m_days.begin()) - 1;
    const SDay& entry = m_days[day];
    const std::size_t line = entry.index.LineCount() - 1 - (row - entry.firstRow);
    const std::string& content = Content(day);
    std::size_t start = std::string::npos;
    if (m_cursor.valid && m_cursor.day == day && m_cursor.line == line) {
        start = m_cursor.start;
    } else if (m_cursor.valid && m_cursor.day == day && m_cursor.line == line + 1 &&
               m_cursor.start > 0) {
        start = CLogLineIndex::PreviousLineStart(content, m_cursor.start);
    } else {
        start = entry.index.LineStart(content, line);
    }
    if (start == std::string::npos) {
        // An unresolved line clears the cursor so the next call looks it up afresh.
        m_cursor.valid = false;
        return {};
    }
    m_cursor = {day, line, start, true};
    return SplitSavedLine(CLogLineIndex::LineAt(content, start));
}
