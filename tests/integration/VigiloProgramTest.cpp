// Runs the vigilo program as a user would: start, a second copy, Ctrl-C.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct SChild {
    pid_t pid = -1;
    fs::path errFile;
};

// Starts vigilo with its output to files; the runtime folder (the lock file's
// home) is the test's own, so a user's running copy is never in the way.
// With asUser, the child runs as that user (the test must be root for it).
SChild Start(const fs::path& folder, const fs::path& runtime, const std::string& tag,
             uid_t asUser = 0) {
    SChild child;
    child.errFile = folder.parent_path() / (tag + ".err");
    fs::path outFile = folder.parent_path() / (tag + ".out");
    child.pid = fork();
    if (child.pid == 0) {
        if (asUser != 0 && (setgid(asUser) != 0 || setuid(asUser) != 0)) {
            _exit(126);
        }
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // The headless program, even in a desktop session.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        freopen(outFile.c_str(), "w", stdout);
        freopen(child.errFile.c_str(), "w", stderr);
        execl(VIGILO_PROGRAM, VIGILO_PROGRAM, "--demo", "--program-dir", folder.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

int WaitExit(pid_t pid, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

} // namespace

TEST(VigiloProgramTest, SecondCopyIsRefusedAndInterruptExitsInOrder) {
    fs::path base = fs::temp_directory_path() / ("vigilo-program-" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::path folder = base / "home";
    fs::path runtime = base / "run";
    fs::create_directories(runtime);
    fs::create_directories(folder);

    SChild first = Start(folder, runtime, "first");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "cache"); }, 30s))
        << ReadFile(first.errFile);
    // The folders exist before the first picture arrives; give the loop a moment
    // to be running before the second copy tries.
    std::this_thread::sleep_for(200ms);

    SChild second = Start(folder, runtime, "second");
    EXPECT_NE(WaitExit(second.pid, 30s), 0);
    EXPECT_NE(ReadFile(second.errFile).find("Another Vigilo is running."), std::string::npos);
    EXPECT_EQ(waitpid(first.pid, nullptr, WNOHANG), 0) << "the first copy is untouched";

    kill(first.pid, SIGINT);
    EXPECT_EQ(WaitExit(first.pid, 30s), 0) << ReadFile(first.errFile);

    EXPECT_TRUE(fs::exists(folder / "SysData.dat"));
    EXPECT_TRUE(fs::is_directory(folder / "video_output"));
    EXPECT_TRUE(fs::is_directory(folder / "snapshot_output"));
    std::string log;
    for (const auto& entry : fs::directory_iterator(folder / "log")) {
        log += ReadFile(entry.path());
    }
    EXPECT_NE(log.find("*** Vigilo Starts ***"), std::string::npos);
    EXPECT_NE(log.find("*** Vigilo Exits ***"), std::string::npos);

    // A later start finds the Demo Camera it added, and SIGTERM also exits cleanly.
    SChild again = Start(folder, runtime, "again");
    ASSERT_TRUE(WaitFor(
        [&] {
            return ReadFile(first.errFile.parent_path() / "again.out").find("Demo Camera") !=
                   std::string::npos;
        },
        30s));
    kill(again.pid, SIGTERM);
    EXPECT_EQ(WaitExit(again.pid, 30s), 0);
    fs::remove_all(base);
}

TEST(VigiloProgramTest, SettingsItCannotReadOrMayNotWriteAreLeftAlone) {
    fs::path base = fs::temp_directory_path() / ("vigilo-settings-" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::path folder = base / "home";
    fs::path runtime = base / "run";
    fs::create_directories(runtime);
    fs::create_directories(folder);

    // Unreadable (here: a folder in the file's place): exit 1, nothing made.
    fs::create_directory(folder / "SysData.dat");
    SChild unreadable = Start(folder, runtime, "unreadable");
    EXPECT_EQ(WaitExit(unreadable.pid, 30s), 1);
    EXPECT_NE(ReadFile(unreadable.errFile).find("cannot read the settings file"), std::string::npos)
        << ReadFile(unreadable.errFile);
    EXPECT_FALSE(fs::exists(folder / "log"));
    EXPECT_FALSE(fs::exists(folder / "video_output"));
    fs::remove(folder / "SysData.dat");

    // A file of another owner (after a run with sudo), or mode 0444 for a
    // user who is not root: Vigilo runs, says so once, and stores nothing.
    SChild first = Start(folder, runtime, "first");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "cache"); }, 30s));
    kill(first.pid, SIGTERM);
    ASSERT_EQ(WaitExit(first.pid, 30s), 0);
    const std::string before = ReadFile(folder / "SysData.dat");
    uid_t user = 0;
    if (getuid() == 0) {
        user = 65534;
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            if (entry.path().filename() != "SysData.dat") {
                lchown(entry.path().c_str(), user, user);
            }
        }
        chown(base.c_str(), user, user);
        fs::permissions(base, fs::perms::owner_all | fs::perms::others_exec);
    } else {
        fs::permissions(folder / "SysData.dat", fs::perms::owner_read);
    }
    SChild readOnly = Start(folder, runtime, "readonly", user);
    ASSERT_TRUE(WaitFor(
        [&] { return ReadFile(readOnly.errFile).find("will not be saved") != std::string::npos; },
        30s))
        << ReadFile(readOnly.errFile);
    kill(readOnly.pid, SIGTERM);
    EXPECT_EQ(WaitExit(readOnly.pid, 30s), 0) << ReadFile(readOnly.errFile);
    EXPECT_EQ(ReadFile(folder / "SysData.dat"), before);
    struct stat st {};
    ASSERT_EQ(stat((folder / "SysData.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, getuid()) << "the file still belongs to its owner";
    fs::remove_all(base);
}
