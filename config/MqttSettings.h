#pragma once

#include <string>

// The MQTT settings, kept in mqtt.json beside the settings file (whose
// format is fixed):
//   {"enabled": 1, "host": "...", "port": 1883, "tls": 0, "user": "",
//    "password": "", "topicPrefix": "vigilo/<host name>"}
// Two optional members are written only when they differ from their
// defaults: "protocol" (5, or 4 for MQTT 3.1.1) and "caFile" (the CA of a
// private broker; empty: the system's CAs).
struct SMqttSettings {
    int enabled = 0;
    std::string host = "localhost";
    int port = 1883;
    int tls = 0;
    std::string user;
    std::string password;
    std::string topicPrefix;
    int protocol = 5;
    std::string caFile;

    bool operator==(const SMqttSettings&) const = default;
};

inline constexpr const char* kMqttSettingsFileName = "mqtt.json";

// The defaults: off, localhost:1883, prefix "vigilo/<this machine's name>",
// followed by "/<instance>" under the template service (VIGILO_INSTANCE).
SMqttSettings DefaultMqttSettings();
// mqtt.json in the folder of the settings file `settingsFile`.
std::string MqttSettingsPathBeside(const std::string& settingsFile);

// "" when `settings` may be used, else the reason it may not.
std::string CheckMqttSettings(const SMqttSettings& settings);
// Parses mqtt.json's text over the defaults; "" or the reason it is refused
// (then `settings` is left as it was).
std::string ParseMqttSettings(const std::string& text, SMqttSettings& settings);
std::string MqttSettingsJson(const SMqttSettings& settings);

// Reads `path`: a missing file gives the defaults (MQTT off) and "".
std::string ReadMqttSettings(const std::string& path, SMqttSettings& settings);
// Writes `path` whole or not at all, readable by its owner only (it holds a
// password); "" or the reason it failed. Checked first.
std::string WriteMqttSettings(const std::string& path, const SMqttSettings& settings);

// One KEY=VALUE of the command line; "" or why it is refused.
std::string SetMqttSetting(SMqttSettings& settings, const std::string& assignment);
