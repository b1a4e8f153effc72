/*
 * Matches the stored camera table against the capture device rows in two passes, then appends the
 * rows left unmatched. The first pass binds each webcam by its stored row when the id there still
 * agrees, else by its id anywhere. The second pass gives the remaining webcams a row by display
 * name, among rows no camera holds by id. used marks rows taken in either pass, so the append step
 * skips them.
 */
#include "app/CameraBinding.h"

#include <cstdio>
#include <vector>

namespace {

int FindById(const SCaptureDeviceInfo* rows, int count, const std::string& id) {
    // An empty id never matches, not even a row whose id is also empty.
    if (id.empty()) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        if (id == DeviceRowText(rows[i].deviceId)) {
            return i;
        }
    }
    return -1;
}

int FindByDisplayName(const SCaptureDeviceInfo* rows, int count, const std::string& displayName,
                      const std::vector<char>& takenById) {
    if (displayName.empty()) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        if (!takenById[i] && displayName == DeviceRowText(rows[i].displayName)) {
            return i;
        }
    }
    return -1;
}

} // namespace

std::string CreatedTimeText(const std::tm& t) {
    // The offsets turn tm's years since 1900 and zero-based month into calendar numbers; 64 bytes
    // leave room for fields out of range.
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min);
    return text;
}

int BindCameras(CSysData& sysData, const SCaptureDeviceInfo* rows, int deviceCount,
                bool addAttached, const std::string& nowText) {
    // A null table or a negative count is treated as no devices, so every webcam falls to "Not
    // Found" in the second pass.
    const int count = rows == nullptr || deviceCount < 0 ? 0 : deviceCount;
    const bool tableWasEmpty = sysData.m_cameras.empty();
    std::vector<char> used(count, 0);
    std::vector<char> takenById(count, 0);
    std::vector<char> bound(sysData.m_cameras.size(), 0);

    // Device ids are matched for every camera before any display name is, so
    // that a camera whose own device is gone cannot take over, by its display
    // name, a device another camera still owns by id.
    for (std::size_t c = 0; c < sysData.m_cameras.size(); ++c) {
        CCameraData& camera = sysData.m_cameras[c];
        if (!camera.IsWebcam()) {
            continue;
        }
        int row = camera.m_captureIndex;
        // The stored row is reused only when it is in range and carries the same non-empty id; a
        // reordered device list falls back to the search.
        if (row < 0 || row >= count || camera.m_deviceId != DeviceRowText(rows[row].deviceId) ||
            camera.m_deviceId.empty()) {
            row = FindById(rows, count, camera.m_deviceId);
        }
        if (row < 0) {
            continue;
        }
        camera.m_captureIndex = row;
        camera.SetAvailable();
        used[row] = 1;
        takenById[row] = 1;
        bound[c] = 1;
    }

    for (std::size_t c = 0; c < sysData.m_cameras.size(); ++c) {
        CCameraData& camera = sysData.m_cameras[c];
        if (!camera.IsWebcam() || bound[c]) {
            continue;
        }
        const int row = FindByDisplayName(rows, count, camera.m_deviceDisplayName, takenById);
        if (row < 0) {
            camera.SetNotFound();
            camera.m_captureIndex = -1;
            continue;
        }
        camera.m_captureIndex = row;
        // The camera takes over the row's id, so the next binding finds it by id in the first
        // pass.
        camera.m_deviceId = DeviceRowText(rows[row].deviceId);
        camera.SetAvailable();
        used[row] = 1;
    }

    // Example: with addAttached false, the search setting at 1 and a non-empty table, rows are
    // still appended, yet 0 is returned.
    if (!addAttached && (tableWasEmpty || sysData.m_general.m_searchNewCameras != 1)) {
        return 0;
    }
    int appended = 0;
    for (int row = 0; row < count; ++row) {
        if (used[row]) {
            continue;
        }
        CCameraData camera;
        camera.SetWebcam();
        camera.m_deviceName = DeviceRowText(rows[row].name);
        camera.m_deviceId = DeviceRowText(rows[row].deviceId);
        camera.m_deviceDisplayName = DeviceRowText(rows[row].displayName);
        camera.m_name = camera.m_deviceDisplayName;
        camera.m_createdTime = nowText;
        camera.m_captureIndex = row;
        camera.m_viewType = 0;
        sysData.AddCamera(camera);
        ++appended;
    }
    return addAttached ? appended : 0;
}
