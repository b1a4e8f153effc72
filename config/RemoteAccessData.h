#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/Record.h"

// Remote control and remote report settings for the remote client. Always
// written in place by the root; not creatable by class name.
class CRemoteAccessData : public CRecord {
public:
    CRemoteAccessData() = default;

    void Fields(CFieldVisitor& visitor) override;
    bool operator==(const CRemoteAccessData&) const = default;

    int32_t m_reportLogAccess = 1;
    int32_t m_reportStatsAccess = 0;
    int32_t m_reportFileAccess = 0;
    std::string m_controlUser;
    std::string m_controlPassword;
    std::string m_reportUser;
    std::string m_reportPassword;
    int32_t m_controlAuth = 0;
    int32_t m_reportAuth = 0;
    int32_t m_reportEnabled = 1;
    int32_t m_controlEnabled = 0;
    int32_t m_controlMonitorSettings = 0;
    int32_t m_controlReportSettings = 0;
    int32_t m_controlCameraSettings = 0;
    int32_t m_reportScheduledOnly = 0;  // 0 at any time, 1 only in m_reportSchedulers
    int32_t m_controlScheduledOnly = 0; // 0 at any time, 1 only in m_controlSchedulers
    std::vector<std::string> m_reportSchedulers;
    std::vector<std::string> m_controlSchedulers;
};
