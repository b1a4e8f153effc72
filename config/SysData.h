#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/BackupSetData.h"
#include "config/CameraData.h"
#include "config/GeneralData.h"
#include "config/Record.h"
#include "config/RemoteAccessData.h"
#include "config/RemoteMonitorData.h"

// The root of the configuration graph: the camera table and every settings
// block, in the order they are stored after the file's signature.
class CSysData : public CRecord {
public:
    // Folder defaults are taken from programFolder; m_settingsTime is the
    // time of construction.
    explicit CSysData(const std::string& programFolder = "");

    void Fields(CFieldVisitor& visitor) override;
    bool operator==(const CSysData&) const = default;

    // Camera table; the position is the camera index everywhere.
    int GetCameraCount() const { return static_cast<int>(m_cameras.size()); }
    // Bounds-checked: an index outside the table throws std::out_of_range.
    CCameraData& GetCamera(int index);
    const CCameraData& GetCamera(int index) const;
    // The camera at `index`, or null when the index is outside the table
    // (a slot without a camera is -1).
    CCameraData* FindCamera(int index);
    const CCameraData* FindCamera(int index) const;
    // Appends at the end and returns the new camera's index.
    int AddCamera(const CCameraData& camera);
    // Each returns 1 when done, 0 when the index (or its neighbour) is outside the table.
    int RemoveCamera(int index);
    int MoveCameraUp(int index);
    int MoveCameraDown(int index);

    std::string m_reservedText;
    int32_t m_reservedA = 0;
    int32_t m_reservedB = 0;
    std::vector<std::string> m_reservedList1;
    std::vector<std::string> m_reservedList2;
    std::vector<std::string> m_reservedList3;
    std::vector<std::string> m_reservedList4;
    int32_t m_viewMode = 1; // the main window's view mode number
    int32_t m_reservedC = 1;
    std::vector<std::string> m_reservedList5;
    std::vector<CCameraData> m_cameras;
    CRemoteMonitorData m_remoteMonitor;
    CGeneralData m_general;
    CRemoteAccessData m_remoteAccess;
    int64_t m_settingsTime = 0; // seconds since 1970; set when camera settings are applied
    CBackupSetData m_backup;

    // Memory only: a list the controller empties at start-up.
    std::vector<std::string> m_sessionList;
};
