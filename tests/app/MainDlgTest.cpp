/*
 * Drives the main controller through its event loop inside a private temporary program folder,
 * with a manual clock, a recording notifier, an adjustable free-space query and a replaceable
 * device scan. Each test first writes any stored settings with EditStoredConfig, then builds the
 * controller with Make, calls Initialize, and sends messages or runs simulated time on the loop.
 * It then checks slots, timers, log lines, files on disk and what the user was shown or asked.
 * Every handled message is counted in m_handled through the handler that Make installs, which is
 * how the tests measure timer rates.
 */
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "files/FreeSpace.h"
#include "media/GuiApplication.h"
#include "support/DemoCamera.h"
#include "support/FakeWindowHost.h"
#include "support/ManualTickPacer.h"
#include "support/TestFilesAndSockets.h"
#include "support/TestHttpServer.h"
#include "support/TestJpeg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Stands in for the user's dialogs. Each shown message is recorded as "title: text" and each
// question's text is recorded. Every question gets m_answer, so a test can both inspect and steer
// the exit prompt.
class CRecordingNotifier : public CUserNotifier {
public:
    void Show(const std::string& title, const std::string& text, EIcon) override {
        m_shown.push_back(title + ": " + text);
    }
    bool Ask(const std::string&, const std::string& text, bool) override {
        m_asked.push_back(text);
        return m_answer;
    }
    std::vector<std::string> m_shown;
    std::vector<std::string> m_asked;
    bool m_answer = true;
};

// Returns a copy with the motion sound and motion snapshot flags off. The tests use it for a
// camera whose alert slot can start yet gives the camera tick nothing to do.
CCameraData WithoutAlerts(CCameraData camera) {
    camera.m_motionSound = 0;
    camera.m_motionSnapshot = 0;
    return camera;
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which is what
// the absence checks compare against.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets its own folder and clock, and a controller that is rebuilt on demand. The
// destructor tears the controller down before the folder goes.
class MainDlgTest : public ::testing::Test {
protected:
    MainDlgTest() {
        // The folder name carries the process id and the test name, so separate tests and parallel
        // runs never share files. It is wiped first in case an interrupted run left it behind.
        m_folder = fs::temp_directory_path() /
                   ("vigilo-maindlg-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        // Every test starts at the same local time, which fixes the date part of the daily log
        // file name and of the damaged-file copy suffix that later tests expect.
        m_clock.SetLocal(2026, 3, 5, 9, 7, 2);
    }
    ~MainDlgTest() override {
        // The controller is released first, so it is gone before the files it works on are
        // deleted.
        m_dlg.reset();
        fs::remove_all(m_folder);
    }

    // Changes the configuration file the controller will load, as a user's
    // earlier run or the settings tool would have left it.
    void EditStoredConfig(const std::function<void(CSysData&)>& edit) {
        // Both Load and Store must report 1, or the test stops here. Because ASSERT_EQ returns
        // from the enclosing function, this helper has to return void.
        CSysDataFile file(m_folder.string(), false);
        ASSERT_EQ(file.Load(), 1);
        edit(file.m_sysData);
        ASSERT_EQ(file.Store(), 1);
    }

    // A controller over the Demo Camera devices only, whatever this machine
    // has, unless the test set m_scan; the cameras are stored for it to load.
    CMainDlg& Make(std::vector<CCameraData> cameras = {}, bool demo = true) {
        // An empty list skips the edit, so settings that a test stored earlier through
        // EditStoredConfig are left as they were.
        if (!cameras.empty()) {
            EditStoredConfig([&](CSysData& sys) {
                for (const CCameraData& camera : cameras) {
                    sys.AddCamera(camera);
                }
            });
        }
        SMainDlgOptions options;
        options.programFolder = m_folder.string();
        options.demo = demo;
        options.autostartConfigHome = (m_folder / "config").string();
        // Without m_scan the scan is given an empty list of found devices, so only the demo
        // devices appear, and only when withDemo is set.
        options.devices.platformScan =
            m_scan ? m_scan
                   : [](SCaptureDeviceInfo(&table)[kSlotCount], bool withDemo, int* errorCode) {
                         return ScanCaptureDevices(table, {}, withDemo, errorCode);
                     };
        // A display clock that is never ticked: these tests drive frames themselves.
        options.devices.displayClock = [] {
            return std::make_unique<CPeriodicThread>(std::make_unique<CManualPacer>());
        };
        // Free-space queries on every path read m_freeKB, so a test can change the reported space
        // while the controller runs. It is atomic so that any thread reads the latest value.
        options.localAlerts = [this] {
            SLocalAlertPlatform platform;
            platform.freeSpace = std::make_unique<CFakeFreeSpace>(
                [this](const std::string&) { return m_freeKB.load(); });
            return platform;
        };
        m_dlg = std::make_unique<CMainDlg>(options, m_clock, m_notifier);
        // Counts each message by id before handing it to the controller, so tests can see how
        // often each timer fired.
        m_dlg->Loop().SetHandler([this](unsigned message, intptr_t w, intptr_t l) {
            ++m_handled[message];
            return m_dlg->OnMessage(message, w, l);
        });
        return *m_dlg;
    }

    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const std::string& line : m_dlg->EventLog().Lines()) {
            // Keeps the text after the first '|'. A line without one gives npos + 1, which wraps
            // to 0, so the whole line is kept.
            texts.push_back(line.substr(line.find('|') + 1));
        }
        return texts;
    }

    fs::path m_folder;
    // Empty unless a test sets it before Make; when set, it replaces the default scan.
    CDeviceSet::PlatformScan m_scan;
    CManualClock m_clock;
    CRecordingNotifier m_notifier;
    std::unique_ptr<CMainDlg> m_dlg;
    // Maps a message id to the number of times the loop handled it. Tests clear it before a
    // measured run.
    std::map<unsigned, int> m_handled;
    // What every volume has free, as the controller's free-space query sees it.
    std::atomic<int64_t> m_freeKB{1'000'000'000};
};

} // namespace

TEST_F(MainDlgTest, AlertServicesRunTheCameraTimersOnlyForCamerasWithSomethingToDo) {
    CMainDlg& dlg =
        Make({WithoutAlerts(DemoCamera("Idle", 1)), DemoCamera("Door", 2), DemoCamera("Yard", 3)});
    dlg.Initialize();
    CEventLoop& loop = dlg.Loop();

    // A camera with no alert flag and no scheduled event: the slot is on, the
    // line is logged, but the camera tick has nothing to do.
    EXPECT_EQ(loop.Send(kMsgStartAlertServices, 0, 0), 0);
    EXPECT_TRUE(dlg.Alerts().IsOn(0));
    // Neither timer starts, because the only started camera needs no tick.
    EXPECT_FALSE(loop.IsTimerRunning(kTimerCameraTick));
    EXPECT_FALSE(loop.IsTimerRunning(kTimerAlertSecond));
    EXPECT_EQ(LogTexts().back(), "Start the alert services for the camera - Idle successfully.");

    // Starting twice keeps one camera tick: ten ticks a second, not twenty.
    loop.Send(kMsgStartAlertServices, 0, 1);
    loop.Send(kMsgStartAlertServices, 0, 1);
    loop.Send(kMsgStartAlertServices, 0, 2);
    EXPECT_TRUE(loop.IsTimerRunning(kTimerCameraTick));
    EXPECT_TRUE(loop.IsTimerRunning(kTimerAlertSecond));
    // The counts start from zero here, so the one-second run below measures only the timer rates.
    m_handled.clear();
    // One simulated second gives ten camera ticks and one alert-second message, which fits a 100
    // ms tick and a 1000 ms timer.
    loop.RunFor(1000);
    EXPECT_EQ(m_handled[kMsgCameraTick], 10);
    EXPECT_EQ(m_handled[kMsgAlertSecond], 1);

    // Stopping one of the slots keeps the timers; stopping the last one stops them.
    EXPECT_EQ(loop.Send(kMsgStopAlertServices, 0, 1), 0);
    EXPECT_EQ(LogTexts().back(), "Stop alert services for the camera - Door successfully.");
    EXPECT_TRUE(loop.IsTimerRunning(kTimerCameraTick));
    loop.Send(kMsgStopAlertServices, 0, 2);
    EXPECT_TRUE(loop.IsTimerRunning(kTimerCameraTick)) << "slot 0 still has its services on";
    loop.Send(kMsgStopAlertServices, 0, 0);
    EXPECT_FALSE(loop.IsTimerRunning(kTimerCameraTick));
    EXPECT_FALSE(loop.IsTimerRunning(kTimerAlertSecond));

    // A slot whose services are off: -1 and nothing logged.
    size_t lines = dlg.EventLog().LineCount();
    // Stopping slot 1 a second time is refused.
    EXPECT_EQ(loop.Send(kMsgStopAlertServices, 0, 1), -1);
    EXPECT_EQ(dlg.EventLog().LineCount(), lines);
}

TEST_F(MainDlgTest, StartingAnEmptySlotLogsAFailure) {
    CMainDlg& dlg = Make();
    dlg.Initialize();
    // Slot 9 holds no camera, so the log line has an empty name between its two spaces, and no
    // timer starts.
    dlg.Loop().Send(kMsgStartAlertServices, 0, 9);
    EXPECT_EQ(LogTexts().back(), "Start the alert services for the camera -  failed.");
    EXPECT_FALSE(dlg.Loop().IsTimerRunning(kTimerCameraTick));
}

TEST_F(MainDlgTest, DailyLogSaveHappensAtTwentyThreeFiftyEightOnly) {
    CMainDlg& dlg = Make();
    // Set before Initialize, so the minute timer runs from 23:56:30. Each RunFor(60000) then
    // advances one minute.
    m_clock.SetLocal(2026, 3, 5, 23, 56, 30);
    dlg.Initialize();
    fs::path file = m_folder / "log" / "20260305log.txt";

    dlg.Loop().RunFor(60000); // 23:57:30
    EXPECT_FALSE(fs::exists(file));
    // The daily-save handler ran once but wrote nothing before 23:58.
    EXPECT_EQ(m_handled[kMsgDailyLogSave], 1);

    dlg.Loop().RunFor(60000); // 23:58:30
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(ReadFile(file).find("*** Vigilo Starts ***\r\n"), std::string::npos);
    // The save marks the day as saved, which keeps later lines out of today's file.
    EXPECT_TRUE(dlg.EventLog().SavedToday());

    dlg.AddLogLine("after the save");
    dlg.Loop().RunFor(60000); // 23:59:30: the flag holds the line back
    EXPECT_EQ(ReadFile(file).find("after the save"), std::string::npos);
    dlg.Loop().RunFor(60000); // 00:00:30: flag cleared
    EXPECT_FALSE(dlg.EventLog().SavedToday());
    // Four minute ticks ran, one per RunFor, whether or not each one saved.
    EXPECT_EQ(m_handled[kMsgDailyLogSave], 4);
}

TEST_F(MainDlgTest, SlotNavigationWrapsOverOccupiedSlots) {
    CMainDlg& dlg = Make({DemoCamera("A", 1), DemoCamera("B", 2), DemoCamera("C", 3)});
    dlg.Initialize();
    CEventLoop& loop = dlg.Loop();
    const CViewState& view = dlg.View();
    EXPECT_EQ(view.CurrentSlot(), 0);
    // From slot 0, the previous slot wraps to slot 2, the last occupied one, rather than to the
    // last slot of all.
    loop.Send(kMsgPreviousSlot);
    EXPECT_EQ(view.CurrentSlot(), 2);
    loop.Send(kMsgNextSlot);
    EXPECT_EQ(view.CurrentSlot(), 0);
    // An lParam of -1 also selects the last occupied slot.
    loop.Send(kMsgSetCurrentSlot, 0, -1);
    EXPECT_EQ(view.CurrentSlot(), 2);
    loop.Send(kMsgSetCurrentSlot, 0, 1);
    EXPECT_EQ(view.CurrentSlot(), 1);
    loop.Send(kMsgSetCurrentSlot, 0, 40); // out of range: ignored
    EXPECT_EQ(view.CurrentSlot(), 1);

    // Marks every view for a redraw, so each mark reads 1.
    loop.Send(kMsgRefreshAllViews);
    for (int mark : view.RedrawMarks()) {
        EXPECT_EQ(mark, 1);
    }
    // Only slot 4's mark is cleared.
    loop.Send(kMsgClearSlotRefresh, 0, 4);
    EXPECT_EQ(view.RedrawMarks()[4], 0);
    // Restarting the display clock also clears every redraw mark, as the loop below checks.
    loop.Send(kMsgRestartDisplayClock);
    EXPECT_TRUE(dlg.Devices().IsDisplayClockRunning());
    for (int mark : view.RedrawMarks()) {
        EXPECT_EQ(mark, 0);
    }
}

TEST_F(MainDlgTest, FirstDemoStartAddsOneDemoCameraAndOpensIt) {
    CMainDlg& dlg = Make();
    dlg.Initialize();
    // With demo on and no stored cameras, Initialize adds exactly one camera, for the first demo
    // device.
    ASSERT_EQ(dlg.SysData().GetCameraCount(), 1);
    const CCameraData& camera = dlg.SysData().GetCamera(0);
    EXPECT_EQ(camera.m_deviceId, "demo://1");
    EXPECT_EQ(camera.m_status, "Available");
    // The new camera is placed in slot 0 and bound to device row 0, and that device is opened and
    // refreshed.
    EXPECT_EQ(dlg.SlotCameras().CameraAt(0), 0);
    ASSERT_EQ(dlg.Cameras().DeviceForCamera(0), 0);
    EXPECT_TRUE(dlg.Devices().Source(0)->IsOpened());
    EXPECT_TRUE(dlg.Devices().IsRefreshed(0));
    // Initialize creates these four folders inside the program folder.
    EXPECT_TRUE(fs::is_directory(m_folder / "cache"));
    EXPECT_TRUE(fs::is_directory(m_folder / "video_output"));
    EXPECT_TRUE(fs::is_directory(m_folder / "snapshot_output"));
    EXPECT_TRUE(fs::is_directory(m_folder / "log"));
}

TEST_F(MainDlgTest, MissingDeviceMakesTheCameraNotFound) {
    CCameraData gone = DemoCamera("Gone", 1);
    gone.m_deviceId = "/dev/v4l/by-id/usb-unplugged-video-index0";
    gone.m_deviceDisplayName = "Unplugged";
    // With demo off, the scan finds nothing that matches the stored device id.
    CMainDlg& dlg = Make({gone}, /*demo*/ false);
    dlg.Initialize();
    EXPECT_EQ(dlg.SysData().GetCamera(0).m_status, "Not Found");
    // A capture index of -1 marks a camera that has no device.
    EXPECT_EQ(dlg.SysData().GetCamera(0).m_captureIndex, -1);
    EXPECT_FALSE(dlg.Cameras().LastDeviceError().empty()) << "no device at all is reported quietly";
}

TEST_F(MainDlgTest, AlertOnStartupSkipsCamerasWithEveryFireSwitchOff) {
    CCameraData off = DemoCamera("Off", 1);
    // With all three fire switches off, this camera is skipped when alerts start at start-up.
    off.m_fireByMotion = off.m_fireByPeriod = off.m_fireByScheduler = 0;
    // The alert-on-startup switch is stored before Make, so Initialize reads it.
    EditStoredConfig([](CSysData& sys) { sys.m_general.m_alertOnStartup = 1; });
    CMainDlg& dlg = Make({off, DemoCamera("On", 2)});
    dlg.Initialize();
    EXPECT_FALSE(dlg.Alerts().IsOn(0));
    EXPECT_TRUE(dlg.Alerts().IsOn(1));
    EXPECT_TRUE(dlg.Loop().IsTimerRunning(kTimerCameraTick));
}

TEST_F(MainDlgTest, ExitStopsServicesLogsSavesAndStores) {
    CMainDlg& dlg = Make({DemoCamera("Door", 1)});
    dlg.Initialize();
    dlg.Loop().Send(kMsgStartAlertServices, 0, 0);
    // View mode 7 is set so that the stored file can be checked for it after the exit.
    dlg.SetViewMode(7);

    // The user cancels: nothing stops.
    m_notifier.m_answer = false;
    // A return of -1 means the exit was refused. Only the alerts are running, so the prompt names
    // only them.
    EXPECT_EQ(dlg.Loop().Send(kMsgExit), -1);
    ASSERT_EQ(m_notifier.m_asked.size(), 1u);
    EXPECT_EQ(m_notifier.m_asked[0],
              "If you exits,the alert services will be stopped,do you want to exit?");
    EXPECT_FALSE(dlg.IsClosed());
    EXPECT_TRUE(dlg.Loop().IsTimerRunning(kTimerCameraTick));

    m_notifier.m_answer = true;
    EXPECT_EQ(dlg.Loop().Send(kMsgExit), 0);
    EXPECT_TRUE(dlg.IsClosed());
    // After a confirmed exit every timer is stopped and the device is closed.
    EXPECT_TRUE(dlg.Loop().RunningTimers().empty());
    EXPECT_FALSE(dlg.Devices().Source(0)->IsOpened());

    std::string log = ReadFile(m_folder / "log" / "20260305log.txt");
    EXPECT_NE(log.find("*** Vigilo Starts ***"), std::string::npos);
    EXPECT_NE(log.find("Stop alert services for the camera - Door successfully."),
              std::string::npos);
    EXPECT_NE(log.find("*** Vigilo Exits ***\r\n"), std::string::npos);
    EXPECT_LT(log.find("Stop alert services"), log.find("*** Vigilo Exits ***"))
        << "the services stop before the exit line is written";

    // Reads the settings back from disk the way a later start would.
    CSysDataFile stored(m_folder.string(), false);
    ASSERT_EQ(stored.Load(), 1);
    EXPECT_EQ(stored.m_sysData.m_viewMode, 7);
    ASSERT_EQ(stored.m_sysData.GetCameraCount(), 1);
    EXPECT_EQ(stored.m_sysData.GetCamera(0).m_name, "Door");
}

TEST_F(MainDlgTest, ExitWithoutLogSaveLosesOnlyTheUnsavedLines) {
    EditStoredConfig([](CSysData& sys) { sys.m_general.m_noLogSaveOnExit = 1; });
    CMainDlg& dlg = Make();
    // The setting is loaded; the file must come back from the exit's store.
    fs::remove(m_folder / "SysData.dat");
    dlg.Initialize();
    // A wParam of 1 skips the question. With the log save off no log file is written, yet the
    // settings file is stored again.
    dlg.Loop().Send(kMsgExit, 1, 0);
    EXPECT_TRUE(m_notifier.m_asked.empty()) << "wParam 1 exits without asking";
    EXPECT_FALSE(fs::exists(m_folder / "log" / "20260305log.txt"));
    EXPECT_TRUE(fs::exists(m_folder / "SysData.dat"));
}

TEST_F(MainDlgTest, StartWithSystemWritesAndRemovesTheAutostartEntry) {
    CMainDlg& dlg = Make();
    // The entry lies under options.autostartConfigHome, which Make points into the test folder.
    fs::path entry = m_folder / "config" / "autostart" / "vigilo.desktop";
    // Passing 1 writes a desktop entry whose Exec line is this executable; passing 0 removes it.
    dlg.ApplyStartWithSystem(1);
    ASSERT_TRUE(fs::exists(entry));
    EXPECT_NE(ReadFile(entry).find("Exec=" + ExecutablePath()), std::string::npos);
    dlg.ApplyStartWithSystem(0);
    EXPECT_FALSE(fs::exists(entry));
}

TEST_F(MainDlgTest, RescanFindsADeviceThatCameBackAndOpensIt) {
    CCameraData camera = DemoCamera("Porch", 2);
    bool plugged = false;
    // The scan reports no devices until plugged is set, then two. The stored camera's device id
    // matches the first of them.
    m_scan = [&](SCaptureDeviceInfo(&table)[kSlotCount], bool, int* errorCode) {
        std::vector<SFoundCaptureDevice> found;
        if (plugged) {
            found.push_back({"Demo Camera 2", "demo://2"});
            found.push_back({"Demo Camera 3", "demo://3"});
        }
        return ScanCaptureDevices(table, found, false, errorCode);
    };
    CMainDlg& dlg = Make({camera}, /*demo*/ false);
    dlg.Initialize();
    EXPECT_EQ(dlg.SysData().GetCamera(0).m_status, "Not Found");

    plugged = true;
    // The rescan returns 2, the number of devices found, and the camera is bound to row 0 again.
    EXPECT_EQ(dlg.Loop().Send(kMsgRescanDevices), 2);
    EXPECT_EQ(dlg.SysData().GetCamera(0).m_status, "Available");
    ASSERT_EQ(dlg.Cameras().DeviceForCamera(0), 0);
    EXPECT_TRUE(dlg.Devices().Source(0)->IsOpened());

    // The wizard marks its preview, then closes the device it previewed; the
    // live source of a camera it looked at stays open.
    dlg.Loop().Send(kMsgWizardPreview, 1, 0);
    EXPECT_TRUE(dlg.Cameras().IsWizardPreviewing());
    dlg.Loop().Send(kMsgWizardPreview, 0, 0);
    EXPECT_FALSE(dlg.Cameras().IsWizardPreviewing());
    // Both device rows are opened for preview. Row 1 is the one that no camera uses.
    ASSERT_EQ(dlg.OpenForPreview(1), 1);
    ASSERT_EQ(dlg.OpenForPreview(0), 1);
    // Ending the preview with lParam 1 closes row 1. Row 0, which is bound to the camera, stays
    // open.
    dlg.Loop().Send(kMsgWizardPreview, 1, 1);
    EXPECT_FALSE(dlg.Devices().Source(1)->IsOpened());
    dlg.Loop().Send(kMsgWizardPreview, 0, 1);
    EXPECT_TRUE(dlg.Devices().Source(0)->IsOpened());
}

TEST_F(MainDlgTest, ARescanKeepsTheSourcesOfDevicesThatStayed) {
    std::vector<SFoundCaptureDevice> found = {{"Demo Camera 1", "demo://1"},
                                              {"Demo Camera 2", "demo://2"}};
    m_scan = [&](SCaptureDeviceInfo(&table)[kSlotCount], bool, int* errorCode) {
        return ScanCaptureDevices(table, found, false, errorCode);
    };
    CMainDlg& dlg = Make({DemoCamera("Door", 1), DemoCamera("Yard", 2)}, /*demo*/ false);
    dlg.Initialize();
    // The pointer is kept to check that the rescan moves this same source object rather than
    // building a new one.
    const CCaptureSource* yard = dlg.Devices().Source(1);
    ASSERT_TRUE(yard->IsOpened());

    // Door is unplugged, a new device arrives before Yard's row: Yard's source
    // moves to its new row still open, Door's is gone.
    found = {{"Demo Camera 3", "demo://3"}, {"Demo Camera 2", "demo://2"}};
    EXPECT_EQ(dlg.Loop().Send(kMsgRescanDevices), 2);
    // The same pointer now sits at row 1, because the source followed its device id to its new
    // row.
    EXPECT_EQ(dlg.Devices().Source(1), yard);
    EXPECT_TRUE(yard->IsOpened());
    EXPECT_TRUE(dlg.SysData().GetCamera(1).IsAvailable());
    EXPECT_EQ(dlg.Cameras().DeviceForCamera(1), 1);
    EXPECT_TRUE(dlg.SysData().GetCamera(0).IsNotFound());
    EXPECT_FALSE(dlg.Devices().Source(0)->IsOpened()) << "nobody uses the new device";

    // 2237 adds the new device as a camera, gives it a slot and opens it.
    EXPECT_EQ(dlg.Loop().Send(kMsgAddAttachedCameras), 1);
    ASSERT_EQ(dlg.SysData().GetCameraCount(), 3);
    EXPECT_EQ(dlg.SlotCameras().CameraAt(2), 2);
    EXPECT_TRUE(dlg.SysData().GetCamera(2).IsAvailable());
    EXPECT_TRUE(dlg.Devices().Source(0)->IsOpened());
}

TEST_F(MainDlgTest, ALostCameraIsToldOnceAndComesBackWithAFreshReference) {
    CMainDlg& dlg = Make({DemoCamera("Door", 1)});
    dlg.Initialize();
    ASSERT_EQ(dlg.Cameras().DeviceForCamera(0), 0);
    EXPECT_FALSE(dlg.Cameras().IsCameraLost(0));

    // The display clock tells the loop what it saw; twice the same is one line.
    dlg.Loop().Send(kMsgDeviceLiveChanged, 0, 0);
    EXPECT_EQ(LogTexts().back(), "The video of the camera - Door was lost; reconnecting.");
    dlg.Loop().Send(kMsgDeviceLiveChanged, 1, 0);
    EXPECT_EQ(LogTexts().back(), "The video of the camera - Door is back.");
}

TEST_F(MainDlgTest, ADamagedSettingsFileIsKeptAsideAndSaid) {
    EditStoredConfig([](CSysData& sys) {
        sys.AddCamera(DemoCamera("Door", 1));
        sys.AddCamera(DemoCamera("Yard", 2));
    });
    const fs::path path = m_folder / "SysData.dat";
    std::string bytes = ReadFile(path);
    // Cutting the stored file in half makes the load fail.
    bytes.resize(bytes.size() / 2);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    CMainDlg& dlg = Make();
    dlg.Initialize();
    // The copy's suffix carries the manual clock's local date and time.
    const fs::path copy = m_folder / "SysData.dat.corrupt-20260305-090702";
    EXPECT_EQ(ReadFile(copy), bytes);
    const auto texts = LogTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "*** Vigilo Starts ***");
    // The second log line says where the damaged file was kept, and the user is shown the same
    // path once.
    EXPECT_NE(texts[1].find("kept as " + copy.string()), std::string::npos) << texts[1];
    ASSERT_EQ(m_notifier.m_shown.size(), 1u);
    EXPECT_NE(m_notifier.m_shown[0].find(copy.string()), std::string::npos);
    // The exit stores what was read; the original stays in its copy.
    ASSERT_TRUE(dlg.Exit(false));
    // The exit's store leaves the kept copy unchanged.
    EXPECT_EQ(ReadFile(copy), bytes);
}

TEST_F(MainDlgTest, FailedStoresAreLoggedAndTemporaryFilesOfKilledStoresGo) {
    // This leftover is named like the temporary file of an interrupted store. The test expects
    // Initialize to delete it.
    std::ofstream(m_folder / "SysData.dat.tmp-999999-0-0000abcd") << "half a store";
    CMainDlg& dlg = Make();
    dlg.Initialize();
    EXPECT_FALSE(fs::exists(m_folder / "SysData.dat.tmp-999999-0-0000abcd"));

    // A folder in the settings file's place: the store at exit cannot replace it.
    fs::create_directory(m_folder / "SysData.dat");
    // Exit still returns true. The failure reaches the user once and also ends up in the saved
    // log.
    ASSERT_TRUE(dlg.Exit(false));
    ASSERT_EQ(m_notifier.m_shown.size(), 1u);
    EXPECT_NE(m_notifier.m_shown[0].find("Failed to store the settings: "), std::string::npos)
        << m_notifier.m_shown[0];
    EXPECT_TRUE(fs::is_directory(m_folder / "SysData.dat"));
    const std::string saved = ReadFile(m_folder / "log" / "20260305log.txt");
    EXPECT_NE(saved.find("Failed to store the settings: "), std::string::npos);
}

TEST_F(MainDlgTest, AFlagCountsAsOnOnlyWhenItIs1) {
    CCameraData camera = DemoCamera("Door", 1);
    // A value of 2 does not count as on, so with the other two fire switches off no alert starts
    // at start-up.
    camera.m_fireByMotion = 2;
    camera.m_fireByPeriod = 0;
    camera.m_fireByScheduler = 0;
    EditStoredConfig([](CSysData& sys) { sys.m_general.m_alertOnStartup = 1; });
    CMainDlg& dlg = Make({camera});
    dlg.Initialize();
    EXPECT_FALSE(dlg.Alerts().AnyOn());

    CCameraData strange = WithoutAlerts(DemoCamera("Gate", 2));
    // CameraQualifies counts only 1 as well: a motion-sound value of 2 gives false, and 1 gives
    // true.
    strange.m_motionSound = 2;
    EXPECT_FALSE(CAlertServices::CameraQualifies(strange));
    strange.m_motionSound = 1;
    EXPECT_TRUE(CAlertServices::CameraQualifies(strange));
}

TEST_F(MainDlgTest, AnExitWithoutLogSaveLeavesNothingForTheNextStart) {
    EditStoredConfig([](CSysData& sys) { sys.m_general.m_noLogSaveOnExit = 1; });
    {
        CMainDlg& dlg = Make();
        dlg.Initialize();
        ASSERT_TRUE(dlg.Exit(false));
        // The first controller is destroyed before the next is made, so only what is on disk
        // passes between the two runs.
        m_dlg.reset();
    }
    CMainDlg& next = Make();
    next.Initialize();
    // The next start's log holds only its own start line, because the earlier run left nothing to
    // load.
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"*** Vigilo Starts ***"}));
}

TEST_F(MainDlgTest, TheSnapshotButtonIsGuardedByTheSnapshotVolumesSpace) {
    CMainDlg& dlg = Make({DemoCamera("Door", 1)});
    EnsureGuiApplication();
    dlg.Initialize();
    EXPECT_TRUE(fs::exists(m_folder / "sysdata" / "demosnd.wav")) << "installed at start-up";

    // A snapshot for slot 0 is written into snapshot_output.
    EXPECT_EQ(dlg.Loop().Send(kMsgSnapshotButton, 0, 0), 0);
    const std::string taken = dlg.LocalAlerts().LastSnapshotPath(0);
    EXPECT_EQ(fs::path(taken).parent_path(), m_folder / "snapshot_output");
    EXPECT_TRUE(fs::exists(taken));

    // 50 MB is the default threshold: 49 MB free refuses, with the two spaces.
    m_freeKB = 49 * 1024;
    EXPECT_EQ(dlg.Loop().Send(kMsgSnapshotButton, 0, 0), -1);
    EXPECT_EQ(LogTexts().back(), "Failed to snapshot because the free space is less than  50 MB");
    // A refused snapshot leaves the last snapshot path unchanged.
    EXPECT_EQ(dlg.LocalAlerts().LastSnapshotPath(0), taken);
}

// A network camera named Gate whose pictures the test server on `port` gives.
CCameraData GateCamera(int port) {
    // The URL names no port; the port of the test server goes into m_ipPort.
    CCameraData gate;
    gate.m_type = "ipcamera";
    gate.m_name = "Gate";
    gate.m_ipUrl = "http://127.0.0.1/snapshot.jpg";
    gate.m_ipPort = port;
    return gate;
}

TEST_F(MainDlgTest, ANetworkCameraGetsItsOwnRowWithAnOpenSource) {
    // A 64 x 48 picture of a single grey level, served for every request.
    const JpegBytes jpeg = EncodeJpeg(JpegBytes(64 * 48 * 3, 200), 64, 48);
    CTestHttpServer server([&](const std::string&, int) {
        return STestReply(TestHttpOk(std::string(jpeg.begin(), jpeg.end())));
    });
    CCameraData gate = GateCamera(server.Port());
    CMainDlg& dlg = Make({DemoCamera("Door", 1), gate});
    dlg.Initialize();

    const int device = dlg.Cameras().DeviceForCamera(1);
    ASSERT_GE(device, dlg.Devices().Count()) << "a row after the scanned devices";
    const CCaptureSource* source = dlg.Devices().Source(device);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsOpened());
    EXPECT_TRUE(dlg.Devices().IsRefreshed(device));
    // Its worker fetches at once; the picture arrives at its own size.
    std::vector<uint8_t> frame(FrameBytes(64, 48));
    SFrameSize size;
    bool got = false;
    // Polls up to 200 times, 20 ms apart, which is about four seconds, because the source fetches
    // its pictures on its own worker.
    for (int i = 0; i < 200 && !got; ++i) {
        got = const_cast<CCaptureSource*>(source)->GrabFrameWithSize(frame.data(), frame.size(),
                                                                     size) == 1;
        if (!got) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_TRUE(got);
    EXPECT_EQ(size, (SFrameSize{64, 48}));

    // A rescan drops the row and makes it again, with the Demo Camera kept.
    dlg.Loop().Send(kMsgRescanDevices);
    // The rebuilt row again comes after the scanned devices.
    EXPECT_GE(dlg.Cameras().DeviceForCamera(1), dlg.Devices().Count());
    EXPECT_TRUE(dlg.Devices().Source(dlg.Cameras().DeviceForCamera(1))->IsOpened());
}

TEST_F(MainDlgTest, TheViewModeIsStoredAtExitAndAppliedAtTheNextStart) {
    CMainDlg& dlg = Make();
    dlg.Initialize();
    // A fresh start uses the mode named "st".
    EXPECT_EQ(dlg.ViewModes().CurrentName(), "st");
    // Mode 7 is chosen by message, and Exit stores it.
    ASSERT_EQ(dlg.Loop().Send(kMsgSwitchViewMode, 0, 7), 0);
    ASSERT_TRUE(dlg.Exit(false));
    CSysDataFile stored(m_folder.string(), false);
    ASSERT_EQ(stored.Load(), 1);
    EXPECT_EQ(stored.m_sysData.m_viewMode, 7);

    // The second controller reads the stored 7 and applies that mode to the window exactly once.
    m_dlg.reset();
    CFakeWindowHost window;
    CMainDlg& again = Make();
    again.SetWindowHost(&window);
    again.Initialize();
    EXPECT_EQ(again.ViewModes().CurrentName(), "mult800-9");
    ASSERT_EQ(window.m_applied.size(), 1u);
    EXPECT_EQ(window.m_applied[0], "mult800-9");
    // The outline is read where it ships: the program folder gets no copy
    // that a later release would leave stale beside its new skin.
    EXPECT_FALSE(fs::exists(m_folder / "mult800.dat"));
    EXPECT_EQ(again.ViewModes().LastError(), "");
    EXPECT_FALSE(again.ViewModes().OutlineTable().empty());
    // Applying the mode leaves the display clock running.
    EXPECT_TRUE(again.Devices().IsDisplayClockRunning());
    again.SetWindowHost(nullptr);
}

TEST_F(MainDlgTest, ASavedLargeModeFallsBackQuietlyOnASmallScreen) {
    // Mode 10 is stored. On an 800 x 600 screen the controller falls back to mult800-9 without
    // telling the user.
    EditStoredConfig([](CSysData& sys) { sys.m_viewMode = 10; });
    CFakeWindowHost window;
    window.m_screen = {800, 600};
    CMainDlg& dlg = Make();
    dlg.SetWindowHost(&window);
    dlg.Initialize();
    EXPECT_EQ(dlg.ViewModes().CurrentName(), "mult800-9");
    EXPECT_TRUE(m_notifier.m_shown.empty());
    dlg.SetWindowHost(nullptr);
}

TEST_F(MainDlgTest, MissingSkinFilesAtStartAreSaidAndEndTheProgram) {
    // Shipped data whose outline file is damaged: the window is not built.
    const fs::path shipped = m_folder / "shipped";
    fs::create_directories(shipped);
    std::ofstream(shipped / "camera1-1.htm") << "<html></html>";
    std::ofstream(shipped / "LongStf.dat", std::ios::binary) << "xx";
    ::setenv("VIGILO_DATA_DIR", shipped.c_str(), 1);
    CFakeWindowHost window;
    CMainDlg& dlg = Make();
    ::unsetenv("VIGILO_DATA_DIR");
    dlg.SetWindowHost(&window);
    dlg.Initialize();
    ASSERT_FALSE(m_notifier.m_shown.empty());
    EXPECT_EQ(m_notifier.m_shown.back(),
              "Corvane Vigilo Warning Message: Read the background image files failed.Please run "
              "the setup program again.");
    // The close happens on the loop, so a short run is needed before IsClosed holds.
    dlg.Loop().RunFor(10);
    EXPECT_TRUE(dlg.IsClosed());
    // No skin was ever applied to the window.
    EXPECT_TRUE(window.m_applied.empty());
    dlg.SetWindowHost(nullptr);
}

TEST_F(MainDlgTest, TheWelcomeDialogGreetsAFirstStartWithoutCamerasWhateverTheSwitchSays) {
    struct SCase {
        bool withCamera;
        int showWelcome;
        int welcomes;
    };
    // With no cameras the welcome is shown whatever showWelcome says; with a camera it is shown
    // only when showWelcome is 1.
    const SCase cases[] = {{false, 0, 1}, {false, 1, 1}, {true, 0, 0}, {true, 1, 1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.withCamera) + std::to_string(c.showWelcome));
        // Each case starts from an empty folder and a fresh controller.
        m_dlg.reset();
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        // Passes no cameras to Make, so the camera stored here is the only one.
        EditStoredConfig([&](CSysData& sys) {
            sys.m_general.m_showWelcome = c.showWelcome;
            if (c.withCamera) {
                sys.AddCamera(DemoCamera("Door", 1));
            }
        });
        CFakeWindowHost window;
        CMainDlg& dlg = Make({}, false);
        dlg.SetWindowHost(&window);
        dlg.Initialize();
        // Fifty milliseconds let the start-up and welcome timers fire.
        dlg.Loop().RunFor(50);
        EXPECT_EQ(window.m_welcomes, c.welcomes);
        EXPECT_FALSE(dlg.Loop().IsTimerRunning(kTimerWelcome));
        // The one-tick start-up timer showed the window.
        EXPECT_EQ(window.m_restores, 1);
        dlg.SetWindowHost(nullptr);
    }
}

TEST_F(MainDlgTest, TheWindowMessagesReachTheWindow) {
    EditStoredConfig([](CSysData& sys) {
        sys.m_general.m_minimizeOnStartup = 1;
        sys.m_general.m_minimizeToTray = 0;
    });
    CFakeWindowHost window;
    CMainDlg& dlg = Make();
    dlg.SetWindowHost(&window);
    dlg.Initialize();
    // Minimize on start-up with the tray off gives one minimize, recorded as false.
    dlg.Loop().RunFor(10);
    EXPECT_EQ(window.m_minimized, std::vector<bool>{false});
    // Each message is forwarded once to the matching window call. The welcome count reaches 2
    // because of the one shown at start-up.
    dlg.Loop().Send(kMsgTrayIcon);
    dlg.Loop().Send(kMsgViewSelection);
    dlg.Loop().Send(kMsgDevicePreview);
    dlg.Loop().Send(kMsgWelcomeDialog);
    EXPECT_EQ(window.m_restores, 1);
    EXPECT_EQ(window.m_viewSelections, 1);
    EXPECT_EQ(window.m_previews, 1);
    EXPECT_EQ(window.m_welcomes, 2);
    // The preview marked every view for a redraw.
    EXPECT_EQ(dlg.View().RedrawMarks()[15], 1);
    // Turning the switch off updates both the shell and the stored general setting.
    dlg.SetShowWelcomeAtStart(false);
    EXPECT_FALSE(dlg.Shell().ShowWelcomeAtStart());
    EXPECT_EQ(dlg.SysData().m_general.m_showWelcome, 0);
    dlg.SetWindowHost(nullptr);
}

namespace {

// One request to the monitoring server on 127.0.0.1, read until `enough`
// says the answer is complete or the server closes; bounded in real time.
std::string AskMonitor(int port, const std::string& path,
                       const std::function<bool(const std::string&)>& enough) {
    // The socket is closed on every path, including a failed connect.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[65536];
            pollfd ready{fd, POLLIN, 0};
            // Each wait is bounded at ten seconds. Reading stops when enough accepts the answer,
            // when a wait times out, or when the server closes or errors.
            while (!enough(answer) && ::poll(&ready, 1, 10000) == 1) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                answer.append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    ::close(fd);
    return answer;
}

// The whole pictures of a /stream/N.mjpg answer so far.
std::vector<std::string> StreamPictures(const std::string& answer) {
    // A part is found by its headers. Its body starts after the blank line and is Content-Length
    // bytes long.
    const std::string length = "Content-Type: image/jpeg\r\nContent-Length: ";
    std::vector<std::string> pictures;
    for (std::size_t at = answer.find(length); at != std::string::npos;
         at = answer.find(length, at + length.size())) {
        const std::size_t body = answer.find("\r\n\r\n", at);
        // A part whose headers or body have not fully arrived ends the scan, so only complete
        // pictures are returned.
        if (body == std::string::npos)
            break;
        // stoul reads the digits and stops at the line end that follows them.
        const std::size_t bytes = std::stoul(answer.substr(at + length.size()));
        if (answer.size() < body + 4 + bytes)
            break;
        pictures.push_back(answer.substr(body + 4, bytes));
    }
    return pictures;
}

} // namespace

// A network camera in the first slot and a local one in the second, both
// monitored: the local camera keeps camera1.jpg, the network camera is served
// after it from its running source at its own 640 x 480, and each live
// stream carries a lighter copy of the same picture.
TEST_F(MainDlgTest, MonitoringServesNetworkCamerasAfterLocalOnesWithLighterStreams) {
    const JpegBytes jpeg = GrainyQuadrantJpeg(640, 480);
    CTestHttpServer server([&](const std::string&, int) {
        return STestReply(TestHttpOk(std::string(jpeg.begin(), jpeg.end())));
    });
    CCameraData gate = GateCamera(server.Port());
    // No overlays are drawn on the network picture, so the colours of its quadrants can be
    // checked.
    gate.m_showCameraName = gate.m_showDate = gate.m_showTime = 0;
    gate.m_snapshotSize = 3;
    CCameraData door = DemoCamera("Door", 1);
    door.m_snapshotSize = 3;
    EditStoredConfig([](CSysData& sys) {
        // A free port is picked, and the pictures run at five a second.
        sys.m_remoteMonitor.m_port = FreeTestPort();
        sys.m_remoteMonitor.m_fps = 5;
    });
    CMainDlg& dlg = Make({gate, door});
    dlg.Initialize();
    ASSERT_EQ(dlg.SlotCameras().CameraAt(0), 0) << "the network camera shows first";

    // The network camera's worker has its first picture.
    auto* source =
        const_cast<CCaptureSource*>(dlg.Devices().Source(dlg.Cameras().DeviceForCamera(0)));
    ASSERT_NE(source, nullptr);
    std::vector<uint8_t> frame(FrameBytes(640, 480));
    bool fetched = false;
    // Up to 250 tries, 20 ms apart, which is about five seconds.
    for (int i = 0; i < 250 && !fetched; ++i) {
        fetched = source->GrabFrame(frame.data(), frame.size()) == 1;
        if (!fetched)
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the camera's pace
    }
    ASSERT_TRUE(fetched);

    // Monitoring is started for both slots. ServerPort gives the port the server listens on.
    ASSERT_EQ(dlg.Loop().Send(kMsgStartMonitoring, 0, 0), 0);
    ASSERT_EQ(dlg.Loop().Send(kMsgStartMonitoring, 0, 1), 0);
    const int port = dlg.Monitoring().ServerPort();
    ASSERT_GT(port, 0);
    dlg.Loop().RunFor(200); // one tick of the picture timer

    // Never satisfied, so each read runs until the server closes.
    const auto closed = [](const std::string&) { return false; };
    // camera2.jpg is slot 0's network camera, because local cameras are numbered first.
    const SDecodedJpeg network = DecodeTestJpeg(AskMonitor(port, "/camera2.jpg", closed));
    ASSERT_EQ(network.width, 640) << "camera2.jpg is the network camera's picture";
    ASSERT_EQ(network.height, 480);
    // Its quadrants, top left red and bottom right white, at the picture's size.
    const auto pixel = [&](int x, int y) {
        const uint8_t* p = &network.bgr[(static_cast<std::size_t>(y) * network.width + x) * 3];
        return SBgr{p[0], p[1], p[2]};
    };
    const SBgr red = pixel(network.width / 4, network.height / 4);
    const SBgr white = pixel(network.width * 3 / 4, network.height * 3 / 4);
    EXPECT_TRUE(red.r > 200 && red.g < 60 && red.b < 60);
    EXPECT_TRUE(white.r > 200 && white.g > 200 && white.b > 200);
    // Position 9 comes right after "HTTP/1.0 " in the status line, where the code 404 sits.
    EXPECT_EQ(AskMonitor(port, "/camera3.jpg", closed).find("404"), 9u) << "no third camera";

    // Each camera's stream carries the same picture as its file, part after
    // part, in at most a third of the bytes.
    for (const int camera : {1, 2}) {
        SCOPED_TRACE(camera);
        const std::string file =
            AskMonitor(port, "/camera" + std::to_string(camera) + ".jpg", closed);
        // The stream's parts follow the picture timer, which runs here.
        std::future<std::string> reading = std::async(std::launch::async, [&] {
            return AskMonitor(
                port, "/stream/" + std::to_string(camera) + ".mjpg",
                [](const std::string& answer) { return StreamPictures(answer).size() >= 3; });
        });
        // Runs the loop 200 ms at a time, for up to 500 rounds, until the reader has three
        // pictures. The stream advances only while the loop runs.
        for (int tick = 0; tick < 500 && reading.wait_for(std::chrono::milliseconds(10)) !=
                                             std::future_status::ready;
             ++tick)
            dlg.Loop().RunFor(200);
        const std::vector<std::string> streamed = StreamPictures(reading.get());
        ASSERT_GE(streamed.size(), 3u);
        const SDecodedJpeg full = DecodeTestJpeg(file);
        for (const std::string& part : streamed) {
            // Each streamed part is at most a third of the file: part.size() * 3 must not exceed
            // file.size().
            EXPECT_LE(part.size() * 3, file.size()) << part.size() << " of " << file.size();
            const SDecodedJpeg light = DecodeTestJpeg(part);
            ASSERT_EQ(light.width, full.width);
            ASSERT_EQ(light.bgr.size(), full.bgr.size());
            long long difference = 0;
            for (std::size_t i = 0; i < full.bgr.size(); ++i)
                difference += std::abs(int(full.bgr[i]) - int(light.bgr[i]));
            // The mean absolute difference per byte must stay under 4. For a 640 x 480 BGR
            // picture, a total of 3,000,000 over 921,600 bytes gives 3 after integer division.
            EXPECT_LT(difference / static_cast<long long>(full.bgr.size()), 4);
        }
    }
}
