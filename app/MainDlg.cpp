#include "app/MainDlg.h"

#include "app/Autostart.h"
#include "app/CameraSettingsCheck.h"
#include "app/ClipRecorder.h"
#include "app/ExitConfirmation.h"
#include "app/GeneralSettingsCheck.h"
#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "base/PathJoin.h"
#include "media/Snapshot.h"

#include <chrono>
#include <cstdio>
#include <ctime>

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
      m_motionMasks(m_options.programFolder, [this](const std::string& text) { AddLogLine(text); }),
      m_dispatch(m_sysDataFile.m_sysData, clock, m_cameras, m_alerts, m_localAlerts.Actions(),
                 m_loop, [this](const std::string& text) { AddLogLine(text); }),
      m_monitoring(m_cameras.Slots(), m_view, m_sysDataFile.m_sysData, m_loop, notifier,
                   m_options.programFolder, [this](const std::string& text) { AddLogLine(text); }),
      m_viewSwitch(
          m_view, notifier, m_loop, CViewModeSwitch::OutlineFolder(m_options.programFolder),
          CViewModeSwitch::SDisplayRefresh{
              [this] { return m_cameras.Devices().IsDisplayClockRunning(); },
              [this] { m_cameras.StopDisplayClock(); }, [this] { m_cameras.StartDisplayClock(); }}),
      m_shell(m_sysDataFile.m_sysData, m_loop),
      m_backup(
          m_sysDataFile, m_loop, clock, m_logKeeper.Log().Folder(),
          [this] { return RecordingFiles(); },
          [this](const std::string& text) { AddLogLine(text); }),
      m_mqtt(m_loop, JoinPath(m_options.programFolder, kMqttSettingsFileName), MqttWiring()) {
    // The start order: the start line and the daily log save (after the lines
    // of a run that died), the working folders and what the loaded settings
    // file needs said, the demo sound and the sweeps of old files, the
    // cameras, alert services on start-up, the recordings, remote monitoring,
    // the view mode, the window (the backup's timer starts early so that its
    // exit run comes after the recordings stopped). Stopped backwards it is the exit sequence:
    // monitoring, the recordings and the segment rotation, every slot's alert services, the display
    // clock and the sources, the configuration's store (a failure is logged), the exit line and the
    // log's save.
    m_components = {&m_logKeeper,  &m_configStore, &m_localAlerts, &m_backup,    &m_networkAlerts,
                    &m_cameras,    &m_alerts,      &m_dispatch,    &m_recording, &m_monitoring,
                    &m_viewSwitch, &m_view,        &m_shell,       &m_mqtt};
    // A device scan moves the frame buffers the recording clock reads.
    m_cameras.SetScanGuard([this] { return m_recording.HoldRecordingClock(); });
    m_clipRecorder =
        std::make_unique<CClipRecorder>(m_recording, m_loop, m_networkAlerts.Alerts(),
                                        [this](const std::string& text) { AddLogLine(text); });
    m_dispatch.SetMotionMasks(m_motionMasks);
    m_dispatch.SetRecorder(*m_clipRecorder);
    // A motion alert lights its slot's motion mark.
    m_dispatch.RuleHooks().motionStarted = [this](int slot) {
        m_loop.Post(kMsgStatusIconFirst + CViewState::kStatusIconMotion, 0, slot);
        // The notice comes after the alerts ran, with the snapshot they took.
        if (m_sysDataFile.m_sysData.m_general.m_showNotification == 1 && slot >= 0 &&
            slot < kSlotCount) {
            m_snapshotBeforeMotion[slot] = m_localAlerts.Actions().LastSnapshotPath(slot);
            m_loop.Post(kMsgMotionNotice, 0, slot);
        }
        m_mqtt.MotionStarted(slot);
    };
    m_networkAlerts.Alerts().SetRecorder(m_clipRecorder.get());
    // The dispatcher's e-mail and FTP alerts run on the job workers; their
    // connection messages are shown without stopping the loop.
    m_dispatch.SetNetworkAlerts(m_networkAlerts);
    m_networkAlerts.Alerts().SetNotice([this](const std::string& title, const std::string& text) {
        m_notifier.Show(title, text, CUserNotifier::EIcon::Warning);
    });
    // The web server publishes the cameras through the snapshot writer, which
    // also makes the live streams' lighter copy of the same picture.
    m_monitoring.SetPictureWriter(
        [this](int slot, const std::string& path, int streamQuality, std::string& stream) {
            SJpegCopy copy{streamQuality, {}};
            const bool saved = m_localAlerts.Actions().SaveWebPicture(path, slot, copy) == 1;
            stream = std::move(copy.bytes);
            return saved;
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
    // The camera dialogs live in the window; headless runs have none.
    m_router.Add(kMsgCameraManager, [this](intptr_t, intptr_t) {
        if (m_host != nullptr) {
            m_host->ShowCameraManager();
        }
        return 0L;
    });
    m_router.Add(kMsgFileManager, [this](intptr_t, intptr_t) {
        if (m_host != nullptr) {
            m_host->ShowFileManager();
        }
        return 0L;
    });
    m_router.Add(kMsgBackupSettings, [this](intptr_t, intptr_t) {
        if (m_host != nullptr) {
            m_host->ShowBackupSettings();
        }
        return 0L;
    });
    m_router.Add(kMsgGeneralSettings, [this](intptr_t, intptr_t) {
        if (m_host != nullptr) {
            m_host->ShowGeneralSettings();
        }
        return 0L;
    });
    m_router.Add(kMsgHelp, [this](intptr_t, intptr_t) {
        if (m_host != nullptr) {
            m_host->ShowHelp();
        }
        return 0L;
    });
    m_router.Add(kMsgMotionNotice, [this](intptr_t, intptr_t lParam) {
        return MotionNotice(static_cast<int>(lParam));
    });
    // 2181: while anything is monitored the user is asked first, and the
    // service stops before the dialog opens.
    m_router.Add(kMsgMonitoringSettings, [this](intptr_t, intptr_t) {
        if (m_host == nullptr || !m_monitoring.BeforeSettingsDialog()) {
            return -1L;
        }
        m_host->ShowMonitorSettings();
        return 0L;
    });
    m_router.Add(kMsgReportSettings, [this](intptr_t, intptr_t) {
        if (m_host != nullptr) {
            m_host->ShowRemoteReportSettings();
        }
        return 0L;
    });
    m_router.Add(kMsgControlSettings, [this](intptr_t, intptr_t) {
        if (m_host != nullptr) {
            m_host->ShowRemoteControlSettings();
        }
        return 0L;
    });
    m_router.Add(kMsgRemoteClientSettings, [this](intptr_t, intptr_t) {
        if (m_host != nullptr) {
            m_host->ShowRemoteClientSettings();
        }
        return 0L;
    });
    m_router.Add(kMsgLogManager, [this](intptr_t, intptr_t) {
        if (m_host != nullptr) {
            m_host->ShowLogBrowser();
        }
        return 0L;
    });
    m_router.Add(kMsgAddCameraWizard, [this](intptr_t, intptr_t) {
        if (m_host != nullptr) {
            m_host->ShowAddCameraWizard();
        }
        return 0L;
    });
    // 2175 to 2180 and 2201: the current slot's camera, on the page asked for.
    for (unsigned page :
         {kMsgCameraSettingsBasic, kMsgCameraSettingsMotion, kMsgCameraSettingsAlertType,
          kMsgCameraSettingsAlertPeriod, kMsgCameraSettingsScheduler, kMsgCameraSettingsText}) {
        m_router.Add(page, [this, page](intptr_t, intptr_t) {
            const int camera = m_cameras.Slots().CameraAt(m_view.CurrentSlot());
            if (m_host == nullptr) {
                return -1L;
            }
            if (camera < 0) {
                // A menu item never does nothing: say why there is nothing to edit.
                m_notifier.Show(kMessageBoxTitle, kNoCameraToEditText,
                                CUserNotifier::EIcon::Information);
                return -1L;
            }
            m_host->ShowCameraSettings(camera, page);
            return 0L;
        });
    }
}

int64_t CMainDlg::SettingsTimeNow() const {
    return std::chrono::duration_cast<std::chrono::seconds>(m_clock.Now().time_since_epoch())
        .count();
}

std::string CMainDlg::ApplyCameraSettings(int camera, const CCameraData& edited) {
    CSysData& sysData = m_sysDataFile.m_sysData;
    if (camera < 0 || camera >= sysData.GetCameraCount()) {
        return "The camera is no longer in the camera manager.\n";
    }
    CCameraData record = edited;
    std::string problems = CheckCameraSettings(sysData, camera, record);
    if (!problems.empty()) {
        return problems;
    }
    const CCameraData before = sysData.GetCamera(camera);
    sysData.GetCamera(camera) = record;
    sysData.m_settingsTime = SettingsTimeNow();
    m_sysDataFile.Store();
    m_cameras.CameraSettingsChanged(camera, before);
    return "";
}

std::vector<std::string> CMainDlg::RecordingFiles() const {
    return m_recording.Recorder().FilesInUse();
}

bool CMainDlg::IsFileBeingRecorded(const std::string& path) const {
    for (const std::string& file : RecordingFiles()) {
        if (file == path) {
            return true;
        }
    }
    return false;
}

void CMainDlg::ApplyBackupSettings(const CBackupSetData& settings) {
    m_sysDataFile.m_sysData.m_backup = settings;
    m_sysDataFile.Store();
    m_backup.SettingsChanged();
}

std::string CMainDlg::ApplyGeneralSettings(const CGeneralData& settings) {
    std::string problems = CheckGeneralSettings(settings);
    if (problems.empty()) {
        // The next file goes to the new folders, so they exist before it.
        problems = CreateGeneralFolders(settings);
    }
    if (!problems.empty()) {
        return problems;
    }
    {
        // The recording clock reads the free-space settings and the video folder.
        std::unique_lock<std::mutex> hold = m_recording.HoldRecordingClock();
        m_sysDataFile.m_sysData.m_general = settings;
    }
    // The entry follows the box on every apply, not only on a change: a
    // stored 1 then has effect also where a copied settings file says 1 but
    // this machine has no entry yet, and the entry gets the current path.
    if (settings.m_startWithWindows != 0) {
        WriteAutostartEntry(m_options.programPath, AutostartHome(),
                            ProgramDirForSessionStart(m_options.programFolder));
    } else {
        RemoveAutostartEntry(AutostartHome());
    }
    m_sysDataFile.Store();
    return "";
}

long CMainDlg::MotionNotice(int slot) {
    if (slot < 0 || slot >= kSlotCount || m_host == nullptr ||
        m_sysDataFile.m_sysData.m_general.m_showNotification != 1) {
        return -1;
    }
    const CCameraData* camera =
        m_sysDataFile.m_sysData.FindCamera(m_cameras.Slots().CameraAt(slot));
    if (camera == nullptr) {
        return -1;
    }
    SMotionNotice notice;
    notice.slot = slot;
    notice.cameraName = camera->m_name;
    const std::tm local = m_clock.LocalTime();
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    notice.timeText = text;
    const std::string snapshot = m_localAlerts.Actions().LastSnapshotPath(slot);
    if (snapshot != m_snapshotBeforeMotion[slot]) {
        notice.snapshotPath = snapshot;
    }
    m_host->ShowMotionNotice(notice);
    return 0;
}

void CMainDlg::ApplyMonitorSettings(const CRemoteMonitorData& settings) {
    // The server listens on the old port until its slots stop.
    m_monitoring.PauseForSettings();
    CRemoteMonitorData& live = m_sysDataFile.m_sysData.m_remoteMonitor;
    std::vector<std::string> refusals = std::move(live.m_refusalLog);
    live = settings;
    live.m_refusalLog = std::move(refusals);
    m_sysDataFile.Store();
    m_monitoring.SettingsAccepted();
}

void CMainDlg::ApplyRemoteClientSettings(const CRemoteMonitorData& settings) {
    CRemoteMonitorData& live = m_sysDataFile.m_sysData.m_remoteMonitor;
    std::vector<std::string> refusals = std::move(live.m_refusalLog);
    live = settings;
    live.m_refusalLog = std::move(refusals);
    m_sysDataFile.Store();
    m_monitoring.SettingsChanged();
}

SKeyFileResult CMainDlg::CreateRemoteKeyFile() {
    SKeyFileResult result =
        CreateKeyFile(m_options.programFolder, m_sysDataFile.m_sysData.m_remoteMonitor);
    if (result.ok) {
        m_sysDataFile.Store();
    }
    return result;
}

std::string CMainDlg::KeyFilePath() const {
    return JoinPath(m_options.programFolder, "vigilo.key");
}

void CMainDlg::ApplyRemoteReportSettings(const CRemoteAccessData& settings) {
    m_sysDataFile.m_sysData.m_remoteAccess = settings;
    m_sysDataFile.Store();
    m_monitoring.SettingsChanged();
}

void CMainDlg::ApplyRemoteControlSettings(const CRemoteAccessData& settings) {
    m_sysDataFile.m_sysData.m_remoteAccess = settings;
    m_sysDataFile.Store();
}

std::string CMainDlg::ApplyMotionMask(const CCameraData& camera, const SMaskImage* mask,
                                      int lightSwitch) {
    return m_motionMasks.Store(camera, mask, lightSwitch);
}

SMqttWiring CMainDlg::MqttWiring() {
    SMqttWiring w;
    w.cameraName = [this](int slot) {
        const CCameraData* camera =
            m_sysDataFile.m_sysData.FindCamera(SlotCameras().CameraAt(slot));
        return camera == nullptr ? std::string() : camera->m_name;
    };
    w.alertsOn = [this](int slot) { return m_alerts.IsOn(slot); };
    w.recording = [this](int slot) { return m_recording.IsRunning(EVideoKind::Video, slot); };
    w.alertLocked = [this](int slot) {
        for (int lock : m_alerts.Locks(slot)) {
            if (lock != 0) {
                return true;
            }
        }
        return false;
    };
    w.lastSnapshot = [this](int slot) { return m_localAlerts.Actions().LastSnapshotPath(slot); };
    w.snapshotButton = [this](int slot) { return SnapshotButton(slot); };
    w.timeNow = [this] {
        const std::tm local = m_clock.LocalTime();
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
        return std::string(text);
    };
    w.log = [this](const std::string& text) { AddLogLine(text); };
    return w;
}

std::string CMainDlg::ApplyMqttSettings(const SMqttSettings& settings) {
    const std::string problem =
        WriteMqttSettings(JoinPath(m_options.programFolder, kMqttSettingsFileName), settings);
    if (!problem.empty()) {
        return problem;
    }
    m_mqtt.Apply(settings);
    return "";
}

void CMainDlg::ChangeCameraTable(const std::function<void(CSysData&)>& change) {
    CSysData changed = m_sysDataFile.m_sysData;
    change(changed);
    // What runs on a slot belongs to the camera it shows: before the slot
    // shows another camera (a deleted or moved one's successor), its
    // recordings close and its alert services stop, so that no file or alert
    // of one camera carries another's pictures.
    for (int slot : m_cameras.SlotsLosingTheirCamera(changed)) {
        if (m_alerts.IsOn(slot)) {
            m_loop.Send(kMsgStopAlertServices, 0, slot);
        }
        if (m_recording.IsRunning(EVideoKind::Video, slot)) {
            m_loop.Send(kMsgStopManualRecording, 0, slot);
        }
        for (EVideoKind kind : kAlertRecordingKinds) {
            if (m_recording.IsRunning(kind, slot)) {
                m_recording.StopRecording(kind, slot);
            }
        }
    }
    {
        // The recording clock reads the camera table.
        std::unique_lock<std::mutex> hold = m_recording.HoldRecordingClock();
        m_sysDataFile.m_sysData = std::move(changed);
    }
    m_sysDataFile.m_sysData.m_settingsTime = SettingsTimeNow();
    m_sysDataFile.Store();
    m_cameras.CameraTableChanged();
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
        if (!m_notifier.Ask(kMessageBoxTitle, text, true)) {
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
    m_host = host;
    m_viewSwitch.SetWindowHost(host);
    m_shell.SetWindowHost(host);
}

void CMainDlg::ApplyStartWithSystem(int newValue) {
    CGeneralData& general = m_sysDataFile.m_sysData.m_general;
    int oldValue = general.m_startWithWindows;
    general.m_startWithWindows = newValue;
    ::ApplyStartWithSystem(oldValue, newValue, m_options.programPath, AutostartHome(),
                           ProgramDirForSessionStart(m_options.programFolder));
}

std::string CMainDlg::AutostartHome() const {
    return m_options.autostartConfigHome.empty() ? AutostartConfigHome()
                                                 : m_options.autostartConfigHome;
}
