#include "base/InstanceLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vigilo-lock-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_path = CInstanceLock::LockPath(m_dir.string(), getuid());
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Tries the lock in a separate process, as a second copy of the program would;
    // returns the child's result.
    CInstanceLock::EResult TryInChild() {
        pid_t pid = fork();
        if (pid == 0) {
            CInstanceLock lock(m_path);
            _exit(static_cast<int>(lock.Acquire()));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        return static_cast<CInstanceLock::EResult>(WEXITSTATUS(status));
    }

    fs::path m_dir;
    std::string m_path;
};

} // namespace

TEST(InstanceLockPathTest, RuntimeFolderOrPerUserFallback) {
    EXPECT_EQ(CInstanceLock::LockPath("/run/user/1000", 1000), "/run/user/1000/vigilo.lock");
    EXPECT_EQ(CInstanceLock::LockPath("/run/user/1000/", 1000), "/run/user/1000/vigilo.lock");
    EXPECT_EQ(CInstanceLock::LockPath("", 1000), "/tmp/vigilo-1000.lock");
    // A relative runtime folder is not valid and would depend on the working folder.
    EXPECT_EQ(CInstanceLock::LockPath("run", 42), "/tmp/vigilo-42.lock");
    EXPECT_EQ(CInstanceLock::AnotherInstanceText("Vigilo"), "Another Vigilo is running.");
}

TEST_F(InstanceLockTest, ASecondCopyIsRefusedUntilTheFirstEnds) {
    {
        CInstanceLock first(m_path);
        ASSERT_EQ(first.Acquire(), CInstanceLock::EResult::Acquired);
        EXPECT_TRUE(first.Held());
        EXPECT_EQ(TryInChild(), CInstanceLock::EResult::HeldElsewhere);
        // Being refused leaves the first copy holding its lock.
        EXPECT_TRUE(first.Held());
        EXPECT_EQ(TryInChild(), CInstanceLock::EResult::HeldElsewhere);
    }
    EXPECT_EQ(TryInChild(), CInstanceLock::EResult::Acquired);

    CInstanceLock again(m_path);
    EXPECT_TRUE(again.TryAcquire());
    again.Release();
    EXPECT_FALSE(again.Held());
    EXPECT_EQ(TryInChild(), CInstanceLock::EResult::Acquired);
}

TEST_F(InstanceLockTest, ALockHeldByAnEndedProcessIsFree) {
    // The child takes the lock and ends without releasing it.
    pid_t pid = fork();
    if (pid == 0) {
        CInstanceLock lock(m_path);
        if (!lock.TryAcquire()) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    CInstanceLock lock(m_path);
    EXPECT_TRUE(lock.TryAcquire());
}

TEST_F(InstanceLockTest, AnUnusableLockFileIsAFailureNotAnotherCopy) {
    // A missing folder, and a planted link in place of the lock file.
    CInstanceLock missing((m_dir / "no" / "vigilo.lock").string());
    EXPECT_EQ(missing.Acquire(), CInstanceLock::EResult::Failed);

    std::ofstream(m_dir / "target") << "x";
    fs::create_symlink(m_dir / "target", m_path);
    CInstanceLock linked(m_path);
    EXPECT_EQ(linked.Acquire(), CInstanceLock::EResult::Failed);
    EXPECT_FALSE(linked.Held());
}
