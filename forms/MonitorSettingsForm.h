#pragma once

#include "base/Limits.h"
#include "config/FieldVisitor.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CRemoteMonitorData;

// What the "Remote Video Monitoring Setting" dialog holds when "OK" is
// pressed.
struct SMonitorSettingsForm {
    int fps = 1; // the selected item, 1..5
    std::string homeDir;
    std::string portText = "8099";
    int monitoringEnabled = 1;
    int autoStart = 0;
    CWeekGrid hourTable{};
    int checkedCamerasOnly = 0;
    // The camera boxes 1..16: ticked, and the name shown beside each.
    std::array<bool, kSlotCount> cameraTicked{};
    std::array<std::string, kSlotCount> cameraNames;
    int authEnabled = 0;
    std::string userName;
    std::string password;
    int browserWay = 1;
    int ipFilterEnabled = 0;
    int ipFilterMode = 1;
    std::vector<std::string> ipList;
};

// Checks the form and, when it passes, stores it in `settings`: the hour
// table and the checked-cameras switch only with automatic start on, the
// ticked cameras' names only with that switch on (an unticked box clears
// its stored name, or the camera would still start by the hours), the user name and password only
// with authorisation ticked. Returns "" or the refusal's message text (settings then unchanged).
std::string AcceptMonitorSettings(const SMonitorSettingsForm& form, CRemoteMonitorData& settings);

// The remote setting page: authorisation, the two tools, the camera list and
// the key.
struct SRemoteSettingsForm {
    int authEnabled = 0;
    std::string userName;
    std::string password;
    int allowWebBrowser = 1;
    int allowRemoteClient = 1;
    // "All" (true) or "Only cameras in the list".
    bool allCameras = true;
    std::vector<std::string> cameraList;
    int keyEnabled = 0;
    std::array<std::uint8_t, 128> key{};
};

// As AcceptMonitorSettings: "" and stored, or the refusal's text.
std::string AcceptRemoteSettings(const SRemoteSettingsForm& form, CRemoteMonitorData& settings);

// The IP filter line of the settings dialog.
std::string IpFilterStateText(const CRemoteMonitorData& settings);

// The refresh way's text in the dialog's list, for ways 1..6; "" otherwise.
std::string BrowserWayText(int way);
