/*
 * Reads, writes, checks and edits weekday time windows stored as "Day|HH:MM|HH:MM" texts. The
 * model holds a reference to a list owned elsewhere, so that list must outlive it. Text and Parse
 * are inverses for valid windows. Check runs before Add or Edit writes anything, enforcing range,
 * start before stop and no duplicate text. Rows splits each text for the table, and ClipboardText
 * is built from Rows.
 */
#include "forms/WeekdayWindowModel.h"

#include <cstdio>

namespace {

std::string HourMinute(int hour, int minute) {
    char text[16];
    // %02d pads, so 8 and 5 give "08:05".
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

// "HH:MM" with two digits each, in range.
bool ParseHourMinute(std::string_view text, int& hour, int& minute) {
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    // Exactly two digits each: "8:00" is refused.
    if (text.size() != 5 || text[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4)) {
        return false;
    }
    hour = (text[0] - '0') * 10 + (text[1] - '0');
    minute = (text[3] - '0') * 10 + (text[4] - '0');
    // The digits keep both values at zero or more; "24:00" is refused.
    return hour <= 23 && minute <= 59;
}

bool IsValid(const SWeekdayWindow& w) {
    const auto inRange = [](int v, int top) { return v >= 0 && v <= top; };
    return inRange(w.day, 6) && inRange(w.startHour, 23) && inRange(w.startMinute, 59) &&
           inRange(w.stopHour, 23) && inRange(w.stopMinute, 59);
}

int StartOf(const SWeekdayWindow& w) {
    return w.startHour * 60 + w.startMinute;
}

int StopOf(const SWeekdayWindow& w) {
    return w.stopHour * 60 + w.stopMinute;
}

std::vector<std::string_view> SplitBars(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t bar = text.find('|');
        // substr with npos takes the rest, so "a||b" gives three parts and "" gives one empty
        // part.
        parts.push_back(text.substr(0, bar));
        if (bar == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(bar + 1);
    }
}

} // namespace

std::string SWeekdayWindow::Text() const {
    // A day out of range writes an empty name, which Parse then refuses.
    const char* name = day >= 0 && day <= 6 ? kWeekdayNames[day] : "";
    return std::string(name) + "|" + HourMinute(startHour, startMinute) + "|" +
           HourMinute(stopHour, stopMinute);
}

std::optional<SWeekdayWindow> SWeekdayWindow::Parse(std::string_view text) {
    const auto parts = SplitBars(text);
    if (parts.size() != 3) {
        return std::nullopt;
    }
    SWeekdayWindow w;
    w.day = -1;
    // Names must match exactly, including case.
    for (int d = 0; d < 7; ++d) {
        if (parts[0] == kWeekdayNames[d]) {
            w.day = d;
        }
    }
    if (w.day < 0 || !ParseHourMinute(parts[1], w.startHour, w.startMinute) ||
        !ParseHourMinute(parts[2], w.stopHour, w.stopMinute)) {
        return std::nullopt;
    }
    return w;
}

bool SWeekdayWindow::Contains(const std::tm& local) const {
    const int now = local.tm_hour * 60 + local.tm_min;
    // The window is half-open: 08:00 to 17:30 holds 08:00 but not 17:30. tm_wday counts from
    // Sunday as day does. A parsed window whose stop is not after its start never matches.
    return local.tm_wday == day && now >= StartOf(*this) && now < StopOf(*this);
}

bool InAnyWindow(const std::vector<std::string>& entries, const std::tm& local) {
    for (const std::string& text : entries) {
        // Entries that do not parse are skipped, not treated as a match.
        const auto window = SWeekdayWindow::Parse(text);
        if (window && window->Contains(local)) {
            return true;
        }
    }
    return false;
}

EWindowEdit CWeekdayWindowModel::Check(const SWeekdayWindow& window, int row) const {
    if (!IsValid(window)) {
        return EWindowEdit::BadInput;
    }
    // Equal times are refused too, as the window would hold no minute.
    if (StartOf(window) >= StopOf(window)) {
        return EWindowEdit::StartNotBefore;
    }
    const std::string text = window.Text();
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i) {
        // Duplicates are compared as texts; Add passes -1 so no row is excluded, while Edit
        // excludes its own row.
        if (i != row && m_entries[i] == text) {
            return EWindowEdit::Duplicate;
        }
    }
    return EWindowEdit::Done;
}

EWindowEdit CWeekdayWindowModel::Add(const SWeekdayWindow& window) {
    const EWindowEdit result = Check(window, -1);
    if (result == EWindowEdit::Done) {
        m_entries.push_back(window.Text());
    }
    return result;
}

EWindowEdit CWeekdayWindowModel::Edit(int row, const SWeekdayWindow& window) {
    if (row < 0 || row >= static_cast<int>(m_entries.size())) {
        return EWindowEdit::BadRow;
    }
    const EWindowEdit result = Check(window, row);
    if (result == EWindowEdit::Done) {
        m_entries[row] = window.Text();
    }
    return result;
}

EWindowEdit CWeekdayWindowModel::Remove(int row) {
    if (row < 0 || row >= static_cast<int>(m_entries.size())) {
        return EWindowEdit::BadRow;
    }
    // Later rows move up by one.
    m_entries.erase(m_entries.begin() + row);
    return EWindowEdit::Done;
}

std::vector<SWindowRow> CWeekdayWindowModel::Rows() const {
    std::vector<SWindowRow> rows;
    rows.reserve(m_entries.size());
    for (const std::string& text : m_entries) {
        // A text in another form is shown as it is, in the first column.
        const auto parts = SplitBars(text);
        SWindowRow row;
        if (parts.size() == 3) {
            row = {std::string(parts[0]), std::string(parts[1]), std::string(parts[2])};
        } else {
            // Text that is not three bar-separated parts shows whole in the day column, with empty
            // times.
            row.day = text;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string CWeekdayWindowModel::ClipboardText() const {
    // Lines end in CRLF; the heading names no day column, though each row starts with its day.
    std::string text = "Start Time     Stop Time\r\n";
    for (const SWindowRow& row : Rows()) {
        text += row.day + " " + row.start + "     " + row.stop + "\r\n";
    }
    return text;
}
