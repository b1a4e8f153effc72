#pragma once

#include "base/Limits.h"

#include <string>
#include <string_view>
#include <vector>

// One row of the device table. The fields are fixed-size, NUL-terminated
// and truncated to fit, as the rest of the system stores them.
struct SCaptureDeviceInfo {
    char name[64];
    char displayName[128];
    char deviceId[256];
};

// A device as a platform enumeration reports it, before it enters the table.
struct SFoundCaptureDevice {
    std::string name;
    std::string deviceId;
};

// Copies text into a fixed field, cut so that it ends NUL-terminated and
// never in the middle of a UTF-8 character.
void CopyDeviceField(char* field, std::size_t fieldSize, std::string_view text);

template <std::size_t N> void CopyDeviceField(char (&field)[N], std::string_view text) {
    CopyDeviceField(field, N, text);
}

// Makes the display names unique: the first device of a name keeps it, later
// ones get "[2]", "[3]", ... in table order.
void AssignDisplayNames(SCaptureDeviceInfo* rows, int count);

// Clears the table and fills it with the found devices (at most 16; the rest
// are left out) and their display names. Returns the number of rows.
int FillDeviceTable(const std::vector<SFoundCaptureDevice>& found,
                    SCaptureDeviceInfo (&table)[kSlotCount]);

// The four Demo Camera devices.
std::vector<SFoundCaptureDevice> DemoCaptureDevices();

// The device scan over a given list of platform devices, the Demo Camera rows
// joining after them when asked. Returns the number of rows, or -1 with
// *errorCode = 67 when there is no device at all.
int ScanCaptureDevices(SCaptureDeviceInfo (&table)[kSlotCount],
                       const std::vector<SFoundCaptureDevice>& platformDevices, bool withDemo,
                       int* errorCode);

// The device scan of this machine's V4L2 capture devices.
int ScanCaptureDevices(SCaptureDeviceInfo (&table)[kSlotCount], bool withDemo, int* errorCode);
