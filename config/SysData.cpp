/*
 * Holds the root settings. The constructor passes the program folder to the blocks that derive
 * folder defaults and stamps the settings time, and Fields visits the reserved values, the camera
 * table and each block in stored order. The camera methods treat the vector position as the index;
 * only GetCamera throws, while the others answer 0 or null.
 */
#include "config/SysData.h"

#include <ctime>
#include <utility>

#include "config/FieldVisitor.h"

CSysData::CSysData(const std::string& programFolder)
    : m_remoteMonitor(programFolder), m_general(programFolder),
      m_settingsTime(static_cast<int64_t>(std::time(nullptr))) {}

CCameraData& CSysData::GetCamera(int index) {
    return m_cameras.at(static_cast<std::size_t>(index));
}

const CCameraData& CSysData::GetCamera(int index) const {
    return m_cameras.at(static_cast<std::size_t>(index));
}

CCameraData* CSysData::FindCamera(int index) {
    // The sign test comes first, so -1 yields null instead of being cast to a huge size.
    return index >= 0 && index < GetCameraCount() ? &m_cameras[static_cast<std::size_t>(index)]
                                                  : nullptr;
}

const CCameraData* CSysData::FindCamera(int index) const {
    return index >= 0 && index < GetCameraCount() ? &m_cameras[static_cast<std::size_t>(index)]
                                                  : nullptr;
}

int CSysData::AddCamera(const CCameraData& camera) {
    m_cameras.push_back(camera);
    return GetCameraCount() - 1;
}

int CSysData::RemoveCamera(int index) {
    if (index < 0 || index >= GetCameraCount()) {
        return 0;
    }
    m_cameras.erase(m_cameras.begin() + index);
    return 1;
}

int CSysData::MoveCameraUp(int index) {
    // Index 0 has nothing above it; with 3 cameras, index 2 swaps with 1.
    if (index <= 0 || index >= GetCameraCount()) {
        return 0;
    }
    std::swap(m_cameras[index - 1], m_cameras[index]);
    return 1;
}

int CSysData::MoveCameraDown(int index) {
    // Down from i is up from i + 1: with 4 cameras MoveCameraDown(2) swaps 2 and 3, and
    // MoveCameraDown(3) fails because 4 is outside the table.
    return MoveCameraUp(index + 1);
}

void CSysData::Fields(CFieldVisitor& v) {
    v.String("reservedText", m_reservedText);
    v.Int32("reservedA", m_reservedA);
    v.Int32("reservedB", m_reservedB);
    v.StringList("reservedList1", m_reservedList1);
    v.StringList("reservedList2", m_reservedList2);
    v.StringList("reservedList3", m_reservedList3);
    v.StringList("reservedList4", m_reservedList4);
    v.Int32("viewMode", m_viewMode);
    v.Int32("reservedC", m_reservedC);
    v.StringList("reservedList5", m_reservedList5);
    CRecordVector<CCameraData> cameras(m_cameras);
    v.Table("cameras", cameras);
    v.Record("remoteMonitor", m_remoteMonitor);
    v.Record("general", m_general);
    v.Record("remoteAccess", m_remoteAccess);
    v.Time("settingsTime", m_settingsTime);
    v.Record("backup", m_backup);
}
