/*
 * Wires the local alert actions into the controller. The constructor builds a CLocalAlerts over
 * the settings, the slots' cameras, the log, the clock, the platform services and a snapshot
 * source backed by the device set. Start() runs the start-up housekeeping, and the snapshot-button
 * message is routed to the actions. SLocalAlertPlatform::Real() supplies the system
 * implementations.
 */
#include "app/LocalAlertsService.h"

#include "alerts/DemoSound.h"
#include "app/DeviceSet.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "app/SlotCameras.h"
#include "app/StartupRepair.h"
#include "config/SysData.h"
#include "detect/MotionView.h"
#include "files/Sweeps.h"

// Snapshots grab from the controller's device set; the motion views come from
// the detector's planes when they have the frame's size.
class CLocalAlertsService::CDeviceSnapshots : public CSnapshotDevices {
public:
    explicit CDeviceSnapshots(CDeviceSet& devices) : m_devices(devices) {}

    CCaptureSource* Source(int device) override { return m_devices.Source(device); }

    // Network sources follow the local devices' rows, each opened on its
    // camera's address.
    CCaptureSource* NetworkSource(const CCameraData& camera) override {
        // Rows from Count() up to RowCount() hold the network sources. The first whose device id
        // equals the camera's address is returned, or nullptr when none matches.
        for (int device = m_devices.Count(); device < m_devices.RowCount(); ++device) {
            CCaptureSource* source = m_devices.Source(device);
            if (source != nullptr && source->m_deviceId == camera.m_ipUrl) {
                return source;
            }
        }
        return nullptr;
    }

    bool RenderView(int device, int viewType, uint8_t* frame, SFrameSize size) override {
        CDeviceFrames& planes = m_devices.DetectorFrames(device);
        // When the detector's planes differ in size from the frame, for example 320x240 planes for
        // a 640x480 frame, the view falls back to OrientView on the frame itself.
        if (planes.FrameWidth() != size.width || planes.FrameHeight() != size.height) {
            return OrientView(viewType, frame, size);
        }
        return ::RenderView(planes, viewType, frame);
    }

private:
    CDeviceSet& m_devices;
};

SLocalAlertPlatform SLocalAlertPlatform::Real() {
    SLocalAlertPlatform platform;
    platform.freeSpace = std::make_unique<CStatvfsFreeSpace>();
    platform.soundOutput = std::make_unique<CAlsaSoundOutput>();
    // The launcher is made first because the URL opener is built over it. It is moved into the
    // platform only afterwards, and the object stays where the opener's reference points.
    auto launcher = std::make_unique<CSpawnLauncher>();
    platform.urlOpener = std::make_unique<CXdgUrlOpener>(*launcher);
    platform.launcher = std::move(launcher);
    platform.ipFetcher = std::make_unique<CHttpIpFrameFetcher>();
    return platform;
}

CLocalAlertsService::CLocalAlertsService(CSysData& sysData, const CSlotCameras& slots,
                                         CDeviceSet& devices, std::string programFolder,
                                         CEventLog& log, const CClock& clock,
                                         SLocalAlertPlatform platform)
    : m_sysData(sysData), m_programFolder(std::move(programFolder)), m_log(log), m_clock(clock),
      m_platform(std::move(platform)),
      m_sound(std::make_unique<CSoundPlayer>(*m_platform.soundOutput)),
      m_devices(std::make_unique<CDeviceSnapshots>(devices)) {
    // CLocalAlerts holds references to these members, so m_actions is declared last and is
    // therefore destroyed first.
    m_actions = std::make_unique<CLocalAlerts>(SLocalAlertServices{
        m_sysData, slots.All(), m_programFolder, m_log, m_clock, *m_platform.freeSpace, *m_sound,
        *m_platform.launcher, *m_platform.urlOpener, *m_devices, *m_platform.ipFetcher});
}

CLocalAlertsService::~CLocalAlertsService() = default;

void CLocalAlertsService::RegisterRoutes(CMessageRouter& router) {
    // 2192, a camera view's snapshot button for slot lParam: guarded by the
    // snapshot volume's free space; -1 when refused or failed. The view writes
    // its own line with the result (CLocalAlerts::LogSnapshotButton).
    router.Add(kMsgSnapshotButton, [this](intptr_t, intptr_t slot) {
        return m_actions->OnSnapshotButton(static_cast<int>(slot));
    });
}

void CLocalAlertsService::Start() {
    InstallDemoSound(m_programFolder);
    RunStartupRepair(m_sysData.m_general, m_programFolder, m_log);
    RunStartupSweeps(m_sysData.m_general, m_programFolder, m_clock, *m_platform.freeSpace, &m_log);
}
