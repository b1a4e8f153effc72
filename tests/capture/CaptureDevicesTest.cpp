/*
 * Checks how found capture devices become a fixed table of rows: display names made unique with
 * [n] suffixes, fields cut to fit on character boundaries, demo rows placed after the real
 * devices, and one stable id per device. It also checks that files which are not capture devices
 * are skipped, and that each capture error code has its own text, with a general fallback.
 * FillDeviceTable and ScanCaptureDevices fill the table and return how many rows they used.
 */
#include "capture/CaptureDevices.h"
#include "capture/CaptureErrors.h"
#include "capture/V4l2Devices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Gives each name a made-up node path and returns the display names of the filled rows in table
// order.
std::vector<std::string> DisplayNamesOf(const std::vector<std::string>& names) {
    std::vector<SFoundCaptureDevice> found;
    for (std::size_t i = 0; i < names.size(); ++i) {
        found.push_back({names[i], "/dev/video" + std::to_string(i)});
    }
    SCaptureDeviceInfo table[kSlotCount];
    const int count = FillDeviceTable(found, table);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        out.emplace_back(table[i].displayName);
    }
    return out;
}

} // namespace

TEST(CaptureDevices, DisplayNamesAreUniqueInTableOrder) {
    using V = std::vector<std::string>;
    struct Case {
        V names;
        V expected;
    };
    // The last case shows that a suffix avoids names taken by any row, later ones included: the
    // second "Cam" would become "Cam[2]", which the third device really has, so it gets "Cam[3]".
    const Case cases[] = {
        {{}, {}},
        {{"Cam"}, {"Cam"}},
        {{"Cam", "Cam"}, {"Cam", "Cam[2]"}},
        {{"Cam", "Cam", "Cam"}, {"Cam", "Cam[2]", "Cam[3]"}},
        {{"Cam", "Other", "Cam", "Other", "Cam"}, {"Cam", "Other", "Cam[2]", "Other[2]", "Cam[3]"}},
        // Exact byte comparison: letter case makes a different name.
        {{"Cam", "cam", "Cam"}, {"Cam", "cam", "Cam[2]"}},
        // A device that is really called "Cam[2]" keeps its name, and the
        // second "Cam" skips the suffix that would make the two look alike.
        {{"Cam", "Cam[2]", "Cam"}, {"Cam", "Cam[2]", "Cam[3]"}},
        {{"Cam", "Cam", "Cam[2]"}, {"Cam", "Cam[3]", "Cam[2]"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayNamesOf(c.names), c.expected);
    }
}

TEST(CaptureDevices, TableKeepsSixteenRowsAndCutsLongFields) {
    std::vector<SFoundCaptureDevice> found;
    // Twenty devices against a table of kSlotCount rows, with names and ids longer than their
    // fields.
    for (int i = 0; i < 20; ++i) {
        found.push_back({std::string(100, 'n'), "/dev/v4l/by-id/" + std::string(300, 'x')});
    }
    // A guard row behind the table: the fill must never reach it.
    struct {
        SCaptureDeviceInfo table[kSlotCount];
        SCaptureDeviceInfo guard;
    } memory;
    // Any write past the table would change this 0x5A pattern.
    std::memset(&memory.guard, 0x5A, sizeof(memory.guard));

    EXPECT_EQ(FillDeviceTable(found, memory.table), kSlotCount);
    for (const SCaptureDeviceInfo& row : memory.table) {
        // Each field is filled to capacity, keeping one byte for the terminator.
        EXPECT_EQ(std::strlen(row.name), sizeof(row.name) - 1);
        EXPECT_EQ(std::strlen(row.deviceId), sizeof(row.deviceId) - 1);
    }
    // The cut names are all equal, so the suffixes still tell them apart.
    EXPECT_EQ(std::string(memory.table[15].displayName), std::string(63, 'n') + "[16]");
    const auto* guard = reinterpret_cast<const unsigned char*>(&memory.guard);
    for (std::size_t i = 0; i < sizeof(memory.guard); ++i) {
        ASSERT_EQ(guard[i], 0x5A);
    }
}

TEST(CaptureDevices, FieldsAreCutOnCharacterBoundaries) {
    // Eight bytes hold 7 characters and a terminator; the é takes bytes 7 and 8, so copying 7
    // bytes would split it, and the copy stops after 6.
    char field[8];
    // "caméra" with the two-byte é straddling the cut after 7 bytes.
    CopyDeviceField(field, "abcdem\xC3\xA9ra");
    EXPECT_STREQ(field, "abcdem");
    CopyDeviceField(field, "short");
    EXPECT_STREQ(field, "short");
}

TEST(CaptureDevices, ScanReportsNoDeviceAndAddsDemoRowsLast) {
    SCaptureDeviceInfo table[kSlotCount];
    // Filling with 0x33 first means a row that is not cleared shows a non-zero first byte.
    std::memset(table, 0x33, sizeof(table));
    int error = 0;

    // An empty list with demo rows off gives -1 and kCaptureErrNoDevice.
    EXPECT_EQ(ScanCaptureDevices(table, {}, false, &error), -1);
    EXPECT_EQ(error, kCaptureErrNoDevice);
    EXPECT_EQ(table[0].name[0], '\0') << "the table is cleared even when nothing is found";

    const std::vector<SFoundCaptureDevice> v4l2 = {{"USB Camera", "/dev/v4l/by-id/usb-cam"},
                                                   {"Demo Camera", "/dev/video3"}};
    EXPECT_EQ(ScanCaptureDevices(table, v4l2, true, &error), 6);
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(table[0].deviceId, "/dev/v4l/by-id/usb-cam");
    EXPECT_STREQ(table[1].displayName, "Demo Camera");
    EXPECT_STREQ(table[2].deviceId, "demo://1");
    EXPECT_STREQ(table[2].displayName, "Demo Camera[2]");
    EXPECT_STREQ(table[5].deviceId, "demo://4");
    EXPECT_STREQ(table[5].displayName, "Demo Camera[5]");
    EXPECT_EQ(table[6].name[0], '\0');

    // This machine's own scan: the demo rows are always there at the end.
    const int count = ScanCaptureDevices(table, true, &error);
    // The overload without a device list scans this machine; the four demo rows alone give at
    // least 4.
    ASSERT_GE(count, 4);
    EXPECT_STREQ(table[count - 1].deviceId, "demo://4");
}

TEST(CaptureDevices, EnumerationSkipsNodesThatAreNotCaptureDevices) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps parallel runs apart.
    const fs::path dir = fs::temp_directory_path() / ("vigilo-dev-" + std::to_string(getpid()));
    fs::create_directories(dir / "v4l" / "by-id");
    for (const char* name : {"video0", "video1", "videoX", "null"}) {
        std::ofstream(dir / name) << "not a device";
    }
    // A by-id link to a plain file still does not make it a camera.
    fs::create_symlink(dir / "video0", dir / "v4l" / "by-id" / "usb-fake-video-index0");

    // Plain files answer no capability query, so nothing counts as a camera.
    EXPECT_TRUE(EnumerateV4l2Devices(dir.string()).empty());
    // A missing directory gives an empty list, not a failure.
    EXPECT_TRUE(EnumerateV4l2Devices((dir / "missing").string()).empty());
    EXPECT_TRUE(ListV4l2Capabilities((dir / "video0").string()).empty());
    fs::remove_all(dir);
}

TEST(CaptureDevices, StableIdsStayWithTheirDevice) {
    const std::string id = "/dev/v4l/by-id/";
    const std::string port = "/dev/v4l/by-path/";
    struct SCase {
        const char* label;
        std::vector<SV4l2Node> scan;
        std::vector<std::string> ids;
    };
    // The rule shown by these cases: the by-id link wins; without one, the by-path link; without
    // either, the node. When two devices share a name and only one of them has a by-id link, that
    // link cannot tell them apart, so both use by-path, or their nodes when there is no by-path.
    const SCase cases[] = {
        {"one camera",
         {{"/dev/video0", "Cam", id + "usb-Cam-index0", port + "usb-1"}},
         {id + "usb-Cam-index0"}},
        {"built-in without by-id",
         {{"/dev/video0", "Laptop", "", port + "pci-0"}},
         {port + "pci-0"}},
        {"no links at all", {{"/dev/video2", "Odd", "", ""}}, {"/dev/video2"}},
        {"twins without serials: one by-id name, linked to one of them",
         {{"/dev/video0", "Cam", id + "usb-Cam-index0", port + "usb-1"},
          {"/dev/video2", "Cam", "", port + "usb-2"}},
         {port + "usb-1", port + "usb-2"}},
        {"twins with serials keep their by-id names",
         {{"/dev/video0", "Cam", id + "usb-Cam_A1-index0", port + "usb-1"},
          {"/dev/video2", "Cam", id + "usb-Cam_B2-index0", port + "usb-2"}},
         {id + "usb-Cam_A1-index0", id + "usb-Cam_B2-index0"}},
        {"two models side by side",
         {{"/dev/video0", "Cam", id + "usb-Cam-index0", port + "usb-1"},
          {"/dev/video2", "Other", id + "usb-Other-index0", port + "usb-2"}},
         {id + "usb-Cam-index0", id + "usb-Other-index0"}},
        {"twin without by-path falls back to its node",
         {{"/dev/video0", "Cam", id + "usb-Cam-index0", ""}, {"/dev/video2", "Cam", "", ""}},
         {"/dev/video0", "/dev/video2"}},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(StableDeviceIds(c.scan), c.ids) << c.label;
    }
}

TEST(CaptureErrors, EveryCodeHasItsOwnTextAndUnknownCodesFallBack) {
    // Each code from kCaptureErrNoDevice to kCaptureErrFrameMemory needs a non-empty text without
    // "Direct", and every code except the general one needs a text that differs from the general
    // one.
    for (int code = kCaptureErrNoDevice; code <= kCaptureErrFrameMemory; ++code) {
        const std::string text = CaptureErrorText(code);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find("Direct"), std::string::npos) << code;
        if (code != kCaptureErrGeneral) {
            EXPECT_NE(text, CaptureErrorText(kCaptureErrGeneral)) << code;
        }
    }
    EXPECT_STREQ(CaptureErrorText(kCaptureErrNoDevice),
                 "Cannot find any camera device. Or the camera may be in use by other software.");
    // Zero and the other codes tested here fall back to the general text.
    EXPECT_STREQ(CaptureErrorText(0), CaptureErrorText(kCaptureErrGeneral));
    EXPECT_STREQ(CaptureErrorText(66), CaptureErrorText(kCaptureErrGeneral));
    EXPECT_STREQ(CaptureErrorText(79), CaptureErrorText(kCaptureErrGeneral));
}
