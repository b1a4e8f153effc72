// What a run killed while it recorded leaves behind, cleaned up at the next start.
#include "app/StartupRepair.h"
#include "config/GeneralData.h"
#include "log/EventLog.h"
#include "media/AviMerge.h"

#include "media/AviTestUtil.h"
#include "media/MediaTestUtil.h"
#include "support/ControllerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A small frame size keeps the test AVI files small.
constexpr SFrameSize kSize{160, 120};

// Drops everything up to the first '|' of each line, leaving the message text. A line without '|'
// stays whole, because npos plus one wraps to 0.
std::vector<std::string> Texts(const CEventLog& log) {
    std::vector<std::string> texts;
    for (const std::string& line : log.Lines())
        texts.push_back(line.substr(line.find('|') + 1));
    return texts;
}

} // namespace

// One repair pass on a folder left by a killed run deletes every cache segment and finishes the
// cut recording. It removes the half-written merge, leaves the finished recording byte for byte,
// and logs one line for each kind of work.
TEST(StartupRepairTest, AKilledRunsSegmentsGoAndItsCutRecordingIsFinished) {
    CScratchFolder home;
    for (const char* sub : {"cache", "video_output"})
        std::filesystem::create_directories(home / sub);
    const std::string cache = home / "cache";
    const std::string video = home / "video_output";

    // Segments an earlier run closed but never trimmed, a finished recording,
    // then a run killed while it wrote a segment and a motion recording.
    ASSERT_TRUE(WriteTestAvi(cache + "/1-20260101-115957C.avi", kSize, 9, "MSVC"));
    ASSERT_TRUE(WriteTestAvi(cache + "/1-20260101-115958C.avi", kSize, 9, "MSVC"));
    const std::string whole = video + "/1-20260101-110000M.avi";
    ASSERT_TRUE(WriteTestAvi(whole, kSize, 6, "MSVC"));
    const std::string cut = video + "/1-20260101-120000M.avi";
    // The merge of the finished recording was under way too.
    const std::string merging = video + "/1-20260101-110000MH.avi";
    // These three files are left as a run killed while writing them would leave them: a segment of
    // 5 frames, a motion recording of 14 and a merge of 3.
    RecordAndKill({{cache + "/1-20260101-115959C.avi", 5}, {cut, 14}, {merging, 3}}, kSize);
    const std::vector<uint8_t> wholeBefore = ReadBytes(whole);

    CGeneralData general(home.Path());
    CManualClock clock;
    CEventLog log;
    log.SetClock(&clock);
    const SStartupRepair result = RunStartupRepair(general, home.Path(), log);

    // Three segments: the two closed ones plus the one the killed run was writing.
    EXPECT_EQ(result.segmentsRemoved, 3);
    EXPECT_TRUE(home.Names("cache").empty());
    // Only the cut recording counts as repaired; the whole one is not touched.
    EXPECT_EQ(result.repaired, std::vector<std::string>{cut});
    EXPECT_TRUE(result.failed.empty());
    EXPECT_EQ(Probe(cut).Frames(), 14);
    EXPECT_FALSE(IsCutRecording(cut));
    EXPECT_EQ(ReadBytes(whole), wholeBefore);
    EXPECT_EQ(result.mergesRemoved, 1);
    EXPECT_FALSE(Exists(merging));
    std::vector<std::string> texts = Texts(log);
    std::sort(texts.begin() + 1, texts.end()); // the folder's order is the file system's
    EXPECT_EQ(
        texts,
        (std::vector<std::string>{
            "Deleted 3 pre-event video segments left by the last run",
            "Deleted the file " + merging + " of a merge cut off when the last run ended",
            "Repaired the video file " + cut + ", cut off when the last run ended: 14 frames"}));

    // The next start finds nothing more to do and says nothing.
    CEventLog next;
    // The same folder run again holds nothing to delete or repair, so not one line is logged.
    const SStartupRepair again = RunStartupRepair(general, home.Path(), next);
    EXPECT_EQ(again.segmentsRemoved, 0);
    EXPECT_TRUE(again.repaired.empty());
    EXPECT_EQ(next.LineCount(), 0u);
}

namespace {

class StartupRepairControllerTest : public ControllerFixture {
protected:
    StartupRepairControllerTest() : ControllerFixture("startup-repair") {}
};

} // namespace

// Initialize itself runs the repair, so the killed segment is gone and the cut recording is
// finished before the controller records. With a single segment, the log uses the singular
// wording.
TEST_F(StartupRepairControllerTest, TheControllersStartCleansUpBeforeItRecords) {
    for (const char* sub : {"cache", "video_output"})
        std::filesystem::create_directories(m_folder / sub);
    const std::string segment = (m_folder / "cache/1-20260305-090650C.avi").string();
    const std::string cut = (m_folder / "video_output/1-20260305-090651M.avi").string();
    RecordAndKill({{segment, 3}, {cut, 7}}, kSize);

    CCameraData camera;
    camera.m_name = "Door";
    CMainDlg& dlg = MakeController(camera);
    dlg.Initialize();
    EXPECT_FALSE(std::filesystem::exists(segment));
    EXPECT_TRUE(Logged("|Deleted 1 pre-event video segment left by the last run"));
    EXPECT_TRUE(
        Logged("|Repaired the video file " + cut + ", cut off when the last run ended: 7 frames"));
    EXPECT_EQ(Probe(cut).Frames(), 7);
}
