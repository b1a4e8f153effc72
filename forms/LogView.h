#pragma once

#include "forms/LogLineIndex.h"

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <vector>

// One row of the log browser's list.
struct SLogViewRow {
    std::string dateTime;
    std::string message;
    bool operator==(const SLogViewRow&) const = default;
};

// An in-memory line split at its first bar; a line without a bar is all message.
SLogViewRow SplitLogLine(std::string_view line);
// A line of a daily file, where the save turned every bar into a space: split
// after its leading time stamp. A line without one is split at a bar if it has
// one, else it is all message. Control characters show escaped, as the log
// writes them, and a very long line is cut.
SLogViewRow SplitSavedLine(std::string_view line);

// The log browser's rows for the in-memory lines (oldest first): newest first, each
// line split at its first bar. A line without a bar is all message.
std::vector<SLogViewRow> LogViewRows(const std::vector<std::string>& lines);

// What the log browser lists: the lines not yet saved, then the daily files of
// the log folder, newest first throughout. Days are indexed one at a time as
// the list asks for more rows (FetchMore), and a day's text is read again only
// when its rows are shown and it has left the small cache, so opening a year of
// logs reads only the newest day.
class CLogView {
public:
    // Reads a whole file into `content`; false when it cannot be read.
    using ReadFn = std::function<bool(const std::string& path, std::string& content)>;
    // A damaged or foreign file larger than this is read from its last part.
    static constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;
    // The days whose text is kept in memory.
    static constexpr std::size_t kCachedDays = 3;

    // `unsaved`: the in-memory lines, oldest first.
    CLogView(std::string folder, std::vector<std::string> unsaved, ReadFn read = ReadLogFile);

    // The daily file names ("20110305log.txt") in `folder`, newest first; only
    // the folder is read.
    static std::vector<std::string> DailyFiles(const std::string& folder);
    static bool ReadLogFile(const std::string& path, std::string& content);

    // The rows known so far: the unsaved lines and the days indexed.
    std::size_t RowCount() const { return m_rowCount; }
    bool CanFetchMore() const { return m_days.size() < m_files.size(); }
    // Indexes the next older day; returns its rows (0 for an empty or
    // unreadable file).
    std::size_t FetchMore();
    // Indexes days until at least `rows` rows are known or none is left.
    void FetchAtLeast(std::size_t rows);

    // Row `row` (0 is the newest); empty beyond RowCount().
    SLogViewRow Row(std::size_t row);

    std::size_t UnsavedCount() const { return m_unsaved.size(); }
    std::size_t DayCount() const { return m_files.size(); }
    std::size_t IndexedDays() const { return m_days.size(); }
    const std::string& Folder() const { return m_folder; }

private:
    struct SDay {
        std::size_t firstRow = 0;
        CLogLineIndex index;
    };
    struct SCached {
        std::size_t day = 0;
        std::string content;
    };
    // The text of indexed day `day`, read again when it left the cache.
    const std::string& Content(std::size_t day);
    const std::string& Remember(std::size_t day, std::string content);

    std::string m_folder;
    std::vector<std::string> m_unsaved;
    ReadFn m_read;
    std::vector<std::string> m_files;
    std::vector<SDay> m_days;
    std::size_t m_rowCount = 0;
    std::list<SCached> m_cache; // most recently used first
    // The line found last: a list or a search walks the days line by line
    // (upwards in the file), so the next line is found from this one.
    struct SCursor {
        std::size_t day = 0;
        std::size_t line = 0;
        std::size_t start = 0;
        bool valid = false;
    } m_cursor;
};
