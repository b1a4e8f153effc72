#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/Record.h"

// Application-wide settings. Flags are int32, 1 for on.
class CGeneralData : public CRecord {
public:
    // The three output folders default to "video_output", "snapshot_output"
    // and "log" in the program folder. Construction has no side effects;
    // CreateFolders() makes them.
    explicit CGeneralData(const std::string& programFolder = "");

    void Fields(CFieldVisitor& visitor) override;
    bool operator==(const CGeneralData&) const = default;

    // Creates m_videoDir, m_snapshotDir and m_logDir where missing (with
    // their parents). Returns 1 when all three exist afterwards, else 0.
    int CreateFolders() const;

    int32_t m_startWithWindows = 0; // start with the desktop session
    int32_t m_minimizeOnStartup = 0;
    int32_t m_showNotification = 0;
    int32_t m_reservedG1 = 1;
    int32_t m_alertOnStartup = 0;
    int32_t m_reservedG2 = 0;
    std::string m_reservedG3;
    int32_t m_searchNewCameras = 0;
    std::string m_videoDir;
    std::string m_snapshotDir;
    std::string m_videoNameFormat;    // "YYMMDD-HHMMSS", "Vigilo-YYMMDD-HHMMSS" or "MMDD-HHMMSS"
    std::string m_snapshotNameFormat; // same three values
    std::string m_reservedG4;
    int32_t m_minimizeToTray = 1;
    int32_t m_noLogSaveOnExit = 0;
    int32_t m_disableLogging = 0;
    int32_t m_videoFreeSpaceCheck = 1;
    int32_t m_videoFreeSpaceMB = 50;
    int32_t m_videoDeleteOld = 1;
    int32_t m_videoDeleteDays = 5;
    int32_t m_videoDeleteOldest = 1;
    int32_t m_videoDeleteMB = 50;
    int32_t m_snapshotFreeSpaceCheck = 1;
    int32_t m_snapshotFreeSpaceMB = 50;
    int32_t m_snapshotDeleteOld = 1;
    int32_t m_snapshotDeleteDays = 5;
    int32_t m_snapshotDeleteOldest = 1;
    int32_t m_snapshotDeleteMB = 0;
    int32_t m_logDeleteOld = 1;
    int32_t m_logDeleteDays = 5;
    int32_t m_reservedG5 = 1;
    std::array<int32_t, 7> m_reservedG6{1, 1, 1, 1, 1, 1, 1};
    int32_t m_cycleStandard = 10; // view cycle periods, seconds
    std::array<int32_t, 3> m_reservedG7{10, 10, 10};
    int32_t m_cycle3H = 10;
    int32_t m_cycle3V = 10;
    int32_t m_cycle4H = 10;
    int32_t m_cycle4V = 10;
    int32_t m_cycle800 = 10;
    int32_t m_cycle1024 = 10;
    int32_t m_cycle4x800 = 10;
    int32_t m_cycle4x1024 = 10;
    int32_t m_cycle9x800 = 10;
    int32_t m_cycle9x1024 = 10;
    std::string m_logDir;
    int32_t m_showWelcome = 1;
};
