#pragma once

#include <string>
#include <vector>

#include "config/SysData.h"

// One column of the camera manager's list.
struct SCameraManagerColumn {
    const char* title;
    int width;
};

// The camera manager's list while the dialog is open: the display order of
// the cameras, moved and deleted by the buttons and written back into the
// camera table on "Close". Rows are display positions; the order maps each
// to a camera index.
class CCameraManagerOrder {
public:
    // Display order 0, 1, 2, ... over the cameras of the table.
    explicit CCameraManagerOrder(const CSysData& sysData);

    const std::vector<int>& Order() const { return m_order; }
    int RowCount() const { return static_cast<int>(m_order.size()); }
    // The camera index shown in a row, -1 for a row outside the list.
    int CameraAt(int row) const;

    static const std::vector<SCameraManagerColumn>& Columns();
    // The texts of a row's columns; empty for a row outside the list.
    std::vector<std::string> RowTexts(const CSysData& sysData, int row) const;

    // "Add": cameras appended to the table since are appended to the list.
    void CamerasAdded(const CSysData& sysData);

    // "Up" and "Down" swap the row with its neighbour, the first and the last
    // row counting as neighbours. Return the row the moved camera is now in,
    // -1 for a row outside the list.
    int Up(int row);
    int Down(int row);

    // The question "Delete" asks first.
    static std::string DeleteQuestion();
    // "Delete" after OK: removes the camera of the row from the table and the
    // list; the cameras after it move up one index. Returns the removed
    // camera index (for clearing the slot that showed it), -1 for a row
    // outside the list. *selection gets the row to select next.
    int Delete(CSysData& sysData, int row, int* selection);

    // "Close": rebuilds the camera table in display order. Cameras the list
    // does not hold stay, after the listed ones, so that none is lost.
    void Close(CSysData& sysData) const;

private:
    std::vector<int> m_order;
};
