#include "app/MainDlg.h"

#include "app/Autostart.h"
#include "app/ExitConfirmation.h"
#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "app/RecordingEndLine.h"
#include "base/PathJoin.h"

// The alert recordings of the dispatcher (video alerts) and of the e-mail and
// FTP alerts (clips), carried out by the recorder. A recording whose clip
// length has run out is stopped by its cause's message (2220 to 2222); then
// a video alert logs its end line and a clip goes to its e-mail or upload.
class CMainDlg::CClipRecorder : public CAlertRecorder, public CAlertClipRecorder {
public:
    CClipRecorder(CRecordingState& recording, CEventLoop& loop, CNetworkAlerts& network,
                  std::function<void(const std::string&)> log)
        : m_recording(recording), m_loop(loop), m_network(network), m_log(std::move(log)) {}

    void StartAlertRecording(int slot, const std::string& cause, int /*seconds*/) override {
        // The clip length comes from the camera's settings in the recorder.
        m_recording.StartAlertRecording(slot, "video", cause);
    }

    std::string StartAlertClip(int slot, EVideoKind kind, EClipAction action,
                               int /*seconds*/) override {
        const ERecordKind record = RecordKind(kind);
        if (!m_recording.IsRunning(record, slot) &&
            m_recording.StartAlertRecording(slot, action == EClipAction::Email ? "email" : "ftp",
                                            KindName(kind)) != 1) {
            return {};
        }
        return m_recording.Recorder().CurrentFile(slot);
    }

    std::string LastVideoFile(int slot) const override {
        return IsValidSlot(slot) ? m_recording.Recorder().CurrentFile(slot) : std::string();
    }

    void FinishDueRecordings(int slot) override {
        struct SStop {
            EVideoKind kind;
            unsigned message;
            const char* endText;
        };
        const SStop stops[] = {
            {EVideoKind::Period, kMsgStopPeriodRecording,
             "[Period Alert Service] - End recording the video file:"},
            {EVideoKind::Scheduler, kMsgStopSchedulerRecording,
             "[Scheduler Alert Service] - End recording the video file:"},
            {EVideoKind::Motion, kMsgStopMotionRecording,
             "[Motion Detection Alert Service] - End recording the video file:"}};
        for (const SStop& stop : stops) {
            const ERecordKind record = RecordKind(stop.kind);
            if (!m_recording.IsRunning(record, slot) ||
                m_recording.IsRecordingDue(record, slot) != 1) {
                continue;
            }
            const std::string action = m_recording.Recorder().PostAction(slot, stop.kind);
            m_loop.Send(stop.message, 0, slot);
            const std::string file = m_recording.Recorder().CurrentFile(slot);
            if (action == "video") {
                m_log(RecordingEndLine(stop.endText, file));
            } else {
                m_network.FinishClip(stop.kind, slot, file, EClipTexts::Dispatcher);
            }
        }
    }

private:
    static ERecordKind RecordKind(EVideoKind kind) {
        switch (kind) {
        case EVideoKind::Period:
            return kRecPeriod;
        case EVideoKind::Scheduler:
            return kRecScheduler;
        case EVideoKind::Motion:
            return kRecMotion;
        case EVideoKind::Cache:
            return kRecCache;
        case EVideoKind::Video:
            break;
        }
        return kRecVideo;
    }
    static const char* KindName(EVideoKind kind) {
        return kind == EVideoKind::Period      ? "period"
               : kind == EVideoKind::Scheduler ? "scheduler"
                                               : "motion";
    }

    CRecordingState& m_recording;
    CEventLoop& m_loop;
    CNetworkAlerts& m_network;
    std::function<void(const std::string&)> m_log;
};

namespace {

SLocalAlertPlatform WithRealServices(SLocalAlertPlatform given) {
    SLocalAlertPlatform real = SLocalAlertPlatform::Real();
    if (!given.freeSpace) {
        given.freeSpace = std::move(real.freeSpace);
    }
    if (!given.soundOutput) {
        given.soundOutput = std::move(real.soundOutput);
    }
    if (!given.launcher) {
        given.launcher = std::move(real.launcher);
        given.urlOpener = std::move(real.urlOpener);
    }
    if (!given.urlOpener) {
        given.urlOpener = std::make_unique<CXdgUrlOpener>(*given.launcher);
    }
    if (!given.ipFetcher) {
        given.ipFetcher = std::move(real.ipFetcher);
    }
    return given;
}

} // namespace

CMainDlg::CMainDlg(SMainDlgOptions options, CClock& clock, CUserNotifier& notifier)
    : m_options(std::move(options)), m_clock(clock), m_notifier(notifier), m_loop(clock),
      m_sysDataFile(m_options.programFolder, false),
      m_cameras(m_sysDataFile.m_sysData, clock, notifier, m_loop, m_options.demo, m_options.devices,
                [this](const std::string& text) { AddLogLine(text); }),
      m_recordFrames(m_cameras.Devices()),
      m_recording(m_loop, SRecordingWiring{&m_sysDataFile.m_sysData,
                                           &m_cameras.Slots(),
                                           m_options.programFolder,
                                           &m_recordFrames,
                                           [this](const std::string& text) { AddLogLine(text); },
                                           nullptr,
                                           {}}),
      m_view(m_cameras.Slots(), m_loop),
      m_logKeeper(clock, m_loop, m_sysDataFile.m_sysData, JoinPath(m_options.programFolder, "log")),
      m_alerts(m_cameras.Slots(), m_sysDataFile.m_sysData, m_recording, m_loop,
               [this](const std::string& text) { AddLogLine(text); }),
      m_configStore(m_sysDataFile, m_options.programFolder, m_view, clock, notifier,
                    [this](const std::string& text) { AddLogLine(text); }),
      m_localAlerts(m_sysDataFile.m_sysData, m_cameras.Slots(), m_cameras.Devices(),
                    m_options.programFolder, m_logKeeper.Log(), clock,
                    WithRealServices(m_options.localAlerts ? m_options.localAlerts()
                                                           : SLocalAlertPlatform{})),
      m_networkAlerts(m_sysDataFile.m_sysData, m_localAlerts.Actions(), m_logKeeper.Log(), clock,
                      m_loop),
      m_dispatch(m_sysDataFile.m_sysData, clock, m_cameras, m_alerts, m_localAlerts.Actions(),
                 m_loop, [this](const std::string& text) { AddDispatcherLine(text); }),
      m_monitoring(m_cameras.Slots(), m_view, m_sysDataFile.m_sysData, m_loop, notifier,
                   m_options.programFolder, [this](const std::string& text) { AddLogLine(text); }),
      m_viewSwitch(
          m_view, notifier, m_loop, CViewModeSwitch::OutlineFolder(m_options.programFolder),
          CViewModeSwitch::SDisplayRefresh{
              [this] { return m_cameras.Devices().IsDisplayClockRunning(); },
              [this] { m_cameras.StopDisplayClock(); }, [this] { m_cameras.StartDisplayClock(); }}),
      m_shell(m_sysDataFile.m_sysData, m_loop) {
    // The start order: the start line and the daily log save (after the lines
    // of a run that died), the working folders and what the loaded settings
    // file needs said, the demo sound and the sweeps of old files, the
    // cameras, alert services on start-up, the recordings, remote monitoring,
    // the view mode, the window. Stopped backwards it is the exit sequence: monitoring, the
    // recordings and the segment rotation, every slot's alert services, the
    // display clock and the sources, the configuration's store (a failure is
    // logged), the exit line and the log's save.
    m_components = {&m_logKeeper,  &m_configStore, &m_localAlerts, &m_networkAlerts,
                    &m_cameras,    &m_alerts,      &m_dispatch,    &m_recording,
                    &m_monitoring, &m_viewSwitch,  &m_view,        &m_shell};
    // A device scan moves the frame buffers the recording clock reads.
    m_cameras.SetScanGuard([this] { return m_recording.HoldRecordingClock(); });
    m_clipRecorder =
        std::make_unique<CClipRecorder>(m_recording, m_loop, m_networkAlerts.Alerts(),
                                        [this](const std::string& text) { AddLogLine(text); });
    m_dispatch.SetRecorder(*m_clipRecorder);
    m_networkAlerts.Alerts().SetRecorder(m_clipRecorder.get());
    // The dispatcher's e-mail and FTP alerts run on the job workers; their
    // connection messages are shown without stopping the loop.
    m_dispatch.SetNetworkAlerts(m_networkAlerts);
    m_networkAlerts.Alerts().SetNotice([this](const std::string& title, const std::string& text) {
        m_notifier.Show(title, text, CUserNotifier::EIcon::Warning);
    });
    // The web server publishes the cameras through the snapshot writer.
    m_monitoring.SetPictureWriter([this](int slot, const std::string& path) {
        return m_localAlerts.Actions().SaveSnapshot(path, slot, false) == 1;
    });
    if (m_options.programPath.empty()) {
        m_options.programPath = ExecutablePath();
    }
    m_sysDataFile.Load();
    m_configStore.CheckLoadedFile();
    m_view.SetViewMode(m_sysDataFile.m_sysData.m_viewMode);
    m_cameras.SetSlotsAssigned([this] { m_view.SlotsReassigned(); });

    RegisterRoutes();
    for (CComponent* component : m_components) {
        component->RegisterRoutes(m_router);
    }
    m_loop.SetHandler(
        [this](unsigned message, intptr_t w, intptr_t l) { return OnMessage(message, w, l); });
}

CMainDlg::~CMainDlg() {
    m_cameras.StopDisplayClock();
    m_loop.StopAllTimers();
}

void CMainDlg::RegisterRoutes() {
    // 2170: shut down. wParam 1: an exit that must not ask (a signal, a
    // headless run); -1 when the user cancelled.
    m_router.Add(kMsgExit,
                 [this](intptr_t wParam, intptr_t) { return Exit(wParam != 1) ? 0L : -1L; });
    // 2205: restart the display clock with every slot's redraw mark cleared.
    m_router.Add(kMsgRestartDisplayClock, [this](intptr_t, intptr_t) {
        m_cameras.StopDisplayClock();
        m_view.ClearRedrawMarks();
        m_cameras.StartDisplayClock();
        return 0L;
    });
}

long CMainDlg::OnMessage(unsigned message, intptr_t wParam, intptr_t lParam) {
    return m_router.Route(message, wParam, lParam);
}

void CMainDlg::Initialize() {
    for (CComponent* component : m_components) {
        component->Start();
    }
}

bool CMainDlg::Exit(bool ask) {
    if (m_closed) {
        return true;
    }
    if (ask) {
        std::string text =
            ExitConfirmationText(m_recording.AnyUserRecording(), m_monitoring.AnyMonitored(),
                                 m_alerts.AnyOn(), kAppName);
        if (!m_notifier.Ask("Corvane Webcam Message", text, true)) {
            return false;
        }
    }
    for (auto it = m_components.rbegin(); it != m_components.rend(); ++it) {
        (*it)->Stop();
    }
    // Whatever timer still runs (the daily log save, the free-space guard, the
    // recording idle check, ...) ends with the loop.
    m_loop.StopAllTimers();
    m_closed = true;
    m_loop.Quit();
    return true;
}

void CMainDlg::AddLogLine(const std::string& text) {
    m_logKeeper.AddLogLine(text);
}

void CMainDlg::AddDispatcherLine(const std::string& text) {
    AddLogLine(text);
    static constexpr std::string_view kMotionLine = "[Motion Detection] ";
    if (text.rfind(kMotionLine, 0) != 0) {
        return;
    }
    // Camera names are unique, so the line names its slot.
    const std::string_view rest = std::string_view(text).substr(kMotionLine.size());
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const int camera = m_cameras.Slots().CameraAt(slot);
        if (camera < 0 || camera >= SysData().GetCameraCount()) {
            continue;
        }
        const std::string& name = SysData().GetCamera(camera).m_name;
        if (rest.rfind(name, 0) == 0 && rest.substr(name.size()).rfind("-starts ", 0) == 0) {
            m_loop.Post(kMsgStatusIconFirst + CViewState::kStatusIconMotion, 0, slot);
        }
    }
}

long CMainDlg::SnapshotButton(int slot) {
    const long result = m_loop.Send(kMsgSnapshotButton, 0, slot);
    m_localAlerts.Actions().LogSnapshotButton(slot, result);
    return result;
}

int CMainDlg::StartDevicePreview(int device) {
    if (m_cameras.OpenForPreview(device) != 1) {
        return 0;
    }
    m_cameras.Devices().SetRefreshed(device, true);
    return 1;
}

void CMainDlg::EndDevicePreview(int device) {
    bool shown = false;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const int camera = m_cameras.Slots().CameraAt(slot);
        shown = shown || (camera >= 0 && m_cameras.DeviceForCamera(camera) == device);
    }
    if (!shown) {
        m_cameras.Devices().SetRefreshed(device, false);
    }
    m_loop.Send(kMsgWizardPreview, device, 1);
}

void CMainDlg::SetWindowHost(CWindowHost* host) {
    m_viewSwitch.SetWindowHost(host);
    m_shell.SetWindowHost(host);
}

void CMainDlg::ApplyStartWithSystem(int newValue) {
    CGeneralData& general = m_sysDataFile.m_sysData.m_general;
    int oldValue = general.m_startWithWindows;
    general.m_startWithWindows = newValue;
    ::ApplyStartWithSystem(oldValue, newValue, m_options.programPath,
                           m_options.autostartConfigHome.empty() ? AutostartConfigHome()
                                                                 : m_options.autostartConfigHome,
                           ProgramDirForSessionStart(m_options.programFolder));
}
