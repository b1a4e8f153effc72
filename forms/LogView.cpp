#include "forms/LogView.h"

std::vector<SLogViewRow> LogViewRows(const std::vector<std::string>& lines) {
    std::vector<SLogViewRow> rows;
    rows.reserve(lines.size());
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const auto bar = it->find('|');
        if (bar == std::string::npos) {
            rows.push_back({"", *it});
        } else {
            rows.push_back({it->substr(0, bar), it->substr(bar + 1)});
        }
    }
    return rows;
}
