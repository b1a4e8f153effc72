/*
 * Builds the fixed-size device table from enumerated devices. ScanCaptureDevices puts the platform
 * devices first and the Demo Camera rows after them when asked. FillDeviceTable clears the table,
 * copies each device into bounded fields and stops at kSlotCount rows. AssignDisplayNames runs
 * last, over the rows already filled, so that every row has a name to compare against.
 * CopyDeviceField is the single path by which text enters a field.
 */
#include "capture/CaptureDevices.h"

#include "base/Utf8.h"
#include "capture/CaptureErrors.h"
#include "capture/DemoCaptureSource.h"
#include "capture/V4l2Devices.h"

#include <cstring>

void CopyDeviceField(char* field, std::size_t fieldSize, std::string_view text) {
    if (fieldSize == 0) {
        return;
    }
    // At most fieldSize - 1 bytes are kept, so a NUL always follows. The memset then zeroes the
    // rest of the field, leaving none of its earlier contents behind.
    const std::size_t n = Utf8PrefixLength(text, fieldSize - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, fieldSize - n);
}

namespace {

bool NameTaken(const SCaptureDeviceInfo* rows, int count, int self, const std::string& candidate) {
    for (int i = 0; i < count; ++i) {
        if (i == self) {
            continue;
        }
        // Another device may really be called "N[2]"; a suffix must not make
        // two rows look alike, or a camera could bind to the wrong device.
        if (candidate == rows[i].name || candidate == rows[i].displayName) {
            return true;
        }
    }
    return false;
}

} // namespace

void AssignDisplayNames(SCaptureDeviceInfo* rows, int count) {
    for (int i = 0; i < count; ++i) {
        // Every display name is cleared first, so the "already claimed" test below sees only names
        // given in this pass.
        rows[i].displayName[0] = '\0';
    }
    for (int i = 0; i < count; ++i) {
        if (rows[i].displayName[0] != '\0') {
            continue; // already claimed by an earlier row of the same name
        }
        const std::string name = rows[i].name;
        CopyDeviceField(rows[i].displayName, name);
        // n counts across all later rows of this name, and a taken candidate moves on to the next
        // number. For example, with rows "Cam", "Cam[2]" and "Cam", the third row tries "Cam[2]",
        // finds it is the second row's real name, and gets "Cam[3]".
        int n = 2;
        for (int j = i + 1; j < count; ++j) {
            if (name != rows[j].name) {
                continue;
            }
            std::string candidate;
            do {
                candidate = name + "[" + std::to_string(n++) + "]";
            } while (NameTaken(rows, count, j, candidate));
            CopyDeviceField(rows[j].displayName, candidate);
        }
    }
}

int FillDeviceTable(const std::vector<SFoundCaptureDevice>& found,
                    SCaptureDeviceInfo (&table)[kSlotCount]) {
    std::memset(table, 0, sizeof(table));
    int count = 0;
    for (const SFoundCaptureDevice& device : found) {
        if (count == kSlotCount) {
            break;
        }
        CopyDeviceField(table[count].name, device.name);
        // A device without an id of its own is known by its name.
        CopyDeviceField(table[count].deviceId,
                        device.deviceId.empty() ? device.name : device.deviceId);
        ++count;
    }
    AssignDisplayNames(table, count);
    return count;
}

std::vector<SFoundCaptureDevice> DemoCaptureDevices() {
    std::vector<SFoundCaptureDevice> demo;
    for (int scene = 1; scene <= CDemoCaptureSource::kSceneCount; ++scene) {
        // One name for all four: the display names tell them apart.
        demo.push_back({"Demo Camera", CDemoCaptureSource::IdOfScene(scene)});
    }
    return demo;
}

int ScanCaptureDevices(SCaptureDeviceInfo (&table)[kSlotCount],
                       const std::vector<SFoundCaptureDevice>& platformDevices, bool withDemo,
                       int* errorCode) {
    std::vector<SFoundCaptureDevice> all = platformDevices;
    if (withDemo) {
        const auto demo = DemoCaptureDevices();
        all.insert(all.end(), demo.begin(), demo.end());
    }
    // The table is filled before the error is decided, so on failure it is left cleared rather
    // than holding stale rows.
    const int count = FillDeviceTable(all, table);
    if (errorCode != nullptr) {
        *errorCode = count == 0 ? kCaptureErrNoDevice : 0;
    }
    // No rows is reported as -1 rather than 0, together with kCaptureErrNoDevice when the caller
    // passed somewhere to put the code.
    return count == 0 ? -1 : count;
}

int ScanCaptureDevices(SCaptureDeviceInfo (&table)[kSlotCount], bool withDemo, int* errorCode) {
    return ScanCaptureDevices(table, EnumerateV4l2Devices(), withDemo, errorCode);
}
