#pragma once

#include <string>
#include <vector>

// One row of the log browser's list.
struct SLogViewRow {
    std::string dateTime;
    std::string message;
    bool operator==(const SLogViewRow&) const = default;
};

// The log browser's rows for the in-memory lines (oldest first): newest first, each
// line split at its first bar. A line without a bar is all message.
std::vector<SLogViewRow> LogViewRows(const std::vector<std::string>& lines);
