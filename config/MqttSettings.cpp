/*
 * Reads, checks, writes and edits the MQTT settings kept as JSON beside the settings file. One
 * field list, Fields, drives JSON parsing, JSON output and command-line KEY=VALUE edits, so the
 * three stay in step. Parsing and setting report a reason string, and CheckMqttSettings is applied
 * before a parsed result is accepted and before any write. Writing goes through an owner-only
 * temporary file that is synced and then renamed over the target.
 */
#include "config/MqttSettings.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Json = nlohmann::json;

std::string HostName() {
    char name[256] = {};
    // At most 255 bytes are read into a zeroed buffer, so the name stays terminated even when
    // truncated; a failure or an empty name gives "localhost".
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return "localhost";
    }
    return name;
}

// A word that is one level of a topic: no level separator, no wildcard.
std::string TopicWord(std::string word) {
    // For example "cam/box" becomes "cam-box", so the host name adds exactly one topic level.
    for (char& c : word) {
        if (c == '/' || c == '+' || c == '#') {
            c = '-';
        }
    }
    return word;
}

// The members of the file, listed once for reading, writing and KEY=VALUE.
template <typename Visit> void Fields(SMqttSettings& s, Visit&& visit) {
    // The order here is also the order of members in the written JSON; a member added here becomes
    // readable, writable and settable at once.
    visit("enabled", s.enabled);
    visit("host", s.host);
    visit("port", s.port);
    visit("tls", s.tls);
    visit("user", s.user);
    visit("password", s.password);
    visit("topicPrefix", s.topicPrefix);
    visit("protocol", s.protocol);
    visit("caFile", s.caFile);
}

bool IsOptional(const std::string& key) {
    return key == "protocol" || key == "caFile";
}

bool ParseInt(const std::string& text, int& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "12x" fails because end stops at 'x', and values beyond
    // ±2147483647 are refused before narrowing.
    if (errno != 0 || *end != '\0' || parsed < -2147483647L || parsed > 2147483647L) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

SMqttSettings DefaultMqttSettings() {
    SMqttSettings settings;
    // With host "cam/box" and VIGILO_INSTANCE=front, the prefix is "vigilo/cam-box/front".
    settings.topicPrefix = "vigilo/" + TopicWord(HostName());
    // An instance of the template service (VIGILO_INSTANCE=%i) publishes
    // under its own prefix, so instances on one machine never share topics.
    const char* instance = std::getenv("VIGILO_INSTANCE");
    if (instance != nullptr && instance[0] != '\0') {
        settings.topicPrefix += "/" + TopicWord(instance);
    }
    return settings;
}

std::string MqttSettingsPathBeside(const std::string& settingsFile) {
    const std::size_t slash = settingsFile.rfind('/');
    if (slash == std::string::npos) {
        return kMqttSettingsFileName;
    }
    // "conf/settings.dat" gives "conf/mqtt.json", and a bare "settings.dat" gives "mqtt.json".
    return settingsFile.substr(0, slash + 1) + kMqttSettingsFileName;
}

// Checks run in a fixed order and only the first failure is reported; a host is required only when
// MQTT is enabled.
std::string CheckMqttSettings(const SMqttSettings& s) {
    if (s.enabled != 0 && s.enabled != 1) {
        return "\"enabled\" must be 0 or 1";
    }
    if (s.tls != 0 && s.tls != 1) {
        return "\"tls\" must be 0 or 1";
    }
    if (s.port < 1 || s.port > 65535) {
        return "\"port\" must be between 1 and 65535";
    }
    if (s.protocol != 4 && s.protocol != 5) {
        return "\"protocol\" must be 5, or 4 for MQTT 3.1.1";
    }
    if (s.enabled == 1 && s.host.empty()) {
        return "\"host\" is empty";
    }
    if (s.topicPrefix.empty()) {
        return "\"topicPrefix\" is empty";
    }
    if (s.topicPrefix.find_first_of("+#") != std::string::npos) {
        return "\"topicPrefix\" must not hold the wildcards + or #";
    }
    // front() and back() are reached only after the empty check above has returned for an empty
    // prefix.
    if (s.topicPrefix.front() == '/' || s.topicPrefix.back() == '/') {
        return "\"topicPrefix\" must not begin or end with /";
    }
    if (s.password.empty() == false && s.user.empty()) {
        return "a \"password\" needs a \"user\"";
    }
    return "";
}

std::string ParseMqttSettings(const std::string& text, SMqttSettings& settings) {
    // Parses without exceptions, so malformed text yields a discarded value.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        return "it is not valid JSON";
    }
    if (!json.is_object()) {
        return "it is not a JSON object";
    }
    // The work happens on a copy, so `settings` changes only when every step below passes.
    SMqttSettings parsed = settings;
    std::string problem;
    Fields(parsed, [&](const char* key, auto& field) {
        // After the first problem the remaining fields are skipped; a missing member keeps its
        // earlier value.
        if (!problem.empty() || !json.contains(key)) {
            return;
        }
        const Json& value = json[key];
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, int>) {
            if (!value.is_number_integer()) {
                problem = std::string("\"") + key + "\" must be a whole number";
                return;
            }
            // Booleans are not integers here, so "enabled": true is refused; 4294967296 is refused
            // as out of range.
            const long long number = value.get<long long>();
            if (number < -2147483647LL || number > 2147483647LL) {
                problem = std::string("\"") + key + "\" is out of range";
                return;
            }
            field = static_cast<int>(number);
        } else {
            if (!value.is_string()) {
                problem = std::string("\"") + key + "\" must be a string";
                return;
            }
            field = value.get<std::string>();
        }
    });
    if (!problem.empty()) {
        return problem;
    }
    // Fields is walked only for its key names; a misspelt member such as "hots" is refused as
    // unknown, not ignored.
    for (const auto& item : json.items()) {
        bool known = false;
        Fields(parsed, [&](const char* key, auto&) { known = known || item.key() == key; });
        if (!known) {
            return "unknown member \"" + item.key() + "\"";
        }
    }
    // The merged result is checked, so "enabled": 1 with no "host" member passes using the default
    // "localhost".
    problem = CheckMqttSettings(parsed);
    if (problem.empty()) {
        settings = parsed;
    }
    return problem;
}

std::string MqttSettingsJson(const SMqttSettings& settings) {
    // Copies are needed because Fields takes its struct by mutable reference.
    SMqttSettings copy = settings;
    const SMqttSettings defaults;
    SMqttSettings defaultsCopy = defaults;
    Json json = Json::object();
    Fields(copy, [&](const char* key, auto& field) { json[key] = field; });
    // The optional members only when they say something.
    Fields(defaultsCopy, [&](const char* key, auto& field) {
        if (IsOptional(key) && json[key] == Json(field)) {
            json.erase(key);
        }
    });
    // nlohmann's object keeps its keys sorted, so members are written by hand in Fields order, one
    // per line, with dump() escaping keys and values.
    std::ostringstream out;
    out << "{";
    bool first = true;
    Fields(copy, [&](const char* key, auto&) {
        if (!json.contains(key)) {
            return;
        }
        out << (first ? "" : ",") << "\n  " << Json(key).dump() << ": " << json[key].dump();
        first = false;
    });
    out << "\n}\n";
    return out.str();
}

std::string ReadMqttSettings(const std::string& path, SMqttSettings& settings) {
    struct stat info {};
    // Any other stat failure leaves info zeroed, so the S_ISREG test below fails and the file is
    // reported unreadable.
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) {
        settings = DefaultMqttSettings();
        return "";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in || !S_ISREG(info.st_mode)) {
        return "it cannot be read";
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The file is parsed over fresh defaults, not over `settings`, so members absent from the file
    // take their default values.
    SMqttSettings read = DefaultMqttSettings();
    const std::string problem = ParseMqttSettings(text.str(), read);
    if (problem.empty()) {
        settings = read;
    }
    return problem;
}

std::string WriteMqttSettings(const std::string& path, const SMqttSettings& settings) {
    std::string problem = CheckMqttSettings(settings);
    if (!problem.empty()) {
        return problem;
    }
    const std::string text = MqttSettingsJson(settings);
    // The process id keeps two processes from writing the same temporary file.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    // Owner only from the first byte on: the password is never readable by others.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::string("it cannot be written: ") + std::strerror(errno);
    }
    // The mode given to open applies only on creation; fchmod also restricts a temporary file left
    // behind earlier.
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // An interrupted write is retried, and a short write advances done and loops for the rest.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    // errno is saved before close can overwrite it.
    const int writeErrno = errno;
    ok = (::close(fd) == 0) && ok;
    // rename replaces the target in one step, so readers see the old file or the new one; on
    // failure the temporary file is removed and the target is left as it was.
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = ok ? errno : writeErrno;
        ::unlink(temp.c_str());
        return std::string("it cannot be written: ") + std::strerror(err);
    }
    return "";
}

std::string SetMqttSetting(SMqttSettings& settings, const std::string& assignment) {
    // The split is at the first '=', so "password=a=b" sets the password "a=b"; range rules are
    // left to CheckMqttSettings.
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
        return "\"" + assignment + "\" is not KEY=VALUE";
    }
    const std::string key = assignment.substr(0, equals);
    const std::string value = assignment.substr(equals + 1);
    // The reason stays "unknown key" unless a name matches and its value converts.
    std::string problem = "unknown key \"" + key + "\"";
    Fields(settings, [&](const char* name, auto& field) {
        if (key != name) {
            return;
        }
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, int>) {
            int number = 0;
            if (!ParseInt(value, number)) {
                problem = "\"" + key + "\" must be a whole number";
                return;
            }
            field = number;
        } else {
            field = value;
        }
        problem.clear();
    });
    return problem;
}
