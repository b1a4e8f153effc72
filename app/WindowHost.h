#pragma once

#include <string>

struct SViewMode;
class COutline;

// What a motion notification tells: the camera, when, and the snapshot the
// alert took ("" when it took none).
struct SMotionNotice {
    int slot = -1;
    std::string cameraName;
    std::string timeText;
    std::string snapshotPath;
};

struct SScreenSize {
    int width = 0;
    int height = 0;
};

// What the controller asks of its main window. The GUI's window implements
// it; a headless run has none, and then only the controller's own state
// changes. Every call comes on the controller's thread.
class CWindowHost {
public:
    virtual ~CWindowHost() = default;

    // The desktop's size in pixels, which some view modes need to be large.
    virtual SScreenSize ScreenSize() const = 0;
    // The quiet fallback of a mode the screen is too small for: the window
    // at (0, 0) at the fallback's size, painted with its skin.
    virtual void ShowFallback(const SViewMode& mode) = 0;
    // A new view mode: hide, show the mode's camera area at its rectangle,
    // size and centre the window, paint the skin cut to the outline, show.
    virtual void ApplyViewMode(const SViewMode& mode, const COutline& outline) = 0;

    // The dialogs the controller's messages open (2239, 2236/2241, 2243).
    virtual void ShowViewSelection() = 0;
    virtual void ShowWelcome() = 0;
    virtual void ShowDevicePreview() = 0;
    // The camera dialogs: the camera manager (2174), the settings of camera
    // `camera` opened on the page of message `page` (2175 to 2180, 2201), and
    // the add-camera wizard (2207). A host without them ignores the calls.
    virtual void ShowCameraManager() {}
    virtual void ShowCameraSettings(int camera, unsigned page) {
        (void)camera;
        (void)page;
    }
    virtual void ShowAddCameraWizard() {}
    // The file manager (2199) and the backup settings (2210).
    virtual void ShowFileManager() {}
    virtual void ShowBackupSettings() {}
    // The general settings (2173) and the manual (2172).
    virtual void ShowGeneralSettings() {}
    virtual void ShowHelp() {}
    // A motion alert started while "Show notification dialog" is on.
    virtual void ShowMotionNotice(const SMotionNotice& notice) { (void)notice; }
    // The remote services' settings: video monitoring (2181, after the
    // controller stopped what ran), report (2182), control (2183) and the
    // remote client (2200).
    virtual void ShowMonitorSettings() {}
    virtual void ShowRemoteReportSettings() {}
    virtual void ShowRemoteControlSettings() {}
    virtual void ShowRemoteClientSettings() {}
    // The log browser (2184).
    virtual void ShowLogBrowser() {}
    // Shown and restored (tray icon 2151, start-up timer 1022).
    virtual void RestoreWindow() = 0;
    // Hidden to the notification area, or minimised (2171, timer 1009).
    virtual void MinimizeWindow(bool toTray) = 0;
};
