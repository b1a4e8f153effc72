/*
 * Tests how video and snapshot file names and folders are built from the name format, slot, kind
 * and a manual clock. Slots are zero-based and written one higher in the name. Each video name
 * also stamps the start time for its slot and kind in a CRecordStartTimes.
 */
#include "files/OutputNames.h"
#include "config/GeneralData.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// One video-name case: format text, zero-based slot, kind text, the local time fields set on the
// clock, and the name expected under the program's video_output folder.
struct SNameCase {
    const char* format;
    int slot;
    const char* kind;
    int month, day, hour, minute, second;
    const char* expected;
};

TEST(OutputNamesTest, VideoNamesFollowFormatKindAndSlot) {
    // Slot 1 is written as 2, and an empty or unknown format falls back to the YYMMDD-HHMMSS form,
    // which still writes a four-digit year. A text prefix goes before the slot, and MMDD drops the
    // year. Each kind but video adds a letter: P for period, M for motion, S for scheduler.
    const SNameCase cases[] = {
        {"YYMMDD-HHMMSS", 1, "video", 3, 5, 14, 7, 9, "2-20110305-140709.avi"},
        {"", 1, "video", 3, 5, 14, 7, 9, "2-20110305-140709.avi"},
        {"no such format", 1, "period", 3, 5, 14, 7, 9, "2-20110305-140709P.avi"},
        {"Vigilo-YYMMDD-HHMMSS", 1, "motion", 3, 5, 14, 7, 9, "Vigilo-2-20110305-140709M.avi"},
        {"MMDD-HHMMSS", 0, "scheduler", 1, 1, 9, 5, 3, "1-0101-090503S.avi"},
        {"YYMMDD-HHMMSS", 15, "video", 12, 31, 23, 59, 59, "16-20111231-235959.avi"},
    };
    for (const SNameCase& c : cases) {
        CManualClock clock;
        clock.SetLocal(2011, c.month, c.day, c.hour, c.minute, c.second);
        CGeneralData general("/data");
        general.m_videoNameFormat = c.format;
        CRecordStartTimes times;
        EXPECT_EQ(MakeVideoFileName(general, "/data", c.slot, c.kind, clock, times),
                  "/data/video_output/" + std::string(c.expected))
            << c.format << " " << c.kind;
    }
}

TEST(OutputNamesTest, VideoFolderRules) {
    CManualClock clock;
    clock.SetLocal(2011, 3, 5, 14, 7, 9);
    CGeneralData general("/data");
    CRecordStartTimes times;

    general.m_videoDir = "/videos/";
    // A video folder ending in a slash gives no doubled slash.
    EXPECT_EQ(MakeVideoFileName(general, "/data", 1, "video", clock, times),
              "/videos/2-20110305-140709.avi");
    // Cache segments live in the program folder whatever the video folder says.
    EXPECT_EQ(MakeVideoFileName(general, "/data/", 1, "cache", clock, times),
              "/data/cache/2-20110305-140709C.avi");
    // With no video folder set, the bare file name is returned.
    general.m_videoDir.clear();
    EXPECT_EQ(MakeVideoFileName(general, "/data", 1, "video", clock, times),
              "2-20110305-140709.avi");
}

TEST(OutputNamesTest, VideoNameStampsTheStartTimeOfItsKindOnly) {
    CManualClock clock;
    CGeneralData general("/data");
    CRecordStartTimes times;
    // The manual clock's now in seconds, the value the stamp must equal.
    const int64_t now = std::chrono::system_clock::to_time_t(clock.Now());

    MakeVideoFileName(general, "/data", 3, "motion", clock, times);
    // Only slot 3's motion entry is stamped; other kinds and slots keep 0.
    EXPECT_EQ(times.Get(3, EVideoKind::Motion), now);
    EXPECT_EQ(times.Get(3, EVideoKind::Video), 0);
    EXPECT_EQ(times.Get(2, EVideoKind::Motion), 0);

    // Unknown kinds and slots give no name and stamp nothing.
    clock.Advance(5000);
    // Kind text is case-sensitive, and slots outside 0 to 15 are refused; since the clock moved
    // on, an unchanged stamp shows none of these calls wrote one.
    EXPECT_EQ(MakeVideoFileName(general, "/data", 3, "Motion", clock, times), "");
    EXPECT_EQ(MakeVideoFileName(general, "/data", 16, "motion", clock, times), "");
    EXPECT_EQ(MakeVideoFileName(general, "/data", -1, "motion", clock, times), "");
    EXPECT_EQ(times.Get(3, EVideoKind::Motion), now);
}

TEST(OutputNamesTest, SnapshotNamesAndFolders) {
    CManualClock clock;
    clock.SetLocal(2011, 3, 5, 14, 7, 9);
    CGeneralData general("/data");

    const struct {
        const char* format;
        const char* name;
    } formats[] = {{"YYMMDD-HHMMSS", "2-20110305-140709.jpg"},
                   {"Vigilo-YYMMDD-HHMMSS", "2-Vigilo-20110305-140709.jpg"},
                   {"MMDD-HHMMSS", "2-0305-140709.jpg"},
                   {"", "2-20110305-140709.jpg"}};
    // For snapshots the slot comes before a format prefix, the reverse of video names.
    for (const auto& f : formats) {
        general.m_snapshotNameFormat = f.format;
        EXPECT_EQ(MakeSnapshotFileName(general, 1, "", clock),
                  "/data/snapshot_output/" + std::string(f.name));
    }

    general.m_snapshotNameFormat = "YYMMDD-HHMMSS";
    // A non-empty folder argument replaces the snapshot folder setting.
    EXPECT_EQ(MakeSnapshotFileName(general, 1, "/alerts", clock), "/alerts/2-20110305-140709.jpg");
    general.m_snapshotDir.clear();
    // No snapshot folder gives the bare name, and slot 16 gives an empty name.
    EXPECT_EQ(MakeSnapshotFileName(general, 1, "", clock), "2-20110305-140709.jpg");
    EXPECT_EQ(MakeSnapshotFileName(general, 16, "", clock), "");
}

} // namespace
