#pragma once

#include "app/Component.h"
#include "monitor/MonitorControl.h"
#include "monitor/MonitorHost.h"

#include <functional>
#include <string>
#include <vector>

class CEventLoop;
class CSlotCameras;
class CSysData;
class CUserNotifier;
class CViewState;

// Remote video monitoring's share of the controller: messages 2190 and 2191
// (start and stop a slot), 2216 on timer 1006 (publish the pictures) and
// 2214 on timer 1017 (the weekly hour table), the shipped page templates
// copied into the program folder at start-up, and every monitored slot
// stopped at exit. The web server itself lives in net/.
class CMonitoringService : public CComponent, private CMonitorHost {
public:
    // Safe from any thread: the web server's connection threads log through
    // it too.
    using LogFn = std::function<void(const std::string& text)>;
    // Writes the slot's current picture as a JPEG file at the path (the
    // snapshot writer) and the streams' copy at the quality into the string;
    // false when there is no picture.
    using PictureWriterFn = std::function<bool(int slot, const std::string& path, int streamQuality,
                                               std::string& stream)>;

    CMonitoringService(const CSlotCameras& slots, const CViewState& view, const CSysData& sysData,
                       CEventLoop& loop, CUserNotifier& notifier, std::string programFolder,
                       LogFn log);

    void SetPictureWriter(PictureWriterFn writer) { m_writePicture = std::move(writer); }

    bool IsMonitored(int slot) const { return m_control.IsMonitored(slot); }
    bool AnyMonitored() const { return m_control.MonitoredCount() > 0; }
    int MonitoredCount() const { return m_control.MonitoredCount(); }
    bool IsServerRunning() const { return m_control.IsServerRunning(); }
    // The port the server listens on; 0 while stopped.
    int ServerPort() const { return m_control.Server().Port(); }
    CMonitorControl& Control() { return m_control; }
    // How often the server started with nobody asked to log in (each start
    // logs kOpenMonitoringWarning); the window shows the warning once.
    int OpenStarts() const { return m_openStarts; }

    // Before the monitoring settings dialog opens (2181): while any slot is
    // monitored the user is asked, and on OK every slot stops. False when
    // the dialog must not open.
    bool BeforeSettingsDialog();
    // After the dialog ended with "OK" and the settings were stored. The
    // slots stopped for the dialog (or by PauseForSettings) start again on
    // the new port unless monitoring is now disabled.
    void SettingsAccepted();
    // The dialog ended without "OK": the slots it stopped stay stopped, as
    // its question said.
    void SettingsDialogCancelled() { m_pausedSlots.clear(); }
    // Stops every monitored slot before new settings are applied, and
    // remembers them for SettingsAccepted.
    void PauseForSettings();
    // Settings the server reads changed (authorisation, the tools, the
    // report settings): the pages are rewritten and the server told.
    void SettingsChanged();

    void RegisterRoutes(CMessageRouter& router) override;
    // Copies the shipped templates the program folder lacks, and starts the
    // hour-table timer when monitoring and automatic start are both on.
    void Start() override;
    // Every monitored slot stops (2191).
    void Stop() override;

private:
    // CMonitorHost
    int CameraAt(int slot) const override;
    int CurrentSlot() const override;
    bool WritePicture(int slot, const std::string& path, int streamQuality,
                      std::string& stream) override;
    void StartPictureTimer(long long periodMs) override;
    void StopPictureTimer() override;
    void ShowMessage(const std::string& text) override;
    void Log(const std::string& text) override;
    // The web files' failure text, telling a full disk as the cause it is.
    std::string WithCause(const std::string& text) const;
    void RefreshDisplay() override;
    // After anything that may have started the server.
    void NoteServerStart();

    const CSlotCameras& m_slots;
    const CViewState& m_view;
    const CSysData& m_sysData;
    CEventLoop& m_loop;
    CUserNotifier& m_notifier;
    std::string m_programFolder;
    LogFn m_log;
    PictureWriterFn m_writePicture;
    CMonitorControl m_control;
    bool m_wasRunning = false;
    std::vector<int> m_pausedSlots;
    int m_openStarts = 0;
};

// `vigilo --monitor`: starts monitoring (2190) for every occupied slot.
// Returns how many started.
int StartMonitoringForOccupiedSlots(CEventLoop& loop, const CSlotCameras& slots);
