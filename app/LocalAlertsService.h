#pragma once

#include "alerts/AlsaSoundOutput.h"
#include "alerts/LocalAlerts.h"
#include "alerts/SpawnLauncher.h"
#include "alerts/UrlOpener.h"
#include "app/Component.h"

#include <memory>
#include <string>

class CDeviceSet;
class CEventLog;
class CSlotCameras;
class CSysData;

// The platform services the local alert actions use; tests pass fakes.
struct SLocalAlertPlatform {
    std::unique_ptr<CFreeSpaceQuery> freeSpace;
    std::unique_ptr<CSoundOutput> soundOutput;
    std::unique_ptr<CProcessLauncher> launcher;
    std::unique_ptr<CUrlOpener> urlOpener;
    std::unique_ptr<CIpFrameFetcher> ipFetcher;

    // The real ones: statvfs, ALSA, posix_spawn, xdg-open, HTTP.
    static SLocalAlertPlatform Real();
};

// The local alert actions (sound, snapshot, URL, program) in the controller:
// the start-up housekeeping of the output folders and the demo sound, and the
// snapshot button of a camera view (message 2192).
class CLocalAlertsService : public CComponent {
public:
    CLocalAlertsService(CSysData& sysData, const CSlotCameras& slots, CDeviceSet& devices,
                        std::string programFolder, CEventLog& log, const CClock& clock,
                        SLocalAlertPlatform platform);
    ~CLocalAlertsService() override;

    CLocalAlerts& Actions() { return *m_actions; }
    const CLocalAlerts& Actions() const { return *m_actions; }

    void RegisterRoutes(CMessageRouter& router) override;
    // The demo sound into the program folder, then the sweeps of old videos,
    // snapshots and logs.
    void Start() override;

private:
    class CDeviceSnapshots;

    CSysData& m_sysData;
    std::string m_programFolder;
    CEventLog& m_log;
    const CClock& m_clock;
    SLocalAlertPlatform m_platform;
    std::unique_ptr<CSoundPlayer> m_sound;
    std::unique_ptr<CDeviceSnapshots> m_devices;
    std::unique_ptr<CLocalAlerts> m_actions;
};
