#pragma once

#include <string>
#include <vector>

// The messages of the scheduler tab.
constexpr const char* kDuplicateEventMessage =
    "Failed to insert the new event.Already have the same one.";
// A date or time that does not exist, or an event that cannot be stored.
constexpr const char* kBadEventMessage = "Please choose an existing date and time and an event.";
constexpr const char* kEventListCopiedMessage =
    "The event scheduler information has been copied into the clipboard successfully.";

// The date and minute of a new or edited event, as the pickers give them
// (month 1 to 12).
struct SEventWhen {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
};

// One row of the event list view: "No.", "Start Date-Time", "Event".
struct SEventRow {
    int number = 0; // from 1
    std::string dateTime;
    std::string event;
};

enum class EEventEdit {
    Done,
    Duplicate, // an identical entry is in the list; show kDuplicateEventMessage
    BadRow,    // no such row
    BadInput,  // a date or time that does not exist, or an event with "|" or none
};

// The editing rules of a camera's event list, on the list the settings dialog
// edits (a copy of the camera's m_schedulerList). The dialog shows the
// messages with the application's message title and the information icon.
class CEventListModel {
public:
    explicit CEventListModel(std::vector<std::string>& entries) : m_entries(entries) {}

    // "YYYY-MM-DD|HH:MM|event|Ready"; empty for bad input.
    static std::string MakeEntry(const SEventWhen& when, const std::string& event);

    // Appends a new "Ready" entry unless the same text is already listed. A
    // fired entry reads "End", so the same date, time and event can be added
    // again after it fired.
    EEventEdit Add(const SEventWhen& when, const std::string& event);
    // Replaces date, time and event of row `row` (from 0) and makes it "Ready"
    // again, unless another row already holds that entry.
    EEventEdit Edit(int row, const SEventWhen& when, const std::string& event);
    EEventEdit Remove(int row);

    std::vector<SEventRow> Rows() const;
    // The text placed on the clipboard; show kEventListCopiedMessage after.
    std::string ClipboardText() const;

private:
    std::vector<std::string>& m_entries;
};
