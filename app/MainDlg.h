#pragma once

#include "app/AlertServices.h"
#include "base/Clock.h"
#include "app/DeviceSet.h"
#include "app/EventLoop.h"
#include "app/SlotTable.h"
#include "app/UserNotifier.h"
#include "config/SysDataFile.h"
#include "log/EventLog.h"

#include <cstdint>
#include <string>

struct SMainDlgOptions {
    std::string programFolder;
    // The running program's full path, for the start-with-system entry.
    std::string programPath;
    // Offer the Demo Camera devices, and add one to an empty camera table.
    bool demo = false;
    // Where the start-with-system entry lives ($XDG_CONFIG_HOME or ~/.config).
    std::string autostartConfigHome;
};

// The controller: owner of the configuration, the slots, the capture devices and
// the event log. It is not a widget: the GUI and the headless program both drive
// its loop and post its command messages. Each job lives with the component that
// owns it; the controller routes messages to them.
class CMainDlg {
public:
    static constexpr const char* kAppName = "Vigilo";

    CMainDlg(SMainDlgOptions options, CClock& clock, CUserNotifier& notifier);
    ~CMainDlg();
    CMainDlg(const CMainDlg&) = delete;
    CMainDlg& operator=(const CMainDlg&) = delete;

    // Restores the working state from the configuration (the window's creation).
    void Initialize();
    // The command messages.
    long OnMessage(unsigned message, intptr_t wParam, intptr_t lParam);
    // The exit sequence. With `ask`, the user confirms first; returns false when
    // they cancelled.
    bool Exit(bool ask);
    bool IsClosed() const { return m_closed; }

    // One line of the event log, stamped with the controller's clock.
    void AddLogLine(const std::string& text);

    // Sets the start-with-system flag and writes or removes the autostart entry
    // when it changed, as applying the general settings does.
    void ApplyStartWithSystem(int newValue);

    CEventLoop& Loop() { return m_loop; }
    CClock& Clock() { return m_clock; }
    CSysData& SysData() { return m_sysDataFile.m_sysData; }
    CSysDataFile& SysDataFile() { return m_sysDataFile; }
    CEventLog& EventLog() { return m_log; }
    CSlotTable& Slots() { return m_slots; }
    CDeviceSet& Devices() { return m_devices; }
    const std::string& LastDeviceError() const { return m_lastDeviceError; }
    // While the add-camera wizard previews a device (message 2244).
    bool IsWizardPreviewing() const { return m_wizardPreview; }
    int DeviceForCamera(int camera) const;

    // The view mode the window shows (stored at exit).
    int m_viewMode = 1;

private:
    void CreateWorkingFolders();
    void SetUpCameras();
    void AssignSlots();
    void OpenCameraSources();
    int RescanDevices(bool quiet);
    int AddAttachedCameras();
    int RescanAndRebind();
    void RestartDisplayClock();
    void MarkAllSlotsForRedraw();
    void SetCurrentSlot(int slot);
    void RefreshReference(int slot);

    SMainDlgOptions m_options;
    CClock& m_clock;
    CUserNotifier& m_notifier;
    CEventLoop m_loop;
    CSysDataFile m_sysDataFile;
    CEventLog m_log;
    CSlotTable m_slots;
    CDeviceSet m_devices;
    CAlertServices m_alertServices;
    std::string m_lastDeviceError;
    bool m_closed = false;
    // Set while the add-camera wizard previews a device.
    bool m_wizardPreview = false;
};
