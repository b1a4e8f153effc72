/*
 * Tests the web-monitor helpers: choosing and copying page templates into the home directory,
 * copying shipped files that a target folder lacks, writing the key file, accepting the settings
 * dialogs, and the IP filter texts. The fixture fills a temporary sysdata folder with five fake
 * templates, each holding "T:" plus its own name, so a test can tell which template landed where.
 * The last test reads the real templates of the source tree and runs their generator script in
 * check mode.
 */
#include "net/WebFiles.h"
#include "net/IpFilter.h"
#include "net/KeyFile.h"
#include "net/MonitorSettingsForm.h"

#include "config/RemoteMonitorData.h"

#include "MonitorTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

class WebFilesTest : public ::testing::Test {
protected:
    // m_folder is declared before m_settings, so it is built first and its path is ready for the
    // settings.
    WebFilesTest() : m_folder("webfiles"), m_settings(m_folder.Path()) {
        for (const char* name : {"camera1-1.htm", "camera2-3.htm", "camera16-6.htm",
                                 "auth_first.htm", "auth_again.htm"}) {
            WriteTestFile(m_folder / ("sysdata/" + std::string(name)), std::string("T:") + name);
        }
        // The first test later points the home directory at a path that does not exist, to show
        // that WriteWebFiles fails there.
        fs::create_directories(m_settings.m_homeDir);
    }

    std::string Home(const std::string& name) const { return m_settings.m_homeDir + "/" + name; }

    CTempFolder m_folder;
    CRemoteMonitorData m_settings;
};

TEST_F(WebFilesTest, DefaultPageFollowsTheSlotsAndTheWay) {
    // As these four cases show, a camera count below 1 reads as 1 and one above 16 as 16, while a
    // way outside 1 to 6 falls back to 1.
    EXPECT_EQ(PageTemplateName(0, 1), "camera1-1.htm");
    EXPECT_EQ(PageTemplateName(17, 6), "camera16-6.htm");
    EXPECT_EQ(PageTemplateName(3, 0), "camera3-1.htm");
    EXPECT_EQ(PageTemplateName(3, 7), "camera3-1.htm");

    m_settings.m_browserWay = 3;
    ASSERT_TRUE(WriteWebFiles(m_folder.Path(), m_settings, 2));
    // Two cameras and way 3 pick camera2-3.htm, copied as default.htm.
    EXPECT_EQ(ReadTestFile(Home("default.htm")), "T:camera2-3.htm");
    // Authorisation off: the login pages are not copied.
    EXPECT_FALSE(fs::exists(Home("auth_first.htm")));

    m_settings.m_browserWay = 1;
    m_settings.m_authEnabled = 1;
    // A count of 0 is read as 1, so way 1 picks camera1-1.htm; with authorisation on, both login
    // pages are copied too.
    ASSERT_TRUE(WriteWebFiles(m_folder.Path(), m_settings, 0));
    EXPECT_EQ(ReadTestFile(Home("default.htm")), "T:camera1-1.htm");
    EXPECT_EQ(ReadTestFile(Home("auth_first.htm")), "T:auth_first.htm");
    EXPECT_EQ(ReadTestFile(Home("auth_again.htm")), "T:auth_again.htm");
    // Nothing of the copies is left behind.
    EXPECT_FALSE(fs::exists(Home("default.htm.part")));

    // A missing template or an unwritable home directory fails.
    EXPECT_FALSE(WriteWebFiles(m_folder.Path(), m_settings, 5));
    // With authorisation on, a missing login page fails the whole write.
    fs::remove(m_folder / "sysdata/auth_again.htm");
    EXPECT_FALSE(WriteWebFiles(m_folder.Path(), m_settings, 1));
    // The home directory is not created on demand, so a missing one fails.
    m_settings.m_homeDir = m_folder / "missing/home";
    EXPECT_FALSE(WriteWebFiles(m_folder.Path(), m_settings, 1));
}

TEST_F(WebFilesTest, ShippedFilesAreCopiedWhenMissing) {
    const std::string target = m_folder / "program/sysdata";
    WriteTestFile(target + "/camera1-1.htm", "the user's own");
    // Four of the five files are copied; camera1-1.htm already exists and keeps the user's
    // content.
    EXPECT_EQ(CopyMissingFiles(m_folder / "sysdata", target), 4);
    EXPECT_EQ(ReadTestFile(target + "/camera1-1.htm"), "the user's own");
    EXPECT_EQ(ReadTestFile(target + "/camera2-3.htm"), "T:camera2-3.htm");
    // A second run finds nothing missing and copies nothing.
    EXPECT_EQ(CopyMissingFiles(m_folder / "sysdata", target), 0);

    // The build tree's copy is found for a program that has none beside it.
    const std::string shipped = ShippedSysDataFolder("/nonexistent/bin/vigilo");
    // A program path that does not exist falls back to the sysdata folder of the source tree.
    EXPECT_EQ(fs::path(shipped), fs::path(VIGILO_SOURCE_DIR) / "sysdata");
    // A program folder beside the program (a run from the build tree) holds
    // copies of the templates in sysdata/: not the shipped data, which has
    // its skins too (a portable copy).
    const std::string program = m_folder / "portable/vigilo";
    WriteTestFile(m_folder / "portable/sysdata/camera1-1.htm", "copy");
    // A sysdata folder beside the program that holds only templates is not taken for the shipped
    // data.
    EXPECT_EQ(fs::path(ShippedSysDataFolder(program)), fs::path(VIGILO_SOURCE_DIR) / "sysdata");
    fs::create_directories(m_folder / "portable/sysdata/skins");
    // Once it also has a skins folder, the folder beside the program wins.
    EXPECT_EQ(fs::path(ShippedSysDataFolder(program)), fs::path(m_folder / "portable/sysdata"));
}

TEST_F(WebFilesTest, KeyFileHoldsSecureRandomKey) {
    const SKeyFileResult first = CreateKeyFile(m_folder.Path(), m_settings);
    const std::string path = m_folder / "vigilo.key";
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.message, "Create the security key file:" + path +
                                 " successfully.Copy this file to your remote client "
                                 "computer.Your remote client need it.");
    EXPECT_EQ(m_settings.m_keyEnabled, 1);
    const std::string bytes = ReadTestFile(path);
    // The file is the 7-byte prefix followed by the 128 key bytes, which also stay in the
    // settings.
    ASSERT_EQ(bytes.size(), 7u + 128u);
    EXPECT_EQ(bytes.substr(0, 7), "Vigilo-");
    EXPECT_EQ(bytes.substr(7), std::string(m_settings.m_key.begin(), m_settings.m_key.end()));
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Only the owner may read and write the key file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second key made in the same second is another key.
    const auto firstKey = m_settings.m_key;
    ASSERT_TRUE(CreateKeyFile(m_folder.Path(), m_settings).ok);
    // The key does not repeat even when a second one is made right after the first.
    EXPECT_NE(m_settings.m_key, firstKey);

    // A folder that cannot be written: the message, and the settings stay.
    CRemoteMonitorData untouched(m_folder.Path());
    const SKeyFileResult failed = CreateKeyFile(m_folder / "missing", untouched);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "Failed to open ,create or write the new security key file:" +
                                  (m_folder / "missing") + "/vigilo.key");
    // A failed write leaves the settings equal to freshly built ones, with key and key flag
    // unchanged.
    EXPECT_EQ(untouched, CRemoteMonitorData(m_folder.Path()));
}

TEST(MonitorSettingsFormTest, AcceptsOrRefusesTheDialogs) {
    CRemoteMonitorData settings("/p");
    SMonitorSettingsForm form;
    form.homeDir = "";
    EXPECT_EQ(AcceptMonitorSettings(form, settings),
              "Sorry,home dir must be selected.Please click the browse button.");
    form.homeDir = "/srv/web";
    form.portText = "70000";
    EXPECT_EQ(AcceptMonitorSettings(form, settings), "The port must be a number from 1 to 65535.");
    // A refused form changes nothing in the settings.
    EXPECT_EQ(settings, CRemoteMonitorData("/p"));

    // Camera 1 is not ticked, so its name in the form is ignored and this stored name stays.
    settings.m_autoCameraNames[1] = "kept";
    form.portText = "8100";
    form.fps = 4;
    form.autoStart = 1;
    form.hourTable[1][13] = 1;
    form.checkedCamerasOnly = 1;
    form.cameraTicked[0] = true;
    form.cameraNames[0] = "Door";
    form.cameraNames[1] = "not ticked";
    form.authEnabled = 0;
    form.userName = "ignored";
    EXPECT_EQ(AcceptMonitorSettings(form, settings), "");
    EXPECT_EQ(settings.m_port, 8100);
    EXPECT_EQ(settings.m_fps, 4);
    EXPECT_EQ(settings.m_hourTable[1][13], 1);
    EXPECT_EQ(settings.m_autoCameraNames[0], "Door");
    EXPECT_EQ(settings.m_autoCameraNames[1], "kept");
    // With authorisation off, the form's user name is dropped and the stored one is cleared.
    EXPECT_EQ(settings.m_userName, "");

    SRemoteSettingsForm remote;
    remote.authEnabled = 1;
    remote.userName = "admin";
    EXPECT_EQ(AcceptRemoteSettings(remote, settings),
              "If you enable authorization for Remote Monitoring,you must fill user name and "
              "password.");
    // Refused for lack of a password, so authorisation stays off.
    EXPECT_EQ(settings.m_authEnabled, 0);
    remote.password = "pw";
    remote.allCameras = false;
    remote.cameraList = {"Door"};
    EXPECT_EQ(AcceptRemoteSettings(remote, settings), "");
    EXPECT_EQ(settings.m_authEnabled, 1);
    EXPECT_EQ(settings.m_cameraList, std::vector<std::string>{"Door"});
}

TEST(MonitorSettingsFormTest, IpFilterEntriesAndState) {
    EXPECT_EQ(IpFilterEntry("192.168.1.5"), "1|192.168.1.5");
    // Spaces are trimmed and leading zeros dropped from each part.
    EXPECT_EQ(IpFilterEntry(" 010.001.0.9 "), "1|10.1.0.9");
    for (const char* bad :
         {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", "1..2.3", "1.2.3.4 x"}) {
        EXPECT_EQ(IpFilterEntry(bad), "") << bad;
    }
    CRemoteMonitorData settings;
    settings.m_ipList = {"1|10.0.0.1", "1|10.0.0.2"};
    EXPECT_EQ(IpFilterStateText(settings), "At this time, IP Filter is not used.");
    settings.m_ipFilterEnabled = 1;
    // Mode 0 denies the listed addresses and mode 2 accepts only them; the count is the list's
    // size.
    EXPECT_EQ(IpFilterStateText(settings),
              "At this time, it will deny the requests from 2 IP addresses.");
    settings.m_ipFilterMode = 2;
    EXPECT_EQ(IpFilterStateText(settings),
              "At this time, it will only accept the requests from 2 IP addresses.");
    EXPECT_EQ(BrowserWayText(6), "Way6: Request once two seconds( for lower speed network)");
}

// The shipped templates are what the generator writes, and each page shows
// its cameras at its way's rate.
TEST(WebPageTemplatesTest, MatchTheGeneratorAndTheirCameras) {
    const std::string script = std::string(VIGILO_SOURCE_DIR) + "/scripts/make-web-pages";
    // The generator's check mode exits with 0 only when the shipped pages match what it would
    // write.
    EXPECT_EQ(std::system(("python3 " + script + " --check").c_str()), 0);
    // The refresh period in milliseconds of each way, indexed by way - 1.
    const int periods[] = {500, 500, 1000, 667, 333, 2000};
    for (int cameras = 1; cameras <= 16; ++cameras) {
        for (int way = 1; way <= 6; ++way) {
            const std::string name =
                "camera" + std::to_string(cameras) + "-" + std::to_string(way) + ".htm";
            const std::string page =
                ReadTestFile(std::string(VIGILO_SOURCE_DIR) + "/sysdata/" + name);
            ASSERT_EQ(page.substr(0, 15), "<!DOCTYPE html>") << name;
            const std::regex tile("data-camera=\"([0-9]+)\"");
            int count = 0;
            for (auto it = std::sregex_iterator(page.begin(), page.end(), tile);
                 it != std::sregex_iterator(); ++it) {
                // Tiles must be numbered 1, 2, 3 and so on, in page order.
                EXPECT_EQ(std::stoi((*it)[1]), ++count) << name;
            }
            EXPECT_EQ(count, cameras) << name;
            EXPECT_NE(page.find("const period = " + std::to_string(periods[way - 1]) + ";"),
                      std::string::npos)
                << name;
            // Only way 2 refreshes all cameras together.
            EXPECT_NE(page.find(way == 2 ? "const together = true;" : "const together = false;"),
                      std::string::npos)
                << name;
            // No resource from outside: the server may have no internet.
            EXPECT_EQ(page.find("http"), std::string::npos) << name;
        }
    }
    for (const char* login : {"auth_first.htm", "auth_again.htm"}) {
        const std::string page = ReadTestFile(std::string(VIGILO_SOURCE_DIR) + "/sysdata/" + login);
        // Both login pages must post as plain text and let the browser fill in a stored password.
        EXPECT_NE(page.find("enctype=\"text/plain\""), std::string::npos);
        EXPECT_NE(page.find("autocomplete=\"current-password\""), std::string::npos);
    }
}

} // namespace
