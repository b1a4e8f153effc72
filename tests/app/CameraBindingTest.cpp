#include "app/CameraBinding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A scanned device table as the capture layer builds it, display names included.
struct CDeviceTable {
    SCaptureDeviceInfo rows[kSlotCount];
    int count = 0;

    CDeviceTable(std::initializer_list<SFoundCaptureDevice> found) {
        count = FillDeviceTable(std::vector<SFoundCaptureDevice>(found), rows);
    }
};

CCameraData Webcam(const std::string& name, const std::string& displayName,
                   const std::string& deviceId, int captureIndex) {
    CCameraData camera;
    camera.m_name = name;
    camera.m_type = "webcam";
    camera.m_deviceDisplayName = displayName;
    camera.m_deviceId = deviceId;
    camera.m_captureIndex = captureIndex;
    return camera;
}

} // namespace

TEST(CameraBindingTest, CreatedTimeIsZeroPadded) {
    std::tm t{};
    t.tm_year = 2009 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 8;
    t.tm_min = 5;
    EXPECT_EQ(CreatedTimeText(t), "2009-03-07 08:05");
    t.tm_year = 2024 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    EXPECT_EQ(CreatedTimeText(t), "2024-12-31 23:59");
}

// Two devices of one model: the cameras keep their own device across restarts,
// whatever order the devices are found in, and fall back to the "[2]" display
// names when the device paths change.
TEST(CameraBindingTest, TwinDevicesKeepTheirCamerasAcrossRestarts) {
    CSysData sys;
    const CDeviceTable first(
        {{"USB Cam", "/dev/v4l/by-id/usb-a"}, {"USB Cam", "/dev/v4l/by-id/usb-b"}});
    ASSERT_EQ(BindCameras(sys, first.rows, first.count, true, "2009-03-07 08:05"), 2);
    ASSERT_EQ(sys.GetCameraCount(), 2);
    EXPECT_EQ(sys.m_cameras[0].m_name, "USB Cam");
    EXPECT_EQ(sys.m_cameras[1].m_name, "USB Cam[2]");
    EXPECT_EQ(sys.m_cameras[1].m_deviceDisplayName, "USB Cam[2]");

    // Found the other way round: the ids decide, and the stored rows follow.
    const CDeviceTable swapped(
        {{"USB Cam", "/dev/v4l/by-id/usb-b"}, {"USB Cam", "/dev/v4l/by-id/usb-a"}});
    EXPECT_EQ(BindCameras(sys, swapped.rows, swapped.count, false, "later"), 0);
    EXPECT_EQ(sys.GetCameraCount(), 2);
    EXPECT_EQ(sys.m_cameras[0].m_captureIndex, 1);
    EXPECT_EQ(sys.m_cameras[1].m_captureIndex, 0);
    EXPECT_EQ(sys.m_cameras[0].m_deviceId, "/dev/v4l/by-id/usb-a");

    // New paths: the display names bind them and the new ids are taken over.
    const CDeviceTable moved{{"USB Cam", "/dev/video4"}, {"USB Cam", "/dev/video6"}};
    EXPECT_EQ(BindCameras(sys, moved.rows, moved.count, false, "later"), 0);
    EXPECT_EQ(sys.GetCameraCount(), 2);
    EXPECT_EQ(sys.m_cameras[0].m_captureIndex, 0);
    EXPECT_EQ(sys.m_cameras[0].m_deviceId, "/dev/video4");
    EXPECT_EQ(sys.m_cameras[1].m_captureIndex, 1);
    EXPECT_EQ(sys.m_cameras[1].m_deviceId, "/dev/video6");
    for (const CCameraData& camera : sys.m_cameras) {
        EXPECT_EQ(camera.m_status, "Available");
    }
}

TEST(CameraBindingTest, UnpluggedDeviceIsNotFoundUntilItReturns) {
    CSysData sys;
    sys.AddCamera(Webcam("Door", "Cam A", "/dev/v4l/by-id/a", 0));
    sys.AddCamera(Webcam("Yard", "Cam B", "/dev/v4l/by-id/b", 1));

    const CDeviceTable onlyB{{"Cam B", "/dev/v4l/by-id/b"}};
    BindCameras(sys, onlyB.rows, onlyB.count, false, "now");
    EXPECT_EQ(sys.m_cameras[0].m_status, "Not Found");
    EXPECT_EQ(sys.m_cameras[0].m_captureIndex, -1);
    EXPECT_EQ(sys.m_cameras[0].m_deviceId, "/dev/v4l/by-id/a");
    EXPECT_EQ(sys.m_cameras[1].m_status, "Available");
    EXPECT_EQ(sys.m_cameras[1].m_captureIndex, 0);

    const CDeviceTable both{{"Cam B", "/dev/v4l/by-id/b"}, {"Cam A", "/dev/v4l/by-id/a"}};
    EXPECT_EQ(BindCameras(sys, both.rows, both.count, true, "now"), 0);
    EXPECT_EQ(sys.GetCameraCount(), 2);
    EXPECT_EQ(sys.m_cameras[0].m_status, "Available");
    EXPECT_EQ(sys.m_cameras[0].m_captureIndex, 1);
}

// A camera whose own device is gone must not take over, by display name, the
// device another camera still owns by its id; it would lose its own id for good.
TEST(CameraBindingTest, DisplayNameFallbackLeavesDevicesOwnedById) {
    CSysData sys;
    sys.AddCamera(Webcam("First", "USB Cam", "/dev/v4l/by-id/usb-a", 0));
    sys.AddCamera(Webcam("Second", "USB Cam[2]", "/dev/v4l/by-id/usb-b", 1));

    // Only the second device is plugged in; it is now the first of its name.
    const CDeviceTable table{{"USB Cam", "/dev/v4l/by-id/usb-b"}};
    ASSERT_STREQ(table.rows[0].displayName, "USB Cam");
    BindCameras(sys, table.rows, table.count, false, "now");

    EXPECT_EQ(sys.m_cameras[0].m_status, "Not Found");
    EXPECT_EQ(sys.m_cameras[0].m_captureIndex, -1);
    EXPECT_EQ(sys.m_cameras[0].m_deviceId, "/dev/v4l/by-id/usb-a");
    EXPECT_EQ(sys.m_cameras[1].m_status, "Available");
    EXPECT_EQ(sys.m_cameras[1].m_captureIndex, 0);
}

TEST(CameraBindingTest, StoredRowIsCheckedBeforeItIsTrusted) {
    const CDeviceTable table{{"Cam A", "/dev/v4l/by-id/a"}, {"Cam B", "/dev/v4l/by-id/b"}};
    struct SCase {
        int storedIndex;
        int expectedIndex;
    };
    // A row past the table, a negative row and a row of another device all
    // fall back to the search by id.
    for (const SCase c : {SCase{1, 1}, SCase{0, 1}, SCase{7, 1}, SCase{-1, 1}, SCase{16, 1}}) {
        CSysData sys;
        sys.AddCamera(Webcam("Yard", "Cam B", "/dev/v4l/by-id/b", c.storedIndex));
        BindCameras(sys, table.rows, table.count, false, "now");
        EXPECT_EQ(sys.m_cameras[0].m_captureIndex, c.expectedIndex) << c.storedIndex;
        EXPECT_EQ(sys.m_cameras[0].m_status, "Available") << c.storedIndex;
    }
}

TEST(CameraBindingTest, NetworkCamerasAreLeftAlone) {
    CSysData sys;
    CCameraData ip;
    ip.m_type = "ipcamera";
    ip.m_deviceDisplayName = "Cam A";
    ip.m_status = "Not Found";
    ip.m_captureIndex = 5;
    sys.AddCamera(ip);
    const CDeviceTable table{{"Cam A", "/dev/v4l/by-id/a"}};
    BindCameras(sys, table.rows, table.count, false, "now");
    EXPECT_EQ(sys.m_cameras[0].m_status, "Not Found");
    EXPECT_EQ(sys.m_cameras[0].m_captureIndex, 5);
}

TEST(CameraBindingTest, UnusedDevicesAreAppendedOnlyWhenAsked) {
    struct SCase {
        bool tableEmpty;
        int searchNew;
        bool addAttached;
        int appended;
        int returned;
    };
    // Three devices; a camera in the table takes one of them.
    const SCase cases[] = {
        {true, 0, false, 0, 0},  {true, 1, false, 0, 0},  {true, 0, true, 3, 3},
        {false, 0, false, 0, 0}, {false, 1, false, 2, 0}, {false, 0, true, 2, 2},
        {false, 1, true, 2, 2},
    };
    const CDeviceTable table({{"Cam A", "/dev/v4l/by-id/a"},
                              {"Cam B", "/dev/v4l/by-id/b"},
                              {"Cam C", "/dev/v4l/by-id/c"}});
    for (const SCase& c : cases) {
        CSysData sys;
        sys.m_general.m_searchNewCameras = c.searchNew;
        if (!c.tableEmpty) {
            sys.AddCamera(Webcam("Yard", "Cam B", "/dev/v4l/by-id/b", 1));
        }
        const int before = sys.GetCameraCount();
        const int result = BindCameras(sys, table.rows, table.count, c.addAttached, "now");
        EXPECT_EQ(sys.GetCameraCount() - before, c.appended)
            << c.tableEmpty << c.searchNew << c.addAttached;
        EXPECT_EQ(result, c.returned) << c.tableEmpty << c.searchNew << c.addAttached;
    }
}

TEST(CameraBindingTest, AppendedCameraIsBuiltFromItsRow) {
    CSysData sys;
    const CDeviceTable table{{"Cam A", "/dev/v4l/by-id/a"}, {"Cam A", "/dev/v4l/by-id/a2"}};
    ASSERT_EQ(BindCameras(sys, table.rows, table.count, true, "2009-03-07 08:05"), 2);
    const CCameraData& camera = sys.m_cameras[1];
    CCameraData expected;
    expected.m_type = "webcam";
    expected.m_name = "Cam A[2]";
    expected.m_deviceName = "Cam A";
    expected.m_deviceDisplayName = "Cam A[2]";
    expected.m_deviceId = "/dev/v4l/by-id/a2";
    expected.m_createdTime = "2009-03-07 08:05";
    expected.m_captureIndex = 1;
    expected.m_viewType = 0;
    EXPECT_EQ(camera, expected);
}

TEST(CameraBindingTest, NoDevicesOrNoTable) {
    CSysData sys;
    sys.AddCamera(Webcam("Yard", "Cam B", "/dev/v4l/by-id/b", 0));
    EXPECT_EQ(BindCameras(sys, nullptr, 3, true, "now"), 0);
    EXPECT_EQ(sys.m_cameras[0].m_status, "Not Found");
    const CDeviceTable table{{"Cam B", "/dev/v4l/by-id/b"}};
    EXPECT_EQ(BindCameras(sys, table.rows, -2, true, "now"), 0);
    EXPECT_EQ(sys.GetCameraCount(), 1);
}

// A camera that never had a device id must not match a row that has none.
TEST(CameraBindingTest, EmptyIdentifiersMatchNothing) {
    CSysData sys;
    sys.AddCamera(Webcam("Blank", "", "", -1));
    SCaptureDeviceInfo rows[1] = {};
    BindCameras(sys, rows, 1, false, "now");
    EXPECT_EQ(sys.m_cameras[0].m_status, "Not Found");
    EXPECT_EQ(sys.m_cameras[0].m_captureIndex, -1);
}
