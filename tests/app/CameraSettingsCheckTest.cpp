/*
 * Tests how an edited camera's settings are checked before they are kept, how a camera's settings
 * are reset, and how server addresses are put in normal form. CheckCameraSettings takes the camera
 * table, the edited camera's index and the edited camera, and returns one error line for each
 * problem found, in a fixed order: name, e-mail, FTP, program, URL. An empty result means the
 * settings were accepted, and only then are the servers of alerts in use rewritten in normal form.
 * ResetCameraSettings returns a camera to its defaults but keeps the fields that say which camera
 * it is.
 */
#include "app/CameraSettingsCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The exact error lines expected. Each ends in a newline so that several can be joined, as the
// "everything at once" case does.
const std::string kNameLine =
    "Another camera already uses the same name. Please update Basic Tab -> Name field.\n";
const std::string kEmailLine =
    "Alert Tab -> Email Alert->The Email Server Address should not be empty.\n";
const std::string kFtpLine =
    "Alert Tab -> FTP Alert->The FTP Server Address should not be empty.\n";
const std::string kExeLine = "Alert Tab -> Run EXE Alert->The file path should not be empty.\n";
const std::string kUrlLine = "Alert Tab -> URL Alert->URL Address should not be empty.\n";

// A camera whose motion fires nothing but the defaults' sound and snapshot.
CCameraData QuietCamera(const std::string& name) {
    CCameraData camera;
    camera.m_name = name;
    return camera;
}

// Cameras are added in the order given, so each name's index in the table is its position in the
// list.
CSysData TableOf(std::initializer_list<const char*> names) {
    CSysData sys;
    for (const char* name : names) {
        sys.AddCamera(QuietCamera(name));
    }
    return sys;
}

} // namespace

TEST(CameraSettingsCheckTest, NameMustDifferFromOtherCameras) {
    const CSysData sys = TableOf({"Garage", "Porch"});
    struct SCase {
        int index;
        const char* name;
        bool clash;
    };
    // Names match without regard to letter case, and the edited camera's own entry is skipped. A
    // leading space makes a name differ. Indexes outside the table, such as -1 or 5, skip no
    // entry, so any existing name clashes.
    const SCase cases[] = {
        {0, "Garage", false}, // its own name
        {0, "GARAGE", false}, {0, "porch", true},
        {1, "garage", true},  {1, " garage", false}, // only letter case counts here
        {-1, "Garage", true},                        // a camera not in the table yet
        {5, "Porch", true},   {0, "Gate", false},
    };
    for (const SCase& c : cases) {
        CCameraData edited = QuietCamera(c.name);
        EXPECT_EQ(CheckCameraSettings(sys, c.index, edited), c.clash ? kNameLine : "")
            << c.index << " " << c.name;
    }
}

TEST(CameraSettingsCheckTest, AlertsInUseNeedTheirSettings) {
    const CSysData sys = TableOf({"Garage"});
    struct SCase {
        const char* what;
        std::function<void(CCameraData&)> set;
        std::string errors;
    };
    // An alert counts as in use through a motion flag while m_fireByMotion is on, which it is by
    // default, or through a period flag only while m_fireByPeriod is on. A scheduler entry counts
    // only when "Fire ... Alert" is its third '|' field: a bare text or the same words in the
    // second field do not count.
    const SCase cases[] = {
        {"defaults", [](CCameraData&) {}, ""},
        {"email by motion", [](CCameraData& c) { c.m_motionEmail = 1; }, kEmailLine},
        {"email by motion, motion off",
         [](CCameraData& c) {
             c.m_motionEmail = 1;
             c.m_fireByMotion = 0;
         },
         ""},
        {"email by period",
         [](CCameraData& c) {
             c.m_fireByPeriod = 1;
             c.m_periodEmail = 1;
         },
         kEmailLine},
        {"email period flag, period off", [](CCameraData& c) { c.m_periodEmail = 1; }, ""},
        {"email by scheduler",
         [](CCameraData& c) { c.m_schedulerList = {"2009-03-07|08:05|Fire Email Alert|End"}; },
         kEmailLine},
        {"scheduler text elsewhere",
         [](CCameraData& c) {
             c.m_schedulerList = {"Fire Email Alert", "2009-03-07|Fire FTP Alert|x|Ready"};
         },
         ""},
        {"email with server",
         [](CCameraData& c) {
             c.m_motionEmail = 1;
             c.m_alertType.m_mailServer = "mail.example.com";
         },
         ""},
        {"email server only a scheme",
         [](CCameraData& c) {
             c.m_motionEmail = 1;
             // A server that is only a scheme counts as empty.
             c.m_alertType.m_mailServer = "HTTP://";
         },
         kEmailLine},
        {"ftp by motion", [](CCameraData& c) { c.m_motionFtp = 1; }, kFtpLine},
        {"ftp by period",
         [](CCameraData& c) {
             c.m_fireByPeriod = 1;
             c.m_periodFtp = 1;
         },
         kFtpLine},
        {"ftp by scheduler",
         [](CCameraData& c) { c.m_schedulerList = {"2009-03-07|08:05|Fire FTP Alert|Ready"}; },
         kFtpLine},
        {"program by motion", [](CCameraData& c) { c.m_motionRunExe = 1; }, kExeLine},
        {"program by scheduler only",
         [](CCameraData& c) { c.m_schedulerList = {"2009-03-07|08:05|Fire Run Exe Alert|Ready"}; },
         ""},
        {"program with path",
         [](CCameraData& c) {
             c.m_motionRunExe = 1;
             c.m_alertType.m_exePath = "/usr/bin/true";
         },
         ""},
        {"url by period",
         [](CCameraData& c) {
             c.m_fireByPeriod = 1;
             c.m_periodUrl = 1;
         },
         kUrlLine},
        {"everything at once",
         [](CCameraData& c) {
             // "GARAGE" clashes because the edited camera is index 1 and Garage is index 0.
             c.m_name = "GARAGE";
             c.m_motionEmail = c.m_motionFtp = c.m_motionRunExe = c.m_motionUrl = 1;
         },
         kNameLine + kEmailLine + kFtpLine + kExeLine + kUrlLine},
    };
    for (const SCase& c : cases) {
        // Index 1 is outside the one-camera table, so "Porch" never clashes unless a case renames
        // it.
        CCameraData edited = QuietCamera("Porch");
        c.set(edited);
        const CCameraData before = edited;
        EXPECT_EQ(CheckCameraSettings(sys, 1, edited), c.errors) << c.what;
        // A rejected camera must come back untouched: normalizing happens only on success.
        if (!c.errors.empty()) {
            EXPECT_EQ(edited, before) << c.what;
        }
    }
}

TEST(CameraSettingsCheckTest, ServersInUseAreStoredInNormalForm) {
    const CSysData sys = TableOf({"Garage"});
    CCameraData edited = QuietCamera("Garage");
    edited.m_motionEmail = 1;
    edited.m_alertType.m_mailServer = "HTTP://Mail.Example.COM";
    edited.m_schedulerList = {"2009-03-07|08:05|Fire FTP Alert|Ready"};
    edited.m_alertType.m_ftpServer = "http://http://Ftp.Example.com";
    ASSERT_EQ(CheckCameraSettings(sys, 0, edited), "");
    EXPECT_EQ(edited.m_alertType.m_mailServer, "mail.example.com");
    EXPECT_EQ(edited.m_alertType.m_ftpServer, "http://ftp.example.com");

    // A server of an alert that is not in use is left as typed.
    CCameraData unused = QuietCamera("Garage");
    unused.m_alertType.m_mailServer = "HTTP://Mail.Example.COM";
    ASSERT_EQ(CheckCameraSettings(sys, 0, unused), "");
    EXPECT_EQ(unused.m_alertType.m_mailServer, "HTTP://Mail.Example.COM");
}

TEST(CameraSettingsCheckTest, ResetKeepsWhatTheCameraIs) {
    CCameraData camera;
    camera.m_name = "Gate";
    camera.m_type = "ipcamera";
    camera.m_ipUrl = "http://10.0.0.5/image.jpg";
    camera.m_ipPort = 8080;
    camera.m_ipUser = "admin";
    camera.m_ipPassword = "secret";
    camera.m_deviceName = "USB Cam";
    camera.m_deviceDisplayName = "USB Cam[2]";
    camera.m_deviceId = "/dev/v4l/by-id/usb-b";
    camera.m_captureIndex = 1;
    camera.m_status = "Not Found";
    camera.m_createdTime = "2009-03-07 08:05";
    camera.m_reserved1 = "r1";
    camera.m_reserved2 = "r2";
    camera.m_reserved3 = 3;
    camera.m_reserved4 = 4;
    // A copy taken before the settings below are changed. After the reset, the camera must equal
    // it again.
    const CCameraData identity = camera;

    camera.m_sensitivity = 40;
    camera.m_enabled = 0;
    camera.m_motionEmail = 1;
    camera.m_alertType.m_mailServer = "mail.example.com";
    camera.m_schedulerList = {"2009-03-07|08:05|Fire Email Alert|Ready"};
    camera.m_alertHours[2][5] = 1;
    camera.m_fontName = "Times New Roman";
    camera.m_viewType = 6;
    camera.m_textBkStyle = 2;

    ResetCameraSettings(camera);
    EXPECT_EQ(camera, identity);
    // The text background style returns to 0 even though the check above already compares whole
    // cameras.
    EXPECT_EQ(camera.m_textBkStyle, 0);
    EXPECT_EQ(ResetQuestionText("Gate"), "Do you want to reset the settings of camera Gate?");
    EXPECT_STREQ(kCameraResetTitle, "Corvane Webcam Message");
    EXPECT_STREQ(kCameraSettingsCheckTitle, "Please check your input again");
}

TEST(CameraSettingsCheckTest, ServerAddressNormalForm) {
    EXPECT_EQ(NormalizeServerAddress("Http://Smtp.Example.com"), "smtp.example.com");
    EXPECT_EQ(NormalizeServerAddress("https://Smtp"), "https://smtp");
}
