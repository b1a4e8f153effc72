#pragma once

#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class CMainDlg;
class CMainWindow;
class QPixmap;

// `vigilo --screenshots DIR`: adds the attached cameras, arms the alert
// services of the first and records the second, starts monitoring, then
// switches through the fifteen view modes and saves a PNG of the window in
// each and one of the screen with the main menu opened from its button;
// then full screen (its controls shown, and hidden after the pointer
// rested), a snapshot's flash and status line, a state mark's tool tip, the
// welcome and
// view-selection dialogs, the camera manager, each page of the add-camera
// wizard and a message box, and exits. Each picture is taken
// view-selection dialogs, a message box, the camera settings pages and the
// add-event dialog, the file manager, the backup settings and the MQTT
// settings page, and exits. Each picture is taken
// once the views had time to show live frames.
class CScreenshots {
public:
    CScreenshots(CMainDlg& dlg, CMainWindow& window, std::string folder);
    void Start();

private:
    // One step of the script; returns the milliseconds to wait before the
    // next one.
    using Step = std::function<int()>;

    void MakeScript();
    // The alert and text pages of the camera settings, each alert sub-page,
    // and the font and codec dialogs.
    void AddCaptionAndAlertPages();
    // The camera manager and each page of the add-camera wizard.
    void MakeCameraDialogSteps();
    // The camera settings pages and the add-event dialog.
    void AddCameraSettingsSteps();
    // The remote monitoring, report, control and client settings, the IP
    // filter and the add dialogs of the filter and of the period tables.
    void AddRemoteSettingsSteps();
    void Next();
    bool Save(const QPixmap& picture, const std::string& name);
    void SaveWindow(const std::string& name, bool refresh = true);
    void SaveScreen(const std::string& name);
    // Saves the window once the slot's camera shows motion.
    void AddMotionShot(int slot, const std::string& name);
    // The indoor view with a detection mask.
    void AddMaskedViewSteps();

    CMainDlg& m_dlg;
    CMainWindow& m_window;
    std::string m_folder;
    QTimer m_timer;
    std::vector<Step> m_script;
    size_t m_next = 0;
};
