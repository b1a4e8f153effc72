#include "forms/AddCameraWizard.h"

#include "app/CameraBinding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

struct CDeviceTable {
    SCaptureDeviceInfo rows[kSlotCount];
    int count = 0;

    CDeviceTable(std::initializer_list<SFoundCaptureDevice> found) {
        count = FillDeviceTable(std::vector<SFoundCaptureDevice>(found), rows);
    }
};

CCameraData Camera(const std::string& name, const std::string& type, const std::string& displayName,
                   const std::string& status) {
    CCameraData camera;
    camera.m_name = name;
    camera.m_type = type;
    camera.m_deviceDisplayName = displayName;
    camera.m_status = status;
    return camera;
}

class AddCameraWizardTest : public ::testing::Test {
protected:
    AddCameraWizardTest()
        : m_devices{{"USB Cam", "/dev/v4l/by-id/usb-a"},
                    {"USB Cam", "/dev/v4l/by-id/usb-b"},
                    {"Desk Cam", "/dev/video4"}} {
        m_sys.AddCamera(Camera("Garage", "webcam", "USB Cam", "Available"));
        m_sys.AddCamera(Camera(" Porch ", "webcam", "Desk Cam", "Not Found"));
        m_sys.AddCamera(Camera("Gate", "ipcamera", "USB Cam[2]", "AVAILABLE"));
    }

    // Walks a fresh wizard to its name page on the given device.
    void ToNamePage(CAddCameraWizard& wizard, const std::string& device) {
        ASSERT_TRUE(wizard.Begin().Empty());
        wizard.SetDeviceText(device);
        ASSERT_TRUE(wizard.Next("now").Empty());
        ASSERT_TRUE(wizard.Next("now").Empty());
        ASSERT_EQ(wizard.Page(), CAddCameraWizard::kNamePage);
    }

    CSysData m_sys;
    CDeviceTable m_devices;
};

} // namespace

TEST_F(AddCameraWizardTest, FullTableRefusesTheWizardButNotTheAttachedDevices) {
    CSysData sys;
    for (int i = 0; i < 64; ++i) {
        sys.AddCamera(Camera("cam" + std::to_string(i), "ipcamera", "", "Available"));
    }
    CAddCameraWizard wizard(sys, m_devices.rows, m_devices.count);
    const SWizardMessage refusal = wizard.Begin();
    EXPECT_EQ(refusal.title, "Warning Message");
    EXPECT_EQ(refusal.text, "Fail to add the new camera.The camera manager already contains "
                            "64 cameras.It is full. Please delete the unnecessary cameras from the "
                            "camera manager first.");
    EXPECT_FALSE(wizard.IsOpen());
    EXPECT_TRUE(wizard.Next("now").Empty());
    EXPECT_EQ(wizard.Finish(sys, true), -1);
    EXPECT_EQ(sys.GetCameraCount(), 64);

    // Adding every attached camera has no such limit.
    EXPECT_EQ(BindCameras(sys, m_devices.rows, m_devices.count, true, "now"), 3);
    EXPECT_EQ(sys.GetCameraCount(), 67);

    sys.m_cameras.resize(63);
    CAddCameraWizard roomForOne(sys, m_devices.rows, m_devices.count);
    EXPECT_TRUE(roomForOne.Begin().Empty());
    EXPECT_TRUE(roomForOne.IsOpen());
}

TEST_F(AddCameraWizardTest, DevicePageOffersFreeDevicesAndNamesTheUsedOnes) {
    m_sys.m_cameras[0].m_status = "AVAILABLE";
    CAddCameraWizard wizard(m_sys, m_devices.rows, m_devices.count);
    ASSERT_TRUE(wizard.Begin().Empty());
    EXPECT_EQ(wizard.PageTitle(), "Step 1: Select the video device for the new camera");
    // Devices of webcams are left out, whatever their status; a network
    // camera's display name does not hide a device.
    EXPECT_THAT(wizard.DeviceChoices(), ElementsAre("USB Cam[2]"));
    wizard.SetShareDevices(true);
    EXPECT_THAT(wizard.DeviceChoices(), ElementsAre("USB Cam", "USB Cam[2]", "Desk Cam"));
    EXPECT_THAT(wizard.UsedByLines(), ElementsAre("USB Cam is used by Garage"));
}

TEST_F(AddCameraWizardTest, DevicePageNeedsADevice) {
    CAddCameraWizard wizard(m_sys, m_devices.rows, m_devices.count);
    ASSERT_TRUE(wizard.Begin().Empty());
    const SWizardMessage message = wizard.Next("now");
    EXPECT_EQ(message.title, "Corvane Message");
    EXPECT_EQ(message.text, "Please select one video device for the new camera.");
    EXPECT_EQ(wizard.Page(), CAddCameraWizard::kDevicePage);
    EXPECT_EQ(wizard.ChosenRow(), -1);

    wizard.SetDeviceText("Desk Cam");
    EXPECT_TRUE(wizard.Next("now").Empty());
    EXPECT_EQ(wizard.Page(), CAddCameraWizard::kPreviewPage);
    EXPECT_EQ(wizard.ChosenRow(), 2);
}

TEST_F(AddCameraWizardTest, WalkThroughBuildsAndAppendsTheCamera) {
    CAddCameraWizard wizard(m_sys, m_devices.rows, m_devices.count);
    ASSERT_TRUE(wizard.Begin().Empty());
    wizard.SetDeviceText("USB Cam[2]");
    ASSERT_TRUE(wizard.Next("now").Empty());

    EXPECT_EQ(wizard.PageTitle(), "Step 2: Preview - Select view types");
    EXPECT_EQ(wizard.SetViewType(3), 0);
    EXPECT_EQ(wizard.SetViewType(6), 1);
    ASSERT_TRUE(wizard.Next("now").Empty());

    EXPECT_EQ(wizard.PageTitle(), "Step 3: Input the name of the new camera");
    EXPECT_EQ(wizard.Name(), "USB Cam[2]");
    wizard.SetName("Back door");
    ASSERT_TRUE(wizard.Next("2009-03-07 08:05").Empty());

    EXPECT_EQ(wizard.PageTitle(), "Step 4: Set the preferences for the new camera:");
    CCameraData expected;
    expected.m_name = "Back door";
    expected.m_type = "webcam";
    expected.m_deviceDisplayName = "USB Cam[2]";
    expected.m_deviceName = "USB Cam";
    expected.m_deviceId = "/dev/v4l/by-id/usb-b";
    expected.m_captureIndex = 1;
    expected.m_viewType = 6;
    expected.m_createdTime = "2009-03-07 08:05";
    EXPECT_EQ(wizard.Record(), expected);
    ASSERT_TRUE(wizard.Next("later").Empty());

    EXPECT_EQ(wizard.Page(), CAddCameraWizard::kSummaryPage);
    EXPECT_EQ(wizard.NextButtonText(), "Finish");
    const SWizardSummary summary = wizard.Summary();
    EXPECT_EQ(summary.device, "USB Cam[2]");
    EXPECT_EQ(summary.name, "Back door");
    EXPECT_EQ(summary.settings, "Default setting");
    EXPECT_EQ(summary.previewType, "TopDown Mirror");

    CSysData& table = m_sys;
    EXPECT_EQ(wizard.Finish(table, true), 3);
    EXPECT_EQ(table.m_cameras[3], expected);
    EXPECT_FALSE(wizard.IsOpen());
    EXPECT_EQ(wizard.Finish(table, true), -1);
    EXPECT_EQ(table.GetCameraCount(), 4);
}

TEST_F(AddCameraWizardTest, PreviewTypesAndTheirSummaryTexts) {
    struct SCase {
        int viewType;
        const char* summary;
    };
    const SCase cases[] = {
        {0, "Normal"}, {1, "Upside Down"}, {2, "Mirror (Leftside right)"}, {6, "TopDown Mirror"}};
    for (const SCase& c : cases) {
        CAddCameraWizard wizard(m_sys, m_devices.rows, m_devices.count);
        ASSERT_TRUE(wizard.Begin().Empty());
        wizard.SetDeviceText("Desk Cam");
        wizard.Next("now");
        EXPECT_EQ(wizard.SetViewType(c.viewType), 1);
        wizard.SetName("New " + std::to_string(c.viewType));
        wizard.Next("now");
        wizard.Next("now");
        wizard.Next("now");
        EXPECT_EQ(wizard.Record().m_viewType, c.viewType);
        EXPECT_EQ(wizard.Summary().previewType, c.summary);
    }
    std::vector<std::string> labels;
    for (const SWizardPreviewOption& option : CAddCameraWizard::PreviewOptions()) {
        labels.push_back(option.label);
    }
    EXPECT_THAT(labels, ElementsAre("Normal Preview", "Topside Down", "Mirror   (Leftside right)",
                                    "TopDown Mirror"));
}

TEST_F(AddCameraWizardTest, NamePageRefusesEmptyAndTakenNames) {
    struct SCase {
        const char* name;
        const char* refusal;
    };
    const SCase cases[] = {
        {"", "The camera name cannot be empty."},
        {"   ", "The camera name cannot be empty."},
        {"  gARAGE ", "One camera already uses the same name."},
        {"porch", "One camera already uses the same name."},
        {"GATE", "One camera already uses the same name."},
        {"Garage 2", ""},
        {"Gar age", ""},
    };
    for (const SCase& c : cases) {
        CAddCameraWizard wizard(m_sys, m_devices.rows, m_devices.count);
        ToNamePage(wizard, "Desk Cam");
        wizard.SetName(c.name);
        const SWizardMessage message = wizard.Next("now");
        EXPECT_EQ(message.text, c.refusal) << '"' << c.name << '"';
        if (message.Empty()) {
            EXPECT_EQ(wizard.Page(), CAddCameraWizard::kPreferencesPage);
            EXPECT_EQ(wizard.Record().m_name, c.name);
        } else {
            EXPECT_EQ(message.title, "Warning Message");
            EXPECT_EQ(wizard.Page(), CAddCameraWizard::kNamePage);
        }
    }
}

TEST_F(AddCameraWizardTest, DefaultNameCanClashWithAnExistingCamera) {
    m_sys.AddCamera(Camera("desk cam", "ipcamera", "", "Available"));
    CAddCameraWizard wizard(m_sys, m_devices.rows, m_devices.count);
    ToNamePage(wizard, "Desk Cam");
    EXPECT_EQ(wizard.Name(), "Desk Cam");
    EXPECT_EQ(wizard.Next("now").text, "One camera already uses the same name.");
}

TEST_F(AddCameraWizardTest, SettingsChoiceNamesWhatHappened) {
    CAddCameraWizard wizard(m_sys, m_devices.rows, m_devices.count);
    ToNamePage(wizard, "Desk Cam");
    wizard.SetName("Office");
    ASSERT_TRUE(wizard.Next("now").Empty());

    // The settings dialog edits the wizard's record; its edits stay even when
    // it is not confirmed.
    wizard.Record().m_sensitivity = 3;
    wizard.CustomizeFinished(true);
    EXPECT_EQ(wizard.Summary().settings, "customize the settings");
    wizard.CustomizeFinished(false);
    EXPECT_EQ(wizard.Summary().settings, "use the default settings");
    wizard.UseDefaultSettings();
    EXPECT_EQ(wizard.Summary().settings, "Default setting");
    ASSERT_TRUE(wizard.Next("now").Empty());
    const int index = wizard.Finish(m_sys, true);
    ASSERT_EQ(index, 3);
    EXPECT_EQ(m_sys.m_cameras[3].m_sensitivity, 3);

    // Going back past the name page builds a fresh record.
    CAddCameraWizard again(m_sys, m_devices.rows, m_devices.count);
    ToNamePage(again, "Desk Cam");
    again.SetName("Office 2");
    ASSERT_TRUE(again.Next("now").Empty());
    again.Record().m_sensitivity = 3;
    again.CustomizeFinished(true);
    again.Previous();
    ASSERT_TRUE(again.Next("now").Empty());
    EXPECT_EQ(again.Record().m_sensitivity, CCameraData().m_sensitivity);
    EXPECT_EQ(again.Summary().settings, "Default setting");
}

TEST_F(AddCameraWizardTest, NameTypedEarlierIsKeptWhenGoingBack) {
    CAddCameraWizard wizard(m_sys, m_devices.rows, m_devices.count);
    ToNamePage(wizard, "Desk Cam");
    wizard.SetName("Hall");
    wizard.Previous();
    wizard.Previous();
    EXPECT_EQ(wizard.Page(), CAddCameraWizard::kDevicePage);
    wizard.Previous();
    EXPECT_EQ(wizard.Page(), CAddCameraWizard::kDevicePage);
    wizard.SetDeviceText("USB Cam[2]");
    wizard.Next("now");
    wizard.Next("now");
    EXPECT_EQ(wizard.Name(), "Hall");
    EXPECT_EQ(wizard.Finish(m_sys, true), -1);
}

// A display name typed for a device that is not attached makes a camera that
// binding can find later; until then it has no device and is not available.
TEST_F(AddCameraWizardTest, TypedDeviceThatIsNotAttached) {
    CAddCameraWizard wizard(m_sys, m_devices.rows, m_devices.count);
    ToNamePage(wizard, "Attic Cam");
    EXPECT_EQ(wizard.ChosenRow(), -1);
    ASSERT_TRUE(wizard.Next("now").Empty());
    ASSERT_TRUE(wizard.Next("now").Empty());
    const int index = wizard.Finish(m_sys, false);
    ASSERT_EQ(index, 3);
    const CCameraData& camera = m_sys.m_cameras[index];
    EXPECT_EQ(camera.m_name, "Attic Cam");
    EXPECT_EQ(camera.m_deviceDisplayName, "Attic Cam");
    EXPECT_EQ(camera.m_deviceId, "");
    EXPECT_EQ(camera.m_captureIndex, -1);
    EXPECT_EQ(camera.m_status, "Not Found");

    const CDeviceTable plugged{{"Attic Cam", "/dev/video8"}};
    BindCameras(m_sys, plugged.rows, plugged.count, false, "now");
    EXPECT_EQ(m_sys.m_cameras[index].m_status, "Available");
    EXPECT_EQ(m_sys.m_cameras[index].m_deviceId, "/dev/video8");
}

TEST(AddCameraWizardTexts, CancelQuestion) {
    EXPECT_EQ(CAddCameraWizard::CancelQuestion(), "Do you want to cancel the new camera wizard?");
}

TEST_F(AddCameraWizardTest, ANetworkCameraNeedsAReadableAddressAndIsNamedAfterItsHost) {
    struct Case {
        std::string url;
        int port;
        std::string refusal; // "" when the page passes
        std::string name;
    };
    const std::vector<Case> cases = {
        {"", 80, "Please enter the address of the network camera.", ""},
        {"ftp://cam/x.jpg", 80,
         "The address of a network camera starts with http://, rtsp:// or rtsps://.", ""},
        {"http://cam.local/snap.jpg", 0, "The port must be a number from 1 to 65535.", ""},
        {"http://admin:pw@cam.local:8080/snap.jpg", 80, "", "cam.local"},
        {" rtsps://10.0.0.7/live ", 554, "", "10.0.0.7"},
        {"192.168.1.20", 80, "", "192.168.1.20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        CAddCameraWizard wizard(m_sys, m_devices.rows, m_devices.count);
        ASSERT_TRUE(wizard.Begin().Empty());
        wizard.SetNetworkCamera(true);
        wizard.SetNetworkAddress(c.url, c.port, "admin", "pw");
        const SWizardMessage message = wizard.Next("now");
        EXPECT_EQ(message.text, c.refusal);
        if (c.refusal.empty()) {
            EXPECT_EQ(wizard.Page(), CAddCameraWizard::kPreviewPage);
            EXPECT_EQ(wizard.Name(), c.name);
        } else {
            EXPECT_EQ(wizard.Page(), CAddCameraWizard::kDevicePage);
        }
    }
}

TEST_F(AddCameraWizardTest, ANetworkCamerasRecordCarriesItsAddressAndLogin) {
    CAddCameraWizard wizard(m_sys, m_devices.rows, m_devices.count);
    ASSERT_TRUE(wizard.Begin().Empty());
    wizard.SetNetworkCamera(true);
    wizard.SetNetworkAddress("http://user:secret@cam.local/video", 8081, "viewer", "pa55");
    ASSERT_TRUE(wizard.Next("now").Empty());
    ASSERT_EQ(wizard.SetViewType(2), 1);
    ASSERT_TRUE(wizard.Next("now").Empty());
    ASSERT_TRUE(wizard.Next("2026-03-05 09:07").Empty());
    const CCameraData& record = wizard.Record();
    EXPECT_TRUE(record.IsNetworkCamera());
    EXPECT_EQ(record.m_name, "cam.local");
    EXPECT_EQ(record.m_ipUrl, "http://user:secret@cam.local/video");
    EXPECT_EQ(record.m_ipPort, 8081);
    EXPECT_EQ(record.m_ipUser, "viewer");
    EXPECT_EQ(record.m_ipPassword, "pa55");
    EXPECT_EQ(record.m_viewType, 2);
    EXPECT_EQ(record.m_captureIndex, -1);
    EXPECT_EQ(record.m_createdTime, "2026-03-05 09:07");
    ASSERT_TRUE(wizard.Next("now").Empty());
    EXPECT_EQ(wizard.Summary().device, "http://***@cam.local/video");
    // Its status is not a device's to decide.
    const int index = wizard.Finish(m_sys, false);
    ASSERT_EQ(index, 3);
    EXPECT_TRUE(m_sys.GetCamera(index).IsAvailable());
}
