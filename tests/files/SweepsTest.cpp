/*
 * Tests the sweeps that delete old recordings, snapshots and logs. They delete by age in whole
 * days, or oldest first until enough space is free, and a combined start-up run logs what it did.
 * File times are set relative to a manual clock's now. Free space comes from a fake query that is
 * usually computed from how many files are left, so the oldest-first loop sees space grow as it
 * deletes.
 */
#include "files/Sweeps.h"
#include "config/GeneralData.h"
#include "log/EventLog.h"
#include "media/MediaTestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

namespace {

// Ages in these tests are multiples of a day, with a one-second offset used to probe the boundary.
constexpr std::time_t kDay = 86400;
constexpr uint64_t kMB = 1024 * 1024;

// A file of `bytes` (sparse: it takes no space) last written at `mtime`.
void SizedFileAt(const std::string& path, std::time_t mtime, uint64_t bytes) {
    // resize_file changes the time WriteFileAt set, so both times are set again afterwards.
    WriteFileAt(path, mtime);
    std::filesystem::resize_file(path, bytes);
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A program folder with its video, snapshot and log folders, every sweep off
// until a test turns one on.
class SweepsTest : public ::testing::Test {
protected:
    SweepsTest() : m_general(m_root.Path()) {
        for (const char* sub : {"video_output", "snapshot_output", "log"})
            std::filesystem::create_directories(m_root / sub);
        // Clearing every flag lets each test turn on only the sweeps it checks, whatever the
        // defaults are.
        m_general.m_videoDeleteOld = m_general.m_snapshotDeleteOld = 0;
        m_general.m_videoDeleteOldest = m_general.m_snapshotDeleteOldest = 0;
        m_general.m_logDeleteOld = 0;
        // Ages are measured against the manual clock, so results do not depend on when the tests
        // run.
        m_now = std::chrono::system_clock::to_time_t(m_clock.Now());
    }

    std::string Video(const std::string& name) const { return m_root / ("video_output/" + name); }
    std::string Snap(const std::string& name) const { return m_root / ("snapshot_output/" + name); }
    std::string Log(const std::string& name) const { return m_root / ("log/" + name); }

    CScratchFolder m_root;
    CManualClock m_clock;
    CGeneralData m_general;
    std::time_t m_now = 0;
};

TEST_F(SweepsTest, OldFilesGoByWholeDaysAndPattern) {
    m_general.m_videoDeleteOld = 1;
    m_general.m_videoDeleteDays = 5;
    m_general.m_snapshotDeleteOld = 1;
    m_general.m_snapshotDeleteDays = 2;
    // Exactly five days old is old enough, while one second less is kept.
    WriteFileAt(Video("old.avi"), m_now - 5 * kDay);
    WriteFileAt(Video("OLD2.AVI"), m_now - 9 * kDay);
    WriteFileAt(Video("almost.avi"), m_now - 5 * kDay + 1); // 4.99 days: kept
    WriteFileAt(Video("old.txt"), m_now - 30 * kDay);       // not a video
    WriteFileAt(Video(".hidden.avi"), m_now - 30 * kDay);
    std::filesystem::create_directories(Video("folder.avi"));
    WriteFileAt(Snap("a.jpg"), m_now - 2 * kDay);
    WriteFileAt(Snap("b.jpg"), m_now - kDay);

    // Deleted are old.avi, OLD2.AVI (matched regardless of case) and the two-day-old a.jpg; the
    // text file, the hidden file and the folder named like a video stay.
    const SSweepResult result = SweepOldFiles(m_general, m_clock);
    EXPECT_EQ(result.deleted, 3);
    EXPECT_TRUE(result.failed.empty());
    EXPECT_EQ(m_root.Names("video_output"),
              (std::vector<std::string>{".hidden.avi", "almost.avi", "folder.avi", "old.txt"}));
    EXPECT_EQ(m_root.Names("snapshot_output"), (std::vector<std::string>{"b.jpg"}));
}

TEST_F(SweepsTest, ZeroDaysDeletesEveryMatchAndFlagsOffDeleteNothing) {
    WriteFileAt(Video("new.avi"), m_now);
    SweepOldFiles(m_general, m_clock);
    EXPECT_TRUE(Exists(Video("new.avi")));

    m_general.m_videoDeleteOld = 1;
    m_general.m_videoDeleteDays = 0;
    // Zero days makes any matching file old enough, even one written at this very second.
    EXPECT_EQ(SweepOldFiles(m_general, m_clock).deleted, 1);
    EXPECT_FALSE(Exists(Video("new.avi")));
}

TEST_F(SweepsTest, EmptyFolderSettingSweepsNothing) {
    m_general.m_videoDeleteOld = 1;
    m_general.m_videoDeleteDays = 0;
    // With no video folder set, neither sweep touches anything, even on a volume reported as full.
    m_general.m_videoDir.clear();
    CFakeFreeSpace full(0);
    m_general.m_videoDeleteOldest = 1;
    EXPECT_EQ(SweepOldFiles(m_general, m_clock).deleted, 0);
    EXPECT_EQ(SweepOldestFiles(m_general, m_clock, full).deleted, 0);
}

TEST_F(SweepsTest, OldestFirstUntilEnoughSpace) {
    m_general.m_videoDeleteOldest = 1;
    m_general.m_videoDeleteMB = 50;
    SizedFileAt(Video("c.avi"), m_now - 100, 20 * kMB);
    SizedFileAt(Video("a.avi"), m_now - 300, 20 * kMB);
    SizedFileAt(Video("b.avi"), m_now - 200, 20 * kMB);
    SizedFileAt(Video("d.avi"), m_now - 50, 20 * kMB);
    WriteFileAt(Video(".h.avi"), m_now - 900);
    WriteFileAt(Video("n.jpg"), m_now - 900);
    // Each remaining video takes 20 MB of a volume with 90 MB in all.
    CFakeFreeSpace volume([&](const std::string&) {
        return int64_t{90 -
                       20 * static_cast<int>(ListSweepFiles(m_general.m_videoDir, ".avi").size())} *
               1024;
    });
    // Starting at 10 MB free, deleting a.avi and then b.avi, the oldest, raises it to 30 and then
    // 50 MB; 50 is not below the 50 MB threshold, so c.avi and d.avi stay.
    const SSweepResult result = SweepOldestFiles(m_general, m_clock, volume);
    EXPECT_EQ(result.deleted, 2); // 10 MB free, 30, then 50: equal is enough
    EXPECT_EQ(m_root.Names("video_output"),
              (std::vector<std::string>{".h.avi", "c.avi", "d.avi", "n.jpg"}));
}

TEST_F(SweepsTest, OldestFirstNeverRunsOnFailedQueryOrZeroThreshold) {
    m_general.m_videoDeleteOldest = 1;
    m_general.m_snapshotDeleteOldest = 1; // threshold 0 MB by default
    WriteFileAt(Video("a.avi"), m_now - 300);
    WriteFileAt(Snap("a.jpg"), m_now - 300);

    CFakeFreeSpace failing(-1);
    // A failed query (-1) deletes nothing.
    EXPECT_EQ(SweepOldestFiles(m_general, m_clock, failing).deleted, 0);
    CFakeFreeSpace empty(0);
    m_general.m_videoDeleteOldest = 0;
    // Only the snapshot sweep is on now, and its 0 MB threshold never triggers even with 0 KiB
    // free.
    EXPECT_EQ(SweepOldestFiles(m_general, m_clock, empty).deleted, 0);
    EXPECT_TRUE(Exists(Video("a.avi")));
    EXPECT_TRUE(Exists(Snap("a.jpg")));
}

TEST_F(SweepsTest, OldestOfEqualTimesIsTheFirstListed) {
    for (const char* name : {"p.avi", "q.avi", "r.avi", "s.avi"})
        SizedFileAt(Video(name), m_now - 500, 50 * kMB);
    const std::vector<SSweepFile> listed = ListSweepFiles(m_general.m_videoDir, ".avi");
    ASSERT_EQ(listed.size(), 4u);
    // All four share one time, so the tie goes to the first file in listing order.
    EXPECT_EQ(FindOldestFile(m_general.m_videoDir, ".avi", m_now).path, listed.front().path);

    m_general.m_videoDeleteOldest = 1;
    // The volume looks full until the first listed file is gone, then reports 1 << 40 KiB, so one
    // deletion is enough.
    CFakeFreeSpace volume([&](const std::string&) {
        return Exists(listed.front().path) ? int64_t{0} : int64_t{1} << 40;
    });
    EXPECT_EQ(SweepOldestFiles(m_general, m_clock, volume).deleted, 1);
    EXPECT_FALSE(Exists(listed.front().path));
}

TEST_F(SweepsTest, OldestFirstLeavesFilesFromNowOrLater) {
    m_general.m_snapshotDeleteOldest = 1;
    m_general.m_snapshotDeleteMB = 50;
    WriteFileAt(Snap("now.jpg"), m_now);
    WriteFileAt(Snap("later.jpg"), m_now + 60);
    CFakeFreeSpace empty(0);
    // Files dated at or after the clock's now are never taken, even when no space is reported
    // free.
    EXPECT_EQ(SweepOldestFiles(m_general, m_clock, empty).deleted, 0);
    EXPECT_EQ(m_root.Names("snapshot_output").size(), 2u);
}

TEST_F(SweepsTest, SweepStopsAtTheFirstFileItCannotDelete) {
    // Nobody, not even root, may delete the files of /proc.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // With an empty extension and zero days every entry qualifies; one failure is recorded and the
    // sweep goes no further.
    const SSweepResult result = SweepFilesOlderThan("/proc/self", "", 0, now);
    EXPECT_EQ(result.deleted, 0);
    EXPECT_EQ(result.failed.size(), 1u);
}

TEST_F(SweepsTest, LogSweepUsesTheProgramFolderAndSkipsFolders) {
    m_general.m_logDeleteOld = 1;
    m_general.m_logDeleteDays = 5;
    // The log folder setting points elsewhere, but the sweep reads the log folder under the
    // program folder passed in.
    m_general.m_logDir = m_root / "elsewhere";
    std::filesystem::create_directories(m_general.m_logDir);
    WriteFileAt(Log("20110228log.txt"), m_now - 6 * kDay);
    WriteFileAt(Log("20110304log.txt"), m_now - kDay);
    WriteFileAt(Log("noext"), m_now - 6 * kDay);
    WriteFileAt(Log(".keep"), m_now - 6 * kDay);
    std::filesystem::create_directories(Log("sub"));
    WriteFileAt(m_general.m_logDir + "/old.txt", m_now - 6 * kDay);

    // The log sweep takes any visible file, so the old log and the file without an extension go;
    // the hidden file, the recent log, the subfolder and the file in the other folder stay.
    EXPECT_EQ(SweepOldLogs(m_general, m_root.Path(), m_clock).deleted, 2);
    EXPECT_EQ(m_root.Names("log"), (std::vector<std::string>{".keep", "20110304log.txt", "sub"}));
    EXPECT_TRUE(Exists(m_general.m_logDir + "/old.txt"));
}

TEST_F(SweepsTest, StartupSweepsRunAllThreeAndLogFailures) {
    m_general.m_videoDeleteOld = 1;
    m_general.m_logDeleteOld = 1;
    WriteFileAt(Video("old.avi"), m_now - 10 * kDay);
    WriteFileAt(Log("old.txt"), m_now - 10 * kDay);
    CEventLog log;
    log.SetClock(&m_clock);
    CStatvfsFreeSpace volume;
    // Only the by-age video and log sweeps are on, and the ten-day-old files pass their default
    // day count, five going by the log texts below.
    const SSweepResult result = RunStartupSweeps(m_general, m_root.Path(), m_clock, volume, &log);
    EXPECT_EQ(result.deleted, 2);
    // One line per sweep that deleted, none of them a failure.
    ASSERT_EQ(log.LineCount(), 2u);
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("Failed to delete"), std::string::npos) << line;
}

TEST_F(SweepsTest, OldestFirstDeletesNothingWhenEvenAllFilesCannotFreeEnough) {
    // The default settings on a volume that has 10 MB free and 3 MB of
    // recordings: deleting them all would still leave less than 50 MB.
    m_general.m_videoDeleteOldest = 1;
    m_general.m_videoDeleteMB = 50;
    for (const char* name : {"a.avi", "b.avi", "c.avi"})
        SizedFileAt(Video(name), m_now - 100, kMB);
    // Free space is 10 MB plus 1 MB per deleted video, so deleting all three reaches only 13 MB,
    // still below 50.
    CFakeFreeSpace volume([&](const std::string&) {
        const auto left = static_cast<int64_t>(ListSweepFiles(m_general.m_videoDir, ".avi").size());
        return (10 + 3 - left) * 1024;
    });
    CEventLog log;
    log.SetClock(&m_clock);
    const SSweepResult result = RunStartupSweeps(m_general, m_root.Path(), m_clock, volume, &log);
    EXPECT_EQ(result.deleted, 0);
    // The shortfall is found before deleting: nothing goes, the result is flagged unreachable, and
    // one log line gives the file count and total size.
    EXPECT_TRUE(result.unreachable);
    EXPECT_EQ(m_root.Names("video_output").size(), 3u);
    ASSERT_EQ(log.LineCount(), 1u);
    EXPECT_NE(log.Lines()[0].find("|Start-up clean-up: kept the oldest video files: deleting all 3 "
                                  "video files (3.0 MB) would still leave less than 50 MB free"),
              std::string::npos)
        << log.Lines()[0];

    // With 47 MB free the same three files do reach it: the oldest go first.
    SizedFileAt(Video("old.avi"), m_now - 900, 2 * kMB);
    // With four videos, free space starts at 47 MB; deleting the 2 MB old.avi and two 1 MB files
    // brings it to 50, enough, and the logged total is 2 + 1 + 1 = 4.0 MB.
    CFakeFreeSpace nearly([&](const std::string&) {
        const auto left = static_cast<int64_t>(ListSweepFiles(m_general.m_videoDir, ".avi").size());
        return (47 + 4 - left) * 1024;
    });
    CEventLog second;
    second.SetClock(&m_clock);
    EXPECT_EQ(RunStartupSweeps(m_general, m_root.Path(), m_clock, nearly, &second).deleted, 3);
    EXPECT_EQ(m_root.Names("video_output").size(), 1u);
    ASSERT_EQ(second.LineCount(), 1u);
    EXPECT_NE(second.Lines()[0].find("|Start-up clean-up: deleted the 3 video files that were "
                                     "oldest, to keep 50 MB free (4.0 MB)"),
              std::string::npos)
        << second.Lines()[0];
}

TEST_F(SweepsTest, EachStartupSweepThatDeletesSaysHowManyFilesAndMegabytes) {
    m_general.m_videoDeleteOld = 1;
    m_general.m_snapshotDeleteOld = 1;
    m_general.m_logDeleteOld = 1;
    SizedFileAt(Video("a.avi"), m_now - 10 * kDay, 3 * kMB);
    // Half a megabyte, so the video line totals 3 + 0.5 = 3.5 MB.
    SizedFileAt(Video("b.avi"), m_now - 10 * kDay, kMB / 2);
    SizedFileAt(Video("new.avi"), m_now, kMB);
    SizedFileAt(Snap("a.jpg"), m_now - 10 * kDay, kMB);
    CEventLog log;
    log.SetClock(&m_clock);
    CStatvfsFreeSpace volume;
    // The three deleted are the two ten-day-old videos and the snapshot; new.avi is kept, and the
    // empty log folder adds no line.
    EXPECT_EQ(RunStartupSweeps(m_general, m_root.Path(), m_clock, volume, &log).deleted, 3);
    std::vector<std::string> texts;
    for (const std::string& line : log.Lines())
        texts.push_back(line.substr(line.find('|') + 1));
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Start-up clean-up: deleted 2 video files older than 5 days (3.5 MB)",
                         "Start-up clean-up: deleted 1 image file older than 5 days (1.0 MB)"}));
}

} // namespace
