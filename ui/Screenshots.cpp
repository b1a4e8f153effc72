/*
 * Drives the running application through a fixed script of steps that open views, menus and
 * dialogs and save PNG pictures of them into m_folder. Each step is a callable that returns the
 * milliseconds to wait before the next one. A single-shot timer calls Next, which runs one step
 * and re-arms itself with that wait. Steps depend on the state that earlier steps leave behind,
 * such as the current view mode, open dialogs and armed services, so their order in m_script
 * matters. Lambdas pass objects between steps through shared_ptr structs or by looking them up
 * again by object name.
 */
#include "ui/Screenshots.h"

#include "app/MainDlg.h"
#include "app/Messages.h"
#include "app/ViewModes.h"
#include "config/MaskImage.h"
#include "config/ViewType.h"
#include "media/Codec.h"
#include "ui/AddCameraWizardDialog.h"
#include "ui/AlertTypePage.h"
#include "ui/CameraAlertPeriodPage.h"
#include "ui/CameraArea.h"
#include "ui/CameraMotionPage.h"
#include "ui/CameraSchedulerPage.h"
#include "ui/CameraSettingsDialog.h"
#include "ui/CameraView.h"
#include "ui/CodecDialog.h"
#include "ui/EventDialog.h"
#include "ui/FontDialog.h"
#include "ui/GeneralSettingsDialog.h"
#include "ui/HourGrid.h"
#include "ui/IpFilterDialog.h"
#include "ui/Look.h"
#include "ui/MainWindow.h"
#include "ui/MaskEditor.h"
#include "ui/MonitorSettingsDialog.h"
#include "ui/MqttSettingsPage.h"
#include "ui/NotificationPopup.h"
#include "ui/RemoteAccessDialog.h"
#include "ui/RemoteClientDialog.h"
#include "ui/TextPage.h"
#include "ui/WeekdayWindowDialog.h"
#include "ui/WeekdayWindowTable.h"
#include "ui/WindowControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {
// Long enough for the display clock to bring several frames.
constexpr int kSettleMs = 1500;
// The pause used after steps whose change needs no new camera frames; kSettleMs follows view
// switches and dialog openings.
constexpr int kShortMs = 300;
} // namespace

CScreenshots::CScreenshots(CMainDlg& dlg, CMainWindow& window, std::string folder)
    : m_dlg(dlg), m_window(window), m_folder(std::move(folder)) {
    // Single shot: every step re-arms the timer with its own wait, so waits vary from step to
    // step.
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Next(); });
}

void CScreenshots::Start() {
    std::error_code error;
    // The error_code overload does not throw, so a failure here shows only later, as "could not
    // save" lines from Save.
    std::filesystem::create_directories(m_folder, error);
    m_dlg.Loop().Post(kMsgAddAttachedCameras);
    MakeScript();
    m_timer.start(kSettleMs);
}

// m_next is advanced before the step runs, so a step can decrement it to be run again, as
// AddMotionShot does. The timer is not re-armed after the last step, so the last step's return
// value is unused; calls past the end do nothing.
void CScreenshots::Next() {
    if (m_next >= m_script.size()) {
        return;
    }
    const int wait = m_script[m_next++]();
    if (m_next < m_script.size()) {
        m_timer.start(wait);
    }
}

bool CScreenshots::Save(const QPixmap& picture, const std::string& name) {
    const std::string path = (std::filesystem::path(m_folder) / name).string();
    const bool saved = picture.save(QString::fromStdString(path), "PNG");
    // Success and failure are both logged to stderr with the full path.
    std::fprintf(stderr, "Vigilo: %s %s\n", saved ? "saved" : "could not save", path.c_str());
    return saved;
}

void CScreenshots::SaveWindow(const std::string& name, bool refresh) {
    if (refresh) {
        m_window.RefreshViews(true);
    }
    // Cut to the window's outline, as it appears on the desktop.
    const QPixmap grabbed = m_window.grab();
    // Same size and pixel ratio as the grab, so drawing at 0,0 maps pixel for pixel. Pixels
    // outside the window mask stay transparent. With no mask the whole grab is kept.
    QPixmap shaped(grabbed.size());
    shaped.setDevicePixelRatio(grabbed.devicePixelRatio());
    shaped.fill(Qt::transparent);
    QPainter painter(&shaped);
    if (!m_window.mask().isEmpty()) {
        painter.setClipRegion(m_window.mask());
    }
    painter.drawPixmap(0, 0, grabbed);
    painter.end();
    Save(shaped, name);
}

void CScreenshots::SaveScreen(const std::string& name) {
    // The whole screen, as the user sees it: popup menus are windows of
    // their own, and full screen is the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // grabWindow(0) takes the whole screen. Without a primary screen nothing is saved or
        // logged.
        Save(screen->grabWindow(0), name);
    }
}

void CScreenshots::MakeCameraDialogSteps() {
    m_script.push_back([this] {
        // The camera manager was opened by the step that precedes these ones in MakeScript.
        if (QDialog* manager = m_window.CameraManager()) {
            SaveScreen("camera-manager.png");
            manager->close();
        }
        m_window.ShowAddCameraWizard();
        return kSettleMs;
    });
    auto wizard = [this] {
        // The wizard is looked up again in every step; if it has closed, the step does nothing but
        // still waits.
        return dynamic_cast<CAddCameraWizardDialog*>(m_window.AddCameraWizard());
    };
    // Each page of the wizard on a Demo Camera, then its network camera page.
    m_script.push_back([this, wizard] {
        if (CAddCameraWizardDialog* dialog = wizard()) {
            dialog->ShareDevices()->setChecked(true);
            // Row 1 is chosen only when the list holds more than one device; otherwise the current
            // row is kept.
            if (dialog->DeviceList()->count() > 1) {
                dialog->DeviceList()->setCurrentRow(1);
            }
            SaveScreen("wizard-1-device.png");
            dialog->Next();
        }
        return kSettleMs;
    });
    const char* const pages[] = {"wizard-2-preview.png", "wizard-3-name.png",
                                 "wizard-4-preferences.png", "wizard-5-summary.png"};
    // File names are matched to pages by order, which assumes each Next moves exactly one page.
    // The name is typed on the name page before moving on, so later pages show it. The summary
    // page is never passed, so the wizard stays open for the steps that follow.
    for (const char* page : pages) {
        m_script.push_back([this, wizard, page] {
            if (CAddCameraWizardDialog* dialog = wizard()) {
                SaveScreen(page);
                if (dialog->Page() == CAddCameraWizard::kNamePage) {
                    dialog->NameEdit()->setText("Garden");
                }
                if (dialog->Page() != CAddCameraWizard::kSummaryPage) {
                    dialog->Next();
                }
            }
            return kSettleMs;
        });
    }
    m_script.push_back([this, wizard] {
        if (CAddCameraWizardDialog* dialog = wizard()) {
            // Steps back one page at a time until the device page, where the source tabs are.
            while (dialog->Page() != CAddCameraWizard::kDevicePage) {
                dialog->Previous();
            }
            dialog->SourceTabs()->setCurrentIndex(1);
            dialog->UrlEdit()->setText("rtsp://192.168.1.20/live");
            dialog->UserEdit()->setText("viewer");
            dialog->PasswordEdit()->setText("secret");
        }
        return kShortMs;
    });
    m_script.push_back([this, wizard] {
        if (CAddCameraWizardDialog* dialog = wizard()) {
            SaveScreen("wizard-network.png");
            // Closed without its question: nothing was added.
            dialog->done(QDialog::Rejected);
        }
        return kShortMs;
    });
}

void CScreenshots::MakeScript() {
    CEventLoop& loop = m_dlg.Loop();
    // Some state to show in the marks: alert services armed on the second
    // camera, the third recording, and monitoring of the second, whose
    // address and open-access warning the status line shows.
    m_script.push_back([this, &loop] {
        // The welcome of a first start would cover the pictures.
        if (m_window.WelcomeDialog() != nullptr) {
            m_window.WelcomeDialog()->close();
        }
        loop.Post(kMsgStartAlertServices, 0, 1);
        loop.Post(kMsgStartManualRecording, 0, 2);
        loop.Post(kMsgStartMonitoring, 0, 1);
        return kShortMs;
    });
    // Three steps per view mode: switch and settle, save the window and open the menu, then save
    // the screen with the menu and close it. Index 0 with a mode named "single" would give
    // "01-single.png" and "01-single-menu.png".
    const auto& table = ViewModeTable();
    for (size_t i = 0; i < table.size(); ++i) {
        const SViewMode& mode = table[i];
        char name[64];
        std::snprintf(name, sizeof name, "%02zu-%s", i + 1, mode.name);
        const std::string base = name;
        m_script.push_back([&loop, &mode] {
            // And motion just seen on the fourth.
            loop.Post(kMsgStatusIconFirst, 0, 3);
            loop.Send(kMsgSwitchViewMode, 0, mode.code);
            return kSettleMs;
        });
        m_script.push_back([this, base] {
            SaveWindow(base + ".png");
            // The menu opens as a click on its button opens it.
            QMetaObject::invokeMethod(m_window.Controls()->MenuButton(), "showMenu",
                                      Qt::QueuedConnection);
            return kShortMs;
        });
        m_script.push_back([this, base] {
            SaveScreen(base + "-menu.png");
            if (QMenu* menu = m_window.Controls()->MenuButton()->menu()) {
                menu->close();
            }
            return kShortMs;
        });
    }
    // Full screen from the 4-camera grid: the controls float, then go once
    // the pointer rested.
    m_script.push_back([&loop] {
        loop.Send(kMsgSwitchViewMode, 0, 6);
        return kSettleMs;
    });
    m_script.push_back([this] {
        m_window.ToggleFullScreen();
        return kSettleMs;
    });
    m_script.push_back([this] {
        SaveScreen("full-screen.png");
        // Waits past the controls' idle time with 500 ms to spare, so they are gone by the next
        // picture.
        return CMainWindow::kControlsIdleMs + 500;
    });
    m_script.push_back([this] {
        SaveScreen("full-screen-idle.png");
        m_window.ToggleFullScreen();
        return kSettleMs;
    });
    // Back from full screen, the menu still opens at its button.
    m_script.push_back([this] {
        QMetaObject::invokeMethod(m_window.Controls()->MenuButton(), "showMenu",
                                  Qt::QueuedConnection);
        return kShortMs;
    });
    m_script.push_back([this] {
        SaveScreen("after-full-screen-menu.png");
        if (QMenu* menu = m_window.Controls()->MenuButton()->menu()) {
            menu->close();
        }
        return kShortMs;
    });
    // A snapshot: the view flashes and the status line names the file.
    m_script.push_back([this] {
        m_window.TakeSnapshot(1);
        // Only 60 ms, so the next step grabs the window while the flash is still showing.
        return 60;
    });
    m_script.push_back([this] {
        SaveWindow("snapshot.png");
        return kShortMs;
    });
    // A state mark's tool tip, in the application's look.
    m_script.push_back([this] {
        const auto& views = m_window.Area()->Views();
        if (views.size() > 1) {
            // The tip is placed at the bottom centre of the second view's second mark; only the
            // view count is checked.
            QWidget* mark = views[1]->MarkWidgets()[1];
            QToolTip::showText(mark->mapToGlobal(QPoint(mark->width() / 2, mark->height())),
                               mark->toolTip(), mark);
        }
        return kShortMs;
    });
    m_script.push_back([this] {
        SaveScreen("tool-tip.png");
        QToolTip::hideText();
        return kShortMs;
    });
    // Inserts the caption and alert page steps at this point in the script.
    AddCaptionAndAlertPages();
    // The view-type buttons, as the pointer over a view brings them; then
    // the live motion views on the second Demo Camera (slot 2, after the
    // network camera and the first), whose dark shape shows them best:
    // indoor, then outdoor, each taken while the shape crosses (the motion
    // mark lights then, with the camera's alert services armed).
    m_script.push_back([&loop] {
        loop.Send(kMsgSwitchViewMode, 0, 6);
        loop.Post(kMsgStartAlertServices, 0, 2);
        return kSettleMs;
    });
    m_script.push_back([this] {
        const auto& views = m_window.Area()->Views();
        if (views.size() > 2) {
            views[2]->SetViewType(kViewIndoor);
            // A synthetic enter event at (20, 20) makes the view act as if the pointer were over
            // it, without moving the real pointer.
            QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
            QCoreApplication::sendEvent(views[2], &enter);
        }
        return kShortMs;
    });
    m_script.push_back([this] {
        SaveWindow("view-type-buttons.png");
        const auto& views = m_window.Area()->Views();
        if (views.size() > 2) {
            QEvent leave(QEvent::Leave);
            // The matching leave event hides the buttons again before the motion shots.
            QCoreApplication::sendEvent(views[2], &leave);
        }
        return kShortMs;
    });
    AddMotionShot(2, "live-indoor-view.png");
    m_script.push_back([this] {
        const auto& views = m_window.Area()->Views();
        if (views.size() > 2) {
            views[2]->SetViewType(kViewOutdoor);
        }
        return kShortMs;
    });
    AddMotionShot(2, "live-outdoor-view.png");
    AddMaskedViewSteps();
    m_script.push_back([&loop] {
        loop.Send(kMsgSwitchViewMode, 1, 1);
        loop.Post(kMsgWelcomeDialog);
        return kSettleMs;
    });
    m_script.push_back([this, &loop] {
        if (m_window.WelcomeDialog() != nullptr) {
            SaveScreen("welcome.png");
            m_window.WelcomeDialog()->close();
        }
        loop.Post(kMsgViewSelection);
        return kSettleMs;
    });
    m_script.push_back([this] {
        if (m_window.ViewSelectionDialog() != nullptr) {
            // Only the dialog itself is grabbed, not the whole screen.
            Save(m_window.ViewSelectionDialog()->grab(), "view-selection.png");
            m_window.ViewSelectionDialog()->close();
        }
        m_window.ShowCameraManager();
        return kSettleMs;
    });
    MakeCameraDialogSteps();
    m_script.push_back([&loop] {
        loop.Post(kMsgFileManager);
        return kSettleMs;
    });
    m_script.push_back([this, &loop] {
        if (QDialog* files = m_window.FileManagerDialog()) {
            SaveScreen("file-manager.png");
            files->close();
        }
        loop.Post(kMsgBackupSettings);
        return kSettleMs;
    });
    m_script.push_back([this, &loop] {
        if (QDialog* backup = m_window.BackupSettingsDialog()) {
            SaveScreen("backup-settings.png");
            backup->close();
        }
        loop.Post(kMsgGeneralSettings);
        return kSettleMs;
    });
    // Each tab of the general settings, then Vigilo's own notice pop-up.
    for (int tab = 0; tab < 5; ++tab) {
        m_script.push_back([this, tab] {
            if (CGeneralSettingsDialog* general = m_window.GeneralSettingsDialog()) {
                general->Tabs()->setCurrentIndex(tab);
            }
            return kShortMs;
        });
        m_script.push_back([this, tab] {
            if (CGeneralSettingsDialog* general = m_window.GeneralSettingsDialog()) {
                SaveScreen("general-settings-" + std::to_string(tab + 1) + ".png");
                if (tab == 4) {
                    general->close();
                }
            }
            return kShortMs;
        });
    }
    m_script.push_back([] {
        auto* popup = new CNotificationPopup(
            "Motion: Front door", "Motion was detected at 2026-03-05 09:07:02.", "", 60000, {});
        // The popup is not kept; the next step finds it again by this object name.
        popup->setObjectName("screenshotPopup");
        popup->show();
        return kSettleMs;
    });
    m_script.push_back([this] {
        SaveScreen("notification-popup.png");
        // Closes every top-level widget with that name, so a leftover popup from a repeated run is
        // closed too.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "screenshotPopup") {
                widget->close();
            }
        }
        return kShortMs;
    });
    m_script.push_back([this] {
        // The MQTT page as the general settings dialog shows it.
        auto* dialog = new QDialog(&m_window);
        // Deleted on close. Its parent is the main window, so the next step can find it with
        // findChild. The controller's settings are copied and overridden for the picture, and only
        // Load is called, so nothing is stored. The button box is not connected and does nothing.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setObjectName("screenshotMqtt");
        dialog->setWindowTitle("MQTT");
        auto* layout = new QVBoxLayout(dialog);
        auto* page = new CMqttSettingsPage(dialog);
        SMqttSettings settings = m_dlg.Mqtt().Settings();
        settings.enabled = 1;
        settings.host = "broker.home.lan";
        settings.user = "vigilo";
        settings.password = "password";
        page->Load(settings);
        layout->addWidget(page);
        layout->addWidget(new QDialogButtonBox(
            QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, dialog));
        dialog->resize(480, dialog->sizeHint().height());
        CentreOnWindow(dialog, &m_window);
        dialog->show();
        return kSettleMs;
    });
    m_script.push_back([this] {
        if (auto* dialog = m_window.findChild<QDialog*>("screenshotMqtt")) {
            Save(dialog->grab(), "mqtt-settings.png");
            dialog->close();
        }
        return kShortMs;
    });
    m_script.push_back([this] {
        m_dlg.Loop().Post(kMsgLogManager);
        return kSettleMs;
    });
    m_script.push_back([this] {
        if (QDialog* log = m_window.LogBrowserDialog()) {
            SaveScreen("log-browser.png");
            log->close();
        }
        return kShortMs;
    });
    AddRemoteSettingsSteps();
    m_script.push_back([this] {
        // A message box as the controller's questions open: centred on the
        // window, in the application's look.
        auto* box = new QMessageBox(QMessageBox::Question, CMainDlg::kAppName,
                                    "Do you want to exit Vigilo?",
                                    QMessageBox::Ok | QMessageBox::Cancel, &m_window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName("screenshotBox");
        // open() shows the box window-modal and returns at once, unlike exec(), so the timer can
        // run the next step, which grabs and closes it.
        box->open();
        return kShortMs;
    });
    m_script.push_back([this] {
        SaveScreen("message-box.png");
        if (auto* box = m_window.findChild<QMessageBox*>("screenshotBox")) {
            box->close();
        }
        return kShortMs;
    });
    AddCameraSettingsSteps();
    m_script.push_back([this] {
        // Done: an exit that does not ask.
        m_dlg.Loop().Post(kMsgExit, 1, 0);
        return 0;
    });
}

void CScreenshots::AddCaptionAndAlertPages() {
    struct SShown {
        QPointer<QDialog> dialog;
        CAlertTypePage* alert = nullptr;
        QTabWidget* tabs = nullptr;
    };
    // SShown carries the open dialog and its pages from step to step. QPointer turns null once a
    // dialog deleted on close is gone, so later steps skip it.
    auto shown = std::make_shared<SShown>();
    auto camera = [this] {
        // Each call returns a fresh copy of the first camera, or a default camera when there is
        // none, with a caption set. The stored camera data is not changed.
        CCameraData camera =
            m_dlg.SysData().m_cameras.empty() ? CCameraData() : m_dlg.SysData().m_cameras[0];
        camera.m_showMessage = 1;
        camera.m_message = "Front door";
        camera.m_messagePos = 6;
        return camera;
    };
    // The pages in a plain dialog of their own, as the settings dialog holds them.
    m_script.push_back([this, shown, camera] {
        auto* dialog = new QDialog(&m_window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle("Camera Settings");
        auto* layout = new QVBoxLayout(dialog);
        shown->tabs = new QTabWidget(dialog);
        shown->alert = new CAlertTypePage(m_dlg, shown->tabs);
        auto* text = new CTextPage(m_dlg, shown->tabs);
        shown->alert->Load(camera());
        text->Load(camera());
        shown->tabs->addTab(shown->alert, shown->alert->PageTitle());
        shown->tabs->addTab(text, text->PageTitle());
        layout->addWidget(shown->tabs);
        layout->addWidget(new QDialogButtonBox(
            QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, dialog));
        dialog->show();
        shown->dialog = dialog;
        return kShortMs;
    });
    // Two steps per sub-page: show it, then save it. The saving step returns 0, so the next
    // sub-page follows at once. The name comes from the sub-page title, lowercased with spaces
    // made dashes, such as "alert-2-some-title.png".
    for (int page = 0; page < CAlertTypePage::kSubPageCount; ++page) {
        m_script.push_back([shown, page] {
            if (shown->alert != nullptr) {
                shown->alert->ShowSubPage(static_cast<CAlertTypePage::ESubPage>(page));
            }
            return kShortMs;
        });
        m_script.push_back([this, shown, page] {
            if (shown->dialog) {
                char name[64];
                std::snprintf(
                    name, sizeof name, "alert-%d-%s.png", page + 1,
                    CAlertTypePage::SubPageTitle(static_cast<CAlertTypePage::ESubPage>(page))
                        .toLower()
                        .replace(' ', '-')
                        .toStdString()
                        .c_str());
                Save(shown->dialog->grab(), name);
            }
            return 0;
        });
    }
    m_script.push_back([shown] {
        if (shown->tabs != nullptr) {
            // Index 1 is the text page, the second tab added.
            shown->tabs->setCurrentIndex(1);
        }
        return kShortMs;
    });
    m_script.push_back([this, shown, camera] {
        if (shown->dialog) {
            Save(shown->dialog->grab(), "text-page.png");
            shown->dialog->close();
        }
        // shown->dialog now tracks the font dialog, so the next step saves and closes it before
        // opening the codec dialog.
        auto* font = new CFontDialog(camera(), m_dlg.Clock().LocalTime(), &m_window);
        font->setAttribute(Qt::WA_DeleteOnClose);
        font->show();
        shown->dialog = font;
        return kShortMs;
    });
    m_script.push_back([this, shown, camera] {
        if (shown->dialog) {
            Save(shown->dialog->grab(), "font-dialog.png");
            shown->dialog->close();
        }
        auto* codec = new CCodecDialog(camera(), InstalledCodecs(), &m_window);
        codec->setAttribute(Qt::WA_DeleteOnClose);
        codec->show();
        shown->dialog = codec;
        return kShortMs;
    });
    m_script.push_back([this, shown] {
        if (shown->dialog) {
            Save(shown->dialog->grab(), "codec-dialog.png");
            shown->dialog->close();
        }
        return kShortMs;
    });
}

void CScreenshots::AddCameraSettingsSteps() {
    CEventLoop& loop = m_dlg.Loop();
    // Saves the camera settings dialog only when one is open; otherwise nothing is written.
    const auto saveDialog = [this](const std::string& name) {
        if (CCameraSettingsDialog* dialog = m_window.CameraSettingsDialog()) {
            Save(dialog->grab(), name);
        }
    };
    // The network camera's basic page (its address and login), then the
    // pages of the first Demo Camera, whose motion page previews it live.
    m_script.push_back([&loop] {
        loop.Send(kMsgSwitchViewMode, 1, 1);
        // The slot is made current before the page message, so the settings open for that slot.
        loop.Send(kMsgSetCurrentSlot, 0, 0);
        loop.Send(kMsgCameraSettingsBasic, 0, 0);
        return kShortMs;
    });
    m_script.push_back([this, saveDialog] {
        saveDialog("camera-settings-basic-network.png");
        if (CCameraSettingsDialog* dialog = m_window.CameraSettingsDialog()) {
            dialog->reject();
        }
        return kShortMs;
    });
    const std::pair<unsigned, const char*> pages[] = {
        {kMsgCameraSettingsBasic, "camera-settings-basic.png"},
        {kMsgCameraSettingsMotion, "camera-settings-motion.png"},
        {kMsgCameraSettingsAlertPeriod, "camera-settings-alert-period.png"},
        {kMsgCameraSettingsScheduler, "camera-settings-scheduler.png"}};
    for (const auto& [message, name] : pages) {
        m_script.push_back([&loop, message] {
            loop.Send(kMsgSetCurrentSlot, 0, 1);
            loop.Send(message, 0, 0);
            return kSettleMs;
        });
        // Copies are captured, because name and message belong to the loop's array, which ends
        // with this function.
        const std::string file = name;
        const unsigned page = message;
        m_script.push_back([this, saveDialog, file, page] {
            CCameraSettingsDialog* dialog = m_window.CameraSettingsDialog();
            if (dialog != nullptr && page == kMsgCameraSettingsAlertPeriod) {
                // Working hours on weekdays, to show the grid in use.
                if (auto* period = dialog->FindPage<CCameraAlertPeriodPage>()) {
                    CHourGrid* grid = period->Grid();
                    dialog->findChild<QRadioButton*>("checkedHoursOnly")->setChecked(true);
                    // Weekdays 1 to 5, hours 8 to 17: 5 × 10 = 50 cells set.
                    for (int day = 1; day <= 5; ++day) {
                        for (int hour = 8; hour < 18; ++hour) {
                            grid->SetHour(day, hour, true);
                        }
                    }
                }
            }
            if (dialog != nullptr && page == kMsgCameraSettingsScheduler) {
                if (auto* scheduler = dialog->FindPage<CCameraSchedulerPage>()) {
                    // The add dialog is never shown: it is filled and taken twice, then deleted by
                    // unique_ptr at the end of the block.
                    std::unique_ptr<CEventDialog> add(scheduler->MakeAddDialog());
                    add->SetEvent({2026, 3, 7, 8, 5}, "Fire Snapshot Alert");
                    add->Take();
                    add->SetEvent({2026, 3, 7, 18, 30}, "Start Remote Video Monitoring");
                    add->Take();
                }
            }
            saveDialog(file);
            return kShortMs;
        });
    }
    // The motion page again, with a mask drawn over the live picture: a
    // rectangle at the top left and a strip along the bottom.
    m_script.push_back([&loop] {
        loop.Send(kMsgSetCurrentSlot, 0, 1);
        loop.Send(kMsgCameraSettingsMotion, 0, 0);
        return kShortMs;
    });
    m_script.push_back([this] {
        if (CCameraSettingsDialog* dialog = m_window.CameraSettingsDialog()) {
            if (auto* motion = dialog->FindPage<CCameraMotionPage>()) {
                CMaskEditor& editor = motion->MaskEditor();
                editor.Clear();
                // Both rectangles are given to the editor to mark; the editor is cleared first, so
                // only they show.
                editor.MarkRect(QRect(0, 0, 120, 90), true);
                editor.MarkRect(QRect(0, 215, 320, 25), true);
            }
        }
        return kSettleMs;
    });
    m_script.push_back([this, saveDialog] {
        saveDialog("camera-settings-motion-mask.png");
        return kShortMs;
    });
    // The add-event dialog over the scheduler page.
    m_script.push_back([this] {
        CCameraSettingsDialog* dialog = m_window.CameraSettingsDialog();
        if (dialog != nullptr) {
            if (auto* scheduler = dialog->FindPage<CCameraSchedulerPage>()) {
                // Opened with open() so the step returns; the next step finds it by name, rejects
                // it and deletes it later, since it is not deleted on close.
                CEventDialog* add = scheduler->MakeAddDialog();
                add->setObjectName("screenshotEvent");
                add->SetEvent({2026, 3, 9, 7, 45}, "Fire Video Alert");
                add->open();
            }
        }
        return kShortMs;
    });
    m_script.push_back([this] {
        if (auto* add = m_window.findChild<QDialog*>("screenshotEvent")) {
            Save(add->grab(), "camera-settings-add-event.png");
            add->reject();
            add->deleteLater();
        }
        if (CCameraSettingsDialog* dialog = m_window.CameraSettingsDialog()) {
            dialog->reject();
        }
        return kShortMs;
    });
}

void CScreenshots::AddMaskedViewSteps() {
    // The indoor view of the second Demo Camera with a detection mask over
    // the top left of its picture; the mask is taken away again after.
    m_script.push_back([this] {
        const CCameraData* camera = m_dlg.SysData().FindCamera(m_dlg.SlotCameras().CameraAt(2));
        if (camera != nullptr) {
            // A 64 × 48 mask, all examined, whose first 28 entries of rows 0 to 23 are set to
            // ignored. Row y starts at index y × 64, so row 1 starts at 64.
            SMaskImage mask = SMaskImage::Examined(64, 48);
            for (int y = 0; y < 24; ++y) {
                std::fill_n(&mask.pixels[static_cast<std::size_t>(y) * 64], 28,
                            SMaskImage::kIgnored);
            }
            m_dlg.ApplyMotionMask(*camera, &mask, 0);
        }
        const auto& views = m_window.Area()->Views();
        if (views.size() > 2) {
            views[2]->SetViewType(kViewIndoor);
        }
        return kShortMs;
    });
    AddMotionShot(2, "live-indoor-view-mask.png");
    m_script.push_back([this] {
        const CCameraData* camera = m_dlg.SysData().FindCamera(m_dlg.SlotCameras().CameraAt(2));
        if (camera != nullptr) {
            // Passing nullptr takes the mask away again once the masked picture has been saved.
            m_dlg.ApplyMotionMask(*camera, nullptr, 0);
        }
        return kShortMs;
    });
}

void CScreenshots::AddMotionShot(int slot, const std::string& name) {
    // Waits for the slot's motion mark to go out (a crossing seen before),
    // then to light, and for a refresh that painted the motion in (the
    // indoor view paints every second one).
    struct SWait {
        bool seenOut = false;
        int polls = 0;
    };
    auto wait = std::make_shared<SWait>();
    // The step repeats itself by decrementing m_next and waiting 50 ms. seenOut latches once the
    // mark has been seen out. The picture is saved when the mark is lit again and the view is
    // painted, or after 800 polls (at least 40 s) in any case.
    m_script.push_back([this, slot, wait, name] {
        m_window.RefreshViews(true);
        // The mark counts as lit while its remaining seconds are above zero.
        const bool lit = m_dlg.View().StatusIconSeconds(slot, CViewState::kStatusIconMotion) > 0;
        wait->seenOut = wait->seenOut || !lit;
        const auto& views = m_window.Area()->Views();
        // A slot past the number of views never counts as painted, so only the poll limit ends the
        // wait.
        const bool painted = slot < static_cast<int>(views.size()) && views[slot]->IsHighlighted();
        // At most two demo cycles.
        if (!(wait->seenOut && lit && painted) && ++wait->polls < 800) {
            --m_next;
            return 50;
        }
        // As drawn now: another refresh could be an unpainted one.
        SaveWindow(name, false);
        return kShortMs;
    });
}

void CScreenshots::AddRemoteSettingsSteps() {
    // Opened directly: through its message the monitoring dialog would first
    // ask to stop the monitoring the script started. Nothing is stored: each
    // dialog ends with Cancel.
    m_script.push_back([this] {
        m_window.ShowMonitorSettings();
        if (auto* dialog =
                dynamic_cast<CMonitorSettingsDialog*>(m_window.MonitorSettingsDialog())) {
            dialog->AuthBox()->setChecked(true);
            dialog->UserBox()->setText("guard");
            dialog->PasswordBox()->setText("password");
        }
        return kSettleMs;
    });
    m_script.push_back([this] {
        SaveScreen("monitor-settings.png");
        if (auto* dialog =
                dynamic_cast<CMonitorSettingsDialog*>(m_window.MonitorSettingsDialog())) {
            // The first tab widget found in the dialog is switched to its second tab.
            if (auto* tabs = dialog->findChild<QTabWidget*>()) {
                tabs->setCurrentIndex(1);
            }
            dialog->AutoStartBox()->setChecked(true);
            dialog->CheckedCamerasBox()->setChecked(true);
            dialog->CameraBox(0)->setChecked(true);
            for (int day = 1; day <= 5; ++day) {
                for (int hour = 8; hour < 18; ++hour) {
                    dialog->HourGrid()->SetHour(day, hour, true);
                }
            }
        }
        return kShortMs;
    });
    m_script.push_back([this] {
        SaveScreen("monitor-settings-automatic.png");
        if (auto* dialog =
                dynamic_cast<CMonitorSettingsDialog*>(m_window.MonitorSettingsDialog())) {
            CIpFilterDialog* filter = dialog->MakeIpFilterDialog();
            filter->setObjectName("screenshotFilter");
            filter->setAttribute(Qt::WA_DeleteOnClose);
            filter->EnableBox()->setChecked(true);
            // Each address goes through the filter's add dialog, as the user would enter it;
            // accept() puts it in the filter, and the add dialog is deleted later.
            for (const char* address : {"192.168.1.5", "10.0.0.7"}) {
                CIpFilterAddDialog* add = filter->MakeAddDialog();
                add->AddressBox()->setText(address);
                add->accept();
                add->deleteLater();
            }
            // Opened window-modal without blocking, so the next step can grab it and open an add
            // dialog over it.
            filter->open();
        }
        return kShortMs;
    });
    m_script.push_back([this] {
        if (auto* filter = m_window.findChild<CIpFilterDialog*>("screenshotFilter")) {
            Save(filter->grab(), "ip-filter.png");
            CIpFilterAddDialog* add = filter->MakeAddDialog();
            add->setObjectName("screenshotAddress");
            add->setAttribute(Qt::WA_DeleteOnClose);
            add->AddressBox()->setText("192.168.1.20");
            add->open();
        }
        return kShortMs;
    });
    m_script.push_back([this] {
        // Closed from the innermost dialog outwards: the add dialog, then the filter, then the
        // monitor settings.
        if (auto* add = m_window.findChild<QDialog*>("screenshotAddress")) {
            Save(add->grab(), "ip-filter-add.png");
            add->reject();
        }
        if (auto* filter = m_window.findChild<QDialog*>("screenshotFilter")) {
            filter->reject();
        }
        if (QDialog* dialog = m_window.MonitorSettingsDialog()) {
            dialog->reject();
        }
        m_window.ShowRemoteReportSettings();
        if (auto* report = dynamic_cast<CRemoteAccessDialog*>(m_window.RemoteReportDialog())) {
            report->ScheduledButton()->setChecked(true);
            for (int day : {1, 3, 5}) {
                // Adds the same window for days 1, 3 and 5. The add dialog is never shown, so it
                // is deleted directly after Take.
                CWeekdayWindowDialog* add = report->Table()->MakeAddDialog();
                add->SetWindow({day, 8, 0, 17, 30});
                add->Take();
                delete add;
            }
        }
        return kSettleMs;
    });
    m_script.push_back([this] {
        SaveScreen("remote-report.png");
        if (auto* report = dynamic_cast<CRemoteAccessDialog*>(m_window.RemoteReportDialog())) {
            CWeekdayWindowDialog* add = report->Table()->MakeAddDialog();
            add->setObjectName("screenshotPeriod");
            add->setAttribute(Qt::WA_DeleteOnClose);
            add->SetWindow({6, 9, 0, 12, 0});
            // This one is shown, for its own picture, and is found again by object name in the
            // next step.
            add->open();
        }
        return kShortMs;
    });
    m_script.push_back([this] {
        if (auto* add = m_window.findChild<QDialog*>("screenshotPeriod")) {
            Save(add->grab(), "remote-report-add-period.png");
            add->reject();
        }
        if (QDialog* report = m_window.RemoteReportDialog()) {
            report->reject();
        }
        m_window.ShowRemoteControlSettings();
        return kSettleMs;
    });
    m_script.push_back([this] {
        SaveScreen("remote-control.png");
        if (QDialog* control = m_window.RemoteControlDialog()) {
            control->reject();
        }
        // The remote control dialog was rejected just before, so only the client dialog is open
        // for the next picture.
        m_window.ShowRemoteClientSettings();
        return kSettleMs;
    });
    m_script.push_back([this] {
        SaveScreen("remote-client.png");
        if (QDialog* client = m_window.RemoteClientDialog()) {
            client->reject();
        }
        return kShortMs;
    });
}
