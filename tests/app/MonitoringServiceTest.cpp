#include "app/MonitoringService.h"
#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "app/MonitoringAddress.h"
#include "app/SlotCameras.h"
#include "app/UserNotifier.h"
#include "app/ViewState.h"
#include "config/SysData.h"
#include "files/SmallVolume.h"

#include "support/AnsweringNotifier.h"
#include "support/TestFilesAndSockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string MakeFolder() {
    char pattern[] = "/tmp/vigilo-monitoring-XXXXXX";
    return ::mkdtemp(pattern) ? pattern : "";
}

// The monitoring component with a real loop on a manual clock, reached
// through its messages as the controller routes them.
class MonitoringServiceTest : public ::testing::Test {
protected:
    MonitoringServiceTest() {
        m_sys.m_remoteMonitor.m_port = FreeTestPort();
        m_sys.m_remoteMonitor.m_fps = 4;
        for (int i = 0; i < 3; ++i) {
            CCameraData camera;
            camera.m_name = "Cam" + std::to_string(i);
            camera.SetWebcam();
            camera.m_captureIndex = i;
            m_sys.AddCamera(camera);
        }
        m_slots.AssignInOrder(m_sys.GetCameraCount());
        m_service.RegisterRoutes(m_router);
        m_loop.SetHandler([this](unsigned message, intptr_t w, intptr_t l) {
            return m_router.Route(message, w, l);
        });
        m_service.SetPictureWriter([this](int slot, const std::string& path, int, std::string&) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pictures.push_back(slot);
            std::ofstream(path) << "jpeg of slot " << slot;
            return true;
        });
    }
    ~MonitoringServiceTest() override {
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

    std::string m_folder = MakeFolder();
    CManualClock m_clock;
    CEventLoop m_loop{m_clock};
    CSysData m_sys{m_folder};
    CSlotCameras m_slots;
    CViewState m_view{m_slots, m_loop};
    CTextAnsweringNotifier m_notifier;
    std::vector<std::string> m_log;
    CMonitoringService m_service{
        m_slots, m_view, m_sys, m_loop, m_notifier, m_folder, [this](const std::string& text) {
            m_log.push_back(text);
        }};
    CMessageRouter m_router;
    std::mutex m_mutex;
    std::vector<int> m_pictures;
};

TEST_F(MonitoringServiceTest, MessagesStartPublishAndStop) {
    m_service.Start();
    // The shipped templates reached the program folder.
    EXPECT_TRUE(fs::exists(m_folder + "/sysdata/camera16-6.htm"));
    EXPECT_TRUE(fs::exists(m_folder + "/sysdata/auth_again.htm"));

    EXPECT_EQ(m_loop.Send(kMsgStartMonitoring, 0, 1), 0);
    EXPECT_TRUE(m_service.IsServerRunning());
    EXPECT_EQ(m_service.ServerPort(), m_sys.m_remoteMonitor.m_port);
    EXPECT_TRUE(m_loop.IsTimerRunning(kTimerPublishPictures));
    // Slot 0 is the current one and joins with the server.
    EXPECT_EQ(m_service.MonitoredCount(), 2);

    // Four pictures a second at 4 frames per second.
    m_loop.RunFor(1000);
    EXPECT_EQ(m_pictures, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
    std::ifstream picture(m_sys.m_remoteMonitor.m_homeDir + "/camera2.jpg");
    std::string text;
    std::getline(picture, text);
    EXPECT_EQ(text, "jpeg of slot 1");

    // At exit every slot stops and the timer with the server.
    m_service.Stop();
    EXPECT_FALSE(m_service.AnyMonitored());
    EXPECT_FALSE(m_service.IsServerRunning());
    EXPECT_FALSE(m_loop.IsTimerRunning(kTimerPublishPictures));
    EXPECT_EQ(m_log.back(), "Stop the Remote Video Monitoring for the camera - Cam1 successfully.");
}

TEST_F(MonitoringServiceTest, MonitorOptionStartsEveryOccupiedSlot) {
    m_service.Start();
    EXPECT_EQ(StartMonitoringForOccupiedSlots(m_loop, m_slots), 3);
    EXPECT_EQ(m_service.MonitoredCount(), 3);
    // No login is set: the first start, which starts the server, warns.
    const std::vector<std::string> expected = {
        "Start the Remote Video Monitoring for the camera - Cam0 successfully.",
        kOpenMonitoringWarning,
        "Start the Remote Video Monitoring for the camera - Cam1 successfully.",
        "Start the Remote Video Monitoring for the camera - Cam2 successfully."};
    EXPECT_EQ(m_log, expected);
    m_service.Stop();
}

// Monitoring that anyone on the network can watch is logged at each start of
// the server; a login, or a filter that lets only listed addresses in, is
// not open.
TEST_F(MonitoringServiceTest, AnOpenServerWarnsAtEachStart) {
    m_service.Start();
    const auto warnings = [this] {
        return std::count(m_log.begin(), m_log.end(), std::string(kOpenMonitoringWarning));
    };
    ASSERT_EQ(m_loop.Send(kMsgStartMonitoring, 0, 1), 0);
    ASSERT_EQ(m_loop.Send(kMsgStartMonitoring, 0, 2), 0);
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(m_service.OpenStarts(), 1);
    m_service.Stop();
    ASSERT_EQ(m_loop.Send(kMsgStartMonitoring, 0, 1), 0);
    EXPECT_EQ(warnings(), 2);
    m_service.Stop();

    m_sys.m_remoteMonitor.m_authEnabled = 1;
    ASSERT_EQ(m_loop.Send(kMsgStartMonitoring, 0, 1), 0);
    m_service.Stop();
    m_sys.m_remoteMonitor.m_authEnabled = 0;
    m_sys.m_remoteMonitor.m_ipFilterEnabled = 1;
    m_sys.m_remoteMonitor.m_ipFilterMode = 2;
    ASSERT_EQ(m_loop.Send(kMsgStartMonitoring, 0, 1), 0);
    m_service.Stop();
    EXPECT_EQ(warnings(), 2);
    EXPECT_EQ(m_service.OpenStarts(), 2);
}

TEST(MonitoringUrlsTest, EveryAddressWithThePortLoopbackLast) {
    EXPECT_EQ(MonitoringUrls({"127.0.0.1", "192.168.1.20", "10.0.0.5", "192.168.1.20"}, 8099),
              (std::vector<std::string>{"http://192.168.1.20:8099/", "http://10.0.0.5:8099/",
                                        "http://127.0.0.1:8099/"}));
    // The machine's own list has at least the loopback address, last.
    const std::vector<std::string> own = MonitoringUrls(18099);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.back().rfind("http://127.", 0), 0u) << own.back();
    EXPECT_EQ(own.back().substr(own.back().size() - 7), ":18099/");
}

TEST_F(MonitoringServiceTest, ScheduleTimerAndSettingsDialog) {
    m_sys.m_remoteMonitor.m_autoStart = 1;
    m_service.Start();
    EXPECT_TRUE(m_loop.IsTimerRunning(kTimerMonitoringSchedule));
    // Monday 13:00 is ticked: the half-minute tick starts the slots.
    m_sys.m_remoteMonitor.m_hourTable[1][13] = 1;
    m_clock.SetLocal(2011, 3, 7, 12, 59, 50);
    m_loop.RunFor(30000);
    EXPECT_EQ(m_service.MonitoredCount(), 3);

    // The settings dialog first asks; Cancel keeps everything running.
    m_notifier.answer = false;
    EXPECT_FALSE(m_service.BeforeSettingsDialog());
    EXPECT_EQ(m_service.MonitoredCount(), 3);
    m_notifier.answer = true;
    EXPECT_TRUE(m_service.BeforeSettingsDialog());
    EXPECT_FALSE(m_service.AnyMonitored());
    EXPECT_EQ(m_notifier.asked.size(), 2u);

    // Accepted with monitoring off: the web files are written, nothing runs.
    m_sys.m_remoteMonitor.m_monitoringEnabled = 0;
    m_service.SettingsAccepted();
    EXPECT_FALSE(m_service.IsServerRunning());
    EXPECT_TRUE(fs::exists(m_sys.m_remoteMonitor.m_homeDir + "/default.htm"));
    EXPECT_TRUE(m_notifier.shown.empty());
}

} // namespace

TEST_F(MonitoringServiceTest, WebFilesThatAFullDiskRefusesAreBlamedOnTheDisk) {
    m_service.Start();
    const std::string home = m_sys.m_remoteMonitor.m_homeDir;
    fs::create_directories(home);
    const int code = RunOnSmallVolume(home, 256, [&] {
        if (m_loop.Send(kMsgStartMonitoring, 0, 1) != 0)
            return 10;
        // The disk fills up while the pages are served; the exit rewrites them.
        FillVolume(home);
        m_service.Stop();
        const std::string told =
            "Failed to create the webserver files for the remote services: the disk of " + home +
            " is full";
        const bool logged = std::find(m_log.begin(), m_log.end(), told) != m_log.end();
        const bool corrupt =
            std::find(m_log.begin(), m_log.end(), CMonitorControl::kWebFilesFailed) != m_log.end();
        for (const std::string& line : m_log)
            std::fprintf(stderr, "%s\n", line.c_str());
        return logged && !corrupt ? 0 : corrupt ? 2 : 1;
    });
    if (code == kNoSmallVolume)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(code, 0) << "2: the exit blamed damaged files, 1: it said nothing";
}
