#include "ui/MainWindow.h"

#include "app/MainDlg.h"
#include "app/Messages.h"
#include "app/MonitoringAddress.h"
#include "app/OutlineFile.h"
#include "app/ProgramFolder.h"
#include "app/ShippedData.h"
#include "app/ViewCycling.h"
#include "base/PathJoin.h"
#include "ui/AddCameraWizardDialog.h"
#include "ui/BUDlg.h"
#include "ui/CameraArea.h"
#include "ui/CameraManagerDialog.h"
#include "ui/CameraSettingsDialog.h"
#include "ui/CameraView.h"
#include "ui/DesktopNotifier.h"
#include "ui/DevicePreviewDialog.h"
#include "ui/FileManDlg.h"
#include "ui/GeneralSettingsDialog.h"
#include "ui/Icons.h"
#include "ui/LogBrowserDialog.h"
#include "ui/Look.h"
#include "ui/MainMenu.h"
#include "ui/MonitorSettingsDialog.h"
#include "ui/MqttSettingsPage.h"
#include "ui/RemoteAccessDialog.h"
#include "ui/RemoteClientDialog.h"
#include "ui/StatusLine.h"
#include "ui/ViewSelectionDialog.h"
#include "ui/WelcomeDialog.h"
#include "ui/WindowControls.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWindow>

#include <filesystem>

namespace {

const QColor kSurround = kLookWindow;
// The height of a view's button bar.
constexpr int kViewBarHeight = 24;
constexpr int kStatusMs = 6000;
constexpr int kMonitoringStatusMs = 12000;

// The manual ships with the program's data, as help/index.html; with
// `orWhereInstalled`, where an installed program keeps it when no data is found.
std::string InstalledManualPath(bool orWhereInstalled = false) {
    const std::string shipped = ShippedSysDataFolder(ExecutablePath());
    if (!shipped.empty()) {
        return JoinPath(JoinPath(shipped, "help"), "index.html");
    }
    return orWhereInstalled ? "/usr/share/vigilo/sysdata/help/index.html" : "";
}

} // namespace

CMainWindow::CMainWindow(CMainDlg& dlg, std::string settingsFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_dlg(dlg),
      m_settingsFile(std::move(settingsFile)) {
    setWindowTitle(CMainDlg::kAppName);
    setWindowIcon(VigiloIcon(EIcon::App));
    setObjectName("mainWindow");
    // The window's look is the application's, so what it opens matches it.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        ApplyDarkLook(*app);
    }
    m_area = new CCameraArea(dlg, this);
    m_controls = new CWindowControls(dlg, *this);
    m_menu = new CMainMenu(dlg, this);
    m_controls->MenuButton()->setMenu(m_menu);
    // The wizard's "customize" edits its new record on the settings' basic page.
    m_customizeCamera = [this](CCameraData& camera) {
        QWidget* over = this;
        if (m_addCameraWizard != nullptr) {
            over = m_addCameraWizard;
        }
        CCameraSettingsDialog settings(m_dlg, camera, over);
        settings.OpenPage(kMsgCameraSettingsBasic);
        CentreOnWindow(&settings, this);
        return settings.exec() == QDialog::Accepted;
    };
    QToolButton* cycleButton = m_controls->CycleButton();
    connect(cycleButton, &QToolButton::toggled, this, [this] { UpdateCycling(); });
    m_status = new CStatusLine(this);
    MakeShortcuts();
    // The menu offers full screen with the window's own action: one action,
    // so F11 is held once.
    m_fullScreen->setShortcutVisibleInContextMenu(true);
    m_menu->ViewMenu()->addAction(m_fullScreen);
    QAction* cycle = m_menu->ViewMenu()->addAction("Cycle through the cameras");
    cycle->setCheckable(true);
    connect(cycle, &QAction::toggled, cycleButton, &QToolButton::setChecked);
    connect(cycleButton, &QToolButton::toggled, cycle, &QAction::setChecked);
    MakeTray();
    m_manualPath = InstalledManualPath();
    m_helpOpener = [](const std::string& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    };
    m_notifier = new CDesktopNotifier(QDBusConnection::sessionBus(), this);
    m_notifier->SetActivate([this](int slot) {
        RestoreWindow();
        m_dlg.Loop().Post(kMsgSetCurrentSlot, 0, slot);
    });
    m_controlsIdle.setSingleShot(true);
    connect(&m_controlsIdle, &QTimer::timeout, this, [this] {
        const bool menuOpen = QApplication::activePopupWidget() != nullptr;
        if (isFullScreen() && !menuOpen && !m_controls->underMouse()) {
            m_controls->hide();
        }
    });
    // Pointer movement over the full-screen window brings its controls back.
    QCoreApplication::instance()->installEventFilter(this);
    m_mode = ViewModeForCode(1);
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { RefreshViews(); });
    // The display clock's rate.
    m_refreshTimer.start(100);
    connect(&m_cycleTimer, &QTimer::timeout, this, [this] { CycleOnce(); });
}

CMainWindow::~CMainWindow() {
    if (m_tray != nullptr) {
        m_tray->hide();
    }
}

QAction* CMainWindow::AddKeyAction(const QString& name, const QKeySequence& key,
                                   std::function<void()> fn) {
    auto* action = new QAction(name, this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, [fn = std::move(fn)] { fn(); });
    m_keyActions.push_back(action);
    return action;
}

void CMainWindow::MakeShortcuts() {
    CEventLoop& loop = m_dlg.Loop();
    AddKeyAction("Take a snapshot", QKeySequence("Ctrl+P"),
                 [this] { TakeSnapshot(m_dlg.View().CurrentSlot()); });
    AddKeyAction("Start or stop recording", QKeySequence("Ctrl+R"), [this, &loop] {
        const int slot = m_dlg.View().CurrentSlot();
        loop.Post(m_dlg.Recording().IsRunning(EVideoKind::Video, slot) ? kMsgStopManualRecording
                                                                       : kMsgStartManualRecording,
                  0, slot);
    });
    AddKeyAction("Next camera", QKeySequence(Qt::Key_PageDown),
                 [&loop] { loop.Post(kMsgNextSlot); });
    AddKeyAction("Previous camera", QKeySequence(Qt::Key_PageUp),
                 [&loop] { loop.Post(kMsgPreviousSlot); });
    m_fullScreen =
        AddKeyAction("Full screen", QKeySequence(Qt::Key_F11), [this] { ToggleFullScreen(); });
    AddKeyAction("Exit", QKeySequence("Ctrl+Q"), [&loop] { loop.Post(kMsgExit); });
    AddKeyAction("Menu", QKeySequence(Qt::Key_F10), [this] {
        RevealControls();
        m_controls->MenuButton()->showMenu();
    });
}

// The icon is made even when no notification area runs yet: a desktop panel
// that starts after Vigilo (both started with the session) takes it then.
void CMainWindow::MakeTray() {
    m_tray = new QSystemTrayIcon(VigiloIcon(EIcon::App), this);
    m_tray->setToolTip(CMainDlg::kAppName);
    auto* menu = new QMenu(this);
    CEventLoop& loop = m_dlg.Loop();
    connect(menu->addAction("Show"), &QAction::triggered, this,
            [&loop] { loop.Post(kMsgTrayIcon); });
    connect(menu->addAction("Exit"), &QAction::triggered, this, [&loop] { loop.Post(kMsgExit); });
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [&loop](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    loop.Post(kMsgTrayIcon);
                }
            });
    if (m_dlg.Shell().MinimizeToTray()) {
        m_tray->show();
    }
}

SScreenSize CMainWindow::ScreenSize() const {
    if (m_screenSize) {
        return m_screenSize();
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {};
    }
    return {screen->size().width(), screen->size().height()};
}

void CMainWindow::LoadSkin(int skin, QSize size) {
    m_skinId = skin;
    m_skin = QPixmap();
    static const std::string shipped = ShippedSysDataFolder(ExecutablePath());
    if (shipped.empty()) {
        return;
    }
    QSvgRenderer renderer(QString::fromStdString(JoinPath(shipped, SkinFileName(skin))));
    if (!renderer.isValid()) {
        return;
    }
    // Drawn at the screen's pixel density, so the skin stays sharp.
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(size * ratio);
    pixmap.fill(kSurround);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size * ratio)));
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    m_skin = pixmap;
}

void CMainWindow::ShowFallback(const SViewMode& mode) {
    move(0, 0);
    setFixedSize(mode.width, mode.height);
    LoadSkin(mode.skin, QSize(mode.width, mode.height));
    update();
}

void CMainWindow::ApplyViewMode(const SViewMode& mode, const COutline& outline) {
    // The window stays mapped through a switch and moves once: hiding it and
    // moving it in steps left the window manager and Qt disagreeing on where
    // it is, and menus and dialogs placed by that opened in the corner.
    m_mode = mode;
    m_controlsIdle.stop();
    if (isFullScreen()) {
        showNormal();
    }
    const QSize size(mode.width, mode.height);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedSize(size);
    m_area->setGeometry(mode.areaLeft, mode.areaTop, mode.areaWidth, mode.areaHeight);
    m_area->SetLayout(mode.area, m_dlg.View().CellCount());
    PlaceControls(mode);
    PlaceStatusLine();
    LoadSkin(mode.skin, size);
    if (SkinHasOutline(mode.skin) && !outline.Spans().empty()) {
        // Each span is one row's visible run; rows come top down and runs
        // left to right, the banded order a region is made of.
        std::vector<QRect> rects;
        rects.reserve(outline.Spans().size());
        for (const SOutlineSpan& span : outline.Spans()) {
            rects.emplace_back(span.left, span.y, span.right - span.left, 1);
        }
        QRegion region;
        region.setRects(rects.data(), static_cast<int>(rects.size()));
        setMask(region);
    } else {
        clearMask();
    }
    const SScreenSize screen = ScreenSize();
    move(std::max(0, (screen.width - size.width()) / 2),
         std::max(0, (screen.height - size.height()) / 2));
    UpdateCycling();
    update();
    if (!m_positionRestored) {
        // The first mode of a run goes back where the user left the window,
        // and the start-up timers (1022, 1009) show or minimise it.
        m_positionRestored = true;
        RestorePosition();
        return;
    }
    if (!isVisible()) {
        show();
    }
}

void CMainWindow::PlaceControls(const SViewMode& mode) {
    const int leftMargin = mode.areaLeft;
    const int rightMargin = mode.width - mode.areaLeft - mode.areaWidth;
    // A column in the wider side margin, its buttons as large as it allows.
    const int margin = std::max(leftMargin, rightMargin);
    const int side = std::min(24, margin - 4);
    if (side >= CWindowControls::kMinSide) {
        const bool compact =
            CWindowControls::ExtentFor(true, side, false).height() + 8 > mode.height;
        m_controls->Arrange(true, side, compact);
        const int left = rightMargin >= leftMargin ? mode.areaLeft + mode.areaWidth : 0;
        m_controls->move(left + (margin - m_controls->Extent().width()) / 2,
                         std::max(mode.areaTop, 4));
    } else {
        // No margin holds them: a row at the right end of the last view's
        // button bar where it has room, else over the area's top right
        // corner; the compact row where the whole one does not fit.
        constexpr int kRowSide = kViewBarHeight - 4;
        const auto& views = m_area->Views();
        const int room =
            views.empty() ? 0 : views.back()->width() - views.back()->BarUsedWidth() - 4;
        const bool compact = CWindowControls::ExtentFor(false, kRowSide, false).width() > room;
        m_controls->Arrange(false, kRowSide, compact);
        const QSize row = m_controls->Extent();
        const int right = mode.areaLeft + mode.areaWidth;
        if (row.width() <= room) {
            m_controls->move(right - row.width() - 2,
                             mode.areaTop + mode.areaHeight - row.height());
        } else {
            m_controls->move(right - row.width() - 4, mode.areaTop + 4);
        }
    }
    m_controls->raise();
    m_controls->show();
}

void CMainWindow::PlaceStatusLine() {
    const QRect area = isFullScreen() ? rect() : m_area->geometry();
    // Above the views' button bars.
    m_status->Place(area.adjusted(0, 0, 0, -kViewBarHeight - 4));
    m_status->raise();
}

void CMainWindow::ToggleFullScreen() {
    if (isFullScreen()) {
        // Back to the mode's own window.
        m_dlg.Loop().Post(kMsgSwitchViewMode, 1, m_dlg.ViewMode());
        return;
    }
    clearMask();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_skin = QPixmap();
    // The screen's size first, for a display without a window manager to
    // honour the request; after it, a move or resize would end full screen.
    if (const QScreen* screen = this->screen()) {
        setGeometry(screen->geometry());
    }
    showFullScreen();
    m_area->setGeometry(rect());
    // Floating at the bottom middle, clear of the captions at the top, and
    // gone while the pointer rests.
    m_controls->Arrange(false, 28, false);
    PlaceFullScreenControls();
    PlaceStatusLine();
    RevealControls();
}

void CMainWindow::PlaceFullScreenControls() {
    const QSize row = m_controls->Extent();
    m_controls->move((width() - row.width()) / 2, height() - kViewBarHeight - row.height() - 16);
    m_controls->raise();
}

void CMainWindow::RevealControls() {
    if (!isFullScreen()) {
        return;
    }
    m_controls->show();
    m_controls->raise();
    m_controlsIdle.start(kControlsIdleMs);
}

bool CMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove && isFullScreen() && watched == windowHandle()) {
        RevealControls();
    }
    return QWidget::eventFilter(watched, event);
}

void CMainWindow::TakeSnapshot(int slot) {
    const long result = m_dlg.SnapshotButton(slot);
    if (result == -1) {
        m_status->Say("The snapshot could not be taken.", kStatusMs);
        return;
    }
    for (CCameraView* view : m_area->Views()) {
        if (view->Slot() == slot) {
            view->Flash();
        }
    }
    const QString path = QString::fromStdString(m_dlg.LocalAlerts().LastSnapshotPath(slot));
    m_status->Say("Snapshot saved: " + QFileInfo(path).fileName(), kStatusMs);
}

void CMainWindow::FollowMonitoring() {
    const CMonitoringService& monitoring = m_dlg.Monitoring();
    const bool running = monitoring.IsServerRunning();
    const int openStarts = monitoring.OpenStarts();
    if (running && (!m_monitoringShown || openStarts != m_openStartsSeen)) {
        QStringList urls;
        for (const std::string& url : MonitoringUrls(monitoring.ServerPort())) {
            urls << QString::fromStdString(url);
        }
        // One address a line: a line break inside an address would hide it.
        const QString where = "Remote video monitoring at " + urls.join("\n");
        QString text = where;
        if (openStarts != m_openStartsSeen && !m_openWarningShown) {
            m_openWarningShown = true;
            text += QString("\n") + kOpenMonitoringWarning;
        }
        if (!m_monitoringShown || text != where) {
            m_status->Say(text, kMonitoringStatusMs);
        }
        m_tray->setToolTip(QString(CMainDlg::kAppName) + "\n" + where);
    } else if (!running && m_monitoringShown) {
        m_tray->setToolTip(CMainDlg::kAppName);
    }
    m_monitoringShown = running;
    m_openStartsSeen = openStarts;
}

void CMainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_skin.isNull()) {
        painter.fillRect(rect(), kSurround);
    } else {
        painter.drawPixmap(0, 0, m_skin);
    }
}

void CMainWindow::RefreshViews(bool force) {
    if (isFullScreen() && m_area->geometry() != rect()) {
        // The window manager made the window the screen's size after the
        // switch: the views and what floats over them follow.
        m_area->setGeometry(rect());
        PlaceFullScreenControls();
        PlaceStatusLine();
    }
    m_area->Refresh(force);
    FollowMonitoring();
}

void CMainWindow::ShowViewSelection() {
    if (m_viewSelection == nullptr) {
        m_viewSelection = new CViewSelectionDialog(m_dlg, this);
    }
    if (!m_viewSelection->isVisible()) {
        CentreOnWindow(m_viewSelection, this);
    }
    m_viewSelection->show();
    m_viewSelection->raise();
    m_viewSelection->activateWindow();
}

void CMainWindow::ShowWelcome() {
    if (m_welcome == nullptr) {
        m_welcome = new CWelcomeDialog(m_dlg, this);
        m_welcome->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (!m_welcome->isVisible()) {
        CentreOnWindow(m_welcome, this);
    }
    m_welcome->show();
    m_welcome->raise();
    m_welcome->activateWindow();
}

void CMainWindow::ShowDevicePreview() {
    if (m_preview == nullptr) {
        // Closing it ends the preview and frees the device.
        m_preview = new CDevicePreviewDialog(m_dlg, this);
    }
    if (!m_preview->isVisible()) {
        CentreOnWindow(m_preview, this);
    }
    m_preview->show();
    m_preview->raise();
}

// Both open without blocking: the controller's loop runs from this thread,
// and the cameras must go on being watched while a dialog is open.
void CMainWindow::ShowFileManager() {
    if (m_fileManager == nullptr) {
        const CGeneralData& general = m_dlg.SysData().m_general;
        m_fileManager = new CFileManDlg(
            general.m_videoDir, general.m_snapshotDir,
            [this](const std::string& path) { return m_dlg.IsFileBeingRecorded(path); },
            m_dlg.Notifier(), this);
        m_fileManager->setAttribute(Qt::WA_DeleteOnClose);
        CentreOnWindow(m_fileManager, this);
    }
    m_fileManager->show();
    m_fileManager->raise();
    m_fileManager->activateWindow();
}

void CMainWindow::ShowBackupSettings() {
    if (m_backupSettings == nullptr) {
        auto* backup = new CBUDlg(m_dlg.SysData().m_backup, m_dlg.Notifier(), this);
        backup->setAttribute(Qt::WA_DeleteOnClose);
        connect(backup, &QDialog::accepted, this,
                [this, backup] { m_dlg.ApplyBackupSettings(backup->Settings()); });
        m_backupSettings = backup;
        CentreOnWindow(backup, this);
    }
    m_backupSettings->show();
    m_backupSettings->raise();
    m_backupSettings->activateWindow();
}

CGeneralSettingsDialog* CMainWindow::GeneralSettingsDialog() const {
    return static_cast<CGeneralSettingsDialog*>(m_generalSettings.data());
}

void CMainWindow::ShowGeneralSettings() {
    if (m_generalSettings == nullptr) {
        auto* general = new CGeneralSettingsDialog(
            m_dlg.SysData().m_general,
            [this](const CGeneralData& edited) {
                std::string problems = m_dlg.ApplyGeneralSettings(edited);
                if (problems.empty()) {
                    // The cycling period of the current mode may have changed.
                    UpdateCycling();
                }
                return problems;
            },
            m_dlg.Notifier(), this);
        general->setAttribute(Qt::WA_DeleteOnClose);
        // The MQTT settings are a page of their own, kept in mqtt.json.
        auto* mqtt = new CMqttSettingsPage(general);
        mqtt->Load(m_dlg.Mqtt().Settings());
        general->AddPage(mqtt, mqtt->PageTitle(), [this, mqtt] {
            SMqttSettings settings = m_dlg.Mqtt().Settings();
            mqtt->Save(settings);
            const std::string problem = m_dlg.ApplyMqttSettings(settings);
            if (!problem.empty()) {
                m_dlg.Notifier().Show(kMessageBoxTitle, problem, CUserNotifier::EIcon::Warning);
            }
        });
        m_generalSettings = general;
        CentreOnWindow(general, this);
    }
    m_generalSettings->show();
    m_generalSettings->raise();
    m_generalSettings->activateWindow();
}

void CMainWindow::ShowHelp() {
    std::error_code error;
    if (m_manualPath.empty() || !std::filesystem::is_regular_file(m_manualPath, error)) {
        m_dlg.Notifier().Show(kMessageBoxTitle,
                              "The manual was not found. It is installed as " +
                                  InstalledManualPath(true) +
                                  "; \"man vigilo\" shows the manual page.",
                              CUserNotifier::EIcon::Information);
        return;
    }
    if (!m_helpOpener || !m_helpOpener(m_manualPath)) {
        m_dlg.Notifier().Show(kMessageBoxTitle,
                              "No program could open the manual. It is at " + m_manualPath + ".",
                              CUserNotifier::EIcon::Information);
    }
}

void CMainWindow::ShowMotionNotice(const SMotionNotice& notice) {
    m_notifier->Notify(notice);
}

namespace {

std::vector<std::string> CameraNames(const CSysData& sysData) {
    std::vector<std::string> names;
    for (int camera = 0; camera < sysData.GetCameraCount(); ++camera) {
        names.push_back(sysData.GetCamera(camera).m_name);
    }
    return names;
}

// Shows a settings dialog made once and kept while it is open.
void ShowOnce(QPointer<QDialog>& held, QWidget* window, const std::function<QDialog*()>& make) {
    if (held == nullptr) {
        held = make();
        held->setAttribute(Qt::WA_DeleteOnClose);
        CentreOnWindow(held, window);
    }
    held->show();
    held->raise();
    held->activateWindow();
}

} // namespace

// The controller asked first and stopped the service while anything was
// monitored; "OK" applies the edits to the settings as they are then.
void CMainWindow::ShowMonitorSettings() {
    ShowOnce(m_monitorSettings, this, [this] {
        auto* dialog = new CMonitorSettingsDialog(
            m_dlg.SysData().m_remoteMonitor, CameraNames(m_dlg.SysData()), m_dlg.Notifier(), this);
        connect(dialog, &QDialog::accepted, this, [this, dialog] {
            CRemoteMonitorData settings = m_dlg.SysData().m_remoteMonitor;
            if (AcceptMonitorSettings(dialog->Form(), settings).empty()) {
                m_dlg.ApplyMonitorSettings(settings);
            }
        });
        connect(dialog, &QDialog::rejected, this, [this] { m_dlg.MonitorSettingsCancelled(); });
        return dialog;
    });
}

void CMainWindow::ShowRemoteReportSettings() {
    ShowOnce(m_remoteReport, this, [this] {
        auto* dialog =
            new CRemoteAccessDialog(CRemoteAccessDialog::EKind::Report,
                                    m_dlg.SysData().m_remoteAccess, m_dlg.Notifier(), this);
        connect(dialog, &QDialog::accepted, this, [this, dialog] {
            CRemoteAccessData settings = m_dlg.SysData().m_remoteAccess;
            dialog->Apply(settings);
            m_dlg.ApplyRemoteReportSettings(settings);
        });
        return dialog;
    });
}

void CMainWindow::ShowRemoteControlSettings() {
    ShowOnce(m_remoteControl, this, [this] {
        auto* dialog =
            new CRemoteAccessDialog(CRemoteAccessDialog::EKind::Control,
                                    m_dlg.SysData().m_remoteAccess, m_dlg.Notifier(), this);
        connect(dialog, &QDialog::accepted, this, [this, dialog] {
            CRemoteAccessData settings = m_dlg.SysData().m_remoteAccess;
            dialog->Apply(settings);
            m_dlg.ApplyRemoteControlSettings(settings);
        });
        return dialog;
    });
}

void CMainWindow::ShowRemoteClientSettings() {
    ShowOnce(m_remoteClient, this, [this] {
        auto* dialog =
            new CRemoteClientDialog(m_dlg.SysData().m_remoteMonitor, CameraNames(m_dlg.SysData()),
                                    m_dlg.KeyFilePath(), m_dlg.Notifier(), this);
        dialog->SetKeyMaker([this] {
            const SKeyFileResult result = m_dlg.CreateRemoteKeyFile();
            return CRemoteClientDialog::SKeyMade{result.ok, result.message,
                                                 m_dlg.SysData().m_remoteMonitor.m_key};
        });
        connect(dialog, &QDialog::accepted, this, [this, dialog] {
            CRemoteMonitorData settings = m_dlg.SysData().m_remoteMonitor;
            if (AcceptRemoteSettings(dialog->Form(), settings).empty()) {
                m_dlg.ApplyRemoteClientSettings(settings);
            }
        });
        return dialog;
    });
}

// The lines as they stand when it opens: the unsaved ones and the daily files.
void CMainWindow::ShowLogBrowser() {
    if (m_logBrowser == nullptr) {
        const CEventLog& log = m_dlg.EventLog();
        m_logBrowser =
            new CLogBrowserDialog(CLogView(log.Folder(), log.Lines()),
                                  m_dlg.SysData().m_general.m_logDir, m_dlg.Notifier(), this);
        m_logBrowser->setAttribute(Qt::WA_DeleteOnClose);
        CentreOnWindow(m_logBrowser, this);
    }
    m_logBrowser->show();
    m_logBrowser->raise();
    m_logBrowser->activateWindow();
}

void CMainWindow::ShowCameraManager() {
    if (m_cameraManager == nullptr) {
        auto* manager = new CCameraManagerDialog(m_dlg, this);
        manager->setAttribute(Qt::WA_DeleteOnClose);
        manager->SetAdd([this, manager]() -> QDialog* { return OpenAddCameraWizard(manager); });
        manager->SetEdit(
            [this](int camera) { ShowCameraSettings(camera, kMsgCameraSettingsBasic); });
        m_cameraManager = manager;
        CentreOnWindow(m_cameraManager, this);
    }
    m_cameraManager->show();
    m_cameraManager->raise();
    m_cameraManager->activateWindow();
}

void CMainWindow::ShowAddCameraWizard() {
    OpenAddCameraWizard(this);
}

QDialog* CMainWindow::OpenAddCameraWizard(QWidget* over) {
    if (m_addCameraWizard != nullptr) {
        m_addCameraWizard->raise();
        m_addCameraWizard->activateWindow();
        return nullptr;
    }
    auto* wizard = new CAddCameraWizardDialog(m_dlg, over);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->SetCustomize([this](CCameraData& camera) {
        return m_customizeCamera ? m_customizeCamera(camera) : false;
    });
    // The 64-camera refusal comes before the wizard opens.
    if (!wizard->Begin()) {
        delete wizard;
        return nullptr;
    }
    m_addCameraWizard = wizard;
    wizard->setWindowModality(Qt::WindowModal);
    CentreOnWindow(wizard, this);
    wizard->show();
    wizard->raise();
    wizard->activateWindow();
    return wizard;
}

CCameraSettingsDialog* CMainWindow::CameraSettingsDialog() const {
    return m_cameraSettings;
}

void CMainWindow::ShowCameraSettings(int camera, unsigned page) {
    if (m_dlg.SysData().FindCamera(camera) == nullptr) {
        return;
    }
    // A second request for the camera being edited turns its page; one for
    // another camera waits until the open dialog is closed.
    if (m_cameraSettings == nullptr) {
        m_cameraSettings = new CCameraSettingsDialog(m_dlg, camera, this);
        m_cameraSettings->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (m_cameraSettings->Camera() == camera) {
        m_cameraSettings->OpenPage(page);
    }
    if (!m_cameraSettings->isVisible()) {
        CentreOnWindow(m_cameraSettings, this);
    }
    m_cameraSettings->show();
    m_cameraSettings->raise();
    m_cameraSettings->activateWindow();
}

void CMainWindow::RestoreWindow() {
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

void CMainWindow::MinimizeWindow(bool toTray) {
    if (toTray && m_tray != nullptr && QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray->show();
        hide();
        return;
    }
    // Without a notification area a hidden window could not come back.
    showMinimized();
}

void CMainWindow::closeEvent(QCloseEvent* event) {
    if (m_dlg.IsClosed()) {
        event->accept();
        return;
    }
    // The controller decides (it may ask); the window closes when it has.
    event->ignore();
    m_dlg.Loop().Post(kMsgExit);
}

void CMainWindow::ControllerClosed() {
    m_refreshTimer.stop();
    m_cycleTimer.stop();
    SavePosition();
    if (m_tray != nullptr) {
        m_tray->hide();
    }
    close();
}

void CMainWindow::mousePressEvent(QMouseEvent* event) {
    // The skinned window has no title bar: it is dragged by its skin. The
    // window manager moves it where it can (Wayland lets no window place
    // itself); without one, the window follows the pointer itself.
    m_selfDrag = false;
    if (event->button() != Qt::LeftButton || isFullScreen()) {
        return;
    }
    if (windowHandle() != nullptr && windowHandle()->startSystemMove()) {
        return;
    }
    m_selfDrag = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CMainWindow::mouseMoveEvent(QMouseEvent* event) {
    if (m_selfDrag && (event->buttons() & Qt::LeftButton) && !isFullScreen()) {
        move(event->globalPosition().toPoint() - m_dragOffset);
    }
}

void CMainWindow::contextMenuEvent(QContextMenuEvent* event) {
    m_menu->popup(event->globalPos());
}

void CMainWindow::UpdateCycling() {
    const int seconds =
        CyclePeriodSeconds(m_dlg.SysData().m_general, m_dlg.ViewModes().CurrentName());
    const bool on = m_controls->CycleButton()->isChecked() && seconds > 0;
    m_controls->CycleButton()->setEnabled(seconds > 0);
    if (on) {
        m_cycleTimer.start(seconds * 1000);
    } else {
        m_cycleTimer.stop();
    }
}

void CMainWindow::CycleOnce() {
    const CViewState& view = m_dlg.View();
    const CSlotCameras& slots = m_dlg.SlotCameras();
    if (const auto step = NextCycleStep(view.CellCount(), view.FirstShownSlot(),
                                        [&](int slot) { return slots.IsOccupied(slot); })) {
        m_dlg.Loop().Post(step->message, 0, step->slot);
    }
}

void CMainWindow::RestorePosition() {
    QSettings settings(QString::fromStdString(m_settingsFile), QSettings::IniFormat);
    if (!settings.contains("window/pos")) {
        return;
    }
    const QPoint pos = settings.value("window/pos").toPoint();
    const SScreenSize screen = ScreenSize();
    // Only where the window is wholly on the screen it is now on.
    if (pos.x() >= 0 && pos.y() >= 0 && pos.x() + width() <= screen.width &&
        pos.y() + height() <= screen.height) {
        move(pos);
    }
}

void CMainWindow::SavePosition() {
    if (isFullScreen()) {
        return;
    }
    QSettings settings(QString::fromStdString(m_settingsFile), QSettings::IniFormat);
    settings.setValue("window/pos", pos());
}
