/*
 * Exercises the monitoring controller against a fake host that records every call. The fixture
 * writes a page template for each camera count and way, registers four webcams, maps slots 0–3 to
 * them and then builds the controller over a manual clock. Each test drives starting, stopping,
 * picture publishing, the hour schedule or accepted settings. It then checks the server's
 * listening state, the copied default page, the host's timer period, and the logs and message
 * boxes the controller produced.
 */
#include "monitor/MonitorControl.h"

#include "config/SysData.h"
#include "monitor/MonitorHost.h"
#include "monitor/StreamHub.h"

#include "support/TestFilesAndSockets.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The controller's side, as the monitoring component gives it: slots,
// the current slot, a picture writer, the picture timer, message boxes and
// the log, recorded for the test.
class CFakeMonitorHost : public CMonitorHost {
public:
    // Every slot starts empty (-1), so CameraAt reports no camera unless a test assigns one; the
    // value-initialised array alone would map every slot to camera 0.
    CFakeMonitorHost() { slots.fill(-1); }

    // Slot numbers out of range answer -1 instead of indexing the array, so the controller can ask
    // about any slot, such as 9 in StartMarksTheCurrentSlotToo.
    int CameraAt(int slot) const override { return IsValidSlot(slot) ? slots[slot] : -1; }
    int CurrentSlot() const override { return current; }
    // Records the slots in call order, which PublishesLocalCamerasThenNetworkCameras compares with
    // the expected numbering. The file body names the slot, so a test can tell which slot ended up
    // in which cameraN.jpg. The stream copy is filled only when streamCopies is set, tagged with
    // the quality the controller asked for; otherwise it is left as passed in.
    bool WritePicture(int slot, const std::string& path, int streamQuality,
                      std::string& stream) override {
        written.push_back(slot);
        WriteTestFile(path, "picture of slot " + std::to_string(slot));
        if (streamCopies) {
            stream =
                "quality " + std::to_string(streamQuality) + " of slot " + std::to_string(slot);
        }
        return true;
    }
    // The period is kept so tests can check it: with fps 4 the controller asks for 250 ms.
    // Stopping sets it to 0, which the tests read as no timer running.
    void StartPictureTimer(long long periodMs) override { timerMs = periodMs; }
    void StopPictureTimer() override { timerMs = 0; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void Log(const std::string& text) override { logs.push_back(text); }
    void RefreshDisplay() override { ++refreshes; }

    std::array<int, kSlotCount> slots{};
    int current = 0;
    std::vector<int> written;
    bool streamCopies = false; // a writer that makes the streams' copy itself
    long long timerMs = 0;
    std::vector<std::string> messages;
    std::vector<std::string> logs;
    int refreshes = 0;
};

class MonitorControlTest : public ::testing::Test {
protected:
    // Writes sysdata/cameraN-W.htm for N from 1 to 16 and W from 1 to 6, with body "page N".
    // Reading default.htm then shows which camera count the controller chose, for example "page 2"
    // once two slots are monitored.
    MonitorControlTest() : m_folder("control"), m_sysData(m_folder.Path()) {
        for (int n = 1; n <= 16; ++n) {
            for (int way = 1; way <= 6; ++way) {
                WriteTestFile(m_folder / ("sysdata/camera" + std::to_string(n) + "-" +
                                          std::to_string(way) + ".htm"),
                              "page " + std::to_string(n));
            }
        }
        // Port() returns this same value, so the tests probe exactly the port the controller
        // binds.
        m_sysData.m_remoteMonitor.m_port = FreeTestPort();
        for (int i = 0; i < 4; ++i) {
            CCameraData camera;
            camera.m_name = "Cam" + std::to_string(i);
            // Capture indices 0 to 3 give each webcam a device; setting one to -1 later is what
            // makes a webcam publish nothing.
            camera.SetWebcam();
            camera.m_captureIndex = i;
            m_sysData.AddCamera(camera);
        }
        for (int slot = 0; slot < 4; ++slot) {
            m_host.slots[slot] = slot;
        }
        // Built only after the slots and cameras are set, since the constructor is handed the
        // host, settings and clock. Declared last, it is also destroyed before any of them.
        m_control =
            std::make_unique<CMonitorControl>(m_host, m_sysData, m_clock, m_folder.Path(), nullptr);
    }

    // Resolves names in the configured home directory, where the controller copies the default
    // page and writes the pictures.
    std::string Home(const std::string& name) const {
        return m_sysData.m_remoteMonitor.m_homeDir + "/" + name;
    }
    int Port() const { return m_sysData.m_remoteMonitor.m_port; }

    CTempFolder m_folder;
    CSysData m_sysData;
    CManualClock m_clock;
    CFakeMonitorHost m_host;
    std::unique_ptr<CMonitorControl> m_control;
};

// Slot -1 is refused with -1. The first valid slot binds the port, starts the timer at 1000/fps ms
// and copies the one-camera template.
TEST_F(MonitorControlTest, FirstSlotStartsTheServerAndTheLastStopsIt) {
    m_sysData.m_remoteMonitor.m_fps = 4;
    EXPECT_EQ(m_control->StartMonitoring(-1), -1);
    EXPECT_EQ(m_control->StartMonitoring(0), 0);
    EXPECT_TRUE(m_control->IsServerRunning());
    EXPECT_EQ(m_control->Server().Port(), Port());
    EXPECT_EQ(m_host.timerMs, 250);
    EXPECT_EQ(ReadTestFile(Home("default.htm")), "page 1");
    const int probe = ConnectTo(Port());
    EXPECT_GE(probe, 0);
    ::close(probe);

    // A second slot binds nothing new.
    EXPECT_EQ(m_control->StartMonitoring(2), 0);
    EXPECT_EQ(m_control->MonitoredCount(), 2);
    EXPECT_EQ(ReadTestFile(Home("default.htm")), "page 2");
    const std::vector<std::string> started = {
        "Start the Remote Video Monitoring for the camera - Cam0 successfully.",
        "Start the Remote Video Monitoring for the camera - Cam2 successfully."};
    EXPECT_EQ(m_host.logs, started);

    // Slot 1 was never started, so stopping it reports -1. Stopping slot 0 while slot 2 is still
    // monitored keeps the server up.
    EXPECT_EQ(m_control->StopMonitoring(1), -1);
    EXPECT_EQ(m_control->StopMonitoring(0), 0);
    EXPECT_TRUE(m_control->IsServerRunning());
    // The last stop closes the listener, stops the timer and leaves the one-camera page in place
    // again.
    EXPECT_EQ(m_control->StopMonitoring(2), 0);
    EXPECT_FALSE(m_control->IsServerRunning());
    EXPECT_EQ(m_host.timerMs, 0);
    EXPECT_EQ(ConnectTo(Port()), -1);
    EXPECT_EQ(ReadTestFile(Home("default.htm")), "page 1");
    EXPECT_EQ(m_host.logs.back(),
              "Stop the Remote Video Monitoring for the camera - Cam2 successfully.");

    // The next start binds again.
    EXPECT_EQ(m_control->StartMonitoring(1), 0);
    const int again = ConnectTo(Port());
    EXPECT_GE(again, 0);
    ::close(again);
    EXPECT_TRUE(m_host.messages.empty());
}

// With the host's current slot at 3, starting slot 1 marks both, so the count and the two-camera
// page both reflect two slots.
TEST_F(MonitorControlTest, StartMarksTheCurrentSlotToo) {
    m_host.current = 3;
    EXPECT_EQ(m_control->StartMonitoring(1), 0);
    EXPECT_TRUE(m_control->IsMonitored(3));
    EXPECT_EQ(m_control->MonitoredCount(), 2);
    EXPECT_EQ(ReadTestFile(Home("default.htm")), "page 2");

    // An empty current slot is not marked: it could never be stopped.
    m_control->StopMonitoring(1);
    m_control->StopMonitoring(3);
    // Slot 9 has no camera (CameraAt gives -1). Stopping slot 1 therefore leaves nothing
    // monitored, and the server stops.
    m_host.current = 9;
    EXPECT_EQ(m_control->StartMonitoring(1), 0);
    EXPECT_FALSE(m_control->IsMonitored(9));
    EXPECT_EQ(m_control->StopMonitoring(1), 0);
    EXPECT_FALSE(m_control->IsServerRunning());
}

// Another socket binds and listens on the configured port first, so the controller's bind fails on
// every attempt.
TEST_F(MonitorControlTest, PortHeldByAnotherProgramLeavesTheSlotUnmonitored) {
    CSimpleBlockSocket other;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(Port()));
    other.Create();
    other.Bind(address);
    other.Listen();
    const std::string text = "The web server port:" + std::to_string(Port()) +
                             " may have been used.Please try to use another port for remote video "
                             "monitoring.";
    for (int attempt = 0; attempt < 6; ++attempt) {
        // Each failed start leaves neither slot 1 nor the current slot 0 marked, and the server
        // not running.
        EXPECT_EQ(m_control->StartMonitoring(1), -1);
        EXPECT_FALSE(m_control->IsMonitored(1));
        EXPECT_FALSE(m_control->IsMonitored(0));
        EXPECT_FALSE(m_control->IsServerRunning());
        EXPECT_EQ(m_host.logs.back(),
                  "Start the Remote Video Monitoring for the camera - Cam1 failed.");
    }
    // The box is shown on the first four failures only.
    EXPECT_EQ(m_host.messages, std::vector<std::string>(4, text));
    EXPECT_EQ(m_host.timerMs, 0);
}

// A port out of range would be cut to another one, or 0 to one the system
// picks, and the start told as a success.
TEST_F(MonitorControlTest, PortOutOfRangeRefusesTheStart) {
    // Each of these ports is refused before any bind. The invalid-port text goes to the log,
    // followed by the failure line, and appears in one message box per case.
    for (const int port : {-1, 0, 65536, 70000}) {
        SCOPED_TRACE(port);
        m_host.logs.clear();
        m_host.messages.clear();
        m_sysData.m_remoteMonitor.m_port = port;
        EXPECT_EQ(m_control->StartMonitoring(1), -1);
        EXPECT_FALSE(m_control->IsMonitored(1));
        EXPECT_FALSE(m_control->IsMonitored(0));
        EXPECT_FALSE(m_control->IsServerRunning());
        EXPECT_FALSE(m_control->Server().IsListening());
        const std::string text = "The web server port:" + std::to_string(port) +
                                 " is not a valid port.Please use a port from 1 to 65535 for "
                                 "remote video monitoring.";
        EXPECT_EQ(m_host.logs,
                  (std::vector<std::string>{
                      text, "Start the Remote Video Monitoring for the camera - Cam1 failed."}));
        EXPECT_EQ(m_host.messages, std::vector<std::string>{text});
    }
    // The highest port is a port.
    m_sysData.m_remoteMonitor.m_port = 65535;
    m_host.logs.clear();
    // Port 65535 may be held by something else on the machine, so a failed start is accepted as
    // long as the log never calls the port invalid.
    const long started = m_control->StartMonitoring(1);
    if (started == 0) {
        EXPECT_EQ(m_control->Server().Port(), 65535);
    } else {
        EXPECT_EQ(m_host.logs.front().find("is not a valid port"), std::string::npos)
            << "65535 is only ever in use, never out of range";
    }
}

// With the template folder gone the start fails before the server starts, and kWebFilesFailed is
// logged and shown once each.
TEST_F(MonitorControlTest, MissingTemplatesRefuseTheStart) {
    fs::remove_all(m_folder / "sysdata");
    EXPECT_EQ(m_control->StartMonitoring(0), -1);
    EXPECT_FALSE(m_control->IsMonitored(0));
    EXPECT_FALSE(m_control->IsServerRunning());
    EXPECT_EQ(m_host.logs, std::vector<std::string>{CMonitorControl::kWebFilesFailed});
    EXPECT_EQ(m_host.messages, std::vector<std::string>{CMonitorControl::kWebFilesFailed});
}

// Slot 1 maps to camera 0, now a network camera. Slots 3 and 7 map to webcams 1 and 2. Slot 5 maps
// to camera 3, whose capture index is -1. The current slot 3 is already in the list.
TEST_F(MonitorControlTest, PublishesLocalCamerasThenNetworkCameras) {
    // Slot 1 shows a network camera; the webcams of slots 3 and 7 keep the
    // first numbers and the network camera comes after them. The webcam of
    // slot 5 has no device and publishes nothing.
    m_host.slots = {};
    m_host.slots.fill(-1);
    m_sysData.GetCamera(0).m_type = CCameraData::kTypeNetworkCamera;
    m_sysData.GetCamera(3).m_captureIndex = -1;
    m_host.slots[1] = 0;
    m_host.slots[3] = 1;
    m_host.slots[5] = 3;
    m_host.slots[7] = 2;
    m_host.current = 3;
    for (int slot : {1, 3, 5, 7}) {
        EXPECT_EQ(m_control->StartMonitoring(slot), 0);
    }
    EXPECT_EQ(m_control->PublishPictures(), 0);
    // The written order 3, 7, 1 is the two webcams by slot and then the network camera; that order
    // gives camera1, camera2 and camera3.jpg, and no camera4.jpg.
    EXPECT_EQ(m_host.written, (std::vector<int>{3, 7, 1}));
    EXPECT_EQ(ReadTestFile(Home("camera1.jpg")), "picture of slot 3");
    EXPECT_EQ(ReadTestFile(Home("camera2.jpg")), "picture of slot 7");
    EXPECT_EQ(ReadTestFile(Home("camera3.jpg")), "picture of slot 1");
    EXPECT_FALSE(fs::exists(Home("camera4.jpg")));
    // No file is left under the name .camera1.writing.jpg once publishing is done.
    EXPECT_FALSE(fs::exists(Home(".camera1.writing.jpg")));

    // The live streams get the same pictures under the same numbers, and
    // nothing for a number no camera has.
    CStreamHub& streams = m_control->Server().Streams();
    // For each published number, Join followed by Next returns a frame whose bytes equal that
    // camera's picture file.
    for (int camera : {1, 2, 3}) {
        CStreamHub::STicket ticket;
        ASSERT_EQ(streams.Join(camera, ticket), CStreamHub::EJoin::Joined);
        const CStreamHub::SFrame frame =
            streams.Next(ticket, 0, m_clock.Monotonic(), m_clock.Monotonic());
        ASSERT_TRUE(frame.m_jpeg);
        EXPECT_EQ(*frame.m_jpeg, ReadTestFile(Home("camera" + std::to_string(camera) + ".jpg")));
        streams.Leave(ticket);
    }
    CStreamHub::STicket ticket;
    EXPECT_EQ(streams.Join(4, ticket), CStreamHub::EJoin::NoCamera);

    // A writer that makes the streams' lighter copy: the streams get that
    // copy, at the streams' quality, and the picture file keeps its own.
    m_host.streamCopies = true;
    EXPECT_EQ(m_control->PublishPictures(), 0);
    ASSERT_EQ(streams.Join(3, ticket), CStreamHub::EJoin::Joined);
    const CStreamHub::SFrame light =
        streams.Next(ticket, 0, m_clock.Monotonic(), m_clock.Monotonic());
    ASSERT_TRUE(light.m_jpeg);
    EXPECT_EQ(*light.m_jpeg,
              "quality " + std::to_string(CStreamHub::kStreamJpegQuality) + " of slot 1");
    EXPECT_EQ(ReadTestFile(Home("camera3.jpg")), "picture of slot 1");
    streams.Leave(ticket);

    // Monitoring stopped: the streams are closed.
    for (int slot : {1, 3, 5, 7}) {
        m_control->StopMonitoring(slot);
    }
    EXPECT_FALSE(m_control->IsServerRunning());
    EXPECT_EQ(streams.Join(1, ticket), CStreamHub::EJoin::Closed);
}

TEST_F(MonitorControlTest, HourTableStartsAndStopsAtTheFullHour) {
    // The hour table is indexed by day and hour; here day 1, hour 13 is switched on.
    CRemoteMonitorData& settings = m_sysData.m_remoteMonitor;
    // 2011-03-07 is a Monday.
    m_clock.SetLocal(2011, 3, 7, 13, 0, 10);
    settings.m_hourTable[1][13] = 1;
    EXPECT_EQ(m_control->AutoScheduleTick(), 0);
    EXPECT_EQ(m_control->MonitoredCount(), 0) << "automatic start is off";

    // With checked cameras only, the names placed at positions 4 and 9 pick Cam2 and Cam3, that
    // is, slots 2 and 3.
    settings.m_autoStart = 1;
    settings.m_checkedCamerasOnly = 1;
    settings.m_autoCameraNames[4] = "Cam2";
    settings.m_autoCameraNames[9] = "Cam3";
    m_clock.SetLocal(2011, 3, 7, 13, 1, 0);
    m_control->AutoScheduleTick();
    EXPECT_EQ(m_control->MonitoredCount(), 0) << "only at minute 0";
    // At minute 0, even 30 s past it, the tick starts slots 2 and 3, plus the current slot 0, and
    // the host is refreshed twice.
    m_clock.SetLocal(2011, 3, 7, 13, 0, 30);
    m_control->AutoScheduleTick();
    EXPECT_TRUE(m_control->IsMonitored(2));
    EXPECT_TRUE(m_control->IsMonitored(3));
    EXPECT_TRUE(m_control->IsMonitored(0)) << "the current slot joins with the server";
    EXPECT_FALSE(m_control->IsMonitored(1));
    EXPECT_EQ(m_host.refreshes, 2);
    // The second tick of the minute changes nothing.
    m_control->AutoScheduleTick();
    EXPECT_EQ(m_host.refreshes, 2);

    // Hour 14 is off, so the tick stops Cam2 and Cam3 only. Slot 0 joined as the current slot and
    // stays, keeping the server running.
    m_clock.SetLocal(2011, 3, 7, 14, 0, 0);
    m_control->AutoScheduleTick();
    EXPECT_FALSE(m_control->IsMonitored(2));
    EXPECT_FALSE(m_control->IsMonitored(3));
    EXPECT_TRUE(m_control->IsMonitored(0)) << "not a checked camera";
    EXPECT_TRUE(m_control->IsServerRunning());
}

// SettingsAccepted leaves minute 0 to the tick. At minute 20 of an enabled hour it starts all four
// cameras at once, and turning monitoring off stops every slot and the server.
TEST_F(MonitorControlTest, AcceptedSettingsApplyAtOnce) {
    CRemoteMonitorData& settings = m_sysData.m_remoteMonitor;
    settings.m_autoStart = 1;
    settings.m_hourTable[1][13] = 1;
    m_clock.SetLocal(2011, 3, 7, 13, 0, 0);
    EXPECT_TRUE(m_control->SettingsAccepted());
    EXPECT_EQ(m_control->MonitoredCount(), 0) << "minute 0 is the tick's";
    m_clock.SetLocal(2011, 3, 7, 13, 20, 0);
    m_control->SettingsAccepted();
    EXPECT_EQ(m_control->MonitoredCount(), 4);
    settings.m_monitoringEnabled = 0;
    m_control->SettingsAccepted();
    EXPECT_EQ(m_control->MonitoredCount(), 0);
    EXPECT_FALSE(m_control->IsServerRunning());
}

} // namespace
