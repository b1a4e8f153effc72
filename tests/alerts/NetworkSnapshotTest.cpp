// A snapshot of a network camera played by a real HTTP server on loopback.
#include "alerts/AlertTestSupport.h"
#include "support/TestHttpServer.h"
#include "support/TestJpeg.h"

namespace {

using NetworkSnapshotTest = AlertsTest;

// Serves a 320x240 JPEG from a loopback HTTP server that plays the camera. It then checks the
// saved snapshot's size, orientation and caption box.
TEST_F(NetworkSnapshotTest, PictureIsFetchedScaledAndCaptioned) {
    const JpegBytes jpeg = QuadrantJpeg(320, 240);
    CTestHttpServer camera([&](const std::string&, int) {
        return STestReply(TestHttpOk(std::string(jpeg.begin(), jpeg.end())));
    });
    // The real HTTP fetcher goes into the services, so this snapshot travels over a socket instead
    // of the fixture's stub.
    CHttpIpFrameFetcher http;
    CLocalAlerts alerts(SLocalAlertServices{m_sys, m_slots, m_root.Path(), m_log, m_clock, m_space,
                                            m_player, m_launcher, m_opener, m_devices, http});
    Door().m_type = "ipcamera";
    Door().m_ipUrl = "http://127.0.0.1/snapshot.jpg";
    Door().m_ipPort = camera.Port();
    // Snapshot size 3 turns the 320x240 frame into 640x480, as the assertions below require.
    Door().m_snapshotSize = 3;
    Door().m_showDate = Door().m_showTime = 0;
    Door().m_dateTimePos = 2;

    ASSERT_EQ(alerts.SnapshotAlert(0, ""), 1);
    ASSERT_EQ(camera.Requests().size(), 1u);
    // rfind at position 0 checks that the request line starts with the URL's path, so the host
    // part was not sent as the request target.
    EXPECT_EQ(camera.Requests()[0].rfind("GET /snapshot.jpg ", 0), 0u);
    const SPicture picture = ReadJpeg(alerts.LastSnapshotPath(0));
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    // Upright, as the camera sent it; the name's box sits at the upper right.
    EXPECT_TRUE(Near(picture.At(20, 100), 0, 0, 255));
    EXPECT_TRUE(Near(picture.At(620, 100), 0, 255, 0));
    EXPECT_TRUE(Near(picture.At(20, 400), 255, 0, 0));
    EXPECT_TRUE(Near(picture.At(420, 400), 255, 255, 255));
    EXPECT_TRUE(Near(picture.At(638, 2), 0x10, 0x10, 0x60, 30)); // 0x00101060: dark red
}

TEST_F(NetworkSnapshotTest, DeadCameraFailsAndKeepsTheLastPath) {
    CHttpIpFrameFetcher http;
    CLocalAlerts alerts(SLocalAlertServices{m_sys, m_slots, m_root.Path(), m_log, m_clock, m_space,
                                            m_player, m_launcher, m_opener, m_devices, http});
    // Nothing listens on this port, and the URL has no scheme. The failed fetch must leave no file
    // in snapshot_output and an empty last path.
    const int port = ClosedTestPort();
    Door().m_type = "ipcamera";
    Door().m_ipUrl = "127.0.0.1/snapshot.jpg";
    Door().m_ipPort = port;
    EXPECT_EQ(alerts.TakeSnapshot(0, ""), 0);
    EXPECT_EQ(alerts.LastSnapshotPath(0), "");
    EXPECT_TRUE(m_root.Names("snapshot_output").empty());
}

} // namespace
