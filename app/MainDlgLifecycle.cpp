// Start-up and exit of the controller.
#include "app/CameraBinding.h"
#include "app/ExitConfirmation.h"
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "app/WindowTimers.h"
#include "base/PathJoin.h"
#include "capture/CaptureErrors.h"
#include "capture/DemoCaptureSource.h"

#include <filesystem>
#include <system_error>

void CMainDlg::CreateWorkingFolders() {
    const CGeneralData& general = m_sysDataFile.m_sysData.m_general;
    for (const std::string& folder : {general.m_videoDir, general.m_snapshotDir, general.m_logDir,
                                      m_options.programFolder + "/cache"}) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
    }
}

void CMainDlg::Initialize() {
    CSysData& sys = m_sysDataFile.m_sysData;
    CreateWorkingFolders();
    sys.m_sessionList.clear();
    AddLogLine(std::string("*** ") + kAppName + " Starts ***");

    SetUpCameras();

    StartWindowTimer(m_loop, kTimerDailyLogSave);

    if (sys.m_general.m_alertOnStartup) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            int camera = m_slots.m_slotCamera[slot];
            if (camera < 0 || camera >= sys.GetCameraCount()) {
                continue;
            }
            const CCameraData& data = sys.GetCamera(camera);
            if (data.m_fireByMotion || data.m_fireByPeriod || data.m_fireByScheduler) {
                m_loop.Send(kMsgStartAlertServices, 0, slot);
            }
        }
    }

    // The one-tick timers that show or minimise the window; headless there is
    // no window, so they only stop themselves.
    unsigned windowTimer =
        sys.m_general.m_minimizeOnStartup ? kTimerStartupMinimize : kTimerStartupShow;
    m_loop.StartTaskTimer(windowTimer, 1, [this, windowTimer] { m_loop.StopTimer(windowTimer); });
}

void CMainDlg::SetUpCameras() {
    CSysData& sys = m_sysDataFile.m_sysData;
    RescanDevices(true);
    // A first demonstration run gets one Demo Camera to watch: the first demo
    // row is added as an attached camera would be; the binding below then
    // ties it to its row in the whole table.
    const std::string now = CreatedTimeText(m_clock.LocalTime());
    if (m_options.demo && sys.GetCameraCount() == 0) {
        const SCaptureDeviceInfo(&table)[kSlotCount] = m_devices.Table();
        for (int device = 0; device < m_devices.Count(); ++device) {
            if (CDemoCaptureSource::SceneOfId(table[device].deviceId) > 0) {
                BindCameras(sys, &table[device], 1, true, now);
                break;
            }
        }
    }
    BindCameras(sys, m_devices.Table(), m_devices.Count(), false, now);
    AssignSlots();
    OpenCameraSources();
    m_devices.StartDisplayClock();
}

// A rescan replaces every source, so the cameras are bound to the new device
// table and their sources opened again: a device that came back is picked up.
int CMainDlg::RescanAndRebind() {
    int count = RescanDevices(true);
    BindCameras(m_sysDataFile.m_sysData, m_devices.Table(), m_devices.Count(), false,
                CreatedTimeText(m_clock.LocalTime()));
    OpenCameraSources();
    return count;
}

int CMainDlg::AddAttachedCameras() {
    int added = BindCameras(m_sysDataFile.m_sysData, m_devices.Table(), m_devices.Count(), true,
                            CreatedTimeText(m_clock.LocalTime()));
    if (added > 0) {
        AssignSlots();
        OpenCameraSources();
    }
    return added;
}

void CMainDlg::AssignSlots() {
    const CSysData& sys = m_sysDataFile.m_sysData;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        m_slots.m_slotCamera[slot] = slot < sys.GetCameraCount() ? slot : -1;
    }
    if (!m_slots.IsOccupied(m_slots.m_currentSlot)) {
        m_slots.m_currentSlot = 0;
    }
}

void CMainDlg::OpenCameraSources() {
    CSysData& sys = m_sysDataFile.m_sysData;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        int camera = m_slots.m_slotCamera[slot];
        if (camera < 0) {
            continue;
        }
        CCameraData& data = sys.GetCamera(camera);
        if (!data.IsWebcam() || data.m_enabled != 1 || !data.IsAvailable()) {
            continue;
        }
        int device = DeviceForCamera(camera);
        if (device < 0 || m_devices.Open(device) != 1) {
            data.SetNotFound();
            int code = device < 0 ? 0 : m_devices.Source(device)->LastError();
            if (code != 0) {
                const char* text = CaptureErrorText(code);
                m_notifier.Show(kAppName, text ? text : kCaptureLastResortText,
                                CUserNotifier::EIcon::Warning);
            }
            continue;
        }
        // Shown cameras are refreshed by the display clock.
        m_devices.SetRefreshed(device, true);
    }
}

bool CMainDlg::Exit(bool ask) {
    if (m_closed) {
        return true;
    }
    if (ask) {
        bool recording = m_slots.AnyUserRecording();
        bool alerts = m_slots.AnyAlertServices();
        std::string text = ExitConfirmationText(recording, false, alerts, kAppName);
        if (!m_notifier.Ask("Corvane Webcam Message", text, true)) {
            return false;
        }
    }
    m_loop.StopTimer(kTimerSegmentRotation);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (m_slots.m_slotAlertOn[slot]) {
            m_loop.Send(kMsgStopAlertServices, 0, slot);
        }
    }
    AddLogLine(std::string("*** ") + kAppName + " Exits ***");
    if (!m_sysDataFile.m_sysData.m_general.m_noLogSaveOnExit) {
        m_log.SaveLogOnExit(m_clock.LocalTime());
    }
    m_sysDataFile.m_sysData.m_viewMode = m_viewMode;
    // A failed store at exit is not reported; the exit goes on.
    m_sysDataFile.Store();

    m_devices.StopDisplayClock();
    m_loop.StopTimer(kTimerFreeSpaceGuard);
    m_loop.StopTimer(kTimerRecordingIdle);
    m_loop.StopAllTimers();
    m_devices.CloseAll();
    m_closed = true;
    m_loop.Quit();
    return true;
}
