#include "forms/LogView.h"

#include "log/EventLog.h"
#include "log/LogFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::tm Day(int year, int month, int day) {
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    return date;
}

// A day's lines "yyyy-mm-dd hh:mm:ss|<day> line <i>", saved as the log saves them.
void SaveDay(const std::string& folder, const std::tm& date, int lines) {
    CLogFile file;
    file.SetFolder(folder);
    std::deque<std::string> saved;
    std::tm when = date;
    when.tm_hour = 10;
    for (int i = 0; i < lines; ++i) {
        saved.push_back(CEventLog::FormatLine(when, std::to_string(date.tm_mday) + " line " +
                                                        std::to_string(i)));
    }
    ASSERT_TRUE(file.Append(saved, date));
}

} // namespace

void PrintTo(const SLogViewRow& row, std::ostream* out) {
    *out << '"' << row.dateTime << "\" | \"" << row.message << '"';
}

TEST(LogViewTest, NewestFirstSplitAtTheFirstBar) {
    const std::vector<std::string> lines = {
        "2011-03-05 09:07:02|Start",
        "2011-03-05 09:07:03|text with | bars | inside",
        "no bar at all",
        "2011-03-05 09:07:04|",
    };
    EXPECT_EQ(LogViewRows(lines), (std::vector<SLogViewRow>{
                                      {"2011-03-05 09:07:04", ""},
                                      {"", "no bar at all"},
                                      {"2011-03-05 09:07:03", "text with | bars | inside"},
                                      {"2011-03-05 09:07:02", "Start"},
                                  }));
    EXPECT_TRUE(LogViewRows({}).empty());
}

TEST(LogViewTest, SavedLinesSplitAfterTheirTimeStamp) {
    // The save turned the separator into a space, so the time stamp marks the split.
    const struct {
        std::string line;
        SLogViewRow row;
    } cases[] = {
        {"2011-03-05 09:07:02 Stop video recording",
         {"2011-03-05 09:07:02", "Stop video recording"}},
        {"2011-03-05 09:07:02 a   b  c", {"2011-03-05 09:07:02", "a   b  c"}},
        {"2011-03-05 09:07:02|kept bar|too", {"2011-03-05 09:07:02", "kept bar|too"}},
        {"2011-03-05 09:07:02", {"2011-03-05 09:07:02", ""}},
        {"12011-03-05 09:07:02 far future", {"12011-03-05 09:07:02", "far future"}},
        {"2011-03-05 09:07:0x not a stamp", {"", "2011-03-05 09:07:0x not a stamp"}},
        {"2011-03-05 09:07:021 glued", {"", "2011-03-05 09:07:021 glued"}},
        {"no stamp|but a bar", {"no stamp", "but a bar"}},
        {"no stamp and no bar", {"", "no stamp and no bar"}},
        {"", {"", ""}},
        // Escaped text shows as it was written; a raw control character is escaped.
        {"2011-03-05 09:07:02 name\\x1b[31m\\r\\n", {"2011-03-05 09:07:02", "name\\x1b[31m\\r\\n"}},
        {"2011-03-05 09:07:02 bell\x07 esc\x1b", {"2011-03-05 09:07:02", "bell\\x07 esc\\x1b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitSavedLine(c.line), c.row) << c.line;
    }
    // A damaged file's endless line is cut instead of filling the list.
    const SLogViewRow huge = SplitSavedLine(std::string(1 << 20, 'x'));
    EXPECT_LT(huge.message.size(), 5000u);
}

TEST(LogViewTest, LineIndexFindsEveryLineAcrossItsAnchors) {
    std::string content;
    for (int i = 0; i < 200; ++i) {
        content += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    }
    content += "last without end";
    CLogLineIndex index;
    index.Build(content);
    ASSERT_EQ(index.LineCount(), 201u);
    for (std::size_t i : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 199u}) {
        EXPECT_EQ(index.Line(content, i), "line " + std::to_string(i));
    }
    EXPECT_EQ(index.Line(content, 200), "last without end");
    EXPECT_EQ(index.Line(content, 201), "");
    // Walking upwards line by line, as the list and the search do, meets the same lines.
    std::size_t start = index.LineStart(content, 200);
    for (std::size_t line = 199; line + 1 > 0; --line) {
        start = CLogLineIndex::PreviousLineStart(content, start);
        ASSERT_EQ(CLogLineIndex::LineAt(content, start), index.Line(content, line)) << line;
    }
    EXPECT_EQ(start, 0u);
    const std::string blanks = "a\n\n\r\nb\n";
    index.Build(blanks);
    ASSERT_EQ(index.LineCount(), 4u);
    EXPECT_EQ(CLogLineIndex::LineAt(blanks, CLogLineIndex::PreviousLineStart(blanks, 5)), "");
    EXPECT_EQ(CLogLineIndex::PreviousLineStart(blanks, 3), 2u);
    EXPECT_EQ(CLogLineIndex::PreviousLineStart(blanks, 2), 0u);
    index.Build(content);
    // A file cut short since it was indexed gives empty lines, not a crash.
    EXPECT_EQ(index.Line(content.substr(0, 100), 150), "");
    EXPECT_EQ(index.Line("", 70), "");

    index.Build("");
    EXPECT_EQ(index.LineCount(), 0u);
    index.Build("\r\n\r\n");
    EXPECT_EQ(index.LineCount(), 2u);
}

TEST(LogViewTest, UnsavedLinesComeFirstThenTheDaysNewestFirst) {
    CTempFolder folder("logview");
    SaveDay(folder.Path(), Day(2011, 3, 4), 2);
    SaveDay(folder.Path(), Day(2011, 3, 5), 3);
    // Not daily files: the journal, other files, near-miss names.
    for (const char* name : {".journal", "notes.txt", "2011030log.txt", "20110306log.txt.bak"}) {
        std::ofstream(folder / name) << "2011-03-06 10:00:00 not a log line\r\n";
    }
    CLogView view(folder.Path(), {"2011-03-05 11:00:00|older unsaved",
                                  "2011-03-05 11:00:01|newest|with a bar", "no bar"});
    EXPECT_EQ(view.DayCount(), 2u);
    view.FetchAtLeast(1000);
    ASSERT_EQ(view.RowCount(), 8u);
    std::vector<SLogViewRow> rows;
    for (std::size_t row = 0; row < view.RowCount(); ++row) {
        rows.push_back(view.Row(row));
    }
    EXPECT_EQ(rows, (std::vector<SLogViewRow>{
                        {"", "no bar"},
                        {"2011-03-05 11:00:01", "newest|with a bar"},
                        {"2011-03-05 11:00:00", "older unsaved"},
                        {"2011-03-05 10:00:00", "5 line 2"},
                        {"2011-03-05 10:00:00", "5 line 1"},
                        {"2011-03-05 10:00:00", "5 line 0"},
                        {"2011-03-04 10:00:00", "4 line 1"},
                        {"2011-03-04 10:00:00", "4 line 0"},
                    }));
    EXPECT_EQ(view.Row(8), SLogViewRow{});
}

TEST(LogViewTest, AMissingOrEmptyFolderShowsTheUnsavedLinesOnly) {
    CLogView missing("/nonexistent/vigilo-log", {"2011-03-05 11:00:00|only"});
    EXPECT_FALSE(missing.CanFetchMore());
    ASSERT_EQ(missing.RowCount(), 1u);
    EXPECT_EQ(missing.Row(0), (SLogViewRow{"2011-03-05 11:00:00", "only"}));

    // An unreadable day adds no rows and the older days still come.
    CTempFolder folder("logview");
    SaveDay(folder.Path(), Day(2011, 3, 4), 2);
    std::filesystem::create_directory(folder / "20110305log.txt");
    CLogView view(folder.Path(), {});
    view.FetchAtLeast(1);
    EXPECT_EQ(view.IndexedDays(), 2u);
    EXPECT_EQ(view.RowCount(), 2u);
    EXPECT_EQ(view.Row(0).message, "4 line 1");
}

TEST(LogViewTest, ReadsADayOnlyWhenItsRowsAreNeeded) {
    CTempFolder folder("logview");
    constexpr int kDays = 40;
    constexpr int kLinesPerDay = 300;
    for (int day = 1; day <= kDays; ++day) {
        SaveDay(folder.Path(), Day(2011, 1 + (day - 1) / 28, 1 + (day - 1) % 28), kLinesPerDay);
    }
    std::vector<std::string> reads;
    CLogView view(folder.Path(), {"2011-02-12 11:00:00|unsaved"},
                  [&reads](const std::string& path, std::string& content) {
                      reads.push_back(path.substr(path.rfind('/') + 1));
                      return CLogView::ReadLogFile(path, content);
                  });
    // Opening lists the folder and reads nothing.
    EXPECT_EQ(view.DayCount(), static_cast<std::size_t>(kDays));
    EXPECT_TRUE(reads.empty());
    EXPECT_EQ(view.RowCount(), 1u);

    // A screen of rows: the newest day alone.
    view.FetchAtLeast(50);
    EXPECT_EQ(reads, std::vector<std::string>{"20110212log.txt"});
    EXPECT_EQ(view.RowCount(), 1u + kLinesPerDay);
    for (std::size_t row = 1; row < 50; ++row) {
        EXPECT_EQ(view.Row(row).message, "12 line " + std::to_string(kLinesPerDay - row));
    }
    // Any order: jumps, steps up and down, across into the next day.
    for (std::size_t row : {250u, 10u, 11u, 9u, 300u, 299u, 1u, 1u}) {
        EXPECT_EQ(view.Row(row).message, "12 line " + std::to_string(kLinesPerDay - row)) << row;
    }
    EXPECT_EQ(reads.size(), 1u);

    // Scrolling on indexes the older days one at a time.
    EXPECT_EQ(view.FetchMore(), static_cast<std::size_t>(kLinesPerDay));
    EXPECT_EQ(reads.back(), "20110211log.txt");
    view.FetchAtLeast(static_cast<std::size_t>(-1));
    EXPECT_EQ(reads.size(), static_cast<std::size_t>(kDays));
    EXPECT_EQ(view.RowCount(), 1u + kDays * kLinesPerDay);
    EXPECT_EQ(view.Row(view.RowCount() - 1), (SLogViewRow{"2011-01-01 10:00:00", "1 line 0"}));

    // The newest day left the small cache long ago: showing it again reads it
    // once, and its other rows come from memory.
    reads.clear();
    EXPECT_EQ(view.Row(1).message, "12 line 299");
    EXPECT_EQ(view.Row(2).message, "12 line 298");
    EXPECT_EQ(reads, std::vector<std::string>{"20110212log.txt"});
}
