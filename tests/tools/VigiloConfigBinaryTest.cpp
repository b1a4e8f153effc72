// Runs the built vigilo-config program as users and scripts do.

#include "ToolFixture.h"

#include "base/InstanceLock.h"

#include <memory>

#include <sys/wait.h>

namespace {

const std::string kBinary = VIGILO_BINARY_DIR "/tools/vigilo-config";

class VigiloConfigBinary : public CToolTest {
protected:
    void SetUp() override {
        CToolTest::SetUp();
        ASSERT_TRUE(std::filesystem::exists(kBinary))
            << kBinary << " is missing: build the vigilo-config target before test-tools";
    }

    // Runs the program through the shell with stdout and stderr in files.
    Result Shell(const std::string& arguments, const std::string& input = "") {
        WriteFile(PathOf("stdin"), input);
        std::string command = kBinary + " " + arguments + " <" + PathOf("stdin") + " >" +
                              PathOf("stdout") + " 2>" + PathOf("stderr");
        int status = std::system(command.c_str());
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return {code, ReadFile(PathOf("stdout")), ReadFile(PathOf("stderr"))};
    }
};

TEST_F(VigiloConfigBinary, DefaultDumpWriteRoundTrip) {
    const std::string file = PathOf("SysData.dat");
    ASSERT_EQ(Shell("default " + file).code, 0);
    Result dump = Shell("dump " + file);
    ASSERT_EQ(dump.code, 0) << dump.err;
    EXPECT_NE(dump.out.find("\"cameras\": []"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("\"homeDir\": \"" + PathOf("webserver") + "\""), std::string::npos);

    Result write = Shell("write - " + PathOf("copy.dat"), dump.out);
    ASSERT_EQ(write.code, 0) << write.err;
    EXPECT_EQ(ReadFile(PathOf("copy.dat")), ReadFile(file));
}

TEST_F(VigiloConfigBinary, RefusedJsonExits2AndWritesNothing) {
    Result r = Shell("write - " + PathOf("SysData.dat"), R"({"cameras": [{"fps": 3}]})");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "vigilo-config: cameras[0].fps: unknown key\n");
    EXPECT_FALSE(std::filesystem::exists(PathOf("SysData.dat")));
}

} // namespace

namespace {

// A running Vigilo, as far as the tool can tell: the lock held in the runtime
// folder, with the program folder recorded in it.
class VigiloConfigWhileRunning : public VigiloConfigBinary {
protected:
    void SetUp() override {
        VigiloConfigBinary::SetUp();
        std::filesystem::create_directory(PathOf("run"));
        std::filesystem::create_directory(PathOf("home"));
        ::setenv("XDG_RUNTIME_DIR", PathOf("run").c_str(), 1);
        m_lock = std::make_unique<CInstanceLock>(CInstanceLock::DefaultPath());
        ASSERT_EQ(m_lock->Acquire(), CInstanceLock::EResult::Acquired);
        ASSERT_TRUE(m_lock->RecordProgramFolder(PathOf("home")));
    }
    void TearDown() override {
        m_lock.reset();
        ::unsetenv("XDG_RUNTIME_DIR");
        VigiloConfigBinary::TearDown();
    }
    std::unique_ptr<CInstanceLock> m_lock;
};

} // namespace

TEST_F(VigiloConfigWhileRunning, RefusesToWriteTheFileOfARunningVigilo) {
    const std::string file = PathOf("home/SysData.dat");
    // Through a path with a detour: still the same file.
    Result refused = Shell("default " + PathOf("home/../home/SysData.dat"));
    EXPECT_EQ(refused.code, 3);
    EXPECT_NE(refused.err.find("Vigilo is running with the program folder " + PathOf("home")),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(Shell("write - " + file, "{}").code, 3);
    EXPECT_FALSE(std::filesystem::exists(file));

    // Other files, reading, and --force are not refused.
    EXPECT_EQ(Shell("default " + PathOf("SysData.dat")).code, 0);
    EXPECT_EQ(Shell("--force default " + file).code, 0);
    EXPECT_EQ(Shell("dump " + file).code, 0);

    // Once Vigilo has exited the file is free again.
    m_lock.reset();
    EXPECT_EQ(Shell("write - " + file, "{}").code, 0);
}
