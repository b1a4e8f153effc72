/*
 * Tests snapshot alerts from local capture devices and network cameras. They cover file naming
 * from the camera and the local clock, size choice, free-space checks, orientation by view type,
 * and what happens to the last saved path when a capture or a write fails. The fixture's clock,
 * free-space stub, device table and m_ip steer each case. The log texts and the snapshot_output
 * folder are read back to check the result. Button handlers are checked for their return codes, 0
 * or -1, and for the lines they log.
 */
#include "alerts/AlertTestButtons.h"
#include "alerts/AlertTestSupport.h"
#include "capture/DemoCaptureSource.h"

namespace {

using SnapshotAlertTest = AlertsTest;

TEST_F(SnapshotAlertTest, AlertWritesTheNamedFileAndLogsIt) {
    m_devices.Attach(0, std::make_unique<CDemoCaptureSource>(&m_clock), "demo://1");
    m_clock.SetLocal(2011, 3, 5, 14, 7, 9);
    // The name is 1 for camera 0, then the local time as year, month, day, hour, minute and
    // second.
    const std::string expected = m_sys.m_general.m_snapshotDir + "/1-20110305-140709.jpg";
    EXPECT_EQ(m_alerts.SnapshotAlert(0, ""), 1);
    EXPECT_EQ(m_alerts.LastSnapshotPath(0), expected);
    EXPECT_EQ(LogTexts().back(), "Alert service - Snap the shot to the file:" + expected);
    const SPicture picture = ReadJpeg(expected);
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 240);

    // Into a folder of the caller's, at another size.
    std::filesystem::create_directories(m_root / "mine");
    Door().m_snapshotSize = 2;
    // The given folder replaces the snapshot directory and keeps the same file name. Size 2 makes
    // the 320-wide frame 480 wide.
    const SAlertTestResult test = TestSnapshotAlert(m_alerts, 0, m_root / "mine");
    EXPECT_EQ(test.text, "Fire the Snapshot alert successfully.");
    EXPECT_EQ(ReadJpeg(m_root / "mine/1-20110305-140709.jpg").width, 480);
}

TEST_F(SnapshotAlertTest, ShortOfSpaceTakesNoSnapshotAndSaysWhy) {
    AttachGrey();
    // The free space is one unit below 50 * 1024, so the 50 MB limit blocks the snapshot. The log
    // has two spaces before the number.
    m_space.Set(50 * 1024 - 1);
    EXPECT_EQ(m_alerts.SnapshotAlert(0, ""), 0);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                              "Alert service - Failed to snapshot because the free space is "
                              "less than  50 MB"}));
    EXPECT_TRUE(m_root.Names("snapshot_output").empty());

    m_space.Set(-1); // an unknown free space blocks nothing
    EXPECT_EQ(m_alerts.SnapshotAlert(0, ""), 1);
    m_space.Set(0);
    // With the check turned off, even zero free space passes.
    m_sys.m_general.m_snapshotFreeSpaceCheck = 0;
    EXPECT_EQ(m_alerts.SnapshotAlert(0, ""), 1);
}

TEST_F(SnapshotAlertTest, ClosedSourceKeepsTheLastPath) {
    CCaptureSource& source = AttachGrey();
    ASSERT_EQ(m_alerts.TakeSnapshot(0, ""), 1);
    const std::string last = m_alerts.LastSnapshotPath(0);
    ASSERT_FALSE(last.empty());

    source.Close();
    // The clock is moved on so that a new snapshot would get a new name. After the failure the old
    // path is kept and the folder still holds one file.
    m_clock.Advance(1000);
    EXPECT_EQ(m_alerts.SnapshotAlert(0, ""), 0);
    EXPECT_EQ(m_alerts.LastSnapshotPath(0), last);
    EXPECT_EQ(LogTexts().back(), "Alert service - Snap the shot to the file: failed");
    EXPECT_EQ(m_root.Names("snapshot_output").size(), 1u);

    // No source object, or a device index out of range: the same.
    Door().m_captureIndex = 3;
    EXPECT_EQ(m_alerts.TakeSnapshot(0, ""), 0);
    Door().m_captureIndex = 16;
    EXPECT_EQ(m_alerts.TakeSnapshot(0, ""), 0);
    EXPECT_EQ(m_alerts.LastSnapshotPath(0), last);
}

TEST_F(SnapshotAlertTest, FailedWriteEmptiesTheLastPath) {
    AttachGrey();
    ASSERT_EQ(m_alerts.TakeSnapshot(0, ""), 1);
    // A write into a missing folder clears the last path, unlike a capture failure, which keeps
    // it.
    EXPECT_EQ(m_alerts.TakeSnapshot(0, m_root / "no/such/folder"), 0);
    EXPECT_EQ(m_alerts.LastSnapshotPath(0), "");
    const SAlertTestResult test = TestSnapshotAlert(m_alerts, 0, m_root / "no/such/folder");
    EXPECT_EQ(test.text, "Failed to fire the Snapshot alert.");
}

TEST_F(SnapshotAlertTest, ViewOrientationIsKept) {
    // Stored bottom-up: the bottom half red, the top half blue; the right
    // half of every row green instead.
    std::vector<uint8_t> frame = SolidFrame(320, 240, 255, 0, 0);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Each pixel is three bytes at (y * 320 + x) * 3.
            uint8_t* p = &frame[(static_cast<std::size_t>(y) * 320 + x) * 3];
            if (x >= 160) {
                p[0] = 0, p[1] = 255, p[2] = 0;
            } else if (y < 120) {
                p[0] = 0, p[1] = 0, p[2] = 255;
            }
        }
    }
    m_devices.Attach(0, std::make_unique<CStillSource>(frame, SFrameSize{320, 240}));
    Door().m_showCameraName = Door().m_showDate = Door().m_showTime = 0; // no caption
    const struct {
        int view;
        bool greenRight, redBottom;
    } cases[] = {
        {0, true, true}, {1, true, false}, {2, false, true}, {6, false, false}, {3, true, true}};
    for (const auto& c : cases) {
        Door().m_viewType = c.view;
        ASSERT_EQ(m_alerts.SaveSnapshot(m_root / "v.jpg", 0), 1);
        const SPicture p = ReadJpeg(m_root / "v.jpg");
        // Row 60 is sampled on the side where green should be. The other side is sampled at row
        // 230 or 10 for red.
        EXPECT_TRUE(Near(p.At(c.greenRight ? 300 : 20, 60), 0, 255, 0)) << c.view;
        const int redY = c.redBottom ? 230 : 10;
        const int x = c.greenRight ? 20 : 300;
        EXPECT_TRUE(Near(p.At(x, redY), 0, 0, 255)) << c.view;
    }
}

TEST_F(SnapshotAlertTest, NetworkCameraIsFetchedAtThePictureSize) {
    Door().m_type = "ipcamera";
    // Size 0 asks the network fetcher for a 160x120 frame.
    Door().m_snapshotSize = 0;
    ASSERT_EQ(m_alerts.TakeSnapshot(0, ""), 1);
    ASSERT_EQ(m_ip.m_sizes.size(), 1u);
    EXPECT_EQ(m_ip.m_sizes[0], (SFrameSize{160, 120}));
    const std::string last = m_alerts.LastSnapshotPath(0);
    EXPECT_TRUE(Near(ReadJpeg(last).At(5, 60), 0, 0, 200));

    // A failed fetch keeps the previous path. The clock is moved on so that a retry would have got
    // a new name.
    m_ip.m_ok = false;
    m_clock.Advance(1000);
    EXPECT_EQ(m_alerts.TakeSnapshot(0, ""), 0);
    EXPECT_EQ(m_alerts.LastSnapshotPath(0), last);
}

TEST_F(SnapshotAlertTest, SnapshotButtonGuardAndLogLines) {
    AttachGrey();
    // The handler returns 0 on success and -1 on failure. LogSnapshotButton writes the matching
    // line separately.
    EXPECT_EQ(m_alerts.OnSnapshotButton(0), 0);
    m_alerts.LogSnapshotButton(0, 0);
    EXPECT_EQ(LogTexts().back(), "Take the snapshot for the camera - Door successfully.");
    EXPECT_EQ(m_root.Names("snapshot_output").size(), 1u);

    m_sys.m_general.m_snapshotFreeSpaceMB = 100;
    m_space.Set(100 * 1024 - 1);
    EXPECT_EQ(m_alerts.OnSnapshotButton(0), -1);
    EXPECT_EQ(LogTexts().back(), "Failed to snapshot because the free space is less than  100 MB");
    m_alerts.LogSnapshotButton(0, -1);
    EXPECT_EQ(LogTexts().back(), "Take the snapshot for the camera - Door failed.");

    // Exactly the limit is enough.
    m_space.Set(100 * 1024);
    // Moving the clock gives the second snapshot its own file, so the folder now holds two.
    m_clock.Advance(1000);
    EXPECT_EQ(m_alerts.OnSnapshotButton(0), 0);
    EXPECT_EQ(m_root.Names("snapshot_output").size(), 2u);

    // A snapshot that could not be taken is not reported as taken.
    m_devices.Source(0)->Close();
    EXPECT_EQ(m_alerts.OnSnapshotButton(0), -1);

    const std::size_t lines = m_log.LineCount();
    // Index -1 and an empty camera list both return 0 and log nothing.
    EXPECT_EQ(m_alerts.OnSnapshotButton(-1), 0);
    m_sys.m_cameras.clear();
    EXPECT_EQ(m_alerts.OnSnapshotButton(0), 0);
    EXPECT_EQ(m_log.LineCount(), lines);
}

} // namespace
