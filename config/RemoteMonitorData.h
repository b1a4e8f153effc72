#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Limits.h"
#include "config/FieldVisitor.h"
#include "config/Record.h"

// The settings of the "Remote Video Monitoring" web server.
class CRemoteMonitorData : public CRecord {
public:
    static constexpr std::size_t keySize = 128;
    static constexpr std::size_t autoCameraCount = kSlotCount;

    // The home directory defaults to "webserver" in the program folder.
    explicit CRemoteMonitorData(const std::string& programFolder = "");

    void Fields(CFieldVisitor& visitor) override;
    bool operator==(const CRemoteMonitorData&) const = default;

    std::string m_homeDir;
    int32_t m_port = 8099;
    int32_t m_fps = 1; // pictures per second, 1..5
    std::string m_userName;
    std::string m_password;
    std::string m_text1 = "any";
    std::vector<std::string> m_list1;
    int32_t m_autoStart = 0; // start and stop by m_hourTable
    int32_t m_authEnabled = 0;
    std::string m_text2 = "all";
    std::vector<std::string> m_cameraList;
    int32_t m_keyEnabled = 0;
    // In the file only while m_keyEnabled is 1; a load without it leaves the
    // key as it was.
    std::array<uint8_t, keySize> m_key{};
    int32_t m_monitoringEnabled = 1;
    std::string m_text3;
    int32_t m_allowRemoteClient = 1;
    int32_t m_allowWebBrowser = 1;
    int32_t m_browserWay = 1; // 1..6
    std::array<std::string, autoCameraCount> m_autoCameraNames;
    CWeekGrid m_hourTable{}; // [day 0 = Sunday][hour]; stored hour by hour
    int32_t m_checkedCamerasOnly = 0;
    int32_t m_ipFilterEnabled = 0;
    int32_t m_ipFilterMode = 1;        // 1 refuse the listed addresses, 2 accept only them
    std::vector<std::string> m_ipList; // "1|" + dotted-decimal address

    // Memory only: refusals already logged by the server; empty after a load.
    std::vector<std::string> m_refusalLog;
};
