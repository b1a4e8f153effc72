#pragma once

#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "capture/CaptureDevices.h"
#include "config/SysData.h"

// A field of a device row as text, never reading past the field even when the
// row was left without its terminating NUL.
template <std::size_t N> std::string_view DeviceRowText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

// The created-time text of a camera record: "YYYY-MM-DD HH:MM", local time.
std::string CreatedTimeText(const std::tm& localTime);

// Ties every "webcam" camera of the table to a row of the device table: first
// by its stored row and device id, then by device id anywhere, then by display
// name (taking over that row's id); a camera found nowhere becomes "Not Found"
// with capture index -1. Other camera types are left as they are.
//
// Afterwards every device row no camera took is appended as a new default
// camera when addAttached is set (adding the attached cameras), or when the
// "search new cameras" setting is on and the table was not empty; nowText is
// its created time. There is no 64-camera limit on this path. Returns the
// number appended when addAttached is set, else 0.
int BindCameras(CSysData& sysData, const SCaptureDeviceInfo* rows, int deviceCount,
                bool addAttached, const std::string& nowText);
