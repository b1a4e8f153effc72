#pragma once

#include "base/Clock.h"
#include "log/LogFile.h"

#include <atomic>
#include <cstddef>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// The in-memory event log and its saves to the daily log file.
//
// Lines are "yyyy-mm-dd hh:mm:ss|text", oldest first. The list is written to the
// daily file when it reaches 1000 lines, by the 23:58 daily save, and at exit.
// Every method is safe to call from any thread: one mutex guards the list and the
// saves, so the web server's connection threads append directly.
//
// Times are passed in as local std::tm values, or taken from the clock (by
// default the system's; the controller sets its own).
class CEventLog {
public:
    // The list size that triggers a save.
    static constexpr size_t kSaveThreshold = 1000;
    // While saves keep failing the lines stay in memory, up to this many; beyond
    // it the oldest go, so a dead disk cannot exhaust memory.
    static constexpr size_t kMaxKeptLines = 100000;

    CEventLog();

    // The clock must outlive the log; null restores the system clock.
    void SetClock(const CClock* clock);
    // The folder of the daily files (the program folder's "log").
    void SetFolder(const std::string& folder);
    std::string Folder() const;

    // "2011-03-05 09:07:02|" + text.
    static std::string FormatLine(const std::tm& when, const std::string& text);

    // Appends one line; at 1000 lines or more saves the list and adds the line
    // "The latest <n> lines of log has been saved to the log file". `source` names
    // the origin ("Local") and is not stored.
    void AddLogLine(const std::string& source, const std::string& text, const std::tm& now);
    void AddLogLine(const std::string& source, const std::string& text);
    // The web server threads' append: the same line and the same rule.
    void AppendFromThread(const std::string& text, const std::tm& now);
    void AppendFromThread(const std::string& text);

    // Appends every line to the daily file of `now` and empties the list; returns
    // the number of lines written. Returns 0 and keeps the list while the
    // saved-today flag is set (unless `force`), or when the file cannot be written
    // (the next save retries).
    int SaveLog(const std::tm& now, bool force = false);
    int SaveLog();
    // The exit save: not blocked by the saved-today flag, so the lines since the
    // 23:58 save are not lost when the program ends before midnight.
    int SaveLogOnExit(const std::tm& now) { return SaveLog(now, true); }

    // The minute tick: at 23:58 save and set the saved-today flag, at 00:00 clear
    // it. Returns the number of lines saved.
    int DailySaveCheck(const std::tm& now);
    bool SavedToday() const;

    std::vector<std::string> Lines() const;
    size_t LineCount() const;

private:
    void AppendLocked(const std::tm& now, const std::string& text);
    int SaveLocked(const std::tm& now, bool force);

    mutable std::mutex m_mutex;
    std::deque<std::string> m_lines; // a deque: the cap drops from the front
    CLogFile m_file;
    bool m_savedToday = false;
    std::atomic<const CClock*> m_clock;
};
