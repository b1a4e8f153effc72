/*
 * Tests how the monitoring server's web files are put in place: choosing a page template by camera
 * count and browser way, copying it and the login pages into the home directory, writing the key
 * file, and filling a page with camera names and a picture rate. The fixture builds a small
 * sysdata folder whose templates hold only "T:" plus their own name, so each copy shows which
 * template was chosen. Two tests read the real templates from the source tree and check them
 * against the generator script and against the marks that FillPage replaces.
 */
#include "monitor/WebFiles.h"
#include "monitor/IpFilter.h"
#include "monitor/KeyFile.h"

#include "config/RemoteMonitorData.h"

#include "support/TestFilesAndSockets.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

class WebFilesTest : public ::testing::Test {
protected:
    // Each template's content names its source, so "T:camera2-3.htm" in default.htm proves which
    // file was copied. The home directory is made here because the last check of the first test
    // shows WriteWebFiles failing when it is missing.
    WebFilesTest() : m_folder("webfiles"), m_settings(m_folder.Path()) {
        for (const char* name : {"camera1-1.htm", "camera2-3.htm", "camera16-6.htm",
                                 "auth_first.htm", "auth_again.htm"}) {
            WriteTestFile(m_folder / ("sysdata/" + std::string(name)), std::string("T:") + name);
        }
        fs::create_directories(m_settings.m_homeDir);
    }

    // Builds paths from m_homeDir as it stands, so it follows any later change to that field.
    std::string Home(const std::string& name) const { return m_settings.m_homeDir + "/" + name; }

    CTempFolder m_folder;
    CRemoteMonitorData m_settings;
};

// The expectations show counts and ways being brought into range: 0 cameras becomes 1 and 17
// becomes 16, while ways 0 and 7 both become way 1.
TEST_F(WebFilesTest, DefaultPageFollowsTheSlotsAndTheWay) {
    EXPECT_EQ(PageTemplateName(0, 1), "camera1-1.htm");
    EXPECT_EQ(PageTemplateName(17, 6), "camera16-6.htm");
    EXPECT_EQ(PageTemplateName(3, 0), "camera3-1.htm");
    EXPECT_EQ(PageTemplateName(3, 7), "camera3-1.htm");

    m_settings.m_browserWay = 3;
    // Way 3 with 2 cameras picks camera2-3.htm as the default page.
    ASSERT_TRUE(WriteWebFiles(m_folder.Path(), m_settings, 2));
    EXPECT_EQ(ReadTestFile(Home("default.htm")), "T:camera2-3.htm");
    // Authorisation off: the login pages are not copied.
    EXPECT_FALSE(fs::exists(Home("auth_first.htm")));

    m_settings.m_browserWay = 1;
    m_settings.m_authEnabled = 1;
    // A camera count of 0 is raised to 1, so with way 1 the page comes from camera1-1.htm;
    // authorisation is now on, so both login pages must be copied too.
    ASSERT_TRUE(WriteWebFiles(m_folder.Path(), m_settings, 0));
    EXPECT_EQ(ReadTestFile(Home("default.htm")), "T:camera1-1.htm");
    EXPECT_EQ(ReadTestFile(Home("auth_first.htm")), "T:auth_first.htm");
    EXPECT_EQ(ReadTestFile(Home("auth_again.htm")), "T:auth_again.htm");
    // Nothing of the copies is left behind.
    EXPECT_FALSE(fs::exists(Home("default.htm.part")));

    // A missing template or an unwritable home directory fails.
    EXPECT_FALSE(WriteWebFiles(m_folder.Path(), m_settings, 5));
    // The default template still exists here, so this failure comes only from the missing login
    // page, which is copied while authorisation is on.
    fs::remove(m_folder / "sysdata/auth_again.htm");
    EXPECT_FALSE(WriteWebFiles(m_folder.Path(), m_settings, 1));
    // The home directory's parent does not exist, so the write must fail rather than create the
    // folders.
    m_settings.m_homeDir = m_folder / "missing/home";
    EXPECT_FALSE(WriteWebFiles(m_folder.Path(), m_settings, 1));
}

// The file is a seven-character prefix followed by the 128 key bytes that are also stored in the
// settings, and it is created readable and writable by its owner only.
TEST_F(WebFilesTest, KeyFileHoldsSecureRandomKey) {
    const SKeyFileResult first = CreateKeyFile(m_folder.Path(), m_settings);
    const std::string path = m_folder / "vigilo.key";
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.message, "Create the security key file:" + path +
                                 " successfully.Copy this file to your remote client "
                                 "computer.Your remote client need it.");
    EXPECT_EQ(m_settings.m_keyEnabled, 1);
    const std::string bytes = ReadTestFile(path);
    ASSERT_EQ(bytes.size(), 7u + 128u);
    EXPECT_EQ(bytes.substr(0, 7), "Vigilo-");
    // The tail of the file must equal the key kept in the settings byte for byte.
    EXPECT_EQ(bytes.substr(7), std::string(m_settings.m_key.begin(), m_settings.m_key.end()));
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Only the permission bits are compared; 0600 leaves no access for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second key made in the same second is another key.
    const auto firstKey = m_settings.m_key;
    // Two calls in quick succession must yield different keys, so a key made from the current time
    // alone would fail here.
    ASSERT_TRUE(CreateKeyFile(m_folder.Path(), m_settings).ok);
    EXPECT_NE(m_settings.m_key, firstKey);

    // A folder that cannot be written: the message, and the settings stay.
    CRemoteMonitorData untouched(m_folder.Path());
    // Writing into a folder that does not exist fails, and the comparison with a fresh
    // CRemoteMonitorData checks that neither the key nor m_keyEnabled was changed by the failed
    // call.
    const SKeyFileResult failed = CreateKeyFile(m_folder / "missing", untouched);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "Failed to open ,create or write the new security key file:" +
                                  (m_folder / "missing") + "/vigilo.key");
    EXPECT_EQ(untouched, CRemoteMonitorData(m_folder.Path()));
}

// The shipped templates are what the generator writes, and each page shows
// its cameras at its way's rate.
TEST(WebPageTemplatesTest, MatchTheGeneratorAndTheirCameras) {
    const std::string script = std::string(VIGILO_SOURCE_DIR) + "/scripts/make-web-pages";
    // The generator run with --check exits with 0 only when the shipped templates match what it
    // would write.
    EXPECT_EQ(std::system(("python3 " + script + " --check").c_str()), 0);
    // The period in milliseconds each way asks for a picture at, indexed by way minus one: way 1
    // is 500 ms and way 6 is 2000 ms.
    const int periods[] = {500, 500, 1000, 667, 333, 2000};
    for (int cameras = 1; cameras <= 16; ++cameras) {
        for (int way = 1; way <= 6; ++way) {
            const std::string name =
                "camera" + std::to_string(cameras) + "-" + std::to_string(way) + ".htm";
            const std::string page =
                ReadTestFile(std::string(VIGILO_SOURCE_DIR) + "/sysdata/" + name);
            ASSERT_EQ(page.substr(0, 15), "<!DOCTYPE html>") << name;
            // Tiles must be numbered 1, 2, 3 and so on in page order, and there must be exactly as
            // many as the page has cameras.
            const std::regex tile("data-camera=\"([0-9]+)\"");
            int count = 0;
            for (auto it = std::sregex_iterator(page.begin(), page.end(), tile);
                 it != std::sregex_iterator(); ++it) {
                EXPECT_EQ(std::stoi((*it)[1]), ++count) << name;
            }
            EXPECT_EQ(count, cameras) << name;
            EXPECT_NE(page.find("data-period=\"" + std::to_string(periods[way - 1]) + "\""),
                      std::string::npos)
                << name;
            // Each picture's label is there for the program to fill in.
            for (int k = 1; k <= cameras; ++k) {
                // Each label sits between a numbered name mark and its closing mark, with "Camera
                // k" as the text that FillPage replaces.
                const std::string mark = "<!--name:" + std::to_string(k) + "-->";
                EXPECT_NE(page.find(mark + "Camera " + std::to_string(k) + "<!--/name-->"),
                          std::string::npos)
                    << name << " " << k;
            }
            EXPECT_NE(page.find("<!--rate-->"), std::string::npos) << name;
            // Only way 2 shows its pictures together.
            EXPECT_NE(page.find(way == 2 ? "const together = true;" : "const together = false;"),
                      std::string::npos)
                << name;
            // No resource from outside: the server may have no internet.
            EXPECT_EQ(page.find("http"), std::string::npos) << name;
        }
    }
    // The login forms post as plain text and let the browser offer a saved password.
    for (const char* login : {"auth_first.htm", "auth_again.htm"}) {
        const std::string page = ReadTestFile(std::string(VIGILO_SOURCE_DIR) + "/sysdata/" + login);
        EXPECT_NE(page.find("enctype=\"text/plain\""), std::string::npos);
        EXPECT_NE(page.find("autocomplete=\"current-password\""), std::string::npos);
    }
}

// A page as the program puts it in place: the pictures carry their cameras'
// names, escaped, and the header tells the rate the pictures really change
// at, which the page asks no faster than.
TEST(WebPageFillTest, NamesAndRateFollowTheCamerasAndTheSettings) {
    const std::string page =
        ReadTestFile(std::string(VIGILO_SOURCE_DIR) + "/sysdata/camera3-1.htm");
    // Three names cover a plain name, one holding HTML that must be escaped, and an empty one.
    const std::string filled = FillPage(page, {"Porch", "<b>Gate & \"Yard\"</b>", ""}, 1);
    EXPECT_NE(filled.find("<!--name:1-->Porch<!--/name-->"), std::string::npos);
    EXPECT_NE(
        filled.find("<!--name:2-->&lt;b&gt;Gate &amp; &quot;Yard&quot;&lt;/b&gt;<!--/name-->"),
        std::string::npos);
    // The raw markup of the second name must not appear anywhere in the filled page.
    EXPECT_EQ(filled.find("<b>Gate"), std::string::npos);
    // A camera without a name keeps its number.
    EXPECT_NE(filled.find("<!--name:3-->Camera 3<!--/name-->"), std::string::npos);
    // Way 1 asks twice a second, but one picture a second is published.
    EXPECT_EQ(page.find("Twice per second") != std::string::npos, true);
    EXPECT_EQ(filled.find("Twice per second"), std::string::npos);
    EXPECT_NE(filled.find("<!--rate-->One picture per second<!--/rate-->"), std::string::npos);
    // Way 1 asks every 500 ms, but at 1 fps the period is raised to 1000 ms, so the page does not
    // fetch the same picture twice.
    EXPECT_NE(filled.find("data-period=\"1000\""), std::string::npos);
    // At five pictures a second the way's own pace stands.
    const std::string fast = FillPage(page, {}, 5);
    // At 5 fps the way's own 500 ms is the slower of the two rates, so the period and the text
    // (1000 / 500 = 2 a second) stay as they are.
    EXPECT_NE(fast.find("data-period=\"500\""), std::string::npos);
    EXPECT_NE(fast.find("<!--rate-->2 pictures per second<!--/rate-->"), std::string::npos);
    // A page from before the marks is copied as it is.
    EXPECT_EQ(FillPage("<p>Camera 1</p>", {"Porch"}, 1), "<p>Camera 1</p>");
}

// The expected texts give the slower of the page's rate (1000 / period) and fps, with fps 0
// leaving the page's rate. For example, 667 ms with fps 2 gives 1000 / 667 ≈ 1.5, which is below
// 2, so the text is "1.5 pictures per second"; 2000 ms gives 0.5, written as "every 2 seconds".
TEST(WebPageFillTest, RateTextSaysHowOftenAPictureChanges) {
    struct SCase {
        int periodMs;
        int fps;
        const char* text;
    };
    const SCase cases[] = {
        {500, 1, "One picture per second"},  {500, 2, "2 pictures per second"},
        {333, 5, "3 pictures per second"},   {667, 2, "1.5 pictures per second"},
        {667, 1, "One picture per second"},  {2000, 5, "One picture every 2 seconds"},
        {1000, 0, "One picture per second"}, {200, 9, "5 pictures per second"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(PictureRateText(c.periodMs, c.fps), c.text) << c.periodMs << " " << c.fps;
    }
}

TEST_F(WebFilesTest, TheDefaultPageCarriesTheCameraNames) {
    // A small template replaces camera2-3.htm so that the whole output can be compared exactly.
    WriteTestFile(m_folder / "sysdata/camera2-3.htm",
                  "<body data-period=\"1000\"><!--rate-->x<!--/rate-->"
                  "<!--name:1-->Camera 1<!--/name--><!--name:2-->Camera 2<!--/name-->");
    m_settings.m_browserWay = 3;
    m_settings.m_fps = 2;
    // At 2 fps a 1000 ms period is already the slower rate, so it stays; the apostrophe in the
    // second name is escaped as &#39;.
    ASSERT_TRUE(WriteWebFiles(m_folder.Path(), m_settings, 2, {"Porch", "Yard's end"}));
    EXPECT_EQ(ReadTestFile(Home("default.htm")),
              "<body data-period=\"1000\"><!--rate-->One picture per second<!--/rate-->"
              "<!--name:1-->Porch<!--/name--><!--name:2-->Yard&#39;s end<!--/name-->");
}

} // namespace
