#include "app/ProgramStart.h"

#include "app/MainDlg.h"
#include "app/Messages.h"
#include "app/UserNotifier.h"
#include "base/InstanceLock.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct SParseCase {
    std::vector<std::string> line;
    std::string error;
};

TEST(ProgramStartTest, CommandLinesParseOrAreRefusedWithTheReason) {
    const std::vector<SParseCase> cases = {
        {{}, ""},
        {{"--program-dir", "/srv/v", "--headless", "--demo", "--alerts", "--monitor", "--quiet"},
         ""},
        {{"--program-dir=/srv/v"}, ""},
        {{"--program-dir"}, "--program-dir needs a folder"},
        {{"--screenshots"}, "--screenshots needs a folder"},
        {{"--check-camera"}, "--check-camera needs a number or a URL"},
        {{"--check-camera", ""}, "--check-camera needs a number or a URL"},
        {{"--check-camera", "2", "--save"}, "--save needs a file"},
        {{"--save", "x.jpg"}, "--save goes with --check-camera"},
        {{"--check-camera", "rtsp://cam/1", "--save", "x.jpg"}, ""},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--demo", "-x", "--program-dir"}, "unknown option -x"},
    };
    for (const SParseCase& c : cases) {
        std::string line;
        for (const std::string& word : c.line) {
            line += word + " ";
        }
        EXPECT_EQ(ParseProgramArguments(c.line).error, c.error) << line;
    }
    const SProgramArguments args = ParseProgramArguments(
        {"--program-dir=/srv/v", "--demo", "--check-camera", "rtsp://cam/1", "--save", "x.jpg"});
    EXPECT_EQ(args.programDir, "/srv/v");
    EXPECT_TRUE(args.demo);
    EXPECT_FALSE(args.headless);
    EXPECT_EQ(args.checkCamera, "rtsp://cam/1");
    EXPECT_EQ(args.savePicture, "x.jpg");
    EXPECT_TRUE(ParseProgramArguments({"-h"}).help);
}

// A window that records what it is asked and closes the controller as soon
// as it runs.
class CClosingWindow : public CProgramWindow {
public:
    void SayAtStart(const std::string& text, bool) override { said.push_back(text); }
    CUserNotifier& Notifier() override { return m_notifier; }
    void Open(CMainDlg&, const std::string& programFolder) override { opened = programFolder; }
    void Run(CMainDlg& dlg) override {
        ran = true;
        dlg.Loop().Post(kMsgExit, 1, 0);
        dlg.Loop().Run();
    }

    std::vector<std::string> said;
    std::string opened;
    bool ran = false;

private:
    CStderrNotifier m_notifier;
};

class ProgramRunTest : public ::testing::Test {
protected:
    ProgramRunTest() : m_folder("start") {
        m_args.programDir = m_folder / "program";
        m_args.quiet = true;
    }

    int Run() { return RunProgram(m_args, &m_window, m_folder / "vigilo.lock"); }

    CTempFolder m_folder;
    SProgramArguments m_args;
    CClosingWindow m_window;
};

TEST_F(ProgramRunTest, ARunMakesItsFolderOpensTheWindowAndStoresTheSettingsAtExit) {
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(m_window.opened, m_args.programDir);
    EXPECT_TRUE(m_window.ran);
    EXPECT_TRUE(fs::is_regular_file(m_args.programDir + "/SysData.dat"));
    EXPECT_TRUE(m_window.said.empty());
    // The lock went with the run: a second run starts.
    EXPECT_EQ(Run(), 0);
}

TEST_F(ProgramRunTest, ASecondCopyIsRefusedAndTouchesNothing) {
    CInstanceLock other(m_folder / "vigilo.lock");
    ASSERT_TRUE(other.TryAcquire());
    EXPECT_EQ(Run(), 1);
    ASSERT_EQ(m_window.said.size(), 1u);
    EXPECT_EQ(m_window.said[0], CInstanceLock::AnotherInstanceText("Vigilo"));
    EXPECT_FALSE(m_window.ran);
    EXPECT_FALSE(fs::exists(m_args.programDir));
}

TEST_F(ProgramRunTest, UnreadableSettingsEndTheRunWithoutReplacingThem) {
    // A folder where the settings file should be cannot be read as one.
    fs::create_directories(m_args.programDir + "/SysData.dat");
    EXPECT_EQ(Run(), 1);
    ASSERT_EQ(m_window.said.size(), 1u);
    EXPECT_NE(m_window.said[0].find("cannot read the settings file"), std::string::npos)
        << m_window.said[0];
    EXPECT_FALSE(m_window.ran);
    EXPECT_TRUE(fs::is_directory(m_args.programDir + "/SysData.dat"));
}

} // namespace
