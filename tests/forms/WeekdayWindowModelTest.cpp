/*
 * Checks CWeekdayWindowModel, which edits a caller's list of "Day|HH:MM|HH:MM" strings in place.
 * It also checks InAnyWindow, which tests a time against such a list. A window is given as
 * {weekday with 0 for Sunday, start hour, start minute, stop hour, stop minute}. Add, Edit and
 * Remove return an EWindowEdit code, and the final list contents show that only Done results
 * change it.
 */
#include "forms/WeekdayWindowModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using CList = std::vector<std::string>;

TEST(WeekdayWindowModel, AddRefusesBackwardTimesTwinsAndBadInput) {
    // Start must be strictly before stop, so equal times, 08:01 to 08:00 and 17:00 to 09:59 are
    // refused. Days run 0 to 6, hours 0 to 23 and minutes 0 to 59; anything else is BadInput.
    const struct {
        SWeekdayWindow window;
        EWindowEdit result;
    } cases[] = {
        {{1, 8, 0, 17, 30}, EWindowEdit::Done},
        {{1, 8, 0, 17, 30}, EWindowEdit::Duplicate},
        {{2, 8, 0, 17, 30}, EWindowEdit::Done},
        {{1, 8, 0, 8, 0}, EWindowEdit::StartNotBefore},
        {{1, 8, 1, 8, 0}, EWindowEdit::StartNotBefore},
        {{1, 17, 0, 9, 59}, EWindowEdit::StartNotBefore},
        {{0, 0, 0, 0, 1}, EWindowEdit::Done},
        {{7, 8, 0, 9, 0}, EWindowEdit::BadInput},
        {{-1, 8, 0, 9, 0}, EWindowEdit::BadInput},
        {{3, 8, 0, 24, 0}, EWindowEdit::BadInput},
        {{3, 8, 60, 9, 0}, EWindowEdit::BadInput},
    };
    CList list;
    CWeekdayWindowModel model(list);
    for (const auto& c : cases) {
        EXPECT_EQ(model.Add(c.window), c.result) << c.window.Text();
    }
    // Only the Done entries are kept, in order, with the day spelled out and hours written with
    // two digits.
    EXPECT_EQ(list, (CList{"Monday|08:00|17:30", "Tuesday|08:00|17:30", "Sunday|00:00|00:01"}));
}

TEST(WeekdayWindowModel, EditChecksLikeAddButNotAgainstItself) {
    CList list{"Monday|08:00|17:30", "Friday|22:00|23:00"};
    CWeekdayWindowModel model(list);
    // Setting row 0 to its own value is accepted, because the duplicate check skips the row being
    // edited.
    EXPECT_EQ(model.Edit(0, {1, 8, 0, 17, 30}), EWindowEdit::Done);
    EXPECT_EQ(model.Edit(0, {5, 22, 0, 23, 0}), EWindowEdit::Duplicate);
    EXPECT_EQ(model.Edit(0, {1, 18, 0, 17, 30}), EWindowEdit::StartNotBefore);
    EXPECT_EQ(model.Edit(2, {1, 8, 0, 9, 0}), EWindowEdit::BadRow);
    EXPECT_EQ(model.Edit(1, {6, 6, 5, 7, 0}), EWindowEdit::Done);
    EXPECT_EQ(list, (CList{"Monday|08:00|17:30", "Saturday|06:05|07:00"}));
    EXPECT_EQ(model.Remove(0), EWindowEdit::Done);
    EXPECT_EQ(model.Remove(1), EWindowEdit::BadRow);
    EXPECT_EQ(list, CList{"Saturday|06:05|07:00"});
}

TEST(WeekdayWindowModel, RowsAndClipboardText) {
    CList list{"Monday|08:00|17:30", "not a window"};
    const CWeekdayWindowModel model(list);
    const auto rows = model.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].day, "Monday");
    EXPECT_EQ(rows[0].start, "08:00");
    EXPECT_EQ(rows[0].stop, "17:30");
    // A line that does not parse is shown whole as the day, with empty times.
    EXPECT_EQ(rows[1].day, "not a window");
    EXPECT_EQ(rows[1].stop, "");
    // Each row is the day, a space, the start, five spaces, then the stop, so the bad row ends in
    // six spaces.
    EXPECT_EQ(model.ClipboardText(), "Start Time     Stop Time\r\n"
                                     "Monday 08:00     17:30\r\n"
                                     "not a window      \r\n");
}

TEST(WeekdayWindowModel, WindowsHoldTheirStartMinuteButNotTheStop) {
    const CList entries{"Monday|08:00|17:30", "Wednesday|23:00|23:59", "Friday|8:00|9:00",
                        "Funday|08:00|09:00", "Friday|10:00"};
    const auto at = [](int wday, int hour, int minute) {
        std::tm t{};
        t.tm_wday = wday;
        t.tm_hour = hour;
        t.tm_min = minute;
        return t;
    };
    // The stop minute is excluded: 17:29 is inside, 17:30 is not. The Friday entries, one with a
    // one-digit hour and one without a stop, make no window, so 08:30 on Friday is outside.
    const struct {
        std::tm when;
        bool inside;
    } cases[] = {{at(1, 8, 0), true},    {at(1, 17, 29), true}, {at(1, 17, 30), false},
                 {at(1, 7, 59), false},  {at(2, 9, 0), false},  {at(3, 23, 58), true},
                 {at(3, 23, 59), false}, {at(5, 8, 30), false}};
    for (const auto& c : cases) {
        EXPECT_EQ(InAnyWindow(entries, c.when), c.inside)
            << c.when.tm_wday << " " << c.when.tm_hour << ":" << c.when.tm_min;
    }
    EXPECT_FALSE(SWeekdayWindow::Parse("Monday|08:00|17:30|x"));
    EXPECT_FALSE(SWeekdayWindow::Parse("Monday|24:00|25:00"));
}

} // namespace
