// Runs the built vigilo-config program as users and scripts do.

#include "ToolFixture.h"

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
