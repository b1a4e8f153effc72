#pragma once

#include "app/AlertServices.h"
#include "app/BackupService.h"
#include "app/CameraSetup.h"
#include "app/ClipRecorder.h"
#include "app/ConfigStore.h"
#include "app/DeviceRecordFrames.h"
#include "app/DispatcherService.h"
#include "app/EventLogKeeper.h"
#include "app/EventLoop.h"
#include "app/LocalAlertsService.h"
#include "app/MessageRouter.h"
#include "app/MonitoringService.h"
#include "app/MotionMasks.h"
#include "app/MqttService.h"
#include "app/NetworkAlertsService.h"
#include "app/RecordingState.h"
#include "app/UserNotifier.h"
#include "app/ViewModeSwitch.h"
#include "app/ViewState.h"
#include "app/WindowShell.h"
#include "base/AppName.h"
#include "base/Clock.h"
#include "config/SysDataFile.h"
#include "monitor/KeyFile.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SMainDlgOptions {
    std::string programFolder;
    // The running program's full path, for the start-with-system entry.
    std::string programPath;
    // Offer the Demo Camera devices, and add one to an empty camera table.
    bool demo = false;
    // Where the start-with-system entry lives ($XDG_CONFIG_HOME or ~/.config).
    std::string autostartConfigHome;
    // Stand-ins for the device scan, the sources and the display clock.
    SDeviceHooks devices;
    // Makes the services of the local alert actions; those it leaves empty
    // (or all, without it) are the real ones.
    std::function<SLocalAlertPlatform()> localAlerts;
};

// Shown when a camera's settings are asked for while the current view has none.
inline constexpr const char* kNoCameraToEditText =
    "The current view shows no camera. Add a camera with the camera manager first.";

// The controller: owner of the configuration and of the components that hold
// the live state. It is not a widget: the GUI and the headless program both
// drive its loop and post its command messages, and read its state through
// the const accessors. Each message goes to the component that owns it.
class CMainDlg {
public:
    static constexpr const char* kAppName = ::kAppName;

    CMainDlg(SMainDlgOptions options, CClock& clock, CUserNotifier& notifier);
    ~CMainDlg();
    CMainDlg(const CMainDlg&) = delete;
    CMainDlg& operator=(const CMainDlg&) = delete;

    // Restores the working state from the configuration (the window's
    // creation): starts the components in order.
    void Initialize();
    // The command messages, routed to their owners; unknown ones return 0.
    long OnMessage(unsigned message, intptr_t wParam, intptr_t lParam);
    // Whether some component owns the message (menus hide what none does yet).
    bool HandlesMessage(unsigned message) const { return m_router.Handles(message); }
    // The exit sequence: the components stop in the reverse of their start
    // order. With `ask`, the user confirms first; returns false when they
    // cancelled.
    bool Exit(bool ask);
    bool IsClosed() const { return m_closed; }

    // One line of the event log, stamped with the controller's clock.
    void AddLogLine(const std::string& text);

    // The add-camera wizard's device preview (see CCameraSetup::OpenForPreview).
    int OpenForPreview(int device) { return m_cameras.OpenForPreview(device); }
    // The device preview dialog: the device's source opened and its frames
    // refreshed by the display clock while the dialog shows it; the end
    // closes a source the preview opened and stops the refresh of a device
    // no slot shows. 1 when the preview runs.
    int StartDevicePreview(int device);
    void EndDevicePreview(int device);

    // Sets the start-with-system flag and writes or removes the autostart entry
    // when it changed, as applying the general settings does.
    void ApplyStartWithSystem(int newValue);

    // The camera dialogs' doors into the controller.
    // "OK" or "Apply" of a camera's settings: the edited record is checked;
    // when it passes it replaces camera `camera`, the file is stored and the
    // running program uses the new values at once. Returns "" or the lines
    // to show under kCameraSettingsCheckTitle (nothing was changed then).
    std::string ApplyCameraSettings(int camera, const CCameraData& edited);
    // The camera manager and the wizard change the camera table through
    // this: afterwards the slots are given their cameras again, the sources
    // follow and the file is stored.
    void ChangeCameraTable(const std::function<void(CSysData&)>& change);
    // The backup settings' "OK": stored with the whole file; the backup timer
    // follows the "Enable Backup" box.
    void ApplyBackupSettings(const CBackupSetData& settings);
    // The general settings' "OK" or "Apply": checked, their folders made,
    // stored with the whole file, the start-with-system entry made to match
    // and the running program following at once (folders of the next files,
    // free-space guards, sweeps and start-up options read the record). Returns
    // "" or the lines to show (nothing was changed then).
    std::string ApplyGeneralSettings(const CGeneralData& settings);
    // The remote services' doors. The monitoring settings' "OK": monitored
    // slots stop, the settings are stored, the web files rewritten, and the
    // slots stopped for the change start again on the new port unless
    // monitoring is now disabled. Cancel leaves stopped what the dialog
    // stopped.
    void ApplyMonitorSettings(const CRemoteMonitorData& settings);
    void MonitorSettingsCancelled() { m_monitoring.SettingsDialogCancelled(); }
    // The remote client page (authorisation, tools, camera list, key):
    // stored, and the server serves by it at once.
    void ApplyRemoteClientSettings(const CRemoteMonitorData& settings);
    // A new security key file; the key is stored at once, since the file
    // the remote client copies already holds it.
    SKeyFileResult CreateRemoteKeyFile();
    // Where the remote client's key file is written.
    std::string KeyFilePath() const;
    // The remote report settings (stored, the web files rewritten) and the
    // remote control settings (stored).
    void ApplyRemoteReportSettings(const CRemoteAccessData& settings);
    void ApplyRemoteControlSettings(const CRemoteAccessData& settings);
    // The motion page's detection mask (null: none) and light-switch guard
    // (0: off) of a camera, stored beside the settings file and used at
    // once. "" when done, else what went wrong (nothing was changed then).
    std::string ApplyMotionMask(const CCameraData& camera, const SMaskImage* mask, int lightSwitch);
    CMotionMasks& MotionMasks() { return m_motionMasks; }
    // The MQTT settings' "OK": written to mqtt.json (owner only) and followed
    // at once; "" or the reason they were refused (nothing changed then).
    std::string ApplyMqttSettings(const SMqttSettings& settings);
    // Whether the recorder still writes this file (the file manager neither
    // removes nor renames it then).
    bool IsFileBeingRecorded(const std::string& path) const;
    // What the settings pages' "Test" buttons run.
    CLocalAlerts& LocalAlertActions() { return m_localAlerts.Actions(); }
    CNetworkAlerts& NetworkAlertActions() { return m_networkAlerts.Alerts(); }

    // The view mode the window shows (stored at exit).
    int ViewMode() const { return m_view.ViewMode(); }
    void SetViewMode(int viewMode) { m_view.SetViewMode(viewMode); }

    // A view's snapshot button: the snapshot (2192) and the button's own log
    // line with its result; -1 when it was refused or failed.
    long SnapshotButton(int slot);

    // The main window, once the GUI made one; set before Initialize().
    void SetWindowHost(CWindowHost* host);
    // The welcome dialog's check box, kept with the configuration.
    void SetShowWelcomeAtStart(bool show) { m_shell.SetShowWelcomeAtStart(show); }

    // Where the dialogs show their message boxes and ask their questions, so
    // that a test can answer them.
    CUserNotifier& Notifier() { return m_notifier; }
    CEventLoop& Loop() { return m_loop; }
    CClock& Clock() { return m_clock; }
    const CSysData& SysData() const { return m_sysDataFile.m_sysData; }
    // How loading the settings file went (an unreadable file ends the program).
    const CSysDataFile& SysDataFile() const { return m_sysDataFile; }
    const CEventLog& EventLog() const { return m_logKeeper.Log(); }
    const CCameraSetup& Cameras() const { return m_cameras; }
    const CSlotCameras& SlotCameras() const { return m_cameras.Slots(); }
    const CDeviceSet& Devices() const { return m_cameras.Devices(); }
    const CAlertServices& Alerts() const { return m_alerts; }
    const CRecordingState& Recording() const { return m_recording; }
    const CViewState& View() const { return m_view; }
    const CLocalAlerts& LocalAlerts() const { return m_localAlerts.Actions(); }
    const CMonitoringService& Monitoring() const { return m_monitoring; }
    const CViewModeSwitch& ViewModes() const { return m_viewSwitch; }
    const CWindowShell& Shell() const { return m_shell; }
    const CBackupService& Backup() const { return m_backup; }
    const CMqttService& Mqtt() const { return m_mqtt; }

private:
    void RegisterRoutes();
    // The window's notice of a motion alert (message 2262).
    long MotionNotice(int slot);
    SMqttWiring MqttWiring();
    int64_t SettingsTimeNow() const;
    // Where the start-with-system entry lives.
    std::string AutostartHome() const;
    std::vector<std::string> RecordingFiles() const;

    SMainDlgOptions m_options;
    CClock& m_clock;
    CUserNotifier& m_notifier;
    CEventLoop m_loop;
    CSysDataFile m_sysDataFile;
    CMessageRouter m_router;
    CCameraSetup m_cameras;
    CDeviceRecordFrames m_recordFrames;
    CRecordingState m_recording;
    CViewState m_view;
    CEventLogKeeper m_logKeeper;
    CAlertServices m_alerts;
    CConfigStore m_configStore;
    CLocalAlertsService m_localAlerts;
    // The alert recordings of the dispatcher and of the e-mail and FTP
    // alerts, carried out by the recorder.
    std::unique_ptr<CClipRecorder> m_clipRecorder;
    // Declared before the services that hold it, so it outlives them.
    CNetworkAlertsService m_networkAlerts;
    // Declared before the dispatcher that reads it.
    CMotionMasks m_motionMasks;
    CDispatcherService m_dispatch;
    CMonitoringService m_monitoring;
    CViewModeSwitch m_viewSwitch;
    CWindowShell m_shell;
    CBackupService m_backup;
    // Home automation; started last, so it stops first at exit.
    CMqttService m_mqtt;
    // In start order; Exit walks it backwards.
    std::vector<CComponent*> m_components;
    CWindowHost* m_host = nullptr;
    // Per slot, the snapshot path before the motion alerts ran, so the notice
    // shows only a snapshot this alert took.
    std::array<std::string, kSlotCount> m_snapshotBeforeMotion;
    bool m_closed = false;
};
