#pragma once

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The messages of the remote report and remote control schedule tables.
constexpr const char* kStartBeforeStopMessage = "The start time must be less than the stop time.";
constexpr const char* kDuplicateWindowMessage =
    "Failed to insert the new period.Already have the same one.";
constexpr const char* kWindowsCopiedMessage =
    "The alert period information has been copied into the clipboard successfully.";

constexpr std::array<const char*, 7> kWeekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};

// One row of a schedule table: a weekday (0 = Sunday) and the minutes of a day
// from the start time up to, not including, the stop time.
struct SWeekdayWindow {
    int day = 0;
    int startHour = 0;
    int startMinute = 0;
    int stopHour = 0;
    int stopMinute = 0;

    // Stored as day name, start and stop joined by "|": "Monday|08:00|17:30".
    std::string Text() const;
    // Nothing for text not in that form.
    static std::optional<SWeekdayWindow> Parse(std::string_view text);
    bool Contains(const std::tm& local) const;
};

// True when `local` falls in one of the stored windows; text that is not a
// window is passed over.
bool InAnyWindow(const std::vector<std::string>& entries, const std::tm& local);

// One row of the table view: "Day of Week", "Start Time", "Stop Time".
struct SWindowRow {
    std::string day;
    std::string start;
    std::string stop;
};

enum class EWindowEdit {
    Done,
    StartNotBefore, // show kStartBeforeStopMessage and keep the dialog open
    Duplicate,      // another row has the same text; show kDuplicateWindowMessage
    BadRow,         // no such row
    BadInput,       // a day or time that does not exist
};

// The editing rules of a schedule table (m_reportSchedulers or
// m_controlSchedulers), on the list the settings dialog edits.
class CWeekdayWindowModel {
public:
    explicit CWeekdayWindowModel(std::vector<std::string>& entries) : m_entries(entries) {}

    EWindowEdit Add(const SWeekdayWindow& window);
    // Saving a row unchanged is not a duplicate of itself.
    EWindowEdit Edit(int row, const SWeekdayWindow& window);
    EWindowEdit Remove(int row);

    std::vector<SWindowRow> Rows() const;
    // The text placed on the clipboard; show kWindowsCopiedMessage after.
    std::string ClipboardText() const;

private:
    EWindowEdit Check(const SWeekdayWindow& window, int row) const;

    std::vector<std::string>& m_entries;
};
