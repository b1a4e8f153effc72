#pragma once

#include "app/ViewModes.h"
#include "app/WindowHost.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class CCameraArea;
class CCameraData;
class CCameraSettingsDialog;
class CDesktopNotifier;
class CGeneralSettingsDialog;
class CMainDlg;
class CMainMenu;
class CStatusLine;
class QAction;
class CWindowControls;
class QSystemTrayIcon;

// Vigilo's main window: a view of the controller. It is the controller's
// window host (view modes, dialogs, tray), draws the skin cut to its outline,
// holds the camera area and the window's controls, and redraws the views at
// the display clock's rate. Every command goes to the controller as its
// message.
class CMainWindow : public QWidget, public CWindowHost {
    // Every command with a key has one action, held once.
public:
    using ScreenSizeFn = std::function<SScreenSize()>;

    // `settingsFile`: where the window keeps its position (an INI file).
    CMainWindow(CMainDlg& dlg, std::string settingsFile, QWidget* parent = nullptr);
    ~CMainWindow() override;

    // Tests give the screen size the view modes are checked against.
    void SetScreenSize(ScreenSizeFn fn) { m_screenSize = std::move(fn); }
    // One redraw of every view, as the refresh timer does it.
    void RefreshViews(bool force = false);
    // After the controller closed: the position is kept, the window closes.
    void ControllerClosed();

    CCameraArea* Area() const { return m_area; }
    CWindowControls* Controls() const { return m_controls; }
    QDialog* ViewSelectionDialog() const { return m_viewSelection; }
    QDialog* WelcomeDialog() const { return m_welcome; }
    QDialog* PreviewDialog() const { return m_preview; }
    QDialog* FileManagerDialog() const { return m_fileManager; }
    QDialog* BackupSettingsDialog() const { return m_backupSettings; }
    CGeneralSettingsDialog* GeneralSettingsDialog() const;
    // Opens the manual in the desktop's viewer; false when it could not.
    using HelpOpenerFn = std::function<bool(const std::string& path)>;
    void SetHelpOpener(HelpOpenerFn open) { m_helpOpener = std::move(open); }
    // The installed manual (tests point it elsewhere).
    void SetManualPath(std::string path) { m_manualPath = std::move(path); }
    const std::string& ManualPath() const { return m_manualPath; }
    CDesktopNotifier* Notifier() const { return m_notifier; }
    QDialog* MonitorSettingsDialog() const { return m_monitorSettings; }
    QDialog* RemoteReportDialog() const { return m_remoteReport; }
    QDialog* RemoteControlDialog() const { return m_remoteControl; }
    QDialog* RemoteClientDialog() const { return m_remoteClient; }
    QDialog* LogBrowserDialog() const { return m_logBrowser; }
    CCameraSettingsDialog* CameraSettingsDialog() const;
    QSystemTrayIcon* Tray() const { return m_tray; }
    bool HasSkin() const { return !m_skin.isNull(); }
    void ToggleFullScreen();
    // The window's commands that have a key (snapshot, record, next and
    // previous camera, full screen, menu, exit); each key is held by one.
    const std::vector<QAction*>& KeyActions() const { return m_keyActions; }
    QAction* FullScreenAction() const { return m_fullScreen; }
    // Takes a snapshot of the slot as the view's button does, flashes the
    // view and names the file in the status line.
    void TakeSnapshot(int slot);
    CStatusLine* StatusLine() const { return m_status; }
    // In full screen the floating controls hide after this long without
    // pointer movement, and come back on movement.
    static constexpr int kControlsIdleMs = 3000;
    // Shows the full-screen controls again, as pointer movement does.
    void RevealControls();
    // One step of cycling: the next camera, or the next page of the area
    // that shows one.
    void CycleOnce();

    // CWindowHost
    SScreenSize ScreenSize() const override;
    void ShowFallback(const SViewMode& mode) override;
    void ApplyViewMode(const SViewMode& mode, const COutline& outline) override;
    void ShowViewSelection() override;
    void ShowWelcome() override;
    void ShowDevicePreview() override;
    void ShowFileManager() override;
    void ShowBackupSettings() override;
    void ShowGeneralSettings() override;
    void ShowHelp() override;
    void ShowMotionNotice(const SMotionNotice& notice) override;
    void ShowMonitorSettings() override;
    void ShowRemoteReportSettings() override;
    void ShowRemoteControlSettings() override;
    void ShowRemoteClientSettings() override;
    void ShowLogBrowser() override;
    void ShowCameraManager() override;
    void ShowAddCameraWizard() override;
    // The add-camera wizard over `over` (the window or the camera manager);
    // null when it was refused or one is open already (it is then raised).
    QDialog* OpenAddCameraWizard(QWidget* over);
    QDialog* CameraManager() const { return m_cameraManager; }
    QDialog* AddCameraWizard() const { return m_addCameraWizard; }
    // Runs the camera settings dialog on a record that is not in the table
    // yet (the wizard's "customize"); true when it ended with "OK".
    using CustomizeCameraFn = std::function<bool(CCameraData& camera)>;
    void SetCustomizeCamera(CustomizeCameraFn fn) { m_customizeCamera = std::move(fn); }
    void ShowCameraSettings(int camera, unsigned page) override;
    void RestoreWindow() override;
    void MinimizeWindow(bool toTray) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadSkin(int skin, QSize size);
    void PlaceControls(const SViewMode& mode);
    void MakeShortcuts();
    QAction* AddKeyAction(const QString& name, const QKeySequence& key, std::function<void()> fn);
    void PlaceStatusLine();
    void PlaceFullScreenControls();
    void FollowMonitoring();
    void MakeTray();
    void UpdateCycling();
    void RestorePosition();
    void SavePosition();

    CMainDlg& m_dlg;
    std::string m_settingsFile;
    ScreenSizeFn m_screenSize;
    CCameraArea* m_area = nullptr;
    CWindowControls* m_controls = nullptr;
    CMainMenu* m_menu = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QPointer<QDialog> m_viewSelection;
    QPointer<QDialog> m_welcome;
    QPointer<QDialog> m_preview;
    QPointer<QDialog> m_fileManager;
    QPointer<QDialog> m_backupSettings;
    QPointer<QDialog> m_generalSettings;
    HelpOpenerFn m_helpOpener;
    std::string m_manualPath;
    CDesktopNotifier* m_notifier = nullptr;
    QPointer<QDialog> m_monitorSettings;
    QPointer<QDialog> m_remoteReport;
    QPointer<QDialog> m_remoteControl;
    QPointer<QDialog> m_remoteClient;
    QPointer<QDialog> m_logBrowser;
    QPointer<QDialog> m_cameraManager;
    QPointer<QDialog> m_addCameraWizard;
    CustomizeCameraFn m_customizeCamera;
    // One camera settings dialog at a time.
    QPointer<CCameraSettingsDialog> m_cameraSettings;
    QPixmap m_skin;
    int m_skinId = 0;
    SViewMode m_mode{};
    bool m_positionRestored = false;
    QTimer m_refreshTimer;
    QTimer m_cycleTimer;
    QTimer m_controlsIdle;
    std::vector<QAction*> m_keyActions;
    QAction* m_fullScreen = nullptr;
    CStatusLine* m_status = nullptr;
    bool m_monitoringShown = false;
    int m_openStartsSeen = 0;
    bool m_openWarningShown = false;
    QPoint m_dragOffset;
    bool m_selfDrag = false;
};
