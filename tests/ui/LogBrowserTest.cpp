/*
 * Tests the log browser dialog against real daily log files written to a temporary folder and
 * against unsaved lines passed in directly. The fixture builds each dialog with a reading function
 * that counts file reads, so tests can check that days are read lazily: the newest first, then
 * older ones only as the list is scrolled or the find box searches. Folder opening goes to a
 * recorder whose success a test can switch off. The window test at the end opens the browser from
 * the main menu of a full UiFixture window, with the controller's own unsaved lines.
 */
#include "ui/LogBrowserDialog.h"

#include "app/UserNotifier.h"
#include "log/EventLog.h"
#include "log/LogFile.h"
#include "support/TempFolder.h"
#include "ui/MainMenu.h"
#include "ui/UiFixture.h"
#include "ui/UiTestSupport.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace {

// Joins title and text with "|" so one string checks both.
class CRecordingNotifier : public CUserNotifier {
public:
    void Show(const std::string& title, const std::string& text, EIcon) override {
        shown.push_back(title + "|" + text);
    }
    bool Ask(const std::string&, const std::string&, bool) override { return true; }
    std::vector<std::string> shown;
};

// Maps a day number onto 2011 with 28-day months: day 1 is 1 January, day 29 is 1 February, day 60
// gives month index 59 / 28 = 2 and day 1 + 59 % 28 = 4, so 4 March; every line is stamped
// 10:00:00.
std::tm Day(int day) {
    std::tm date{};
    date.tm_year = 2011 - 1900;
    date.tm_mon = (day - 1) / 28;
    date.tm_mday = 1 + (day - 1) % 28;
    date.tm_hour = 10;
    return date;
}

// `lines` lines "<day number> line <i>" saved to the daily file of day `day`.
void SaveDay(const std::string& folder, int day, int lines, const std::string& extra = {}) {
    CLogFile file;
    file.SetFolder(folder);
    std::deque<std::string> saved;
    for (int i = 0; i < lines; ++i) {
        saved.push_back(
            CEventLog::FormatLine(Day(day), std::to_string(day) + " line " + std::to_string(i)));
    }
    // The extra line comes after the numbered ones, so it is the newest of its day.
    if (!extra.empty()) {
        saved.push_back(CEventLog::FormatLine(Day(day), extra));
    }
    // ASSERT in a void helper ends only the helper, not the test that called it.
    ASSERT_TRUE(file.Append(saved, Day(day)));
}

// The list's rows as the user sees them: "date-time | message".
std::vector<std::string> Shown(const QTableView* list, int rows) {
    std::vector<std::string> out;
    const QAbstractItemModel* model = list->model();
    // Stops at the model's row count, so asking for more rows than exist is harmless.
    for (int row = 0; row < std::min(rows, model->rowCount()); ++row) {
        out.push_back(model->index(row, 0).data().toString().toStdString() + " | " +
                      model->index(row, 1).data().toString().toStdString());
    }
    return out;
}

class LogBrowserTest : public ::testing::Test {
protected:
    // The Qt application exists before any fixture member or dialog is made.
    LogBrowserTest() { TestApplication(); }

    // The unsaved lines go to the view as given; every file read goes through the counting lambda
    // before the real ReadLogFile.
    std::unique_ptr<CLogBrowserDialog> Open(std::vector<std::string> unsaved = {}) {
        auto dialog = std::make_unique<CLogBrowserDialog>(
            CLogView(m_log.Path(), std::move(unsaved),
                     [this](const std::string& path, std::string& content) {
                         ++m_reads;
                         return CLogView::ReadLogFile(path, content);
                     }),
            m_log.Path(), m_notifier, nullptr);
        dialog->SetFolderOpener([this](const std::string& folder) {
            m_opened.push_back(folder);
            // Whether opening works is read at each click, so a test can switch it between clicks.
            return m_openWorks;
        });
        return dialog;
    }

    CTempFolder m_log{"logbrowser"};
    CRecordingNotifier m_notifier;
    std::vector<std::string> m_opened;
    bool m_openWorks = true;
    int m_reads = 0;
};

} // namespace

// Two saved days, the first with an extra line holding bars, plus three unsaved lines in
// oldest-first order.
TEST_F(LogBrowserTest, ShowsTheUnsavedLinesThenTheSavedDaysNewestFirst) {
    SaveDay(m_log.Path(), 1, 2, "motion | on | the door");
    SaveDay(m_log.Path(), 2, 1);
    auto dialog = Open({"2011-01-02 11:00:00|Start", "2011-01-02 11:00:01|name \\x1b[31m|a|b",
                        "a line without a bar"});
    EXPECT_EQ(dialog->windowTitle(), "Log Browser");
    QTableView* list = dialog->List();
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), "Date-Time");
    EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), "Message");
    // Unsaved lines come first, newest first, then day 2, then day 1 newest first; a line with no
    // bar gets an empty date, and only the first bar of an unsaved line splits off the stamp.
    EXPECT_EQ(Shown(list, 100), (std::vector<std::string>{
                                    " | a line without a bar",
                                    "2011-01-02 11:00:01 | name \\x1b[31m|a|b",
                                    "2011-01-02 11:00:00 | Start",
                                    "2011-01-02 10:00:00 | 2 line 0",
                                    // Saved bars became spaces; the stamp still splits.
                                    "2011-01-01 10:00:00 | motion   on   the door",
                                    "2011-01-01 10:00:00 | 1 line 1",
                                    "2011-01-01 10:00:00 | 1 line 0",
                                }));
}

TEST_F(LogBrowserTest, OpeningAYearReadsOnlyTheNewestDaysAndScrollingReadsMore) {
    // 60 days of 1000 lines, the newest being day 60, 4 March.
    constexpr int kDays = 60;
    constexpr int kLines = 1000;
    for (int day = 1; day <= kDays; ++day) {
        SaveDay(m_log.Path(), day, kLines);
    }
    auto dialog = Open({"2011-03-04 11:00:00|unsaved"});
    dialog->show();
    // The list asks for more rows from zero timers after it is laid out.
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(m_reads, 1);
    // Only the newest day has been read: 1 unsaved row plus 1000 saved rows.
    EXPECT_EQ(dialog->List()->model()->rowCount(), 1 + kLines);
    EXPECT_EQ(Shown(dialog->List(), 2),
              (std::vector<std::string>{"2011-03-04 11:00:00 | unsaved",
                                        "2011-03-04 10:00:00 | 60 line 999"}));
    // The end of the list brings the next older day, one at a time.
    dialog->List()->scrollToBottom();
    // Scrolling to the end asks for exactly one more day, giving 1 + 2 × 1000 = 2001 rows.
    ProcessEventsUntil([&] { return m_reads >= 2; }, 2000);
    EXPECT_EQ(m_reads, 2);
    EXPECT_EQ(dialog->List()->model()->rowCount(), 1 + 2 * kLines);
}

TEST_F(LogBrowserTest, TheFindBoxSearchesOlderDaysUntilItFindsTheText) {
    constexpr int kDays = 20;
    for (int day = 1; day <= kDays; ++day) {
        // Only day 3, the third oldest, holds the searched line.
        SaveDay(m_log.Path(), day, 300, day == 3 ? "Camera Door Was Disconnected" : "");
    }
    auto dialog = Open();
    dialog->show();
    // The search text differs in case from the line it must find.
    dialog->FilterBox()->setText("door was");
    // The search reads a day per turn of the loop, so the window stays live.
    EXPECT_EQ(m_reads, 1);
    ProcessEventsUntil([&] { return m_reads == kDays; }, 5000);
    EXPECT_EQ(Shown(dialog->List(), 10),
              (std::vector<std::string>{"2011-01-03 10:00:00 | Camera Door Was Disconnected"}));
    dialog->FilterBox()->clear();
    // Clearing the filter shows every day read: 20 × 300 numbered lines plus the one extra line,
    // 6001 rows, which the expression writes as 20 × 301 − 19.
    EXPECT_EQ(dialog->List()->model()->rowCount(), kDays * 301 - (kDays - 1));
}

TEST_F(LogBrowserTest, BrowseOpensTheLogFolderOrSaysWhyNot) {
    auto dialog = Open();
    dialog->BrowseButton()->click();
    EXPECT_EQ(m_opened, std::vector<std::string>{m_log.Path()});
    EXPECT_TRUE(m_notifier.shown.empty());

    m_openWorks = false;
    dialog->BrowseButton()->click();
    ASSERT_EQ(m_notifier.shown.size(), 1u);
    // The failure message quotes the folder and carries the notifier's title.
    EXPECT_EQ(m_notifier.shown[0], std::string(kMessageBoxTitle) + "|The log folder \"" +
                                       m_log.Path() + "\" cannot be opened.");

    // A folder that is gone is not handed to the file manager.
    std::filesystem::remove_all(m_log.Path());
    m_opened.clear();
    dialog->BrowseButton()->click();
    // A missing folder is not passed to the opener, yet it still gets a message, the second in
    // all.
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(m_notifier.shown.size(), 2u);
}

class LogBrowserWindowTest : public UiFixture {};

TEST_F(LogBrowserWindowTest, TheMenuOpensItWithoutBlockingAndWithTheUnsavedLines) {
    Make();
    // The daily file is written into the folder the controller's event log itself uses.
    const std::string folder = m_dlg->EventLog().Folder();
    SaveDay(folder, 1, 3);
    // An unsaved line with bars of its own, to check they survive the split.
    m_dlg->AddLogLine("a line | with bars");
    auto* menu = m_window->findChild<CMainMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->ActionFor(kMsgLogManager), nullptr);
    ASSERT_TRUE(menu->ActionFor(kMsgLogManager)->isVisible());
    menu->ActionFor(kMsgLogManager)->trigger();
    Settle();
    // Null if the window holds no dialog or one of another class.
    auto* dialog = dynamic_cast<CLogBrowserDialog*>(m_window->LogBrowserDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Non-modal, so the main window stays usable while the browser is open.
    EXPECT_FALSE(dialog->isModal());
    const auto rows = Shown(dialog->List(), 1000);
    // Counts every unsaved line the controller holds, including any it logged while starting, not
    // just the one added above.
    const std::size_t unsaved = m_dlg->EventLog().LineCount();
    ASSERT_EQ(rows.size(), unsaved + 3);
    EXPECT_NE(rows[0].find("| a line | with bars"), std::string::npos) << rows[0];
    // Saved lines follow all the unsaved ones, newest first, so the last saved line comes right
    // after them.
    EXPECT_EQ(rows[unsaved], "2011-01-01 10:00:00 | 1 line 2");
    // Each of the three controls must carry an accessible name.
    for (QWidget* control : std::initializer_list<QWidget*>{dialog->List(), dialog->FilterBox(),
                                                            dialog->BrowseButton()}) {
        EXPECT_FALSE(control->accessibleName().isEmpty());
    }
    // The menu again raises the same browser.
    m_dlg->Loop().Post(kMsgLogManager);
    Settle();
    EXPECT_EQ(m_window->LogBrowserDialog(), dialog);
    // Closing the browser clears the window's pointer once events have run.
    dialog->close();
    Settle();
    EXPECT_EQ(m_window->LogBrowserDialog(), nullptr);
}
