#pragma once

#include <cstdint>
#include <string>

#include "config/Record.h"

// The scheduled backup's settings; the last block of the stored root.
class CBackupSetData : public CRecord {
public:
    CBackupSetData() = default;

    void Fields(CFieldVisitor& visitor) override;
    bool operator==(const CBackupSetData&) const = default;

    std::string m_destination;  // "Destination Folder"
    int32_t m_kind = 1;         // 0 "Backup every hour", 1 "Backup each day", 2 "Backup each week"
    int32_t m_onExit = 0;       // "Backup when exiting the software every time"
    int32_t m_hourlyMinute = 0; // 0..59
    int32_t m_dailyHour = 0;    // 0..23
    int32_t m_dailyMinute = 0;
    int32_t m_weeklyDay = 0; // 0 Sunday .. 6 Saturday
    int32_t m_weeklyHour = 0;
    int32_t m_weeklyMinute = 0;
    int32_t m_backupSnapshots = 1;
    int32_t m_backupVideos = 1;
    int32_t m_backupSysData = 0;
    int32_t m_backupLogs = 1;
    int32_t m_moveSnapshots = 0; // 0 "copy", 1 "move and delete the source file"
    int32_t m_moveVideos = 0;    // 0 "copy", 1 "move and delete the source file"
    int32_t m_backupEnabled = 0; // "Enable Backup"
};
