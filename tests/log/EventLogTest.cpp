/*
 * Tests CEventLog, which keeps "date time|text" lines in memory, and CLogJournal, whose records
 * let the lines of a run that died be recovered. A save appends the lines to a daily file
 * yyyymmddlog.txt in the SetFolder folder, with each bar turned into a space and each line ended
 * by CR LF. The 1000th line triggers a save that leaves only a note, DailySaveCheck saves at 23:58
 * and sets a flag that blocks ordinary saves until the date changes, and SaveLogOnExit writes
 * regardless of that flag. Failed saves keep the lines, up to kMaxKeptLines. Several tests fork a
 * child to stage a killed process or a full disk.
 */
#include "log/EventLog.h"
#include "log/LogJournal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Fills only the date and time fields and never calls mktime, so no weekday or time zone is
// involved.
std::tm Local(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Splits a saved file into its lines, checking every line ends in CR LF.
std::vector<std::string> FileLines(const fs::path& path) {
    const std::string text = ReadFile(path);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "line without CR LF at the end of " << path;
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The tail of the note left in memory after a 1000-line save; matching on it counts notes whatever
// their number.
const std::string kSavedNote = " lines of log has been saved to the log file";

class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, giving each test its own root; the log folder
        // inside that root is not created here.
        char pattern[] = "/tmp/vigilo-log-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_folder = m_root / "log";
        m_log.SetFolder(m_folder.string());
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
    fs::path m_folder;
    CEventLog m_log;
};

} // namespace

TEST(EventLogFormatTest, LineAndFileForms) {
    struct SCase {
        std::tm when;
        std::string text;
        std::string line;
    };
    // Year 999 shows the year is written without padding to four digits. An empty text keeps the
    // separating bar, and bars inside the text stay as they are.
    const SCase cases[] = {
        {Local(2011, 3, 5, 9, 7, 2), "Stop video recording of the camera - Door successfully.",
         "2011-03-05 09:07:02|Stop video recording of the camera - Door successfully."},
        {Local(2011, 12, 31, 23, 59, 59), "", "2011-12-31 23:59:59|"},
        {Local(2024, 10, 10, 10, 10, 10), "a|b||c", "2024-10-10 10:10:10|a|b||c"},
        {Local(999, 1, 1, 0, 0, 0), "x", "999-01-01 00:00:00|x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CEventLog::FormatLine(c.when, c.text), c.line);
    }
    // Every bar becomes one space, so the double bar gives two spaces.
    EXPECT_EQ(CLogFile::FileForm("2024-10-10 10:10:10|a|b||c"), "2024-10-10 10:10:10 a b  c");
    EXPECT_EQ(CLogFile::DailyFileName(Local(2011, 3, 5, 9, 7)), "20110305log.txt");

    CLogFile file;
    file.SetFolder("/srv/vigilo/log/");
    // With or without the trailing slash, the folder is joined to the file name by exactly one
    // slash.
    EXPECT_EQ(file.DailyPath(Local(2011, 3, 5, 0, 0)), "/srv/vigilo/log/20110305log.txt");
    file.SetFolder("/srv/vigilo/log");
    EXPECT_EQ(file.DailyPath(Local(2011, 3, 5, 0, 0)), "/srv/vigilo/log/20110305log.txt");
}

TEST_F(EventLogTest, TheThousandthLineSavesAllAndLeavesOnlyTheNote) {
    const std::tm t = Local(2011, 3, 5, 9, 7, 2);
    for (int i = 1; i < 1000; ++i) {
        m_log.AddLogLine("Local", "line " + std::to_string(i), t);
    }
    EXPECT_EQ(m_log.LineCount(), 999u);
    EXPECT_FALSE(fs::exists(m_folder / "20110305log.txt"));

    const std::tm later = Local(2011, 3, 5, 9, 8, 0);
    m_log.AddLogLine("Local", "line 1000", later);
    // The 1000th line triggers a save of all 1000 lines. The note left behind takes that line's
    // time, 09:08:00, and is not itself written.
    EXPECT_EQ(m_log.Lines(),
              (std::vector<std::string>{"2011-03-05 09:08:00|The latest 1000" + kSavedNote}));
    const auto saved = FileLines(m_folder / "20110305log.txt");
    ASSERT_EQ(saved.size(), 1000u);
    EXPECT_EQ(saved.front(), "2011-03-05 09:07:02 line 1");
    EXPECT_EQ(saved.back(), "2011-03-05 09:08:00 line 1000");
}

TEST_F(EventLogTest, SavesAppendToTheDaysFileAndANewDayStartsANewFile) {
    m_log.AddLogLine("Local", "first|with a bar", Local(2011, 3, 5, 10, 0));
    // SaveLog returns how many lines it wrote and empties memory.
    EXPECT_EQ(m_log.SaveLog(Local(2011, 3, 5, 10, 0)), 1);
    EXPECT_EQ(m_log.LineCount(), 0u);
    EXPECT_EQ(m_log.SaveLog(Local(2011, 3, 5, 10, 1)), 0); // nothing to write

    m_log.AddLogLine("Local", "second", Local(2011, 3, 5, 22, 0));
    m_log.AddLogLine("Local", "third", Local(2011, 3, 5, 23, 0));
    EXPECT_EQ(m_log.SaveLog(Local(2011, 3, 5, 23, 0)), 2);
    EXPECT_EQ(ReadFile(m_folder / "20110305log.txt"), "2011-03-05 10:00:00 first with a bar\r\n"
                                                      "2011-03-05 22:00:00 second\r\n"
                                                      "2011-03-05 23:00:00 third\r\n");

    m_log.AddLogLine("Local", "after midnight", Local(2011, 3, 6, 0, 5));
    EXPECT_EQ(m_log.SaveLog(Local(2011, 3, 6, 0, 5)), 1);
    EXPECT_EQ(ReadFile(m_folder / "20110306log.txt"), "2011-03-06 00:05:00 after midnight\r\n");
    EXPECT_EQ(FileLines(m_folder / "20110305log.txt").size(), 3u);
}

TEST_F(EventLogTest, MinuteTicksSaveOnlyAt2358AndTheFlagHoldsUntilMidnight) {
    const fs::path today = m_folder / "20110305log.txt";
    m_log.AddLogLine("Local", "evening", Local(2011, 3, 5, 23, 50));

    EXPECT_EQ(m_log.DailySaveCheck(Local(2011, 3, 5, 23, 57)), 0);
    EXPECT_FALSE(fs::exists(today));
    EXPECT_FALSE(m_log.SavedToday());

    EXPECT_EQ(m_log.DailySaveCheck(Local(2011, 3, 5, 23, 58)), 1);
    EXPECT_TRUE(m_log.SavedToday());
    EXPECT_EQ(FileLines(today).size(), 1u);

    // Until midnight no ordinary save writes: not the minute tick, not SaveLog,
    // not the 1000-line rule, which adds no "0 lines" note either.
    m_log.AddLogLine("Local", "late", Local(2011, 3, 5, 23, 59));
    EXPECT_EQ(m_log.DailySaveCheck(Local(2011, 3, 5, 23, 59)), 0);
    EXPECT_EQ(m_log.SaveLog(Local(2011, 3, 5, 23, 59)), 0);
    for (int i = 0; i < 999; ++i) {
        m_log.AddLogLine("Local", "busy", Local(2011, 3, 5, 23, 59, 30));
    }
    // One late line plus 999 more reach 1000, yet the 1000-line save does not run while the flag
    // holds.
    EXPECT_EQ(m_log.LineCount(), 1000u);
    EXPECT_EQ(m_log.Lines().back(), "2011-03-05 23:59:30|busy");
    m_log.AddLogLine("Local", "busier", Local(2011, 3, 5, 23, 59, 31));
    EXPECT_EQ(m_log.LineCount(), 1001u);
    EXPECT_EQ(FileLines(today).size(), 1u);

    // The first check on the new date returns 0 but clears the flag, so SaveLog can write again.
    EXPECT_EQ(m_log.DailySaveCheck(Local(2011, 3, 6, 0, 0)), 0);
    EXPECT_FALSE(m_log.SavedToday());
    // Lines dated 5 March land in the 6 March file, because SaveLog names the file by the time it
    // is given.
    EXPECT_EQ(m_log.SaveLog(Local(2011, 3, 6, 0, 0)), 1001);
    EXPECT_EQ(FileLines(m_folder / "20110306log.txt").size(), 1001u);
}

TEST_F(EventLogTest, ExitSaveInTheLastMinutesOfTheDayIsNotLost) {
    m_log.AddLogLine("Local", "before", Local(2011, 3, 5, 23, 0));
    m_log.DailySaveCheck(Local(2011, 3, 5, 23, 58));
    m_log.AddLogLine("Local", "*** Vigilo Exits ***", Local(2011, 3, 5, 23, 59));
    // The exit save writes despite the flag set at 23:58, and returns 1 because the line before it
    // was already saved then.
    EXPECT_EQ(m_log.SaveLogOnExit(Local(2011, 3, 5, 23, 59)), 1);
    EXPECT_EQ(FileLines(m_folder / "20110305log.txt"),
              (std::vector<std::string>{"2011-03-05 23:00:00 before",
                                        "2011-03-05 23:59:00 *** Vigilo Exits ***"}));
}

TEST_F(EventLogTest, AMissingFolderIsCreatedAndAnUnwritableOneKeepsTheLines) {
    // Three folders are missing, and the save creates them.
    m_log.SetFolder((m_root / "deep" / "er" / "log").string());
    m_log.AddLogLine("Local", "made it", Local(2011, 3, 5, 8, 0));
    EXPECT_EQ(m_log.SaveLog(Local(2011, 3, 5, 8, 0)), 1);
    EXPECT_EQ(FileLines(m_root / "deep" / "er" / "log" / "20110305log.txt").size(), 1u);

    // A plain file where the folder should be: no save can succeed.
    const fs::path blocked = m_root / "blocked";
    std::ofstream(blocked) << "not a folder";
    m_log.SetFolder(blocked.string());
    const std::tm t = Local(2011, 3, 5, 9, 0);
    for (int i = 0; i < 1000; ++i) {
        m_log.AddLogLine("Local", "kept " + std::to_string(i), t);
    }
    // All 1000 lines are still here and no note was added, so the failed 1000-line save dropped
    // nothing.
    auto lines = m_log.Lines();
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines.front(), "2011-03-05 09:00:00|kept 0");
    EXPECT_EQ(lines.back(), "2011-03-05 09:00:00|kept 999");

    // Once the folder is usable the next save writes everything kept.
    fs::remove(blocked);
    EXPECT_EQ(m_log.SaveLog(t), 1000);
    // The save creates the folder at the path the removed file held.
    EXPECT_EQ(FileLines(blocked / "20110305log.txt").size(), 1000u);
}

TEST_F(EventLogTest, AWriteThatFailsHalfwayLeavesTheFileAsItWas) {
    const std::tm t = Local(2011, 3, 5, 12, 0);
    m_log.AddLogLine("Local", "already saved", t);
    ASSERT_EQ(m_log.SaveLog(t), 1);
    const fs::path file = m_folder / "20110305log.txt";
    const auto before = ReadFile(file);
    for (int i = 0; i < 200; ++i) {
        m_log.AddLogLine("Local", "pending " + std::to_string(i), t);
    }

    // The child process may grow files only a little past their current size, so
    // the save runs out of space part way, like a full disk.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        // 100 bytes beyond the current file leave room for about three of the 200 pending lines,
        // since each line such as 2011-03-05 12:00:00 pending 0 plus CR LF takes 31 bytes.
        limit.rlim_cur = limit.rlim_max = before.size() + 100;
        setrlimit(RLIMIT_FSIZE, &limit);
        const int saved = m_log.SaveLog(t);
        // The child reports through its exit status, because its gtest expectations would not
        // reach the parent; success needs 0 lines saved and all 200 kept.
        _exit(saved == 0 && m_log.LineCount() == 200 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save reported lines or dropped them";
    // The file is byte for byte what it was, so the lines that did fit are not left in it.
    EXPECT_EQ(ReadFile(file), before);
}

TEST_F(EventLogTest, LinesKeptWhileSavesFailAreCapped) {
    // A file in the folder's place makes every save fail, each 1000-line save included.
    std::ofstream(m_root / "blocked") << "not a folder";
    m_log.SetFolder((m_root / "blocked").string());
    const std::tm t = Local(2011, 3, 5, 9, 0);
    const size_t added = CEventLog::kMaxKeptLines + 5;
    for (size_t i = 0; i < added; ++i) {
        m_log.AddLogLine("Local", "line " + std::to_string(i), t);
    }
    const auto lines = m_log.Lines();
    EXPECT_EQ(lines.size(), CEventLog::kMaxKeptLines);
    EXPECT_EQ(lines.front(), "2011-03-05 09:00:00|line 5");
    EXPECT_EQ(lines.back(), "2011-03-05 09:00:00|line " + std::to_string(added - 1));

    // The first save that works says once how many lines were lost.
    fs::remove(m_root / "blocked");
    EXPECT_EQ(m_log.SaveLog(t), static_cast<int>(CEventLog::kMaxKeptLines));
    // After the save only the drop note is kept, stamped with the save time.
    EXPECT_EQ(m_log.Lines(), (std::vector<std::string>{
                                 "2011-03-05 09:00:00|The event log dropped 5 lines that could "
                                 "not be saved"}));
    m_log.AddLogLine("Local", "next", t);
    // The note waits for the next save, so it and the line next make 2.
    EXPECT_EQ(m_log.SaveLog(t), 2);
    EXPECT_EQ(m_log.LineCount(), 0u);
}

TEST_F(EventLogTest, TheDailyFlagBelongsToTheDateOfItsSave) {
    // 23:59 saves nothing when the 23:58 save did not happen.
    m_log.AddLogLine("Local", "evening", Local(2011, 3, 5, 23, 50));
    EXPECT_EQ(m_log.DailySaveCheck(Local(2011, 3, 5, 23, 59)), 0);
    EXPECT_FALSE(m_log.SavedToday());
    EXPECT_EQ(m_log.LineCount(), 1u);

    // The 23:58 save happens, but the machine sleeps through midnight: the
    // next day still saves at its 1000th line.
    EXPECT_EQ(m_log.DailySaveCheck(Local(2011, 3, 5, 23, 58)), 1);
    const std::tm morning = Local(2011, 3, 6, 8, 0);
    // The flag was set for 5 March, so on 6 March it does not count.
    EXPECT_FALSE(m_log.SavedOn(morning));
    for (int i = 0; i < 1000; ++i) {
        m_log.AddLogLine("Local", "morning " + std::to_string(i), morning);
    }
    EXPECT_EQ(m_log.Lines(),
              (std::vector<std::string>{"2011-03-06 08:00:00|The latest 1000" + kSavedNote}));
    EXPECT_EQ(FileLines(m_folder / "20110306log.txt").size(), 1000u);
}

TEST_F(EventLogTest, TheExitSaveAfterEarlierSavesKeepsTheirLines) {
    m_log.AddLogLine("Local", "first", Local(2011, 3, 5, 10, 0));
    ASSERT_EQ(m_log.SaveLog(Local(2011, 3, 5, 10, 0)), 1);
    m_log.AddLogLine("Local", "second", Local(2011, 3, 5, 11, 0));
    ASSERT_EQ(m_log.SaveLog(Local(2011, 3, 5, 11, 0)), 1);
    m_log.AddLogLine("Local", "*** Vigilo Exits ***", Local(2011, 3, 5, 12, 0));
    // Only the exit line is new; the two lines saved by SaveLog stay in the file ahead of it.
    EXPECT_EQ(m_log.SaveLogOnExit(Local(2011, 3, 5, 12, 0)), 1);
    EXPECT_EQ(FileLines(m_folder / "20110305log.txt"),
              (std::vector<std::string>{"2011-03-05 10:00:00 first", "2011-03-05 11:00:00 second",
                                        "2011-03-05 12:00:00 *** Vigilo Exits ***"}));
}

TEST_F(EventLogTest, LinesOfARunThatDiedAreRecoveredFromTheJournal) {
    fs::create_directories(m_folder);
    m_log.AddLogLine("Local", "saved", Local(2011, 3, 5, 9, 0));
    ASSERT_EQ(m_log.SaveLog(Local(2011, 3, 5, 9, 0)), 1);

    // A run that is killed: its unsaved lines, over midnight, exist only in the journal.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child inherits m_log as it was after the first save, adds two lines and leaves with
    // _exit, which runs no destructor, so those lines survive only in the journal.
    if (pid == 0) {
        m_log.AddLogLine("Local", "late|with a bar", Local(2011, 3, 5, 23, 59));
        m_log.AddLogLine("Local", "early", Local(2011, 3, 6, 0, 1));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    CEventLog next;
    next.SetFolder(m_folder.string());
    // Recovery writes each line to the file of its own date, not of the recovery date, so 7 March
    // gets no file.
    EXPECT_EQ(next.RecoverJournal(Local(2011, 3, 7, 8, 0)), 2);
    EXPECT_EQ(FileLines(m_folder / "20110305log.txt"),
              (std::vector<std::string>{"2011-03-05 09:00:00 saved",
                                        "2011-03-05 23:59:00 late with a bar"}));
    EXPECT_EQ(FileLines(m_folder / "20110306log.txt"),
              (std::vector<std::string>{"2011-03-06 00:01:00 early"}));
    // Recovered once only.
    EXPECT_EQ(next.RecoverJournal(Local(2011, 3, 7, 8, 0)), 0);

    // An exit that must not save drops the lines from the journal too.
    next.AddLogLine("Local", "not kept", Local(2011, 3, 7, 8, 1));
    next.DiscardUnsaved();
    CEventLog third;
    third.SetFolder(m_folder.string());
    EXPECT_EQ(third.RecoverJournal(Local(2011, 3, 7, 9, 0)), 0);
    EXPECT_FALSE(fs::exists(m_folder / "20110307log.txt"));
}

TEST_F(EventLogTest, ConcurrentAppendsLoseNoLine) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 700; // enough to cross the 1000-line save twice
    const std::tm t = Local(2011, 3, 5, 14, 0);
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n) {
        threads.emplace_back([&, n] {
            for (int i = 0; i < kPerThread; ++i) {
                if (n == 0) {
                    m_log.AddLogLine("Local", "ui", t);
                } else {
                    m_log.AppendFromThread("web", t);
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    // Collects the lines already saved and those still in memory, in file form, so both can be
    // counted alike.
    auto all = FileLines(m_folder / "20110305log.txt");
    for (const auto& line : m_log.Lines()) {
        all.push_back(CLogFile::FileForm(line));
    }
    int ui = 0, web = 0, notes = 0;
    for (const auto& line : all) {
        ui += line == "2011-03-05 14:00:00 ui";
        web += line == "2011-03-05 14:00:00 web";
        notes += line.find(kSavedNote) != std::string::npos;
    }
    EXPECT_EQ(ui, kPerThread);
    EXPECT_EQ(web, kPerThread * (kThreads - 1));
    // 2800 lines cross the 1000-line save twice whether or not notes count toward it. That gives
    // two notes: one written to the file and one still in memory.
    EXPECT_EQ(notes, 2);
}

TEST_F(EventLogTest, ClockStampsLinesWithoutAnExplicitTime) {
    CManualClock clock;
    // Lines added without a time, and the save without one, take it from this clock.
    clock.SetLocal(2011, 3, 5, 9, 7, 2);
    m_log.SetClock(&clock);
    m_log.AddLogLine("Local", "*** Vigilo Starts ***");
    m_log.AppendFromThread("web");
    EXPECT_EQ(m_log.Lines(), (std::vector<std::string>{"2011-03-05 09:07:02|*** Vigilo Starts ***",
                                                       "2011-03-05 09:07:02|web"}));
    // SaveLog without an argument names the file by the clock's date.
    EXPECT_EQ(m_log.SaveLog(), 2);
    EXPECT_TRUE(fs::exists(m_folder / "20110305log.txt"));
}

TEST(EventLogFormatTest, ControlCharactersCannotEndOrForgeALine) {
    struct SCase {
        std::string text;
        std::string shown;
    };
    // CR, LF and tab become backslash escapes, and other control bytes become \xNN in lowercase
    // hex. Bytes from 0x80 up pass unchanged. The explicit length 14 keeps the embedded NUL in the
    // string.
    const SCase cases[] = {
        {"Door\r\n2011-03-05 09:00:00|forged", "Door\\r\\n2011-03-05 09:00:00|forged"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0bell\a del\x7f", 14), "nul\\x00bell\\x07 del\\x7f"},
        {"Kamera \xc3\xa4u\xc3\x9f", "Kamera \xc3\xa4u\xc3\x9f"}, // UTF-8 stays as it is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CEventLog::FormatLine(Local(2011, 3, 5, 9, 7, 2), c.text),
                  "2011-03-05 09:07:02|" + c.shown);
    }
    // A text of megabytes gives a line of a few kilobytes, cut before a whole
    // UTF-8 character.
    std::string name = "x";
    // The text is 10 MiB: an x followed by two-byte characters, so only an odd byte count ends on
    // a whole character.
    while (name.size() < 10 * 1024 * 1024) {
        name += "\xc3\xa4";
    }
    const std::string shown = CEventLog::EscapeText(name);
    // At most kMaxTextBytes plus the three dots.
    EXPECT_LE(shown.size(), CEventLog::kMaxTextBytes + 3);
    EXPECT_EQ(shown.substr(shown.size() - 5), "\xc3\xa4...");
}

TEST_F(EventLogTest, ACameraNameWithALineBreakStaysOneLineInTheFile) {
    const std::tm t = Local(2011, 3, 5, 9, 0);
    m_log.AddLogLine("Local",
                     "Start to record video for the camera:Door\r\n2011-03-05 09:00:00 "
                     "*** Vigilo Exits ***",
                     t);
    ASSERT_EQ(m_log.SaveLog(t), 1);
    // The CR LF is escaped, so FileLines sees one line and no forged exit entry.
    EXPECT_EQ(
        FileLines(m_folder / "20110305log.txt"),
        (std::vector<std::string>{"2011-03-05 09:00:00 Start to record video for the "
                                  "camera:Door\\r\\n2011-03-05 09:00:00 *** Vigilo Exits ***"}));
}

TEST(LogJournalTest, TornRecordsAreDroppedAndEarlierJournalsStillRead) {
    // Record wraps one line as a journal record, and Parse reads the records back.
    const std::string a = CLogJournal::Record("2011-03-05 09:00:00|a");
    const std::string b = CLogJournal::Record("2011-03-05 09:00:01|b");
    const std::string c = CLogJournal::Record("2011-03-05 09:00:02|c");
    std::string flipped = b;
    // Flips one bit near the end of b and keeps its length, so the record looks whole in size yet
    // must be refused.
    flipped[flipped.size() - 2] ^= 1;
    // Plain lines ending in a newline, which Parse also accepts.
    const std::string plain = "2011-03-05 08:00:00|old one\n2011-03-05 08:00:01|old two\n";
    struct SCase {
        const char* what;
        std::string content;
        std::vector<std::string> lines;
    };
    // A torn or altered record costs only itself, and the record after it is still read. A plain
    // line cut before its newline is dropped.
    const SCase cases[] = {
        {"whole records",
         a + b + c,
         {"2011-03-05 09:00:00|a", "2011-03-05 09:00:01|b", "2011-03-05 09:00:02|c"}},
        {"a record torn in its text, then more",
         a + b.substr(0, b.size() - 4) + c,
         {"2011-03-05 09:00:00|a", "2011-03-05 09:00:02|c"}},
        {"a record torn in its header",
         a + b.substr(0, 5) + c,
         {"2011-03-05 09:00:00|a", "2011-03-05 09:00:02|c"}},
        {"a torn record at the end", a + b.substr(0, b.size() - 1), {"2011-03-05 09:00:00|a"}},
        {"a damaged record", a + flipped + c, {"2011-03-05 09:00:00|a", "2011-03-05 09:00:02|c"}},
        {"plain lines of the earlier form",
         plain,
         {"2011-03-05 08:00:00|old one", "2011-03-05 08:00:01|old two"}},
        {"plain lines, then records",
         plain + a,
         {"2011-03-05 08:00:00|old one", "2011-03-05 08:00:01|old two", "2011-03-05 09:00:00|a"}},
        {"a torn plain line, then a record",
         "2011-03-05 08:00:00|ol" + a,
         {"2011-03-05 09:00:00|a"}},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(CLogJournal::Parse(k.content), k.lines) << k.what;
    }
}

TEST_F(EventLogTest, AJournalLeftByTheEarlierFormIsRecoveredWhole) {
    fs::create_directories(m_folder);
    // Writes the journal by hand in the plain-line form.
    std::ofstream(m_folder / CLogJournal::kFileName, std::ios::binary)
        << "2011-03-05 09:00:00|first\n2011-03-05 09:00:01|second\n";
    // Both lines go to the 5 March file, although recovery runs on 6 March.
    EXPECT_EQ(m_log.RecoverJournal(Local(2011, 3, 6, 8, 0)), 2);
    EXPECT_EQ(
        FileLines(m_folder / "20110305log.txt"),
        (std::vector<std::string>{"2011-03-05 09:00:00 first", "2011-03-05 09:00:01 second"}));
}

TEST_F(EventLogTest, ADiskThatFillsUpTearsOneJournalLineAndTheRestIsRecovered) {
    fs::create_directories(m_folder);
    const std::tm t = Local(2011, 3, 5, 9, 0);
    const fs::path journal = m_folder / CLogJournal::kFileName;
    // A run whose disk fills up while it logs, and is killed later: each line
    // goes to the journal as it is written.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        CEventLog log;
        log.SetFolder(m_folder.string());
        for (int i = 0; i < 20; ++i) {
            log.AddLogLine("Local", "before " + std::to_string(i), t);
        }
        // Room for part of one more line only.
        rlimit limit{};
        // Only the soft limit is lowered, so it can later be raised back to the saved value
        // without privileges.
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit full = limit;
        limit.rlim_cur = fs::file_size(journal) + 25;
        setrlimit(RLIMIT_FSIZE, &limit);
        log.AddLogLine("Local", "written while the disk filled up", t);
        log.AddLogLine("Local", "no room at all", t);
        // Space again (old files were deleted).
        setrlimit(RLIMIT_FSIZE, &full);
        for (int i = 0; i < 20; ++i) {
            log.AddLogLine("Local", "after " + std::to_string(i), t);
        }
        // The child kills itself, so no save or exit path of the log runs and only the journal
        // remains.
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    // 40 is the 20 lines before plus the 20 after. The torn record and the one with no room are
    // lost, and parsing resumes after the tear.
    EXPECT_EQ(m_log.RecoverJournal(Local(2011, 3, 6, 8, 0)), 40);
    std::vector<std::string> expected;
    for (const char* part : {"before ", "after "}) {
        for (int i = 0; i < 20; ++i) {
            expected.push_back("2011-03-05 09:00:00 " + std::string(part) + std::to_string(i));
        }
    }
    EXPECT_EQ(FileLines(m_folder / "20110305log.txt"), expected);
}
