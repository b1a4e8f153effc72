#pragma once

#include "base/Clock.h"
#include "base/Limits.h"
#include "monitor/MonitorServer.h"

#include <array>
#include <string>
#include <vector>

class CMonitorHost;
class CSysData;

// Remote video monitoring per view slot: the first slot switched on starts
// the web server, the last one switched off stops it. While the server runs,
// the picture timer publishes the monitored cameras' pictures as
// camera1.jpg, camera2.jpg, ... in the home directory (local cameras first), and the half-minute
// schedule tick starts and stops slots by the weekly hour table.
class CMonitorControl {
public:
    static constexpr const char* kWebFilesFailed =
        "Failed to create the webserver files for the remote services.The sysdata files may be "
        "corrupted.Please run the setup program again";
    // What the server listens on: a TCP port, never one the system picks.
    static constexpr int kLowestPort = 1;
    static constexpr int kHighestPort = 65535;
    // The port message is shown at most this many times per run.
    static constexpr int kPortMessageLimit = 4;

    // `sysData` holds the settings and the camera table; the page templates
    // come from <programFolder>/sysdata. `threadLog` must be safe from any
    // thread: the server's connection threads write through it.
    CMonitorControl(CMonitorHost& host, const CSysData& sysData, CClock& clock,
                    std::string programFolder, CMonitorServer::LogFn threadLog);

    // Message 2190: 0 on success, -1 on failure or for slot -1.
    long StartMonitoring(int slot);
    // Message 2191: 0 on success, -1 for a slot that is not monitored or when
    // the web files cannot be written.
    long StopMonitoring(int slot);
    // Message 2216: writes the pictures.
    long PublishPictures();
    // Message 2214: at minute 0 of an hour, starts or stops the slots by the
    // hour table (with automatic start on).
    long AutoScheduleTick();
    // After the monitoring settings were accepted: rewrites the web files;
    // with monitoring disabled stops every slot, else with automatic start
    // starts the slots of a ticked current hour (minute > 0) at once.
    // Returns whether the web files were written.
    bool SettingsAccepted();

    bool IsMonitored(int slot) const { return IsValidSlot(slot) && m_monitored[slot] != 0; }
    int MonitoredCount() const { return m_monitoredCount; }
    bool IsServerRunning() const { return m_serverRunning; }
    int PortMessagesShown() const { return m_portMessages; }
    // The picture timer's period for the settings' frames per second.
    long long PicturePeriodMs() const;
    CMonitorServer& Server() { return m_server; }
    const CMonitorServer& Server() const { return m_server; }

    // Gives the server the current settings and counts.
    void UpdateServerView();
    // Rewrites the home directory's pages for the current settings and
    // monitored slots; false when a copy failed.
    bool WriteFiles();

private:
    bool StartServer();
    void StopServer();
    void Recount();
    std::string CameraName(int slot) const;
    // The monitored slots whose pictures are published, in the order of
    // their numbers: local cameras, then network cameras.
    std::vector<int> PublishedSlots() const;
    // Slots the hour table may start or stop: mapped to a camera and, with
    // "only for the checked cameras", named in the settings.
    bool ScheduledSlot(int slot) const;
    void ApplyHour(bool cellOn, bool start, bool stop);

    CMonitorHost& m_host;
    const CSysData& m_sysData;
    CClock& m_clock;
    std::string m_programFolder;
    CMonitorServer m_server;
    std::array<int, kSlotCount> m_monitored{};
    int m_monitoredCount = 0;
    bool m_serverRunning = false;
    int m_portMessages = 0;
};
