/*
 * Tests the autostart desktop entry: how the Exec value is quoted, when --program-dir is carried,
 * where the entry lives, and the config home taken from the environment. ApplyStartWithSystem
 * writes or removes the entry only when the old and new settings differ, and leaves it alone
 * otherwise. Each fixture test works in its own folder from mkdtemp, and the folder is removed at
 * teardown.
 */
#include "app/Autostart.h"
#include "app/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/vigilo-autostart-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_config = (m_root / "config").string();
        m_entry = m_root / "config" / "autostart" / "vigilo.desktop";
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
    std::string m_config;
    fs::path m_entry;
};

} // namespace

// Plain paths stay bare, and a percent sign is doubled even without quotes. A space, quote,
// dollar, backslash or apostrophe puts the path in double quotes. Inside the quotes, a quote or
// dollar gets a backslash, and then every backslash is doubled once more by the file's string
// escaping. So a quote is written as two backslashes and the quote, and a backslash as four.
TEST(AutostartExecTest, QuotesOnlyWhatTheFormatReserves) {
    struct SCase {
        std::string path;
        std::string exec;
    };
    const SCase cases[] = {
        {"/usr/bin/vigilo", "/usr/bin/vigilo"},
        {"/opt/my apps/vigilo", "\"/opt/my apps/vigilo\""},
        {"/opt/a\"b/vigilo", "\"/opt/a\\\\\"b/vigilo\""},
        {"/opt/$HOME/vigilo", "\"/opt/\\\\$HOME/vigilo\""},
        {"/opt/back\\slash/vigilo", "\"/opt/back\\\\\\\\slash/vigilo\""},
        {"/opt/100%/vigilo", "/opt/100%%/vigilo"},
        {"/opt/it's/vigilo", "\"/opt/it's/vigilo\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopExecValue(c.path), c.exec) << c.path;
    }
}

TEST(AutostartExecTest, CarriesTheProgramFolderWhenTheSessionWouldNotFindIt) {
    EXPECT_EQ(DesktopExecValue("/usr/bin/vigilo", "/srv/cams"),
              "/usr/bin/vigilo --program-dir /srv/cams");
    EXPECT_EQ(DesktopExecValue("/usr/bin/vigilo", "/srv/my cams"),
              "/usr/bin/vigilo --program-dir \"/srv/my cams\"");
    EXPECT_NE(AutostartEntryText("/usr/bin/vigilo", "/srv/cams")
                  .find("\nExec=/usr/bin/vigilo --program-dir /srv/cams\n"),
              std::string::npos);

    // The executable folder is /usr/bin and the home is /home/ann.
    SProgramFolderInputs inputs;
    inputs.exeFolder = "/usr/bin";
    inputs.home = "/home/ann";
    // The default folder under the home's local share is found at login without help, so nothing
    // is added.
    EXPECT_EQ(ProgramDirForSessionStart("/home/ann/.local/share/vigilo", inputs), "");
    EXPECT_EQ(ProgramDirForSessionStart("/srv/cams", inputs), "/srv/cams");
    // A folder given by --program-dir or $VIGILO_HOME is not known at login.
    inputs.programDirArg = "/srv/cams";
    inputs.vigiloHome = "/srv/cams";
    EXPECT_EQ(ProgramDirForSessionStart("/srv/cams", inputs), "/srv/cams");
}

TEST(AutostartExecTest, EntryPathFollowsTheConfigHome) {
    EXPECT_EQ(AutostartEntryPath("/home/ann/.config"),
              "/home/ann/.config/autostart/vigilo.desktop");
    // A trailing slash on the config home does not give a doubled separator.
    EXPECT_EQ(AutostartEntryPath("/home/ann/.config/"),
              "/home/ann/.config/autostart/vigilo.desktop");
}

// Traced cases: off to off is Unchanged and writes nothing, off to on is Written, on to on is
// Unchanged even for a new path, and on to off is Removed.
TEST_F(AutostartTest, TurningOnWritesTurningOffRemovesNoChangeTouchesNothing) {
    EXPECT_EQ(ApplyStartWithSystem(0, 0, "/usr/bin/vigilo", m_config), EAutostartResult::Unchanged);
    EXPECT_FALSE(fs::exists(m_entry));

    EXPECT_EQ(ApplyStartWithSystem(0, 1, "/usr/bin/vigilo", m_config), EAutostartResult::Written);
    EXPECT_EQ(ReadFile(m_entry), "[Desktop Entry]\n"
                                 "Type=Application\n"
                                 "Name=Vigilo\n"
                                 "Exec=/usr/bin/vigilo\n"
                                 "Terminal=false\n");

    // Still on: the entry is left as it is, even for another path.
    EXPECT_EQ(ApplyStartWithSystem(1, 1, "/opt/vigilo/vigilo", m_config),
              EAutostartResult::Unchanged);
    EXPECT_NE(ReadFile(m_entry).find("Exec=/usr/bin/vigilo\n"), std::string::npos);

    // Off and on again rewrites it with the program's current path.
    EXPECT_EQ(ApplyStartWithSystem(1, 0, "/usr/bin/vigilo", m_config), EAutostartResult::Removed);
    EXPECT_FALSE(fs::exists(m_entry));
    EXPECT_EQ(ApplyStartWithSystem(0, 1, "/opt/my apps/vigilo", m_config),
              EAutostartResult::Written);
    EXPECT_NE(ReadFile(m_entry).find("Exec=\"/opt/my apps/vigilo\"\n"), std::string::npos);
    // No ".new" file is left next to the entry after a write.
    EXPECT_FALSE(fs::exists(m_entry.string() + ".new"));

    // Removing an entry that is already gone is no failure.
    fs::remove(m_entry);
    EXPECT_EQ(ApplyStartWithSystem(1, 0, "/usr/bin/vigilo", m_config), EAutostartResult::Removed);
}

// Three failures: a relative program path, a config home that is a plain file, and a folder
// standing at the entry's path.
TEST_F(AutostartTest, FailuresAreReportedAndChangeNothing) {
    // A relative program path would start the wrong thing or nothing.
    EXPECT_EQ(ApplyStartWithSystem(0, 1, "vigilo", m_config), EAutostartResult::Failed);
    EXPECT_FALSE(fs::exists(m_entry));

    // The config home is a plain file: no folder can be made there.
    std::ofstream(m_root / "file") << "x";
    EXPECT_EQ(ApplyStartWithSystem(0, 1, "/usr/bin/vigilo", (m_root / "file").string()),
              EAutostartResult::Failed);

    // A folder sits where the entry should be removed.
    fs::create_directories(m_entry / "child");
    EXPECT_EQ(ApplyStartWithSystem(1, 0, "/usr/bin/vigilo", m_config), EAutostartResult::Failed);
}

// XDG_CONFIG_HOME is used only when it is absolute; otherwise, or when unset, the result is
// HOME/.config. The environment is saved first because it is shared by every test in the process.
TEST(AutostartEnvTest, ConfigHomeFromTheEnvironment) {
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    const std::string savedHome = oldHome ? oldHome : "";

    setenv("HOME", "/home/ann", 1);
    setenv("XDG_CONFIG_HOME", "/etc/ann-config", 1);
    EXPECT_EQ(AutostartConfigHome(), "/etc/ann-config");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(AutostartConfigHome(), "/home/ann/.config");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(AutostartConfigHome(), "/home/ann/.config");

    // A variable that was unset before is unset again, not set to empty.
    oldConfig ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}
