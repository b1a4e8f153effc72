/*
 * Tests the backup schedule check, the dated destination folder name and whole backup runs against
 * a scratch program folder. Every run uses one fixed moment, so repeated runs in a test land in
 * the same dated folder. That is how the second-run rules are seen: existing copies are kept,
 * while logs and the settings file are replaced. Results are checked through the report counts,
 * the log line and the files left on disk.
 */
#include "files/Backup.h"

#include "config/BackupSetData.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Fills a std::tm by hand with no normalising call, so the weekday is exactly what the caller
// passes and must agree with the date; year and month take the std::tm offsets, e.g. month 3
// becomes tm_mon 2.
std::tm At(int year, int month, int day, int hour, int minute, int weekday) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_wday = weekday;
    return t;
}

TEST(BackupTest, DueOnlyInTheMinuteOfItsSchedule) {
    CBackupSetData daily; // the default: each day at 00:00
    CBackupSetData hourly;
    // Kind 0 is the hourly schedule; it is due at its minute, here :30, in every hour of the day.
    hourly.m_kind = 0;
    hourly.m_hourlyMinute = 30;
    CBackupSetData weekly;
    // Kind 2 is weekly; day 0 is compared with tm_wday, so only a weekday-0 time at exactly 22:15
    // is due.
    weekly.m_kind = 2;
    weekly.m_weeklyDay = 0;
    weekly.m_weeklyHour = 22;
    weekly.m_weeklyMinute = 15;
    CBackupSetData unknown;
    // A kind outside the known ones is never due, even in the minute where the daily default would
    // be.
    unknown.m_kind = 7;
    const struct {
        const CBackupSetData* settings;
        std::tm now;
        bool due;
    } cases[] = {
        {&daily, At(2024, 3, 7, 0, 0, 4), true},      {&daily, At(2024, 3, 7, 0, 1, 4), false},
        {&daily, At(2024, 3, 7, 12, 0, 4), false},    {&hourly, At(2024, 3, 7, 9, 30, 4), true},
        {&hourly, At(2024, 3, 7, 23, 30, 4), true},   {&hourly, At(2024, 3, 7, 9, 31, 4), false},
        {&weekly, At(2024, 3, 10, 22, 15, 0), true},  {&weekly, At(2024, 3, 11, 22, 15, 1), false},
        {&weekly, At(2024, 3, 10, 22, 16, 0), false}, {&unknown, At(2024, 3, 7, 0, 0, 4), false},
    };
    // The failure message prints kind, weekday and time, the fields the schedule check reads.
    for (const auto& c : cases) {
        EXPECT_EQ(IsBackupDue(*c.settings, c.now), c.due)
            << c.settings->m_kind << " " << c.now.tm_wday << " " << c.now.tm_hour << ":"
            << c.now.tm_min;
    }
}

TEST(BackupTest, DatedFolderNamesPadMonthAndDay) {
    // A single-digit month and day gain a leading zero, giving a fixed-width folder name.
    EXPECT_EQ(BackupFolderName(At(2024, 3, 7, 0, 0, 4)), "2024-03-07");
    EXPECT_EQ(BackupFolderName(At(2024, 11, 15, 0, 0, 5)), "2024-11-15");
}

// A program folder with snapshots, videos and logs, and a backup destination.
class BackupRunTest : public ::testing::Test {
protected:
    BackupRunTest() {
        for (const char* sub : {"snap", "video", "log"}) {
            fs::create_directories(m_root / sub);
        }
        m_sources.snapshotDir = m_root / "snap";
        m_sources.videoDir = m_root / "video";
        m_sources.logDir = m_root / "log";
        m_sources.sysDataPath = m_root / "SysData.dat";
        // The settings file exists from the start, so any test that turns on m_backupSysData has
        // something to copy.
        WriteWholeFile(m_sources.sysDataPath, "settings");
        m_settings.m_destination = m_root / "backup";
    }

    std::string Dated() const { return m_root / "backup/2024-03-07"; }
    // Each run uses the same moment, which is also the default daily schedule's minute, so all
    // runs write into the folder Dated() names.
    SBackupReport Run() { return RunBackup(m_settings, m_sources, At(2024, 3, 7, 0, 0, 4)); }

    CTempFolder m_root{"backup"};
    SBackupSources m_sources;
    CBackupSetData m_settings;
};

TEST_F(BackupRunTest, CopiesNeverReplaceWhileLogsAndSettingsDo) {
    WriteWholeFile(m_root / "snap/a.jpg", "a1");
    WriteWholeFile(m_root / "snap/.hidden.jpg", "h");
    WriteWholeFile(m_root / "video/v.avi", "v1");
    WriteWholeFile(m_root / "log/2024-03-07.txt", "log1");
    m_settings.m_backupSysData = 1;

    SBackupReport first = Run();
    EXPECT_TRUE(first.folderMade);
    // Four copies: the visible snapshot, the video, the day's log and the settings file; the
    // hidden snapshot is skipped.
    EXPECT_EQ(first.copied, 4);
    EXPECT_EQ(first.failed, 0);
    EXPECT_EQ(ReadWholeFile(Dated() + "/a.jpg"), "a1");
    EXPECT_EQ(ReadWholeFile(Dated() + "/v.avi"), "v1");
    EXPECT_EQ(ReadWholeFile(Dated() + "/SysData.dat"), "settings");
    EXPECT_FALSE(fs::exists(Dated() + "/.hidden.jpg"));
    // Sources stay with copies; no temporaries are left behind.
    EXPECT_TRUE(fs::exists(m_root / "snap/a.jpg"));
    // Any dot-named entry here would be a leftover temporary or a copied hidden file.
    for (const auto& entry : fs::directory_iterator(Dated())) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }

    // A later run of the day (hourly at :30) adds new files only.
    WriteWholeFile(m_root / "snap/a.jpg", "a2");
    WriteWholeFile(m_root / "snap/b.jpg", "b");
    WriteWholeFile(m_root / "log/2024-03-07.txt", "log2");
    // In this run a.jpg and v.avi are already there and keep their first contents, while b.jpg is
    // copied and the log and settings file are written again, giving 3 copied and 2 already there.
    SBackupReport second = Run();
    EXPECT_EQ(ReadWholeFile(Dated() + "/a.jpg"), "a1");
    EXPECT_EQ(ReadWholeFile(Dated() + "/b.jpg"), "b");
    EXPECT_EQ(ReadWholeFile(Dated() + "/2024-03-07.txt"), "log2");
    EXPECT_EQ(second.alreadyThere, 2);
    EXPECT_EQ(BackupLogLine(second),
              "Backup to " + Dated() +
                  " (3 copied, 0 moved, 2 already there, 0 failed) successfully.");
}

TEST_F(BackupRunTest, MovesLeaveNameClashesAndRecordingsInPlace) {
    m_settings.m_moveSnapshots = 1;
    m_settings.m_moveVideos = 1;
    m_settings.m_backupLogs = 0;
    // The dated folder already holds clash.jpg, so the snapshot of that name must not replace it
    // when moved.
    fs::create_directories(Dated());
    WriteWholeFile(Dated() + "/clash.jpg", "old");
    WriteWholeFile(m_root / "snap/clash.jpg", "new");
    WriteWholeFile(m_root / "snap/free.jpg", "f");
    WriteWholeFile(m_root / "video/done.avi", "d");
    WriteWholeFile(m_root / "video/live.avi", "l");
    // Only live.avi is reported as still being recorded, so only its move has to wait.
    m_sources.beingWritten = [&](const std::string& path) {
        return path == m_root / "video/live.avi";
    };

    SBackupReport report = Run();
    // Moved are free.jpg and done.avi; clash.jpg stays in the snapshot folder and counts as
    // already there, and live.avi is only listed as waiting.
    EXPECT_EQ(report.moved, 2);
    EXPECT_EQ(report.alreadyThere, 1);
    EXPECT_EQ(report.waiting, std::vector<std::string>{m_root / "video/live.avi"});
    EXPECT_EQ(ReadWholeFile(m_root / "snap/clash.jpg"), "new");
    EXPECT_EQ(ReadWholeFile(Dated() + "/clash.jpg"), "old");
    EXPECT_FALSE(fs::exists(m_root / "snap/free.jpg"));
    EXPECT_FALSE(fs::exists(m_root / "video/done.avi"));
    EXPECT_TRUE(fs::exists(m_root / "video/live.avi"));
    EXPECT_FALSE(fs::exists(Dated() + "/live.avi"));
    EXPECT_NE(BackupLogLine(report).find("1 waiting for their recording) successfully."),
              std::string::npos);
}

TEST_F(BackupRunTest, AMissingParentOfTheDestinationIsNotMadeAndTheRunSaysSo) {
    // The destination's parent does not exist; neither it nor the dated folder below it is
    // created, and the report and log line say the folder cannot be made.
    m_settings.m_destination = m_root / "unplugged/disk";
    WriteWholeFile(m_root / "snap/a.jpg", "a");
    SBackupReport report = Run();
    EXPECT_FALSE(report.folderMade);
    EXPECT_FALSE(fs::exists(m_root / "unplugged"));
    EXPECT_EQ(BackupLogLine(report), "Backup to " + m_root / "unplugged/disk/2024-03-07" +
                                         " failed: the folder cannot be made.");
}

} // namespace
