/*
 * Tests alerts that run a program or open a URL, and the settings test buttons that fire them.
 * SplitArguments is checked to split a parameter string into words by quoting rules alone, keeping
 * shell operators, variables and command substitutions as literal text. A small shell script
 * writes its arguments into a FIFO, so the test sees exactly which arguments arrived and can wait
 * for the program by reading to end of file. URL tests use the fixture's opener, which records
 * each link it is given, and they check the log lines and the result texts.
 */
#include "alerts/AlertTestButtons.h"
#include "alerts/AlertTestSupport.h"
#include "alerts/ArgumentSplit.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ProgramAlertTest = AlertsTest;
using UrlAlertTest = AlertsTest;

// Each case pairs an input with the words expected. For example, 'it''s' gives its because
// adjacent quoted pieces join into one word, a backslash outside quotes escapes the next
// character, and an unclosed quote takes the rest of the text.
TEST(ArgumentSplitTest, ShellLikeWordsWithoutAShell) {
    const struct {
        const char* text;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"-v  file.txt", {"-v", "file.txt"}},
        {"a;b | c && rm -rf $HOME", {"a;b", "|", "c", "&&", "rm", "-rf", "$HOME"}},
        {"\"two words\" 'it''s' x\"y z\"", {"two words", "its", "xy z"}},
        {R"("say \"hi\" \\ \n" 'back\slash')", {R"(say "hi" \ \n)", R"(back\slash)"}},
        {R"(a\ b \'c)", {"a b", "'c"}},
        {"\"\" ''", {"", ""}},
        {"'unclosed rest", {"unclosed rest"}},
        {"$(reboot) `id`", {"$(reboot)", "`id`"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitArguments(c.text), c.args) << c.text;
}

// A program that writes each of its arguments on a line into a FIFO; the
// test reads the FIFO to the end, so it waits for the program itself.
class CEchoProgram {
public:
    // The FIFO is made first so the script's redirection writes into it. The script then prints
    // each argument on its own line.
    explicit CEchoProgram(const CScratchFolder& folder)
        : m_path(folder / "echo-args"), m_fifo(folder / "args.fifo") {
        EXPECT_EQ(::mkfifo(m_fifo.c_str(), 0600), 0);
        std::ofstream(m_path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                              << m_fifo << "'\n";
        ::chmod(m_path.c_str(), 0755);
        // Opening read-only with O_NONBLOCK succeeds before any writer exists. A blocking open
        // would hang here until the program ran.
        m_reader = ::open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK);
    }
    ~CEchoProgram() { ::close(m_reader); }

    const std::string& Path() const { return m_path; }

    // Lines the program wrote, once it closed the FIFO (at most 30 s).
    std::vector<std::string> Lines() {
        std::string text;
        char buffer[256];
        // Poll wakes for data, or for the end once a writer has come and gone.
        for (;;) {
            pollfd p{m_reader, POLLIN, 0};
            // A timeout or an error ends the read with whatever text has arrived so far.
            if (::poll(&p, 1, 30000) <= 0)
                break;
            const ssize_t n = ::read(m_reader, buffer, sizeof buffer);
            // A read of 0 means every writer has closed, which is the end of the program's output.
            // A failed read also stops.
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Splits on newlines. Text after the last newline is dropped, and empty output gives no
        // lines.
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

private:
    std::string m_path;
    std::string m_fifo;
    int m_reader = -1;
};

TEST_F(ProgramAlertTest, ParametersReachTheProgramAsPlainArguments) {
    CEchoProgram echo(m_root);
    Door().m_alertType.m_exePath = echo.Path();
    // Quotes are mixed with semicolons, $IFS and an escaped quote. Each word must arrive as one
    // literal argument, which shows no shell interpreted the string.
    Door().m_alertType.m_exeParams = R"(--name "Front door" 'a;b' x;touch$IFS/tmp/pwned "q\"q")";
    EXPECT_EQ(m_alerts.RunProgramAlert(0, "", ""), 1);
    EXPECT_EQ(echo.Lines(), (std::vector<std::string>{"--name", "Front door", "a;b",
                                                      "x;touch$IFS/tmp/pwned", "q\"q"}));
    EXPECT_EQ(LogTexts().back(), "Alert service - Run program " + echo.Path());
}

TEST_F(ProgramAlertTest, SettingsTestRunsTheGivenPathWithoutWaitingOrLeavingAZombie) {
    CEchoProgram echo(m_root);
    pid_t pid = -1;
    // The script is launched with no arguments and without waiting, so it writes no lines but
    // still opens and closes the FIFO. After WaitReaped, kill(pid, 0) must fail because the child
    // was reaped.
    ASSERT_TRUE(m_launcher.Launch(echo.Path(), {}, &pid));
    EXPECT_TRUE(echo.Lines().empty());
    m_launcher.WaitReaped(pid);
    EXPECT_NE(::kill(pid, 0), 0); // gone, not a zombie

    const SAlertTestResult result = TestRunExeAlert(m_alerts, "/bin/true", "");
    EXPECT_TRUE(result.fired);
    EXPECT_EQ(result.text, "Fire the Run Exe alert successfully.");
    EXPECT_EQ(LogTexts().back(), "Alert service - Run program /bin/true");
}

TEST_F(ProgramAlertTest, MissingProgramFails) {
    // An absolute path that does not exist and a bare name that cannot be found both return 0.
    EXPECT_EQ(m_alerts.RunProgramAlert(-1, "/no/such/program", "-x"), 0);
    EXPECT_EQ(LogTexts().back(), "Alert service - Run program /no/such/program failed.");
    EXPECT_EQ(m_alerts.RunProgramAlert(-1, "no-such-program-in-path", ""), 0);

    Door().m_alertType.m_exePath.clear();
    // With camera index 0, the camera's configured path is used instead of the argument. The empty
    // path therefore fails even though /bin/true is given, and the log shows two spaces.
    EXPECT_EQ(m_alerts.RunProgramAlert(0, "/bin/true", ""), 0); // the camera's (empty) path counts
    EXPECT_EQ(LogTexts().back(), "Alert service - Run program  failed.");

    const SAlertTestResult failed = TestRunExeAlert(m_alerts, "/no/such/program", "");
    EXPECT_FALSE(failed.fired);
    EXPECT_EQ(failed.text, "Failed to fire the Run Exe alert.");
    const std::size_t lines = m_log.LineCount();
    // An empty path is refused before any launch, so no log line is added.
    const SAlertTestResult empty = TestRunExeAlert(m_alerts, "", "-x");
    EXPECT_EQ(empty.text, "Please input the exe path first.");
    EXPECT_EQ(m_log.LineCount(), lines);
}

TEST_F(UrlAlertTest, OpensTheCameraUrlOrFails) {
    Door().m_alertType.m_url = "https://example.org/cam?id=1";
    EXPECT_EQ(m_alerts.OpenUrlAlert(0), 1);
    EXPECT_EQ(m_opener.m_opened, std::vector<std::string>{"https://example.org/cam?id=1"});
    EXPECT_EQ(LogTexts().back(), "Alert service - Open the url link:https://example.org/cam?id=1");

    // With no URL the alert fails and nothing more reaches the opener.
    Door().m_alertType.m_url.clear();
    EXPECT_EQ(m_alerts.OpenUrlAlert(0), 0);
    EXPECT_EQ(LogTexts().back(), "Alert service - Open the url link: failed");
    EXPECT_EQ(m_opener.m_opened.size(), 1u);
}

TEST_F(UrlAlertTest, TestButtonAddsASchemeOnlyWhenThereIsNone) {
    const struct {
        const char* box;
        const char* opened;
    } cases[] = {
        {"www.example.org", "http://www.example.org"},
        {"https://host/x", "https://host/x"},
        {"HTTP://host", "HTTP://host"},
        {"ftp://files", "ftp://files"},
        {"localhost:8080/a", "http://localhost:8080/a"},
        {"host/?next=http://b", "http://host/?next=http://b"},
        {"mailto:guard@example.org", "mailto:guard@example.org"},
    };
    for (const auto& c : cases) {
        std::string box = c.box;
        const SAlertTestResult result = TestUrlAlert(m_alerts, 0, box);
        EXPECT_EQ(box, c.opened);
        EXPECT_EQ(Door().m_alertType.m_url, c.opened);
        EXPECT_EQ(m_opener.m_opened.back(), c.opened);
        EXPECT_EQ(result.text, "Fire the URL alert successfully.");
    }
    std::string box = "x";
    // For camera index 3 the same button reports failure.
    EXPECT_EQ(TestUrlAlert(m_alerts, 3, box).text, "Failed to fire the URL alert.");
}

TEST_F(UrlAlertTest, SoundTestAlwaysReportsSuccess) {
    EXPECT_EQ(TestSoundAlert(m_alerts, "").text, "Fire the Sound alert successfully.");
    // Waits for the player so the sound does not outlive the test.
    m_player.WaitIdle();
}

} // namespace
