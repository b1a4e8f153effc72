// The camera table and a camera's settings changed while the program runs:
// network cameras are played by MJPEG streams on loopback, one connection per
// source, so a reconnection is a new request the stream's server counts.
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "support/ControllerFixture.h"
#include "support/DemoCamera.h"
#include "support/TestHttpServer.h"
#include "support/TestJpeg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A camera that streams JPEG parts until the client goes.
class CStreamingCamera {
public:
    CStreamingCamera()
        : m_jpeg(QuadrantJpeg(64, 48)), m_server([this](const std::string&, int) {
              STestReply reply("HTTP/1.0 200 OK\r\nContent-Type: "
                               "multipart/x-mixed-replace;boundary=frame\r\n\r\n");
              reply.more = [this](std::string& piece) {
                  // The camera's own pace.
                  std::this_thread::sleep_for(40ms);
                  piece = "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                          std::to_string(m_jpeg.size()) + "\r\n\r\n" +
                          std::string(m_jpeg.begin(), m_jpeg.end()) + "\r\n";
                  return true;
              };
              return reply;
          }) {}

    int Port() const { return m_server.Port(); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port()) + "/video"; }
    std::size_t Connections() const { return m_server.Requests().size(); }
    bool WaitForConnections(std::size_t count) { return m_server.WaitForRequests(count, 20s); }

private:
    JpegBytes m_jpeg;
    CTestHttpServer m_server;
};

CCameraData StreamCamera(const std::string& name, const CStreamingCamera& camera) {
    CCameraData data;
    data.m_type = CCameraData::kTypeNetworkCamera;
    data.m_name = name;
    data.m_ipUrl = camera.Url();
    data.m_ipPort = camera.Port();
    data.m_createdTime = "2026-03-05 09:00";
    data.m_motionSound = 0;
    data.m_motionSnapshot = 0;
    return data;
}

const std::vector<SFoundCaptureDevice> kDemoDevices = {
    {"Demo Camera 1", "demo://1"}, {"Demo Camera 2", "demo://2"}, {"Demo Camera 3", "demo://3"}};

class CameraTableChangeTest : public ControllerFixture {
protected:
    CameraTableChangeTest() : ControllerFixture("tablechange") {}

    // The controller over a Demo Camera "Door" and the given cameras after it.
    CMainDlg& MakeWith(const std::vector<CCameraData>& cameras) {
        CCameraData door = DemoCamera("Door", 1);
        door.m_motionSound = 0;
        door.m_motionSnapshot = 0;
        door.m_createdTime = "2026-03-05 08:00";
        CMainDlg& dlg = MakeController(door, kDemoDevices);
        dlg.ChangeCameraTable([&](CSysData& sys) {
            for (const CCameraData& camera : cameras) {
                sys.AddCamera(camera);
            }
        });
        return dlg;
    }

    // A source that gives frames (its stream is connected and decoding).
    static bool Delivers(CMainDlg& dlg, int camera) {
        const int device = dlg.Cameras().DeviceForCamera(camera);
        auto* source = const_cast<CCaptureSource*>(dlg.Devices().Source(device));
        if (source == nullptr || !source->IsOpened()) {
            return false;
        }
        std::vector<uint8_t> frame(SFrameSize{}.Bytes());
        for (int i = 0; i < 250; ++i) {
            if (source->GrabFrame(frame.data(), frame.size()) == 1) {
                return true;
            }
            std::this_thread::sleep_for(20ms); // the stream's pace
        }
        return false;
    }
};

} // namespace

TEST_F(CameraTableChangeTest, ANewAddressOrLoginReconnectsThatCameraAloneAndANameIsToldAtOnce) {
    CStreamingCamera yard;
    CStreamingCamera gate;
    CStreamingCamera moved;
    CMainDlg& dlg = MakeWith({StreamCamera("Yard", yard), StreamCamera("Gate", gate)});
    dlg.Initialize();
    ASSERT_TRUE(Delivers(dlg, 1));
    ASSERT_TRUE(Delivers(dlg, 2));
    // A source may take more than one connection to start its stream.
    const std::size_t yardStart = yard.Connections();
    const std::size_t gateStart = gate.Connections();
    const int yardDevice = dlg.Cameras().DeviceForCamera(1);
    const int gateDevice = dlg.Cameras().DeviceForCamera(2);

    // Yard's camera moves to another address: Yard reconnects there in its
    // own row, Gate keeps its stream.
    CCameraData edited = dlg.SysData().GetCamera(1);
    edited.m_ipUrl = moved.Url();
    edited.m_ipPort = moved.Port();
    ASSERT_EQ(dlg.ApplyCameraSettings(1, edited), "");
    EXPECT_EQ(dlg.Cameras().DeviceForCamera(1), yardDevice);
    ASSERT_TRUE(moved.WaitForConnections(1));
    EXPECT_TRUE(Delivers(dlg, 1));
    const std::size_t movedStart = moved.Connections();
    // A login is a reconnection too.
    edited.m_ipUser = "yard";
    edited.m_ipPassword = "secret";
    ASSERT_EQ(dlg.ApplyCameraSettings(1, edited), "");
    ASSERT_TRUE(moved.WaitForConnections(movedStart + 1));
    EXPECT_TRUE(Delivers(dlg, 1));
    EXPECT_EQ(gate.Connections(), gateStart) << "the other camera was reconnected";
    EXPECT_EQ(yard.Connections(), yardStart);

    // Gate is renamed: no reconnection; its source and the next log line
    // name it anew.
    CCameraData renamed = dlg.SysData().GetCamera(2);
    renamed.m_name = "Front Gate";
    ASSERT_EQ(dlg.ApplyCameraSettings(2, renamed), "");
    EXPECT_EQ(dlg.Devices().Source(gateDevice)->m_displayName, "Front Gate");
    dlg.Loop().Send(kMsgDeviceLiveChanged, 0, gateDevice);
    EXPECT_TRUE(Logged("The video of the camera - Front Gate was lost; reconnecting."));
    EXPECT_EQ(gate.Connections(), gateStart);

    // Disabled, its row closes; enabled again, it connects anew.
    renamed.m_enabled = 0;
    ASSERT_EQ(dlg.ApplyCameraSettings(2, renamed), "");
    EXPECT_EQ(dlg.Cameras().DeviceForCamera(2), -1);
    renamed.m_enabled = 1;
    ASSERT_EQ(dlg.ApplyCameraSettings(2, renamed), "");
    ASSERT_TRUE(gate.WaitForConnections(gateStart + 1));
    EXPECT_TRUE(Delivers(dlg, 2));
    ASSERT_TRUE(dlg.Exit(false));
}

TEST_F(CameraTableChangeTest, DeleteAndReorderKeepEveryNetworkRowWithItsCamera) {
    CStreamingCamera yard;
    CStreamingCamera gate;
    CStreamingCamera shed;
    CMainDlg& dlg = MakeWith({StreamCamera("Yard", yard), StreamCamera("Gate", gate)});
    dlg.Initialize();
    ASSERT_TRUE(Delivers(dlg, 1));
    ASSERT_TRUE(Delivers(dlg, 2));
    const int yardDevice = dlg.Cameras().DeviceForCamera(1);
    const int gateDevice = dlg.Cameras().DeviceForCamera(2);
    const std::size_t gateStart = gate.Connections();

    // Yard goes: Gate is camera 1 now and keeps its row and its stream;
    // Yard's row closes.
    dlg.ChangeCameraTable([](CSysData& sys) { sys.RemoveCamera(1); });
    ASSERT_EQ(dlg.SysData().GetCameraCount(), 2);
    EXPECT_EQ(dlg.SysData().GetCamera(1).m_name, "Gate");
    EXPECT_EQ(dlg.Cameras().DeviceForCamera(1), gateDevice);
    EXPECT_EQ(dlg.Devices().Source(yardDevice), nullptr);
    EXPECT_EQ(dlg.Cameras().DeviceForCamera(2), -1);

    // Reordered: Gate first, Door second, each with its own source.
    const int doorDevice = dlg.Cameras().DeviceForCamera(0);
    dlg.ChangeCameraTable([](CSysData& sys) { std::swap(sys.m_cameras[0], sys.m_cameras[1]); });
    EXPECT_EQ(dlg.Cameras().DeviceForCamera(0), gateDevice);
    EXPECT_EQ(dlg.Cameras().DeviceForCamera(1), doorDevice);
    EXPECT_EQ(dlg.SlotCameras().CameraAt(0), 0);

    // A new network camera takes the row Yard left.
    dlg.ChangeCameraTable([&](CSysData& sys) { sys.AddCamera(StreamCamera("Shed", shed)); });
    EXPECT_EQ(dlg.Cameras().DeviceForCamera(2), yardDevice);
    EXPECT_TRUE(Delivers(dlg, 2));
    EXPECT_TRUE(Delivers(dlg, 0));
    EXPECT_EQ(gate.Connections(), gateStart) << "Gate reconnected while others changed";

    // The stored file has the same order.
    CSysDataFile stored(m_folder.string(), false);
    ASSERT_EQ(stored.Load(), 1);
    ASSERT_EQ(stored.m_sysData.GetCameraCount(), 3);
    EXPECT_EQ(stored.m_sysData.GetCamera(0).m_name, "Gate");
    EXPECT_EQ(stored.m_sysData.GetCamera(1).m_name, "Door");
    EXPECT_EQ(stored.m_sysData.GetCamera(2).m_name, "Shed");
    ASSERT_TRUE(dlg.Exit(false));
}

TEST_F(CameraTableChangeTest, ADeletedCamerasRecordingAndAlertsEndInsteadOfPassingToTheNext) {
    CMainDlg& dlg = MakeController(DemoCamera("Door", 1), kDemoDevices);
    dlg.ChangeCameraTable([](CSysData& sys) {
        CCameraData porch = DemoCamera("Porch", 2);
        sys.AddCamera(porch);
    });
    dlg.Initialize();
    // Alert services on start-up arm both slots; Door records by hand.
    ASSERT_TRUE(dlg.Alerts().IsOn(0));
    ASSERT_TRUE(dlg.Alerts().IsOn(1));
    dlg.Loop().Send(kMsgStartManualRecording, 0, 0);
    ASSERT_TRUE(dlg.Recording().IsRunning(EVideoKind::Video, 0));

    dlg.ChangeCameraTable([](CSysData& sys) { sys.RemoveCamera(0); });
    // Slot 0 shows Porch now: Door's recording and alert services ended
    // with Door's name; Porch's slot lost its camera too and stopped.
    EXPECT_FALSE(dlg.Recording().IsRunning(EVideoKind::Video, 0));
    EXPECT_FALSE(dlg.Alerts().IsOn(0));
    EXPECT_TRUE(Logged("Stop alert services for the camera - Door successfully."));
    EXPECT_TRUE(Logged("Stop alert services for the camera - Porch successfully."));
    EXPECT_EQ(dlg.SlotCameras().CameraAt(0), 0);
    EXPECT_EQ(dlg.SlotCameras().CameraAt(1), -1);

    // A reorder that leaves a slot's camera where it was leaves it running.
    dlg.Loop().Send(kMsgStartAlertServices, 0, 0);
    ASSERT_TRUE(dlg.Alerts().IsOn(0));
    dlg.ChangeCameraTable([](CSysData& sys) { sys.AddCamera(DemoCamera("Shed", 3)); });
    EXPECT_TRUE(dlg.Alerts().IsOn(0));
    ASSERT_TRUE(dlg.Exit(false));
}

TEST(StartupDeviceScanTest, AMachineWithoutCaptureDevicesIsToldAtStartUp) {
    class CNoticeList : public CUserNotifier {
    public:
        void Show(const std::string& title, const std::string& text, EIcon) override {
            m_shown.push_back(title + ": " + text);
        }
        bool Ask(const std::string&, const std::string&, bool answer) override { return answer; }
        std::vector<std::string> m_shown;
    };
    const auto folder =
        std::filesystem::temp_directory_path() / ("vigilo-startscan-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    EnsureGuiApplication();
    CManualClock clock;
    CNoticeList notifier;
    {
        SMainDlgOptions options;
        options.programFolder = folder.string();
        options.autostartConfigHome = (folder / "config").string();
        options.devices.platformScan = [](SCaptureDeviceInfo(&table)[kSlotCount], bool,
                                          int* errorCode) {
            return ScanCaptureDevices(table, {}, false, errorCode);
        };
        options.devices.displayClock = [] {
            return std::make_unique<CPeriodicThread>(std::make_unique<CManualPacer>());
        };
        CMainDlg dlg(options, clock, notifier);
        dlg.Initialize();
        EXPECT_EQ(notifier.m_shown,
                  std::vector<std::string>{"Corvane Vigilo: Cannot find any camera device. Or the "
                                           "camera may be in use by other software."});
        // A rescan asked for later stays quiet: its caller shows the error.
        dlg.Loop().Send(kMsgRescanDevices);
        EXPECT_EQ(notifier.m_shown.size(), 1u);
        EXPECT_FALSE(dlg.Cameras().LastDeviceError().empty());
        ASSERT_TRUE(dlg.Exit(false));
    }
    {
        // A machine that only watches network cameras misses no device.
        CSysDataFile file(folder.string(), false);
        CCameraData gate;
        gate.m_name = "Gate";
        gate.m_type = CCameraData::kTypeNetworkCamera;
        gate.m_ipUrl = "http://127.0.0.1:9/snapshot.jpg";
        file.m_sysData.AddCamera(gate);
        ASSERT_EQ(file.Store(), 1);
        SMainDlgOptions options;
        options.programFolder = folder.string();
        options.autostartConfigHome = (folder / "config").string();
        options.devices.platformScan = [](SCaptureDeviceInfo(&table)[kSlotCount], bool,
                                          int* errorCode) {
            return ScanCaptureDevices(table, {}, false, errorCode);
        };
        options.devices.displayClock = [] {
            return std::make_unique<CPeriodicThread>(std::make_unique<CManualPacer>());
        };
        notifier.m_shown.clear();
        CMainDlg dlg(options, clock, notifier);
        dlg.Initialize();
        EXPECT_TRUE(notifier.m_shown.empty());
        ASSERT_TRUE(dlg.Exit(false));
    }
    std::filesystem::remove_all(folder);
}
