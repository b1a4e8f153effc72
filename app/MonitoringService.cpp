/*
 * Joins remote monitoring to the controller. Routed messages call the owned CMonitorControl, which
 * calls back through the private CMonitorHost overrides for slots, pictures, timers, messages and
 * the log. Slots stopped for the settings dialog are kept in m_pausedSlots; SettingsAccepted
 * restarts them and a cancel forgets them. After each start, stop or schedule tick,
 * NoteServerStart compares the server's state with the last one seen, so a start that leaves the
 * server open to everyone is logged and counted once.
 */
#include "app/MonitoringService.h"

#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "app/MonitoringAddress.h"
#include "app/ProgramFolder.h"
#include "app/ShippedData.h"
#include "app/SlotCameras.h"
#include "app/UserNotifier.h"
#include "app/ViewState.h"
#include "app/WindowTimers.h"
#include "base/AppName.h"
#include "base/PathJoin.h"
#include "config/SysData.h"
#include "files/FreeSpace.h"
#include "monitor/WebFiles.h"

#include <algorithm>

namespace {} // namespace

// m_control is declared after m_programFolder and m_log, so both are already set when it receives
// them here.
CMonitoringService::CMonitoringService(const CSlotCameras& slots, const CViewState& view,
                                       const CSysData& sysData, CEventLoop& loop,
                                       CUserNotifier& notifier, std::string programFolder,
                                       LogFn log)
    : m_slots(slots), m_view(view), m_sysData(sysData), m_loop(loop), m_notifier(notifier),
      m_programFolder(std::move(programFolder)), m_log(std::move(log)),
      m_control(*this, sysData, loop.Clock(), m_programFolder, m_log) {}

void CMonitoringService::RegisterRoutes(CMessageRouter& router) {
    // 2190, 2191: start or stop monitoring slot lParam.
    router.Add(kMsgStartMonitoring, [this](intptr_t, intptr_t slot) {
        // Starting or stopping a slot may change whether the server runs, so its state is checked
        // after every call.
        const long result = m_control.StartMonitoring(static_cast<int>(slot));
        NoteServerStart();
        return result;
    });
    router.Add(kMsgStopMonitoring, [this](intptr_t, intptr_t slot) {
        const long result = m_control.StopMonitoring(static_cast<int>(slot));
        NoteServerStart();
        return result;
    });
    // 2216 (timer 1006): the served pictures are written again.
    router.Add(kMsgPublishPictures,
               [this](intptr_t, intptr_t) { return m_control.PublishPictures(); });
    // 2214 (timer 1017): automatic start and stop by the hour table.
    router.Add(kMsgMonitoringSchedule, [this](intptr_t, intptr_t) {
        const long result = m_control.AutoScheduleTick();
        NoteServerStart();
        return result;
    });
}

void CMonitoringService::Start() {
    // When a shipped folder is found, CopyMissingFiles takes it into sysdata under the program
    // folder; an empty path skips the copy.
    const std::string shipped = ShippedSysDataFolder(ExecutablePath());
    if (!shipped.empty()) {
        CopyMissingFiles(shipped, JoinPath(m_programFolder, "sysdata"));
    }
    const CRemoteMonitorData& settings = m_sysData.m_remoteMonitor;
    if (settings.m_monitoringEnabled == 1 && settings.m_autoStart == 1) {
        StartWindowTimer(m_loop, kTimerMonitoringSchedule);
    }
}

void CMonitoringService::Stop() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (m_control.IsMonitored(slot)) {
            // Stopping goes through the loop's Send, so each slot is handled by the same 2191
            // route, including its server check.
            m_loop.Send(kMsgStopMonitoring, 0, slot);
        }
    }
}

bool CMonitoringService::BeforeSettingsDialog() {
    if (!AnyMonitored()) {
        return true;
    }
    if (!m_notifier.Ask(kMessageBoxTitle,
                        "If you open this setting dialog, the remote video monitoring service "
                        "will be stopped.Would you like to continue?",
                        true)) {
        return false;
    }
    PauseForSettings();
    return true;
}

void CMonitoringService::PauseForSettings() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (m_control.IsMonitored(slot)) {
            m_loop.Send(kMsgStopMonitoring, 0, slot);
            // A slot is recorded only once, even when pausing runs twice before the dialog ends.
            if (std::find(m_pausedSlots.begin(), m_pausedSlots.end(), slot) ==
                m_pausedSlots.end()) {
                m_pausedSlots.push_back(slot);
            }
        }
    }
}

void CMonitoringService::SettingsChanged() {
    // A failed write is both logged and shown, and the server view is updated either way.
    if (!m_control.WriteFiles()) {
        Log(CMonitorControl::kWebFilesFailed);
        ShowMessage(CMonitorControl::kWebFilesFailed);
    }
    m_control.UpdateServerView();
}

void CMonitoringService::SettingsAccepted() {
    if (!m_control.SettingsAccepted()) {
        Log(CMonitorControl::kWebFilesFailed);
        ShowMessage(CMonitorControl::kWebFilesFailed);
    }
    NoteServerStart();
    const CRemoteMonitorData& settings = m_sysData.m_remoteMonitor;
    // What ran before the settings changed runs again, now on the new port
    // and pages.
    const std::vector<int> paused = std::move(m_pausedSlots);
    m_pausedSlots.clear();
    if (settings.m_monitoringEnabled == 1) {
        for (const int slot : paused) {
            // A slot restarts only when it is still unmonitored and still has a camera; with
            // monitoring disabled, none restart.
            if (!m_control.IsMonitored(slot) && m_slots.CameraAt(slot) >= 0) {
                m_loop.Send(kMsgStartMonitoring, 0, slot);
            }
        }
    }
    if (settings.m_monitoringEnabled == 1 && settings.m_autoStart == 1) {
        StartWindowTimer(m_loop, kTimerMonitoringSchedule);
    }
}

int CMonitoringService::CameraAt(int slot) const {
    return m_slots.CameraAt(slot);
}

int CMonitoringService::CurrentSlot() const {
    return m_view.CurrentSlot();
}

bool CMonitoringService::WritePicture(int slot, const std::string& path, int streamQuality,
                                      std::string& stream) {
    // Until SetPictureWriter gives a writer, every picture request fails.
    return m_writePicture && m_writePicture(slot, path, streamQuality, stream);
}

void CMonitoringService::StartPictureTimer(long long periodMs) {
    m_loop.StartTimer(kTimerPublishPictures, periodMs, kMsgPublishPictures);
}

void CMonitoringService::StopPictureTimer() {
    m_loop.StopTimer(kTimerPublishPictures);
}

void CMonitoringService::ShowMessage(const std::string& text) {
    m_notifier.Show(kMessageBoxTitle, WithCause(text), CUserNotifier::EIcon::Information);
}

void CMonitoringService::Log(const std::string& text) {
    if (m_log) {
        m_log(WithCause(text));
    }
}

std::string CMonitoringService::WithCause(const std::string& text) const {
    // The web files failing on a disk without room is no sign of damaged
    // templates, which is all the usual text could suggest.
    constexpr int64_t kFullKB = 256;
    // Only this exact failure text changes, and only when the home folder's free space is known
    // and below 256 KB. For example, 100 KB gives the full-disk text, while a negative result
    // keeps the usual one.
    if (text != CMonitorControl::kWebFilesFailed) {
        return text;
    }
    const std::string& home = m_sysData.m_remoteMonitor.m_homeDir;
    const int64_t available = GetAvailableSpaceKB(home);
    if (available < 0 || available >= kFullKB) {
        return text;
    }
    return "Failed to create the webserver files for the remote services: the disk of " + home +
           " is full";
}

void CMonitoringService::RefreshDisplay() {
    m_loop.Post(kMsgRefreshAllViews);
}

int StartMonitoringForOccupiedSlots(CEventLoop& loop, const CSlotCameras& slots) {
    int started = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // A slot counts as started when Send returns 0; empty slots are skipped.
        if (slots.IsOccupied(slot) && loop.Send(kMsgStartMonitoring, 0, slot) == 0) {
            ++started;
        }
    }
    return started;
}

void CMonitoringService::NoteServerStart() {
    const bool running = m_control.IsServerRunning();
    // Only a change from stopped to running while open is logged. A stop resets m_wasRunning, so
    // the next start is counted again.
    if (running && !m_wasRunning && IsOpenToEveryone(m_sysData.m_remoteMonitor)) {
        Log(kOpenMonitoringWarning);
        ++m_openStarts;
    }
    m_wasRunning = running;
}
