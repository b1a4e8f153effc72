/*
 * Checks the remote monitoring dialog and the remote setting page and copies their fields into the
 * settings object. Each check comes before any write, so a refusal leaves settings as they were.
 * It also builds the IP filter status line and the refresh way's list text.
 */
#include "forms/MonitorSettingsForm.h"

#include "base/StringUtil.h"
#include "config/RemoteMonitorData.h"

#include <cstdlib>

namespace {

// A decimal port 1..65535; 0 for anything else.
int ParsePort(const std::string& text) {
    const std::string trimmed = Trim(text);
    // Anything longer than five characters or holding a non-digit is refused before atoi, which
    // keeps atoi within int range; "65536" then fails the range test.
    if (trimmed.empty() || trimmed.size() > 5 ||
        trimmed.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    const int port = std::atoi(trimmed.c_str());
    return port >= 1 && port <= 65535 ? port : 0;
}

} // namespace

std::string AcceptMonitorSettings(const SMonitorSettingsForm& form, CRemoteMonitorData& settings) {
    // The home directory is checked before the port, so its message wins when both are wrong.
    if (form.homeDir.empty()) {
        return "Sorry,home dir must be selected.Please click the browse button.";
    }
    const int port = ParsePort(form.portText);
    if (port == 0) {
        return "The port must be a number from 1 to 65535.";
    }
    // fps is clamped into 1..5: 0 becomes 1, 7 becomes 5.
    settings.m_fps = form.fps < 1 ? 1 : (form.fps > 5 ? 5 : form.fps);
    settings.m_homeDir = form.homeDir;
    settings.m_port = port;
    settings.m_monitoringEnabled = form.monitoringEnabled;
    settings.m_autoStart = form.autoStart;
    // With autoStart anything but 1, the stored hour table, switch and camera names keep their
    // earlier values.
    if (form.autoStart == 1) {
        settings.m_hourTable = form.hourTable;
        settings.m_checkedCamerasOnly = form.checkedCamerasOnly;
        if (form.checkedCamerasOnly == 1) {
            // A stored name is what ticks a box, so an unticked box clears
            // it: kept, the camera would go on starting by the hours.
            for (int box = 0; box < kSlotCount; ++box) {
                settings.m_autoCameraNames[box] =
                    form.cameraTicked[box] ? form.cameraNames[box] : std::string();
            }
        }
    }
    settings.m_authEnabled = form.authEnabled;
    // With authorisation off, the stored user name and password are kept.
    if (form.authEnabled == 1) {
        settings.m_userName = form.userName;
        settings.m_password = form.password;
    }
    settings.m_browserWay = form.browserWay;
    settings.m_ipFilterEnabled = form.ipFilterEnabled;
    // Any mode other than 1 is stored as 2.
    settings.m_ipFilterMode = form.ipFilterMode == 1 ? 1 : 2;
    settings.m_ipList = form.ipList;
    return "";
}

std::string AcceptRemoteSettings(const SRemoteSettingsForm& form, CRemoteMonitorData& settings) {
    // Empty credentials are refused only when authorisation is on; otherwise they are stored as
    // given.
    if (form.authEnabled == 1 && (form.userName.empty() || form.password.empty())) {
        return "If you enable authorization for Remote Monitoring,you must fill user name and "
               "password.";
    }
    settings.m_authEnabled = form.authEnabled;
    settings.m_userName = form.userName;
    settings.m_password = form.password;
    settings.m_allowWebBrowser = form.allowWebBrowser;
    settings.m_allowRemoteClient = form.allowRemoteClient;
    // The "all cameras" choice is stored as an empty list.
    if (form.allCameras) {
        settings.m_cameraList.clear();
    } else {
        settings.m_cameraList = form.cameraList;
    }
    settings.m_keyEnabled = form.keyEnabled;
    // With the key off, the earlier key stays stored.
    if (form.keyEnabled == 1) {
        settings.m_key = form.key;
    }
    return "";
}

std::string IpFilterStateText(const CRemoteMonitorData& settings) {
    const std::string count = std::to_string(settings.m_ipList.size());
    if (settings.m_ipFilterEnabled != 1) {
        return "At this time, IP Filter is not used.";
    }
    // Mode 1 denies the listed addresses; any other mode accepts only them.
    if (settings.m_ipFilterMode == 1) {
        return "At this time, it will deny the requests from " + count + " IP addresses.";
    }
    return "At this time, it will only accept the requests from " + count + " IP addresses.";
}

std::string BrowserWayText(int way) {
    static const char* const kTexts[] = {
        "Way1: Request twice per second (recommended)",
        "Way2: Refresh twice per second (whole page)",
        "Way3: Request once per second",
        "Way4: Request 1.5 times per second",
        "Way5: Request 3 times per second",
        "Way6: Request once two seconds( for lower speed network)",
    };
    // A way outside 1..6 gives an empty text.
    return way >= 1 && way <= 6 ? kTexts[way - 1] : "";
}
