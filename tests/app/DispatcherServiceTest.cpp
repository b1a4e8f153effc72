/*
 * Runs the real camera set-up, alert services, recording state and dispatcher together over Demo
 * Camera devices in virtual time, and checks what the event log records. Each test adds cameras
 * and calls StartAll to register routes and start the components. It then sends
 * kMsgStartAlertServices and alternates Show, which sets the grey level, grabs frames and runs the
 * loop, with checks on log lines and alert locks. The tests cover the sound alert and its lock
 * delay, starting every slot, scheduler entries with and without a route for monitoring, the
 * lighting guard, and mask files written or damaged on disk.
 */
#include "app/DispatcherService.h"
#include "alerts/AlertFakes.h"
#include "app/AlertServices.h"
#include "app/CameraSetup.h"
#include "app/EventLoop.h"
#include "app/LocalAlertsService.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "app/MotionMasks.h"
#include "app/RecordingState.h"
#include "app/UserNotifier.h"
#include "config/SysData.h"
#include "files/FreeSpace.h"
#include "log/EventLog.h"
#include "support/DemoCamera.h"
#include "support/GreySource.h"
#include "support/ManualTickPacer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The real camera set-up, alert services, local alerts and dispatcher as the
// controller wires them, over Demo Camera devices whose sources show a grey
// level the test sets, in virtual time.
class DispatcherServiceTest : public ::testing::Test {
protected:
    DispatcherServiceTest() {
        // The folder name carries the process id and the test name, so separate tests do not share
        // mask or alert files.
        m_folder = fs::temp_directory_path() /
                   ("vigilo-dispatch-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
        // Local time is set to the date and minute that the scheduler entries below name.
        m_clock.SetLocal(2026, 3, 5, 9, 7, 2);
        m_log.SetClock(&m_clock);
        // With alerting on start-up off, the services start only through kMsgStartAlertServices or
        // an explicit call.
        m_sys.m_general.m_alertOnStartup = 0;
    }
    ~DispatcherServiceTest() override {
        // Components are stopped in the reverse of their start order; any timers left are then
        // stopped before the folder is removed.
        for (auto it = m_components.rbegin(); it != m_components.rend(); ++it) {
            (*it)->Stop();
        }
        m_loop.StopAllTimers();
        fs::remove_all(m_folder);
    }

    void AddCamera(const std::string& name, int device, bool fires = true) {
        CCameraData camera = DemoCamera(name, device + 1);
        // Snapshots are off and the sound alert is on, so a detected motion shows up as the
        // playing-sound log line.
        camera.m_motionSnapshot = 0;
        camera.m_motionSound = 1;
        camera.m_sensitivity = 9;
        // A camera that does not fire has all three of its fire switches cleared.
        if (!fires) {
            camera.m_fireByMotion = camera.m_fireByPeriod = camera.m_fireByScheduler = 0;
        }
        m_sys.AddCamera(camera);
    }

    void StartAll() {
        // The masks and the source factory are set first; routes are registered and the loop
        // handler is set before any component starts, so messages sent during start-up are routed.
        m_dispatch.SetMotionMasks(Masks());
        m_cameras.Devices().SetSourceFactory([this](const std::string&) {
            // Every source reads the shared atomic level, so Show changes what all devices grab
            // from then on.
            return std::make_unique<CGreySource>(m_level, SFrameSize{64, 48});
        });
        for (CComponent* component : m_components) {
            component->RegisterRoutes(m_router);
        }
        m_loop.SetHandler([this](unsigned message, intptr_t w, intptr_t l) {
            return m_router.Route(message, w, l);
        });
        for (CComponent* component : m_components) {
            component->Start();
        }
    }

    // The display refresh grabs the newest pictures; then `ms` of the loop.
    void Show(int level, int ms) {
        m_level = level;
        // Grabbing before the loop runs gives the camera tick the new picture within that run.
        m_cameras.Devices().RefreshFrames();
        m_loop.RunFor(ms);
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const std::string& line : m_log.Lines()) {
            // Drops everything up to the first '|'; a line without one stays whole, because npos +
            // 1 wraps to 0.
            texts.push_back(line.substr(line.find('|') + 1));
        }
        return texts;
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const std::string& line : Texts()) {
            // Counts only lines that match the whole text exactly.
            n += line == text;
        }
        return n;
    }

    fs::path m_folder;
    CManualClock m_clock;
    CEventLoop m_loop{m_clock};
    CSysData m_sys;
    CEventLog m_log;
    CSilentNotifier m_notifier;
    CMessageRouter m_router;
    std::atomic<int> m_level{90};
    CFakeSoundOutput* m_sound = nullptr;
    // Passed to the components as their way to write a log line.
    std::function<void(const std::string&)> m_addLine = [this](const std::string& text) {
        m_log.AddLogLine("Local", text);
    };
    SDeviceHooks m_hooks{
        [](SCaptureDeviceInfo (&table)[kSlotCount], bool withDemo, int* errorCode) {
            return ScanCaptureDevices(table, {}, withDemo, errorCode);
        },
        [] { return std::make_unique<CPeriodicThread>(std::make_unique<CManualPacer>()); },
        {}};
    // Members are built in declaration order, so each service here is constructed after the
    // members it takes.
    CCameraSetup m_cameras{m_sys, m_clock, m_notifier, m_loop, true, m_hooks, m_addLine};
    CRecordingState m_recording{m_loop};
    CAlertServices m_alerts{m_cameras.Slots(), m_sys, m_recording, m_loop, m_addLine};
    CLocalAlertsService m_local{
        m_sys, m_cameras.Slots(), m_cameras.Devices(), m_folder.string(), m_log, m_clock, [this] {
            // Uses the real platform parts except two: a fake sound output, kept through m_sound,
            // and a fake free-space check built with 1 << 30.
            SLocalAlertPlatform platform = SLocalAlertPlatform::Real();
            auto sound = std::make_unique<CFakeSoundOutput>();
            m_sound = sound.get();
            platform.soundOutput = std::move(sound);
            platform.freeSpace = std::make_unique<CFakeFreeSpace>(1 << 30);
            return platform;
        }()};
    CDispatcherService m_dispatch{m_sys,  m_clock,  m_cameras, m_alerts, m_local.Actions(),
                                  m_loop, m_addLine};
    // Made on first use: the folder is known only once the fixture is built.
    CMotionMasks& Masks() {
        if (!m_masks) {
            m_masks = std::make_unique<CMotionMasks>(m_folder.string(), m_addLine);
        }
        return *m_masks;
    }
    std::unique_ptr<CMotionMasks> m_masks;
    // The local alerts are used, not started: their start-up sweeps folders.
    std::vector<CComponent*> m_components{&m_cameras, &m_alerts, &m_recording, &m_dispatch};
};

} // namespace

TEST_F(DispatcherServiceTest, MotionOnTheTimersPlaysTheSoundAndItsLockCountsDownOnTheSecond) {
    AddCamera("Door", 0);
    StartAll();
    m_loop.Send(kMsgStartAlertServices, 0, 0);
    // Starting the services starts the camera tick timer.
    ASSERT_TRUE(m_loop.IsTimerRunning(kTimerCameraTick));

    Show(90, 250); // the first frame becomes the reference
    EXPECT_EQ(Count("[Motion Detection] Door-starts the playing sound alert."), 0);
    // The step from grey 90 to 200 is motion: the sound alert starts once and its lock is held.
    Show(200, 100);
    EXPECT_EQ(Count("[Motion Detection] Door-starts the playing sound alert."), 1);
    EXPECT_EQ(m_alerts.Locks(0)[int(EAlertKind::Sound)], 1);

    // Delay 2 s: still locked at the next change 1 s on, released after 3.
    Show(90, 1000);
    EXPECT_EQ(Count("[Motion Detection] Door-starts the playing sound alert."), 1);
    // Now past the 3 s mark, the lock is free, so the next change plays the sound a second time.
    m_loop.RunFor(2000);
    EXPECT_EQ(m_alerts.Locks(0)[int(EAlertKind::Sound)], 0);
    Show(200, 100);
    EXPECT_EQ(Count("[Motion Detection] Door-starts the playing sound alert."), 2);
}

TEST_F(DispatcherServiceTest, StartingOnEverySlotIgnoresTheStartUpSwitchAndSlotsAlreadyOn) {
    AddCamera("Door", 0);
    AddCamera("Idle", 1, /*fires*/ false);
    StartAll();
    EXPECT_FALSE(m_alerts.AnyOn()) << "alert on start-up is off";
    m_loop.Send(kMsgStartAlertServices, 0, 0);

    // Switches on every slot that holds a camera, whatever its fire switches say, and logs one
    // success line per camera.
    StartAlertServicesOnEverySlot(m_alerts, m_cameras.Slots(), m_loop);
    EXPECT_TRUE(m_alerts.IsOn(0));
    EXPECT_TRUE(m_alerts.IsOn(1)) << "whatever its fire switches say";
    EXPECT_FALSE(m_alerts.IsOn(2)) << "an empty slot";
    EXPECT_EQ(Count("Start the alert services for the camera - Door successfully."), 1);
    EXPECT_EQ(Count("Start the alert services for the camera - Idle successfully."), 1);
}

TEST_F(DispatcherServiceTest, ASchedulerMonitoringStartFailsWhileNoComponentOwnsIt) {
    AddCamera("Door", 0);
    // The entry names the clock's own minute, so it fires within the first second.
    m_sys.GetCamera(0).m_schedulerEnabled = 1;
    m_sys.GetCamera(0).m_schedulerList = {"2026-03-05|09:07|Start Remote Video Monitoring|Ready"};
    StartAll();
    m_loop.Send(kMsgStartAlertServices, 0, 0);
    // No component routes kMsgStartMonitoring, so the dispatcher logs the disabled-setting
    // failure.
    m_loop.RunFor(1000);
    EXPECT_EQ(Count("[Scheduler Fire] Door- Failed to start Remote Video Monitoring.Because it "
                    "is disable by Remote Video Monitoring Setting."),
              1);
}

TEST_F(DispatcherServiceTest, ASchedulerMonitoringStartGoesToTheComponentThatOwnsIt) {
    AddCamera("Door", 0);
    m_sys.GetCamera(0).m_schedulerEnabled = 1;
    m_sys.GetCamera(0).m_schedulerList = {"2026-03-05|09:07|Start Remote Video Monitoring|Ready"};
    std::vector<intptr_t> started;
    // Added before StartAll, so this route is in place when the entry fires; the slot arrives as
    // the second parameter.
    m_router.Add(kMsgStartMonitoring, [&](intptr_t, intptr_t slot) {
        started.push_back(slot);
        return 0L;
    });
    StartAll();
    m_loop.Send(kMsgStartAlertServices, 0, 0);
    m_loop.RunFor(1000);
    EXPECT_EQ(started, (std::vector<intptr_t>{0}));
    EXPECT_EQ(Count("[Scheduler Fire] Door- Starts Remote Video Monitoring"), 1);
}

TEST_F(DispatcherServiceTest, ALightingChangeAboveTheGuardStartsNoAlertAndRenewsTheReference) {
    AddCamera("Door", 0);
    const std::string played = "[Motion Detection] Door-starts the playing sound alert.";
    const std::string lighting = "[Motion Detection] Door-a lighting change (100.0% of the "
                                 "picture changed) is not taken for motion; the reference "
                                 "picture is renewed.";
    // Stores no mask image and a guard of 90 for the camera before the components start.
    ASSERT_EQ(Masks().Store(m_sys.GetCamera(0), nullptr, 90), "");
    StartAll();
    m_loop.Send(kMsgStartAlertServices, 0, 0);

    Show(90, 250);
    Show(200, 100); // the lamp goes on: all of the picture changed
    EXPECT_EQ(Count(played), 0);
    EXPECT_EQ(Count(lighting), 1);
    Show(200, 500);
    EXPECT_EQ(Count(lighting), 1) << "the new lighting is the reference";

    // A flickering lamp writes one line a minute.
    Show(90, 100);
    Show(200, 100);
    EXPECT_EQ(Count(played), 0);
    EXPECT_EQ(Count(lighting), 1);
    // Once a minute has passed, the next lighting change is logged again.
    m_loop.RunFor(60000);
    Show(90, 100);
    EXPECT_EQ(Count(lighting), 2);

    // Off again: the same change is motion.
    ASSERT_EQ(Masks().Store(m_sys.GetCamera(0), nullptr, 0), "");
    Show(200, 100);
    EXPECT_EQ(Count(played), 1);
}

TEST_F(DispatcherServiceTest, AMaskWrittenBesideTheSettingsIsFollowedOnTheNextTick) {
    AddCamera("Door", 0);
    const std::string played = "[Motion Detection] Door-starts the playing sound alert.";
    StartAll();
    m_loop.Send(kMsgStartAlertServices, 0, 0);
    Show(90, 250);

    // Written as vigilo-config writes it, while the program runs: the whole
    // picture ignored, so nothing it shows is motion.
    SMaskImage all = SMaskImage::Examined(8, 6);
    std::fill(all.pixels.begin(), all.pixels.end(), SMaskImage::kIgnored);
    std::string error;
    ASSERT_TRUE(CCameraMaskFiles(m_folder.string()).StoreMask(m_sys.GetCamera(0), all, error))
        << error;
    // The next tick reads the new mask, and the change it hides plays no sound.
    Show(200, 100);
    EXPECT_EQ(Count(played), 0);

    ASSERT_TRUE(CCameraMaskFiles(m_folder.string()).ClearMask(m_sys.GetCamera(0), error));
    Show(200, 100);
    EXPECT_EQ(Count(played), 1) << "without the mask the change is motion";
}

TEST_F(DispatcherServiceTest, ADamagedMaskFileIsLoggedOnceAndLeavesTheCameraUnmasked) {
    AddCamera("Door", 0);
    fs::create_directories(m_folder / "masks");
    const std::string path = CCameraMaskFiles(m_folder.string()).MaskPath(m_sys.GetCamera(0));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The header claims 640x480 pixels of 8 bits but only a few bytes follow, so reading it fails
    // as truncated.
    std::fputs("P5\n640 480\n255\nshort", file);
    std::fclose(file);
    StartAll();
    m_loop.Send(kMsgStartAlertServices, 0, 0);
    Show(90, 250);
    // The camera still detects the change as if it had no mask.
    Show(200, 500);
    EXPECT_EQ(Count("[Motion Detection] Door-starts the playing sound alert."), 1);
    int refused = 0;
    // The refusal line is matched by two fragments, so the path between them may vary.
    for (const std::string& line : Texts())
        refused += line.find("the detection mask is not used: ") != std::string::npos &&
                   line.find("the PGM image is truncated") != std::string::npos;
    EXPECT_EQ(refused, 1);
}
