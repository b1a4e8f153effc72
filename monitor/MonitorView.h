#pragma once

#include <string>
#include <vector>

class CRemoteMonitorData;

// What the web server's connection threads read: a copy of the monitoring
// settings and the two counts the remote client's camera list needs. The
// controller makes a new one whenever something changes and hands it over
// whole, so a thread never sees a half-changed setting.
struct SMonitorView {
    std::string homeDir;
    std::string userName;
    std::string password;
    bool authEnabled = false;
    bool allowWebBrowser = true;
    bool allowRemoteClient = true;
    bool ipFilterEnabled = false;
    int ipFilterMode = 1;
    std::vector<std::string> ipList;
    // Pictures per second (1..5), the pace of the live streams.
    int fps = 1;
    // Cameras of the table whose status is "Available".
    int availableCameras = 0;
    // Slots with monitoring on.
    int monitoredSlots = 0;

    static SMonitorView From(const CRemoteMonitorData& settings, int availableCameras,
                             int monitoredSlots);
};
