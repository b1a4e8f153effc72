// The remote services' settings dialogs over the real controller and window:
// each "OK" stores SysData.dat, each refusal is said and keeps the dialog
// open, and the monitoring dialog's question comes first while the service
// runs.
#include "ui/IpFilterDialog.h"
#include "ui/MonitorSettingsDialog.h"
#include "ui/RemoteAccessDialog.h"
#include "ui/RemoteClientDialog.h"
#include "ui/WeekdayWindowDialog.h"
#include "ui/WeekdayWindowTable.h"

#include "app/MainDlg.h"
#include "app/Messages.h"
#include "base/AppName.h"
#include "media/GuiApplication.h"
#include "support/DemoCamera.h"
#include "support/ManualTickPacer.h"
#include "support/TestFilesAndSockets.h"
#include "ui/HourGrid.h"
#include "ui/MainWindow.h"
#include "ui/QtLoopAdapter.h"
#include "ui/UiTestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Remembers every box; questions get `answer`.
class CRecordingNotifier : public CUserNotifier {
public:
    // Only the text is kept; the title and icon are dropped.
    void Show(const std::string&, const std::string& text, EIcon) override {
        shown.push_back(text);
    }
    // Each question is recorded and gets the fixed `answer`, so a test can refuse by setting it to
    // false first.
    bool Ask(const std::string&, const std::string& text, bool) override {
        asked.push_back(text);
        return answer;
    }
    std::vector<std::string> shown;
    std::vector<std::string> asked;
    bool answer = true;
};

// Presses the OK button of a dialog's button box, as a click does.
void PressOk(QDialog* dialog) {
    // The dialog's first button box is taken. If a dialog has no box or no OK button, the
    // assertion stops the test.
    auto* box = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QPushButton* ok = box->button(QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    ok->click();
}

class RemoteSettingsDialogsTest : public ::testing::Test {
protected:
    // Each test starts from an empty folder named after it, with the clock set to a fixed local
    // time.
    RemoteSettingsDialogsTest() {
        TestApplication();
        EnsureGuiApplication();
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_clock.SetLocal(2026, 3, 5, 9, 7, 2);
    }
    // Teardown goes in this order. The controller exits if it is still open and the window host is
    // detached before the window goes. The adapter, built over m_dlg->Loop(), is reset before the
    // controller that owns that loop.
    ~RemoteSettingsDialogsTest() override {
        if (m_dlg && !m_dlg->IsClosed()) {
            m_dlg->Exit(false);
        }
        if (m_dlg) {
            m_dlg->SetWindowHost(nullptr);
        }
        m_adapter.reset();
        m_window.reset();
        m_dlg.reset();
        fs::remove_all(m_folder);
    }

    void Make() {
        {
            // The scoped block stores SysData.dat and closes the file before the controller reads
            // it in Initialize().
            CSysDataFile file(m_folder.string(), false);
            CCameraData door = DemoCamera("Door", 1);
            door.m_motionSound = door.m_motionSnapshot = 0;
            file.m_sysData.AddCamera(door);
            file.m_sysData.m_general.m_showWelcome = 0;
            // A free port lets the monitoring server bind when a test starts it.
            file.m_sysData.m_remoteMonitor.m_port = FreeTestPort();
            ASSERT_EQ(file.Store(), 1);
        }
        SMainDlgOptions options;
        options.programFolder = m_folder.string();
        options.demo = true;
        options.autostartConfigHome = (m_folder / "config").string();
        // The scan is given an empty device list, so only the demo devices appear.
        options.devices.platformScan = [](SCaptureDeviceInfo(&table)[kSlotCount], bool withDemo,
                                          int* errorCode) {
            return ScanCaptureDevices(table, {}, withDemo, errorCode);
        };
        // The display clock runs on a manual pacer, so it never ticks on its own.
        options.devices.displayClock = [] {
            return std::make_unique<CPeriodicThread>(std::make_unique<CManualPacer>());
        };
        m_dlg = std::make_unique<CMainDlg>(options, m_clock, m_notifier);
        m_window = std::make_unique<CMainWindow>(*m_dlg, (m_folder / "window.ini").string());
        m_window->SetScreenSize([] { return SScreenSize{1280, 1024}; });
        m_dlg->SetWindowHost(m_window.get());
        // The adapter exists before Initialize(), so messages posted during start-up are
        // dispatched through Qt.
        m_adapter = std::make_unique<CQtLoopAdapter>(m_dlg->Loop());
        m_dlg->Initialize();
        Settle();
    }

    // Qt events are processed until the controller's loop has nothing pending. One more pass then
    // handles Qt events that the last handlers queued.
    void Settle() {
        ProcessEventsUntil([this] { return m_dlg->Loop().PendingCount() == 0; });
        QCoreApplication::processEvents();
    }

    // Posts the message that opens a dialog, lets it settle, then reads the window's held dialog
    // through the member pointer. The dynamic_cast gives null when no dialog is held, as when
    // opening is refused.
    template <typename Dialog>
    Dialog* Open(unsigned message, QDialog* (CMainWindow::*held)() const) {
        m_dlg->Loop().Post(message);
        Settle();
        return dynamic_cast<Dialog*>((m_window.get()->*held)());
    }

    // The settings are read fresh from disk, so the check covers what OK wrote, not the
    // controller's memory.
    CSysData Stored() const {
        CSysDataFile file(m_folder.string(), false);
        EXPECT_EQ(file.Load(), 1);
        return file.m_sysData;
    }

    // The process id and test name keep folders apart between parallel runs and between tests.
    fs::path m_folder = fs::temp_directory_path() /
                        ("vigilo-remotedlg-" + std::to_string(getpid()) + "-" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    CManualClock m_clock;
    CRecordingNotifier m_notifier;
    std::unique_ptr<CMainDlg> m_dlg;
    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<CQtLoopAdapter> m_adapter;
};

} // namespace

TEST_F(RemoteSettingsDialogsTest, MonitoringSettingsOkStoresEveryFieldAndTheFilter) {
    Make();
    auto* dialog =
        Open<CMonitorSettingsDialog>(kMsgMonitoringSettings, &CMainWindow::MonitorSettingsDialog);
    ASSERT_NE(dialog, nullptr);
    // Monitoring is not running, so opening asks nothing.
    EXPECT_TRUE(m_notifier.asked.empty()) << "nothing monitored, nothing to ask";
    EXPECT_EQ(dialog->windowTitle(), "Remote Video Monitoring Setting");
    EXPECT_EQ(dialog->IpFilterLine()->text(), "At this time, IP Filter is not used.");
    EXPECT_EQ(dialog->WayBox()->itemText(5),
              "Way6: Request once two seconds( for lower speed network)");
    EXPECT_EQ(dialog->PasswordBox()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dialog->HourGrid()->isEnabled()) << "until automatic start is ticked";

    // The refusals keep the dialog open and change nothing.
    const std::string home = dialog->HomeBox()->text().toStdString();
    dialog->HomeBox()->clear();
    PressOk(dialog);
    EXPECT_EQ(m_notifier.shown.back(),
              "Sorry,home dir must be selected.Please click the browse button.");
    EXPECT_TRUE(dialog->isVisible());
    // The picker stub returns the saved folder, so Browse fills the box without a real file
    // dialog.
    dialog->SetFolderPicker([home](const std::string&) { return home; });
    dialog->BrowseButton()->click();
    EXPECT_EQ(dialog->HomeBox()->text().toStdString(), home);

    // The IP filter: an address that is none and one listed twice are refused.
    CIpFilterDialog* filter = dialog->MakeIpFilterDialog();
    EXPECT_FALSE(filter->AddButton()->isEnabled()) << "until the switch is ticked";
    filter->EnableBox()->setChecked(true);
    for (const auto& [typed, refusal] : std::vector<std::pair<QString, std::string>>{
             {"300.1.1.1", CIpFilterAddDialog::kNotAnAddressText},
             {"192.168.1", CIpFilterAddDialog::kNotAnAddressText},
             {"192.168.001.5", ""},
             {"192.168.1.5", CIpFilterAddDialog::kAlreadyListedText}}) {
        CIpFilterAddDialog* add = filter->MakeAddDialog();
        add->AddressBox()->setText(typed);
        m_notifier.shown.clear();
        PressOk(add);
        EXPECT_EQ(m_notifier.shown,
                  refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{refusal})
            << typed.toStdString();
        // The test owns each add dialog it made and deletes it.
        delete add;
    }
    ASSERT_EQ(filter->List()->topLevelItemCount(), 1);
    EXPECT_EQ(filter->List()->topLevelItem(0)->text(0), "192.168.1.5");
    // Accepting the filter dialog is its Close button, and the summary line then counts one
    // address.
    filter->accept(); // "Close"
    EXPECT_EQ(dialog->IpFilterLine()->text(),
              "At this time, it will deny the requests from 1 IP addresses.");

    const int port = FreeTestPort();
    dialog->PortBox()->setText(QString::number(port));
    // Index 2 and index 3 are stored below as 3 and 4.
    dialog->FpsBox()->setCurrentIndex(2);
    dialog->WayBox()->setCurrentIndex(3);
    dialog->AuthBox()->setChecked(true);
    dialog->UserBox()->setText("guard");
    dialog->PasswordBox()->setText("s3cret");
    dialog->AutoStartBox()->setChecked(true);
    // Hour 13 of row 1 ticked here must appear as m_hourTable[1][13] == 1.
    dialog->HourGrid()->SetHour(1, 13, true);
    dialog->CheckedCamerasBox()->setChecked(true);
    EXPECT_TRUE(dialog->CameraBox(0)->isEnabled());
    EXPECT_EQ(dialog->CameraBox(0)->text(), "1: Door");
    dialog->CameraBox(0)->setChecked(true);
    PressOk(dialog);
    // OK's storing and the web-file rewrite run through the loop, so it is settled before the file
    // is read.
    Settle();

    const CRemoteMonitorData stored = Stored().m_remoteMonitor;
    EXPECT_EQ(stored.m_port, port);
    EXPECT_EQ(stored.m_fps, 3);
    EXPECT_EQ(stored.m_browserWay, 4);
    EXPECT_EQ(stored.m_authEnabled, 1);
    EXPECT_EQ(stored.m_userName, "guard");
    EXPECT_EQ(stored.m_password, "s3cret");
    EXPECT_EQ(stored.m_autoStart, 1);
    EXPECT_EQ(stored.m_hourTable[1][13], 1);
    EXPECT_EQ(stored.m_checkedCamerasOnly, 1);
    EXPECT_EQ(stored.m_autoCameraNames[0], "Door");
    EXPECT_EQ(stored.m_ipFilterEnabled, 1);
    EXPECT_EQ(stored.m_ipFilterMode, 1);
    // The one filter entry is stored with a leading field before the bar.
    EXPECT_EQ(stored.m_ipList, (std::vector<std::string>{"1|192.168.1.5"}));
    // auth_first.htm in the home folder shows that OK rewrote the web files.
    EXPECT_TRUE(fs::exists(fs::path(home) / "auth_first.htm")) << "the web files were rewritten";
}

TEST_F(RemoteSettingsDialogsTest, TheMonitoringDialogAsksFirstAndRunsAgainOnTheNewPortAfterOk) {
    Make();
    // Send() dispatches at once. A result of 0 means monitoring started.
    ASSERT_EQ(m_dlg->Loop().Send(kMsgStartMonitoring, 0, 0), 0);
    m_notifier.answer = false;
    // With the answer "no", no dialog is held, so Open returns null and monitoring keeps running.
    EXPECT_EQ(
        Open<CMonitorSettingsDialog>(kMsgMonitoringSettings, &CMainWindow::MonitorSettingsDialog),
        nullptr);
    ASSERT_EQ(m_notifier.asked.size(), 1u);
    EXPECT_EQ(m_notifier.asked[0], "If you open this setting dialog, the remote video monitoring "
                                   "service will be stopped.Would you like to continue?");
    EXPECT_TRUE(m_dlg->Monitoring().IsMonitored(0));

    // Saying "yes" stops the server before the dialog is shown.
    m_notifier.answer = true;
    auto* dialog =
        Open<CMonitorSettingsDialog>(kMsgMonitoringSettings, &CMainWindow::MonitorSettingsDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(m_dlg->Monitoring().IsServerRunning());
    const int port = FreeTestPort();
    dialog->PortBox()->setText(QString::number(port));
    PressOk(dialog);
    Settle();
    // rfind(..., 0) == 0 checks that the raw reply starts with a 200 status line, so the server
    // runs again on the new port.
    EXPECT_EQ(Exchange(port, "GET / HTTP/1.0\r\n\r\n").rfind("HTTP/1.0 200 OK", 0), 0u);
    EXPECT_EQ(Stored().m_remoteMonitor.m_port, port);
}

TEST_F(RemoteSettingsDialogsTest, ReportAndControlTablesRefuseBadPeriodsAndOkStoresThem) {
    Make();
    auto* report = Open<CRemoteAccessDialog>(kMsgReportSettings, &CMainWindow::RemoteReportDialog);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle(), "Remote Report Setting");
    report->ScheduledButton()->setChecked(true);
    CWeekdayWindowTable* table = report->Table();
    // Returns "" when Take() accepts the period, else the first message shown for this attempt.
    // The list is cleared first, and at(0) throws if a refusal showed nothing.
    const auto add = [&](int day, QTime start, QTime stop) {
        CWeekdayWindowDialog* dialog = table->MakeAddDialog();
        dialog->DayBox()->setCurrentIndex(day);
        dialog->StartEdit()->setTime(start);
        dialog->StopEdit()->setTime(stop);
        m_notifier.shown.clear();
        const bool taken = dialog->Take();
        delete dialog;
        return taken ? std::string() : m_notifier.shown.at(0);
    };
    EXPECT_EQ(add(1, QTime(8, 0), QTime(17, 30)), "");
    // A zero-length period is refused like a reversed one.
    EXPECT_EQ(add(1, QTime(9, 0), QTime(9, 0)), kStartBeforeStopMessage);
    EXPECT_EQ(add(1, QTime(10, 0), QTime(9, 0)), kStartBeforeStopMessage);
    EXPECT_EQ(add(1, QTime(8, 0), QTime(17, 30)), kDuplicateWindowMessage);
    EXPECT_EQ(add(6, QTime(0, 0), QTime(1, 0)), "");
    ASSERT_EQ(table->List()->topLevelItemCount(), 2);
    // Day index 1 shows as Monday and 6 as Saturday, as the clipboard text below confirms.
    EXPECT_EQ(table->List()->topLevelItem(1)->text(0), "Saturday");

    // Editing a row into its neighbour is refused; unchanged, it is taken.
    CWeekdayWindowDialog* edit = table->MakeEditDialog(1);
    EXPECT_EQ(edit->DayBox()->currentText(), "Saturday");
    // Taken unchanged, a row does not count as a duplicate of itself. Moved onto Monday
    // 08:00–17:30, it does.
    EXPECT_TRUE(edit->Take());
    edit->DayBox()->setCurrentIndex(1);
    edit->StartEdit()->setTime(QTime(8, 0));
    edit->StopEdit()->setTime(QTime(17, 30));
    m_notifier.shown.clear();
    EXPECT_FALSE(edit->Take());
    EXPECT_EQ(m_notifier.shown, (std::vector<std::string>{kDuplicateWindowMessage}));
    delete edit;

    // The copy is one header line, then one "Day start     stop" line per row, each ending in
    // CRLF.
    table->CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "Start Time     Stop Time\r\nMonday 08:00     17:30\r\nSaturday 00:00     01:00\r\n");
    EXPECT_EQ(m_notifier.shown.back(), kWindowsCopiedMessage);

    // A login without a password is refused while the service is on.
    report->AuthBox()->setChecked(true);
    report->UserBox()->setText("clerk");
    PressOk(report);
    EXPECT_TRUE(report->isVisible());
    report->PasswordBox()->setText("pw");
    // default.htm is removed first, so its return proves that OK rewrote it.
    const fs::path page = fs::path(m_dlg->SysData().m_remoteMonitor.m_homeDir) / "default.htm";
    fs::remove(page);
    PressOk(report);
    Settle();
    EXPECT_TRUE(fs::exists(page)) << "OK rewrites the web files";
    CRemoteAccessData stored = Stored().m_remoteAccess;
    // Each period is stored as "Day|start|stop", in table order.
    EXPECT_EQ(stored.m_reportSchedulers,
              (std::vector<std::string>{"Monday|08:00|17:30", "Saturday|00:00|01:00"}));
    EXPECT_EQ(stored.m_reportScheduledOnly, 1);
    EXPECT_EQ(stored.m_reportUser, "clerk");
    EXPECT_EQ(stored.m_reportAuth, 1);

    auto* control =
        Open<CRemoteAccessDialog>(kMsgControlSettings, &CMainWindow::RemoteControlDialog);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->windowTitle(), "Remote Control Setting");
    // The period table unlocks only once the service is enabled and scheduled mode is chosen.
    EXPECT_FALSE(control->Table()->isEnabled()) << "until the service is on with its periods";
    control->EnableBox()->setChecked(true);
    control->AccessBox(2)->setChecked(true);
    control->ScheduledButton()->setChecked(true);
    EXPECT_TRUE(control->Table()->isEnabled());
    // No day is picked, so the default day is stored; it is Sunday in the result below.
    CWeekdayWindowDialog* first = control->Table()->MakeAddDialog();
    first->StartEdit()->setTime(QTime(7, 15));
    first->StopEdit()->setTime(QTime(7, 45));
    EXPECT_TRUE(first->Take());
    delete first;
    PressOk(control);
    Settle();
    stored = Stored().m_remoteAccess;
    EXPECT_EQ(stored.m_controlEnabled, 1);
    EXPECT_EQ(stored.m_controlCameraSettings, 1);
    EXPECT_EQ(stored.m_controlSchedulers, (std::vector<std::string>{"Sunday|07:15|07:45"}));
    // Saving the control dialog leaves the report fields stored earlier untouched.
    EXPECT_EQ(stored.m_reportUser, "clerk") << "the report's fields are left as they were";
}

TEST_F(RemoteSettingsDialogsTest, ClientSettingsRefuseAnEmptyLoginAndStoreTheListAndKey) {
    Make();
    auto* client =
        Open<CRemoteClientDialog>(kMsgRemoteClientSettings, &CMainWindow::RemoteClientDialog);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->windowTitle(), "Remote Client Setting");
    // The key box stays disabled until a key file has been made.
    EXPECT_FALSE(client->KeyBox()->isEnabled()) << "no key made yet";
    client->AuthBox()->setChecked(true);
    client->UserBox()->setText("guard");
    PressOk(client);
    EXPECT_EQ(m_notifier.shown.back(), "If you enable authorization for Remote Monitoring,you "
                                       "must fill user name and password.");
    EXPECT_TRUE(client->isVisible());
    client->PasswordBox()->setText("s3cret");
    // The web browser is turned off, only the remote client is allowed, and the one camera is
    // checked into its list.
    client->BrowserBox()->setChecked(false);
    client->ListButton()->setChecked(true);
    ASSERT_EQ(client->CameraList()->count(), 1);
    client->CameraList()->item(0)->setCheckState(Qt::Checked);

    // Creating the key writes the file at KeyFilePath(), reports its path and ticks the key box.
    client->CreateKeyButton()->click();
    const std::string path = m_dlg->KeyFilePath();
    EXPECT_EQ(m_notifier.shown.back(),
              "Create the security key file:" + path +
                  " successfully.Copy this file to your remote client computer.Your remote client "
                  "need it.");
    EXPECT_TRUE(client->KeyBox()->isChecked());
    // The key file is expected to begin with "Vigilo-".
    EXPECT_EQ(ReadTestFile(path).rfind("Vigilo-", 0), 0u);
    PressOk(client);
    Settle();

    const CRemoteMonitorData stored = Stored().m_remoteMonitor;
    EXPECT_EQ(stored.m_authEnabled, 1);
    EXPECT_EQ(stored.m_password, "s3cret");
    EXPECT_EQ(stored.m_allowWebBrowser, 0);
    EXPECT_EQ(stored.m_allowRemoteClient, 1);
    EXPECT_EQ(stored.m_cameraList, (std::vector<std::string>{"Door"}));
    EXPECT_EQ(stored.m_keyEnabled, 1);
    // The stored key must match the one the controller holds in memory after creating it.
    EXPECT_EQ(stored.m_key, m_dlg->SysData().m_remoteMonitor.m_key);
    EXPECT_NE(stored.m_key, (std::array<uint8_t, CRemoteMonitorData::keySize>{}));
}
