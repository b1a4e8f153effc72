// "vigilo-config mqtt": mqtt.json beside the settings file, set key by key,
// all or nothing, owner-only, and a malformed file refused with its reason.
#include "ToolFixture.h"

#include <sys/stat.h>

class MqttCommandTest : public CToolTest {};

TEST_F(MqttCommandTest, SetsKeysBesideTheSettingsFile) {
    const std::string settings = PathOf("SysData.dat");
    const std::string mqtt = PathOf("mqtt.json");

    Result r = Run({"mqtt", settings, "enabled=1", "host=broker.lan", "port=8883", "tls=1",
                    "user=cam", "password=top secret", "topicPrefix=vigilo/shed"});
    ASSERT_EQ(r.code, CConfigTool::exitOk) << r.err;
    struct stat info {};
    ASSERT_EQ(::stat(mqtt.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(mqtt),
              "{\n  \"enabled\": 1,\n  \"host\": \"broker.lan\",\n  \"port\": 8883,\n"
              "  \"tls\": 1,\n  \"user\": \"cam\",\n  \"password\": \"top secret\",\n"
              "  \"topicPrefix\": \"vigilo/shed\"\n}\n");

    // Printed with the password hidden.
    r = Run({"mqtt", settings});
    EXPECT_EQ(r.code, CConfigTool::exitOk);
    EXPECT_NE(r.out.find("\"password\": \"********\""), std::string::npos);
    EXPECT_NE(r.out.find("\"port\": 8883"), std::string::npos);

    // One bad key and nothing is written.
    const std::string before = ReadFile(mqtt);
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"port=1884", "port=0"},
                                                {"host=x", "colour=red"},
                                                {"port=12ab"},
                                                {"topicPrefix=a/+/b"}}) {
        std::vector<std::string> args = {"mqtt", settings};
        args.insert(args.end(), bad.begin(), bad.end());
        r = Run(args);
        EXPECT_EQ(r.code, CConfigTool::exitRefused) << bad.back();
        EXPECT_NE(r.err.find("nothing written"), std::string::npos);
    }
    EXPECT_EQ(ReadFile(mqtt), before);
}

TEST_F(MqttCommandTest, AMalformedFileIsRefusedWithItsReason) {
    WriteFile(PathOf("mqtt.json"), "{\"enabled\": \"yes\"}");
    Result r = Run({"mqtt", PathOf("SysData.dat"), "enabled=1"});
    EXPECT_EQ(r.code, CConfigTool::exitFailed);
    EXPECT_NE(r.err.find("\"enabled\" must be a whole number"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(PathOf("mqtt.json")), "{\"enabled\": \"yes\"}");
}
