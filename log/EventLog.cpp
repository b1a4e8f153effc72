/*
 * Keeps the event log's lines in a capped deque under one mutex, mirrors each line into the
 * journal, and flushes the list to the daily file. Every append goes through AppendLocked, which
 * pushes the escaped, timestamped line and calls SaveLocked once the list reaches m_nextSaveAt.
 * SaveLocked empties the list and the journal only after CLogFile::Append succeeds, and then
 * reports any lines the cap dropped. DailySaveCheck records the date of the 23:58 save in
 * m_savedDate, which blocks unforced saves of that date until a 00:00 tick clears it.
 */
#include "log/EventLog.h"

#include <algorithm>
#include <cstdio>

CEventLog::CEventLog() : m_clock(&SystemClock()) {}

void CEventLog::SetClock(const CClock* clock) {
    // Null falls back to the system clock, so m_clock is never null; the overloads without a time
    // dereference it unchecked.
    m_clock.store(clock ? clock : &SystemClock());
}

namespace {

int DateKey(const std::tm& date) {
    // For 5 March 2011 (tm_year 111, tm_mon 2, tm_mday 5) this gives 2011 * 10000 + 3 * 100 + 5 =
    // 20110305.
    return (date.tm_year + 1900) * 10000 + (date.tm_mon + 1) * 100 + date.tm_mday;
}

} // namespace

void CEventLog::SetFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_file.SetFolder(folder);
    m_journal.SetFolder(folder);
}

std::string CEventLog::Folder() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file.Folder();
}

std::string CEventLog::EscapeText(std::string_view text) {
    std::string out;
    size_t kept = std::min(text.size(), kMaxTextBytes);
    // Never half a UTF-8 character.
    while (kept > 0 && kept < text.size() &&
           (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) {
        // If bytes 4095 and 4096 continue a character that starts at byte 4094, kept drops from
        // 4096 to 4094, and that whole character is left out.
        --kept;
    }
    out.reserve(kept);
    for (size_t i = 0; i < kept; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up pass unchanged, so UTF-8 text survives; only bytes below 0x20 and DEL
        // are escaped.
        if (c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", c);
            out += hex;
        }
    }
    // The "..." is added after escaping, and escapes widen bytes, so a line's text can exceed
    // kMaxTextBytes.
    if (kept < text.size()) {
        out += "...";
    }
    return out;
}

std::string CEventLog::FormatLine(const std::tm& when, const std::string& text) {
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "%d-%02d-%02d %02d:%02d:%02d|", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return stamp + EscapeText(text);
}

void CEventLog::AddLogLine(const std::string& /*source*/, const std::string& text,
                           const std::tm& now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The source is dropped here; only the time and the text make the line.
    AppendLocked(now, text);
}

void CEventLog::AddLogLine(const std::string& source, const std::string& text) {
    AddLogLine(source, text, m_clock.load()->LocalTime());
}

void CEventLog::AppendFromThread(const std::string& text, const std::tm& now) {
    AddLogLine("Local", text, now);
}

void CEventLog::AppendFromThread(const std::string& text) {
    AddLogLine("Local", text);
}

void CEventLog::PushLocked(std::string line) {
    // The journal write comes first, and its failure is ignored: the line stays in memory either
    // way.
    m_journal.Append(line);
    m_lines.push_back(std::move(line));
    if (m_lines.size() > kMaxKeptLines) {
        const size_t excess = m_lines.size() - kMaxKeptLines;
        // The oldest lines go first; the count lets the next successful save report the loss.
        m_lines.erase(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(excess));
        m_droppedLines += excess;
    }
}

void CEventLog::AppendLocked(const std::tm& now, const std::string& text) {
    PushLocked(FormatLine(now, text));
    if (m_lines.size() < m_nextSaveAt) {
        return;
    }
    // Zero also comes back when the 23:58 save of this date blocks the save.
    const int saved = SaveLocked(now, false);
    if (saved > 0) {
        // The notice goes into the fresh list and journal; with one line it cannot trigger a save,
        // because SaveLocked reset m_nextSaveAt.
        PushLocked(FormatLine(now, "The latest " + std::to_string(saved) +
                                       " lines of log has been saved to the log file"));
    } else {
        // Blocked or failing: retrying on every further line would only repeat
        // the same failed write.
        m_nextSaveAt = m_lines.size() + kSaveThreshold;
    }
}

int CEventLog::SaveLog(const std::tm& now, bool force) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return SaveLocked(now, force);
}

int CEventLog::SaveLog() {
    return SaveLog(m_clock.load()->LocalTime());
}

int CEventLog::SaveLocked(const std::tm& now, bool force) {
    if (!force && SavedOnLocked(now)) {
        return 0;
    }
    if (m_lines.empty()) {
        return 0;
    }
    // Lines that could not be written stay for the next save instead of being lost.
    if (!m_file.Append(m_lines, now)) {
        return 0;
    }
    const int count = static_cast<int>(m_lines.size());
    m_lines.clear();
    m_journal.Clear();
    m_nextSaveAt = kSaveThreshold;
    if (m_droppedLines > 0) {
        const size_t dropped = m_droppedLines;
        m_droppedLines = 0;
        // The counter is zeroed first, and the notice waits in the new list until the next save
        // writes it.
        PushLocked(FormatLine(now, "The event log dropped " + std::to_string(dropped) +
                                       " lines that could not be saved"));
    }
    // The count covers only the lines written, not the dropped-lines notice.
    return count;
}

void CEventLog::DiscardUnsaved() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
    m_journal.Clear();
}

int CEventLog::RecoverJournal(const std::tm& now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_journal.Recover(m_file, now);
}

int CEventLog::RecoverJournal() {
    return RecoverJournal(m_clock.load()->LocalTime());
}

int CEventLog::DailySaveCheck(const std::tm& now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int saved = 0;
    // Only these exact minutes act. The flag is set even when SaveLocked wrote nothing because the
    // list was empty or the write failed.
    if (now.tm_hour == 23 && now.tm_min == 58) {
        saved = SaveLocked(now, false);
        m_savedDate = DateKey(now);
    } else if (now.tm_hour == 0 && now.tm_min == 0) {
        m_savedDate = 0;
    }
    return saved;
}

bool CEventLog::SavedOnLocked(const std::tm& date) const {
    return m_savedDate != 0 && m_savedDate == DateKey(date);
}

bool CEventLog::SavedOn(const std::tm& date) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return SavedOnLocked(date);
}

bool CEventLog::SavedToday() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Unlike SavedOn, this ignores the date: a flag left from an earlier day still reads as set.
    return m_savedDate != 0;
}

std::vector<std::string> CEventLog::Lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_lines.begin(), m_lines.end()};
}

size_t CEventLog::LineCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines.size();
}
