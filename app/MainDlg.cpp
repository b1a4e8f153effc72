#include "app/MainDlg.h"

#include "app/Autostart.h"
#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "base/PathJoin.h"
#include "capture/CaptureErrors.h"

CMainDlg::CMainDlg(SMainDlgOptions options, CClock& clock, CUserNotifier& notifier)
    : m_options(std::move(options)), m_clock(clock), m_notifier(notifier), m_loop(clock),
      m_sysDataFile(m_options.programFolder),
      m_alertServices(m_slots, m_sysDataFile.m_sysData, m_loop,
                      [this](const std::string& text) { AddLogLine(text); }) {
    if (m_options.programPath.empty()) {
        m_options.programPath = ExecutablePath();
    }
    m_sysDataFile.Load();
    m_viewMode = m_sysDataFile.m_sysData.m_viewMode;
    m_log.SetClock(&m_clock);
    m_log.SetFolder(JoinPath(m_options.programFolder, "log"));
    m_loop.SetHandler(
        [this](unsigned message, intptr_t w, intptr_t l) { return OnMessage(message, w, l); });
    m_alertServices.SetRefreshReference([this](int slot) { RefreshReference(slot); });
    // The display clock runs on its own thread; buffers are resized on this one.
    m_devices.SetSizeChanged([this](int device) { m_loop.Post(kMsgDeviceSizeChanged, 0, device); });
}

CMainDlg::~CMainDlg() {
    m_devices.StopDisplayClock();
    m_loop.StopAllTimers();
}

void CMainDlg::AddLogLine(const std::string& text) {
    m_log.AddLogLine("Local", text, m_clock.LocalTime());
}

long CMainDlg::OnMessage(unsigned message, intptr_t wParam, intptr_t lParam) {
    int param = static_cast<int>(lParam);
    switch (message) {
    case kMsgExit:
        // wParam 1: an exit that must not ask (a signal, a headless run).
        return Exit(wParam != 1) ? 0 : -1;
    case kMsgStartAlertServices:
        return m_alertServices.Start(param);
    case kMsgStopAlertServices:
        return m_alertServices.Stop(param);
    case kMsgAlertSecond:
        return m_alertServices.OnAlertSecond();
    case kMsgDailyLogSave:
        m_log.DailySaveCheck(m_clock.LocalTime());
        return 0;
    case kMsgRestartDisplayClock:
        RestartDisplayClock();
        return 0;
    case kMsgRescanDevices:
        return RescanAndRebind();
    case kMsgWizardPreview:
        if (lParam == 0) {
            m_wizardPreview = wParam != 0;
        } else if (lParam == 1) {
            m_devices.Close(static_cast<int>(wParam));
        }
        return 0;
    case kMsgClearSlotRefresh:
        if (IsValidSlot(param)) {
            m_slots.m_slotRefresh[param] = 0;
        }
        return 0;
    case kMsgRefreshAllViews:
        MarkAllSlotsForRedraw();
        return 0;
    case kMsgSetCurrentSlot:
        SetCurrentSlot(param == -1 ? m_slots.LastOccupied() : param);
        return 0;
    case kMsgNextSlot:
    case kMsgPreviousSlot:
        SetCurrentSlot(
            m_slots.NextOccupied(m_slots.m_currentSlot, message == kMsgNextSlot ? 1 : -1));
        return 0;
    case kMsgAddAttachedCameras:
        return AddAttachedCameras();
    case kMsgDeviceSizeChanged:
        m_devices.ResizeBuffers(param);
        return 0;
    default:
        // Jobs whose component has not arrived yet are ignored.
        return 0;
    }
}

void CMainDlg::SetCurrentSlot(int slot) {
    if (!IsValidSlot(slot)) {
        return;
    }
    m_slots.m_currentSlot = slot;
    m_slots.m_slotRefresh[slot] = 1;
}

void CMainDlg::MarkAllSlotsForRedraw() {
    m_slots.m_slotRefresh.fill(1);
}

void CMainDlg::RestartDisplayClock() {
    m_devices.StopDisplayClock();
    m_slots.m_slotRefresh.fill(0);
    m_devices.StartDisplayClock();
}

int CMainDlg::DeviceForCamera(int camera) const {
    const CSysData& sys = m_sysDataFile.m_sysData;
    if (camera < 0 || camera >= sys.GetCameraCount()) {
        return -1;
    }
    const CCameraData& data = sys.GetCamera(camera);
    if (!data.IsWebcam() || data.m_captureIndex < 0 || data.m_captureIndex >= m_devices.Count()) {
        return -1;
    }
    return data.m_captureIndex;
}

void CMainDlg::RefreshReference(int slot) {
    int device = DeviceForCamera(m_slots.m_slotCamera[slot]);
    if (device < 0) {
        return;
    }
    if (m_devices.TakeCurrentFrame(device)) {
        m_devices.DetectorFrames(device).CopyCurrentToReference();
    }
}

int CMainDlg::RescanDevices(bool quiet) {
    int errorCode = 0;
    int count = m_devices.Scan(m_options.demo, &errorCode);
    if (count < 0) {
        const char* text = CaptureErrorText(errorCode);
        m_lastDeviceError = text ? text : kCaptureLastResortText;
        if (!quiet) {
            m_notifier.Show("Corvane Vigilo", m_lastDeviceError, CUserNotifier::EIcon::Warning);
        }
    }
    return count;
}

void CMainDlg::ApplyStartWithSystem(int newValue) {
    CGeneralData& general = m_sysDataFile.m_sysData.m_general;
    int oldValue = general.m_startWithWindows;
    general.m_startWithWindows = newValue;
    ::ApplyStartWithSystem(oldValue, newValue, m_options.programPath,
                           m_options.autostartConfigHome.empty() ? AutostartConfigHome()
                                                                 : m_options.autostartConfigHome);
}
