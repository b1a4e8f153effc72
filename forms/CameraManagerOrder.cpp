/*
 * Keeps the camera manager's display order as a vector of camera indices, starting as 0, 1, 2, ...
 * over the table. Up and Down swap neighbouring rows, Delete removes a camera from both the table
 * and the list and renumbers what remains, and Close moves the records into a new table in display
 * order. CamerasAdded extends the list from its current size up to the table's count.
 */
#include "forms/CameraManagerOrder.h"

#include "capture/StreamUrl.h"

#include <utility>

CCameraManagerOrder::CCameraManagerOrder(const CSysData& sysData) {
    for (int i = 0; i < sysData.GetCameraCount(); ++i) {
        m_order.push_back(i);
    }
}

int CCameraManagerOrder::CameraAt(int row) const {
    return row >= 0 && row < RowCount() ? m_order[row] : -1;
}

const std::vector<SCameraManagerColumn>& CCameraManagerOrder::Columns() {
    static const std::vector<SCameraManagerColumn> columns = {
        {"No.", 30},  {"Camera Name", 100}, {"Type", 60},          {"Detail Information", 220},
        {"View", 70}, {"Status", 80},       {"Created Time", 120},
    };
    return columns;
}

std::vector<std::string> CCameraManagerOrder::RowTexts(const CSysData& sysData, int row) const {
    const CCameraData* found = sysData.FindCamera(CameraAt(row));
    if (found == nullptr) {
        return {};
    }
    const CCameraData& camera = *found;
    return {
        std::to_string(row + 1),
        camera.m_name,
        camera.m_type,
        // A login typed into a camera's URL is not for everyone's eyes.
        camera.IsWebcam() ? camera.m_deviceName : MaskCredentials(camera.m_ipUrl),
        camera.m_enabled == 1 ? "Yes" : "No",
        camera.m_status,
        camera.m_createdTime,
    };
}

void CCameraManagerOrder::CamerasAdded(const CSysData& sysData) {
    // The list's size stands for the cameras already listed: with 3 rows and 5 cameras, indices 3
    // and 4 are appended.
    for (int i = RowCount(); i < sysData.GetCameraCount(); ++i) {
        m_order.push_back(i);
    }
}

int CCameraManagerOrder::Up(int row) {
    if (row < 0 || row >= RowCount()) {
        return -1;
    }
    // Row 0 wraps to the last row: with 4 rows, Up(0) swaps rows 0 and 3 and returns 3.
    const int to = row == 0 ? RowCount() - 1 : row - 1;
    std::swap(m_order[row], m_order[to]);
    return to;
}

int CCameraManagerOrder::Down(int row) {
    if (row < 0 || row >= RowCount()) {
        return -1;
    }
    // The last row wraps to row 0: with 4 rows, Down(3) swaps rows 3 and 0 and returns 0.
    const int to = row == RowCount() - 1 ? 0 : row + 1;
    std::swap(m_order[row], m_order[to]);
    return to;
}

std::string CCameraManagerOrder::DeleteQuestion() {
    return "Do you want to delete this camera?";
}

int CCameraManagerOrder::Delete(CSysData& sysData, int row, int* selection) {
    const int index = CameraAt(row);
    // Only a RemoveCamera result of 1 counts as removed; on anything else the list is left as it
    // was.
    if (index < 0 || sysData.RemoveCamera(index) != 1) {
        return -1;
    }
    m_order.erase(m_order.begin() + row);
    // The table closed the gap, so larger indices drop by one: removing row 1 of order {2,1,0}
    // leaves {2,0}, which becomes {1,0}.
    for (int& shown : m_order) {
        if (shown > index) {
            --shown;
        }
    }
    // The row above the deleted one is selected next, row 0 when the first row went, and -1 once
    // the list is empty.
    if (selection != nullptr) {
        *selection = m_order.empty() ? -1 : (row > 0 ? row - 1 : 0);
    }
    return index;
}

void CCameraManagerOrder::Close(CSysData& sysData) const {
    const int count = sysData.GetCameraCount();
    // placed keeps an index listed twice or out of range from being moved again; records the list
    // never placed are appended after it, so the count stays the same.
    std::vector<char> placed(count, 0);
    std::vector<CCameraData> ordered;
    ordered.reserve(count);
    for (int index : m_order) {
        if (index >= 0 && index < count && !placed[index]) {
            placed[index] = 1;
            ordered.push_back(std::move(sysData.m_cameras[index]));
        }
    }
    for (int i = 0; i < count; ++i) {
        if (!placed[i]) {
            ordered.push_back(std::move(sysData.m_cameras[i]));
        }
    }
    sysData.m_cameras = std::move(ordered);
}
