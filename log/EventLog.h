#pragma once

#include "base/Clock.h"
#include "log/LogFile.h"
#include "log/LogJournal.h"

#include <atomic>
#include <cstddef>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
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

    // A line's text is cut after this many bytes (marked "..."): a stored
    // text of megabytes must not make every line that names it as long.
    static constexpr size_t kMaxTextBytes = 4096;

    // "2011-03-05 09:07:02|" + the escaped text.
    static std::string FormatLine(const std::tm& when, const std::string& text);
    // The text as a line holds it: control characters written as \r, \n, \t
    // or \xhh, so that no text can end a line early or forge one; cut at
    // kMaxTextBytes.
    static std::string EscapeText(std::string_view text);

    // Appends one line (to the journal too); at 1000 lines or more saves the
    // list and adds the line "The latest <n> lines of log has been saved to the
    // log file". A save that wrote nothing (blocked or failed) adds no such line
    // and is tried again only after another 1000 lines. `source` names the
    // origin ("Local") and is not stored.
    void AddLogLine(const std::string& source, const std::string& text, const std::tm& now);
    void AddLogLine(const std::string& source, const std::string& text);
    // The web server threads' append: the same line and the same rule.
    void AppendFromThread(const std::string& text, const std::tm& now);
    void AppendFromThread(const std::string& text);

    // Appends every line to the daily file of `now` and empties the list and the
    // journal; returns the number of lines written. Returns 0 and keeps the list
    // while the 23:58 save of `now`'s date has been made (unless `force`), or when
    // the file cannot be written (the next save retries).
    int SaveLog(const std::tm& now, bool force = false);
    int SaveLog();
    // The exit save: not blocked by the saved-today flag, so the lines since the
    // 23:58 save are not lost when the program ends before midnight.
    int SaveLogOnExit(const std::tm& now) { return SaveLog(now, true); }

    // The exit without a save the user asked for: the lines since the last save
    // are dropped, from the journal as well.
    void DiscardUnsaved();

    // Moves the lines a journal of an earlier run that did not exit holds into
    // the daily files of their dates; call once at start-up, before the first
    // line. Returns the number of lines recovered (-1: they could not be written
    // and stay in the journal).
    int RecoverJournal(const std::tm& now);
    int RecoverJournal();

    // The minute tick: at 23:58 save and set the saved-today flag, at 00:00 clear
    // it. The flag belongs to the date of that save, so a day whose 00:00 tick
    // never came (suspend, clock step) still saves. Returns the lines saved.
    int DailySaveCheck(const std::tm& now);
    // The flag is set (from a 23:58 save until a 00:00 tick).
    bool SavedToday() const;
    // The flag is set for this date: ordinary saves of that date write nothing.
    bool SavedOn(const std::tm& date) const;

    std::vector<std::string> Lines() const;
    size_t LineCount() const;

private:
    void AppendLocked(const std::tm& now, const std::string& text);
    void PushLocked(std::string line);
    int SaveLocked(const std::tm& now, bool force);
    bool SavedOnLocked(const std::tm& date) const;

    mutable std::mutex m_mutex;
    std::deque<std::string> m_lines; // a deque: the cap drops from the front
    CLogFile m_file;
    CLogJournal m_journal;
    // The date of the 23:58 save (year * 10000 + month * 100 + day), 0 for none.
    int m_savedDate = 0;
    // The list size at which a line triggers the next save.
    size_t m_nextSaveAt = kSaveThreshold;
    // Lines dropped by the cap since the last successful save.
    size_t m_droppedLines = 0;
    std::atomic<const CClock*> m_clock;
};
