/*
 * Validates picker input, turns it into scheduler entry text and edits the caller's list in place
 * through the stored reference. Add and Edit both go through MakeEntry and refuse text that is
 * already listed; Rows splits each stored entry back into a numbered display row, and
 * ClipboardText renders those rows.
 */
#include "forms/EventListModel.h"

#include "detect/SchedulerRules.h"

#include <algorithm>
#include <ctime>

namespace {

bool IsLeapYear(int year) {
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    // Indexed by month - 1; IsValid checks the month range before calling this, and &&
    // short-circuits, so the index stays within 0 to 11.
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValid(const SEventWhen& w) {
    // Years are limited to 1000 to 9999; 2023-02-29 fails here and 2024-02-29 passes.
    return w.year >= 1000 && w.year <= 9999 && w.month >= 1 && w.month <= 12 && w.day >= 1 &&
           w.day <= DaysInMonth(w.year, w.month) && w.hour >= 0 && w.hour <= 23 && w.minute >= 0 &&
           w.minute <= 59;
}

std::tm ToTm(const SEventWhen& w) {
    // Only date, hour and minute are filled; seconds and the other fields stay zero.
    std::tm t{};
    t.tm_year = w.year - 1900;
    t.tm_mon = w.month - 1;
    t.tm_mday = w.day;
    t.tm_hour = w.hour;
    t.tm_min = w.minute;
    return t;
}

} // namespace

std::string CEventListModel::MakeEntry(const SEventWhen& when, const std::string& event) {
    // A "|" in the event would shift the status out of place.
    if (!IsValid(when) || event.empty() || event.find('|') != std::string::npos) {
        return {};
    }
    const std::tm t = ToTm(when);
    return SSchedulerEntry{SchedulerDate(t), SchedulerTime(t), event, kStatusReady}.Join();
}

EEventEdit CEventListModel::Add(const SEventWhen& when, const std::string& event) {
    const std::string entry = MakeEntry(when, event);
    if (entry.empty()) {
        return EEventEdit::BadInput;
    }
    // The comparison is on the whole text, status included, so only an identical entry counts as a
    // duplicate.
    if (std::find(m_entries.begin(), m_entries.end(), entry) != m_entries.end()) {
        return EEventEdit::Duplicate;
    }
    m_entries.push_back(entry);
    return EEventEdit::Done;
}

EEventEdit CEventListModel::Edit(int row, const SEventWhen& when, const std::string& event) {
    if (row < 0 || row >= static_cast<int>(m_entries.size())) {
        return EEventEdit::BadRow;
    }
    std::string entry = MakeEntry(when, event);
    if (entry.empty()) {
        return EEventEdit::BadInput;
    }
    // Two identical "Ready" rows would fire the same event twice.
    for (size_t other = 0; other < m_entries.size(); ++other) {
        // The edited row itself is skipped, so saving a row unchanged succeeds.
        if (static_cast<int>(other) != row && m_entries[other] == entry) {
            return EEventEdit::Duplicate;
        }
    }
    m_entries[row] = std::move(entry);
    return EEventEdit::Done;
}

EEventEdit CEventListModel::Remove(int row) {
    if (row < 0 || row >= static_cast<int>(m_entries.size())) {
        return EEventEdit::BadRow;
    }
    m_entries.erase(m_entries.begin() + row);
    return EEventEdit::Done;
}

std::vector<SEventRow> CEventListModel::Rows() const {
    std::vector<SEventRow> rows;
    rows.reserve(m_entries.size());
    for (const std::string& text : m_entries) {
        const SSchedulerEntry entry = SSchedulerEntry::Split(text);
        rows.push_back(
            {static_cast<int>(rows.size()) + 1, entry.date + " " + entry.time, entry.event});
    }
    return rows;
}

std::string CEventListModel::ClipboardText() const {
    std::string text = "No.   Start Time     Event \r\n";
    for (const SEventRow& row : Rows()) {
        // Each line is number, three spaces, date and time, one space, event and CR LF.
        text += std::to_string(row.number) + "   " + row.dateTime + " " + row.event + "\r\n";
    }
    return text;
}
