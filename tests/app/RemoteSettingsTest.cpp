// The remote services' settings doors of the controller: what "OK" of each
// dialog stores, and what the running web server does after it, checked
// with real HTTP requests on 127.0.0.1.
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "config/SysDataFile.h"
#include "support/AnsweringNotifier.h"
#include "support/DemoCamera.h"
#include "support/FakeWindowHost.h"
#include "support/ManualTickPacer.h"
#include "support/TestFilesAndSockets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Window host that only counts how often each remote settings dialog was asked to open, so the
// tests can check that a message reached the dialog step without any real window.
class CSettingsHost : public CFakeWindowHost {
public:
    void ShowMonitorSettings() override { ++monitor; }
    void ShowRemoteReportSettings() override { ++report; }
    void ShowRemoteControlSettings() override { ++control; }
    void ShowRemoteClientSettings() override { ++client; }
    int monitor = 0;
    int report = 0;
    int control = 0;
    int client = 0;
};

// The exact question the notifier is shown before the monitor settings dialog; the first test
// expects it twice, once for the cancelled try and once for the accepted one.
constexpr const char* kAskText = "If you open this setting dialog, the remote video monitoring "
                                 "service will be stopped.Would you like to continue?";

class RemoteSettingsTest : public ::testing::Test {
protected:
    // Each test gets its own folder, named from the process id and the test name, so parallel or
    // earlier runs share no settings. A settings file with one demo camera and a free port is
    // stored before the controller is built, so Initialize loads exactly this setup.
    RemoteSettingsTest() {
        m_folder = fs::temp_directory_path() /
                   ("vigilo-remote-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_clock.SetLocal(2026, 3, 5, 9, 7, 2);
        m_port = FreeTestPort();
        CSysDataFile file(m_folder.string(), false);
        file.m_sysData.AddCamera(DemoCamera("Door", 1));
        file.m_sysData.m_remoteMonitor.m_port = m_port;
        // Store must return 1 here, or the controller would start without the camera and port the
        // tests rely on.
        EXPECT_EQ(file.Store(), 1);

        SMainDlgOptions options;
        options.programFolder = m_folder.string();
        options.demo = true;
        options.autostartConfigHome = (m_folder / "config").string();
        options.devices.platformScan = [](SCaptureDeviceInfo(&table)[kSlotCount], bool withDemo,
                                          int* errorCode) {
            return ScanCaptureDevices(table, {}, withDemo, errorCode);
        };
        // The display clock's thread gets a CManualPacer, so it is paced by the test rather than
        // by a real timer.
        options.devices.displayClock = [] {
            return std::make_unique<CPeriodicThread>(std::make_unique<CManualPacer>());
        };
        m_dlg = std::make_unique<CMainDlg>(options, m_clock, m_notifier);
        // The host is attached before Initialize so that any dialog request made during startup
        // already reaches the counting host.
        m_dlg->SetWindowHost(&m_host);
        m_dlg->Initialize();
    }
    // Teardown order matters: the controller exits and lets go of the host before it is destroyed,
    // and only then is the folder removed, so nothing still running writes into a deleted folder.
    ~RemoteSettingsTest() override {
        m_dlg->Exit(false);
        m_dlg->SetWindowHost(nullptr);
        m_dlg.reset();
        fs::remove_all(m_folder);
    }

    // What the settings file holds now.
    CSysData Stored() const {
        // A second CSysDataFile reads the file afresh, so the tests see what reached disk rather
        // than the controller's copy in memory.
        CSysDataFile file(m_folder.string(), false);
        EXPECT_EQ(file.Load(), 1);
        return file.m_sysData;
    }

    // A bare HTTP/1.0 request needs no Host header; the whole reply comes back, status line first.
    static std::string Get(int port, const std::string& path = "/") {
        return Exchange(port, "GET " + path + " HTTP/1.0\r\n\r\n");
    }

    fs::path m_folder;
    int m_port = 0;
    CManualClock m_clock;
    CTextAnsweringNotifier m_notifier;
    CSettingsHost m_host;
    std::unique_ptr<CMainDlg> m_dlg;
};

TEST_F(RemoteSettingsTest, OkRestartsMonitoringOnTheNewPortWithTheNewPage) {
    ASSERT_EQ(m_dlg->Loop().Send(kMsgStartMonitoring, 0, 0), 0);
    const std::string before = Get(m_port);
    ASSERT_EQ(before.rfind("HTTP/1.0 200 OK", 0), 0u) << before;
    // With the stored defaults, the served page has together set to false; the later edit to
    // browser way 2 turns it true.
    EXPECT_NE(before.find("const together = false;"), std::string::npos) << "way 1 pulls pictures";

    // Cancel on the question: nothing stops and no dialog opens.
    m_notifier.answer = false;
    // A refused question makes Send return -1 and leaves the server running.
    EXPECT_EQ(m_dlg->Loop().Send(kMsgMonitoringSettings), -1);
    EXPECT_EQ(m_host.monitor, 0);
    EXPECT_TRUE(m_dlg->Monitoring().IsMonitored(0));

    m_notifier.answer = true;
    EXPECT_EQ(m_dlg->Loop().Send(kMsgMonitoringSettings), 0);
    // Both sends showed the same question, so it is asked before the answer is looked at.
    EXPECT_EQ(m_notifier.asked, (std::vector<std::string>{kAskText, kAskText}));
    EXPECT_EQ(m_host.monitor, 1);
    EXPECT_FALSE(m_dlg->Monitoring().IsServerRunning()) << "stopped before the dialog shows";

    const int newPort = FreeTestPort();
    CRemoteMonitorData edited = m_dlg->SysData().m_remoteMonitor;
    edited.m_port = newPort;
    edited.m_browserWay = 2;
    // ApplyMonitorSettings plays the dialog's OK: it stores the edit, rewrites the page and starts
    // serving again on the new port.
    m_dlg->ApplyMonitorSettings(edited);

    EXPECT_TRUE(m_dlg->Monitoring().IsMonitored(0));
    EXPECT_EQ(m_dlg->Monitoring().ServerPort(), newPort);
    const std::string after = Get(newPort);
    ASSERT_EQ(after.rfind("HTTP/1.0 200 OK", 0), 0u) << after;
    EXPECT_NE(after.find("const together = true;"), std::string::npos)
        << "default.htm was rewritten from the whole-page template";
    // A refused connection shows the old listener was closed, not just joined by a second one.
    EXPECT_LT(ConnectTo(m_port), 0) << "the old port is free";
    const CSysData stored = Stored();
    EXPECT_EQ(stored.m_remoteMonitor.m_port, newPort);
    EXPECT_EQ(stored.m_remoteMonitor.m_browserWay, 2);
}

// ApplyMonitorSettings called directly, without the message step, still moves a running server. No
// question is ever asked, because only kMsgMonitoringSettings asks.
TEST_F(RemoteSettingsTest, TheDoorAloneMovesARunningServerAndDisablingStopsIt) {
    ASSERT_EQ(m_dlg->Loop().Send(kMsgStartMonitoring, 0, 0), 0);
    const int newPort = FreeTestPort();
    CRemoteMonitorData edited = m_dlg->SysData().m_remoteMonitor;
    edited.m_port = newPort;
    m_dlg->ApplyMonitorSettings(edited);
    EXPECT_EQ(Get(newPort).rfind("HTTP/1.0 200 OK", 0), 0u);

    edited.m_monitoringEnabled = 0;
    m_dlg->ApplyMonitorSettings(edited);
    EXPECT_FALSE(m_dlg->Monitoring().IsServerRunning());
    EXPECT_LT(ConnectTo(newPort), 0);
    EXPECT_EQ(Stored().m_remoteMonitor.m_monitoringEnabled, 0);

    // Enabled again: what the disabling stopped stays stopped.
    edited.m_monitoringEnabled = 1;
    m_dlg->ApplyMonitorSettings(edited);
    // Turning monitoring back on only stores the flag; it does not restart the server that the
    // disabling stopped.
    EXPECT_FALSE(m_dlg->Monitoring().IsServerRunning());
    EXPECT_TRUE(m_notifier.asked.empty());
}

TEST_F(RemoteSettingsTest, ClientSettingsAskForTheLoginAtOnceAndTheKeyIsStoredWithItsFile) {
    ASSERT_EQ(m_dlg->Loop().Send(kMsgStartMonitoring, 0, 0), 0);
    // The client settings message opens its dialog without stopping the server, since m_port still
    // answers afterwards.
    EXPECT_EQ(m_dlg->Loop().Send(kMsgRemoteClientSettings), 0);
    EXPECT_EQ(m_host.client, 1);
    CRemoteMonitorData edited = m_dlg->SysData().m_remoteMonitor;
    edited.m_authEnabled = 1;
    edited.m_userName = "guard";
    edited.m_password = "s3cret";
    edited.m_cameraList = {"Door"};
    // The login takes effect on the running server at once. The page carries the password field,
    // and the client list refuses with the error text when no user name or password is given.
    m_dlg->ApplyRemoteClientSettings(edited);
    const std::string page = Get(m_port);
    EXPECT_TRUE(fs::exists(fs::path(edited.m_homeDir) / "auth_first.htm"))
        << "the login pages are copied when the login is turned on";
    EXPECT_NE(page.find("id=\"pass\""), std::string::npos) << page.substr(0, 400);
    EXPECT_EQ(Get(m_port, "/clientlist?x").find("Error:Require user name and password."), 0u);

    // CreateRemoteKeyFile writes the key file and stores the settings as well. The stored file
    // therefore holds the enabled key, equal to the one in memory, together with the client
    // settings applied before.
    const SKeyFileResult made = m_dlg->CreateRemoteKeyFile();
    ASSERT_TRUE(made.ok) << made.message;
    const std::string keyFile = ReadTestFile(m_dlg->KeyFilePath());
    EXPECT_EQ(keyFile.rfind("Vigilo-", 0), 0u);
    const CSysData stored = Stored();
    EXPECT_EQ(stored.m_remoteMonitor.m_keyEnabled, 1);
    EXPECT_EQ(stored.m_remoteMonitor.m_key, m_dlg->SysData().m_remoteMonitor.m_key);
    EXPECT_EQ(stored.m_remoteMonitor.m_userName, "guard");
    EXPECT_EQ(stored.m_remoteMonitor.m_cameraList, (std::vector<std::string>{"Door"}));
}

TEST_F(RemoteSettingsTest, ReportSettingsRewriteTheWebFilesAndBothAreStored) {
    // The report and control dialogs open without monitoring having been started.
    EXPECT_EQ(m_dlg->Loop().Send(kMsgReportSettings), 0);
    EXPECT_EQ(m_dlg->Loop().Send(kMsgControlSettings), 0);
    EXPECT_EQ(m_host.report, 1);
    EXPECT_EQ(m_host.control, 1);
    const fs::path page = fs::path(m_dlg->SysData().m_remoteMonitor.m_homeDir) / "default.htm";
    // The page is deleted first, so finding it again after the apply proves the report settings
    // rewrote the web files.
    fs::remove(page);

    CRemoteAccessData report = m_dlg->SysData().m_remoteAccess;
    report.m_reportScheduledOnly = 1;
    report.m_reportSchedulers = {"Monday|08:00|17:30"};
    m_dlg->ApplyRemoteReportSettings(report);
    EXPECT_TRUE(fs::exists(page));
    EXPECT_EQ(Stored().m_remoteAccess.m_reportSchedulers, report.m_reportSchedulers);

    fs::remove(page);
    // This copy is taken after the report apply, so it already carries the report schedulers. That
    // is why they are still stored after the control apply.
    CRemoteAccessData control = m_dlg->SysData().m_remoteAccess;
    control.m_controlEnabled = 1;
    control.m_controlSchedulers = {"Sunday|00:00|01:00"};
    m_dlg->ApplyRemoteControlSettings(control);
    const CSysData stored = Stored();
    EXPECT_EQ(stored.m_remoteAccess.m_controlEnabled, 1);
    EXPECT_EQ(stored.m_remoteAccess.m_controlSchedulers, control.m_controlSchedulers);
    EXPECT_EQ(stored.m_remoteAccess.m_reportSchedulers, report.m_reportSchedulers);
}

} // namespace
