// mqtt.json: what is refused and why, its owner-only writing, and the
// command line's KEY=VALUE.
#include "config/MqttSettings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

struct SRefusal {
    const char* text;
    const char* reason;
};

} // namespace

TEST(MqttSettingsTest, MalformedFilesAreRefusedWithTheirReason) {
    const SRefusal cases[] = {
        {"", "it is not valid JSON"},
        {"{\"enabled\": 1,", "it is not valid JSON"},
        {"[1, 2]", "it is not a JSON object"},
        {"{\"port\": \"1883\"}", "\"port\" must be a whole number"},
        {"{\"port\": 1.5}", "\"port\" must be a whole number"},
        {"{\"port\": 70000}", "\"port\" must be between 1 and 65535"},
        {"{\"port\": 99999999999}", "\"port\" is out of range"},
        {"{\"enabled\": 2}", "\"enabled\" must be 0 or 1"},
        {"{\"tls\": true}", "\"tls\" must be a whole number"},
        {"{\"host\": 5}", "\"host\" must be a string"},
        {"{\"enabled\": 1, \"host\": \"\"}", "\"host\" is empty"},
        {"{\"topicPrefix\": \"home/#\"}", "\"topicPrefix\" must not hold the wildcards + or #"},
        {"{\"topicPrefix\": \"home/\"}", "\"topicPrefix\" must not begin or end with /"},
        {"{\"topicPrefix\": \"\"}", "\"topicPrefix\" is empty"},
        {"{\"password\": \"x\"}", "a \"password\" needs a \"user\""},
        {"{\"protocol\": 3}", "\"protocol\" must be 5, or 4 for MQTT 3.1.1"},
        {"{\"hots\": \"typo\"}", "unknown member \"hots\""},
    };
    for (const SRefusal& c : cases) {
        SCOPED_TRACE(c.text);
        SMqttSettings settings = DefaultMqttSettings();
        const SMqttSettings before = settings;
        EXPECT_EQ(ParseMqttSettings(c.text, settings), c.reason);
        EXPECT_EQ(settings, before);
    }
}

TEST(MqttSettingsTest, WrittenOwnerOnlyAndReadBackTheSame) {
    CTempFolder folder("mqtt-settings");
    const std::string path = folder / "mqtt.json";
    SMqttSettings read = DefaultMqttSettings();
    // No file: the defaults, off.
    EXPECT_EQ(ReadMqttSettings(path, read), "");
    EXPECT_EQ(read.enabled, 0);
    EXPECT_EQ(read.topicPrefix.rfind("vigilo/", 0), 0u);

    SMqttSettings settings = DefaultMqttSettings();
    settings.enabled = 1;
    settings.host = "broker.lan";
    settings.port = 8883;
    settings.tls = 1;
    settings.user = "cam";
    settings.password = "p\"ss\\word";
    settings.topicPrefix = "vigilo/shed";
    ASSERT_EQ(WriteMqttSettings(path, settings), "");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadMqttSettings(path, read), "");
    EXPECT_EQ(read, settings);
    // The optional members stay out while they hold their defaults.
    const std::string text = ReadWholeFile(path);
    EXPECT_EQ(text.find("protocol"), std::string::npos);
    EXPECT_NE(text.find("\"topicPrefix\": \"vigilo/shed\""), std::string::npos);

    // Refused settings leave the file as it was.
    settings.port = 0;
    EXPECT_EQ(WriteMqttSettings(path, settings), "\"port\" must be between 1 and 65535");
    EXPECT_EQ(ReadWholeFile(path), text);
}

TEST(MqttSettingsTest, KeyValueAssignments) {
    SMqttSettings settings = DefaultMqttSettings();
    EXPECT_EQ(SetMqttSetting(settings, "port=8883"), "");
    EXPECT_EQ(settings.port, 8883);
    EXPECT_EQ(SetMqttSetting(settings, "password=a=b"), "");
    EXPECT_EQ(settings.password, "a=b");
    EXPECT_EQ(SetMqttSetting(settings, "host="), "");
    EXPECT_EQ(settings.host, "");
    EXPECT_EQ(SetMqttSetting(settings, "port=12x"), "\"port\" must be a whole number");
    EXPECT_EQ(SetMqttSetting(settings, "colour=red"), "unknown key \"colour\"");
    EXPECT_EQ(SetMqttSetting(settings, "enabled"), "\"enabled\" is not KEY=VALUE");
    EXPECT_EQ(settings.port, 8883);
}

TEST(MqttSettingsTest, EachInstanceOfTheTemplateServiceHasItsOwnPrefix) {
    ::unsetenv("VIGILO_INSTANCE");
    const std::string plain = DefaultMqttSettings().topicPrefix;
    ::setenv("VIGILO_INSTANCE", "cams2", 1);
    EXPECT_EQ(DefaultMqttSettings().topicPrefix, plain + "/cams2");
    ::setenv("VIGILO_INSTANCE", "a/b#", 1);
    EXPECT_EQ(DefaultMqttSettings().topicPrefix, plain + "/a-b-");
    EXPECT_EQ(CheckMqttSettings(DefaultMqttSettings()), "");
    ::unsetenv("VIGILO_INSTANCE");
}
