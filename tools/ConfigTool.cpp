/*
 * Implements the vigilo-config command line. Run strips a leading --force, picks a command by its
 * first word and argument count, and hands off to dump, write, default, the mask commands or mqtt.
 * dump loads FILE through CSysDataFile and prints it with CConfigJson. write parses JSON, fills a
 * fresh CSysDataFile's data from it and stores it, while default stores that fresh data unchanged.
 * Before either of them writes, CInstanceLock is asked whether a running instance owns the same
 * SysData file.
 */
#include "tools/ConfigTool.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "base/InstanceLock.h"
#include "base/PathJoin.h"
#include "config/MqttSettings.h"
#include "config/SysDataFile.h"
#include "tools/ConfigJson.h"
#include "tools/JsonText.h"
#include "tools/MaskCommands.h"

namespace {

// The deepest bracket nesting that write accepts, checked on the raw text before parsing.
constexpr int kMaxJsonDepth = 64;

const char* const kUsage =
    "usage: vigilo-config dump FILE\n"
    "       vigilo-config [--force] write JSON FILE   (JSON \"-\" reads standard input)\n"
    "       vigilo-config [--force] default FILE\n"
    "       vigilo-config mask set FILE CAMERA IMAGE   (IMAGE a PGM or PNG; black is ignored)\n"
    "       vigilo-config mask clear FILE CAMERA\n"
    "       vigilo-config lightswitch FILE CAMERA PERCENT   (0 turns the guard off)\n"
    "       vigilo-config mqtt FILE [KEY=VALUE ...]\n"
    "CAMERA is the camera's number in FILE's camera table, counted from 1.\n"
    "Masks and guards are kept in masks/ beside FILE, named by the camera's\n"
    "identity, so that renaming or moving the camera keeps them.\n"
    "Keys are the member names without \"m_\". A string whose bytes are\n"
    "not UTF-8 is written as {\"hex\": \"<two hex digits per byte>\"}.\n"
    "write and default refuse the SysData.dat of a running Vigilo, which\n"
    "would overwrite it when it exits; --force writes anyway.\n"
    "mqtt prints, or sets, the MQTT settings in mqtt.json beside FILE\n"
    "(keys: enabled, host, port, tls, user, password, topicPrefix,\n"
    "protocol, caFile); a running Vigilo reads them when it starts.\n"
    "Exit codes: 0 done, 1 FILE unreadable, unwritable or not a\n"
    "configuration, 2 bad usage or refused JSON (nothing written),\n"
    "3 FILE belongs to a running Vigilo (nothing written).\n";

// The program folder a configuration file belongs to: its own folder.
std::string ProgramFolderOf(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // If the absolute path cannot be formed, the current folder "." is used.
    if (ec) {
        return ".";
    }
    // lexically_normal folds "a/./b/../SysData.dat" to "a/SysData.dat" before the parent is taken,
    // so the result is the absolute form of "a".
    return absolute.lexically_normal().parent_path().string();
}

CSysDataFile FileFor(const std::string& path) {
    // The tool only reads and writes the one file: no folders are created.
    CSysDataFile file(ProgramFolderOf(path), false);
    file.m_path = path;
    file.SetCutLongTexts(false);
    return file;
}

int Store(CSysDataFile& file, std::ostream& err) {
    file.Store();
    // Store reports through LastOutcome rather than a return value; anything but done gives exit 1
    // with the file's own message.
    if (file.LastOutcome() != CSysDataFile::done) {
        err << "vigilo-config: " << file.LastError() << "\n";
        return CConfigTool::exitFailed;
    }
    return CConfigTool::exitOk;
}

int Dump(const std::string& path, std::ostream& out, std::ostream& err) {
    CSysDataFile file = FileFor(path);
    file.Load();
    switch (file.LastOutcome()) {
    case CSysDataFile::done:
        break;
    case CSysDataFile::notConfig:
        err << "vigilo-config: " << path << ": not a Vigilo configuration file\n";
        return CConfigTool::exitFailed;
    case CSysDataFile::failed:
        err << "vigilo-config: " << file.LastError() << " (the file is truncated or corrupt)\n";
        return CConfigTool::exitFailed;
    default:
        err << "vigilo-config: " << file.LastError() << "\n";
        return CConfigTool::exitFailed;
    }
    out << CConfigJson::ToJson(file.m_sysData).dump(2) << "\n";
    out.flush();
    // The flush comes first so that a failed write to a pipe or full disk shows in the stream
    // state instead of ending with exit 0.
    if (!out) {
        err << "vigilo-config: could not write the output\n";
        return CConfigTool::exitFailed;
    }
    return CConfigTool::exitOk;
}

int Write(const std::string& jsonPath, const std::string& path, std::istream& in,
          std::ostream& err) {
    std::stringstream text;
    if (jsonPath == "-") {
        text << in.rdbuf();
    } else {
        std::ifstream json(jsonPath, std::ios::binary);
        if (!json) {
            err << "vigilo-config: " << jsonPath << ": cannot be read\n";
            return CConfigTool::exitFailed;
        }
        text << json.rdbuf();
    }

    // The configuration nests a few levels; far deeper is hostile, and would
    // cost the parser and every walk of the result their stack.
    if (JsonNestingDepth(text.str(), kMaxJsonDepth) > kMaxJsonDepth) {
        // With the limit of 64, a text opening 65 nested brackets is refused with exit 2 before
        // any parse.
        err << "vigilo-config: " << jsonPath << ": nested deeper than " << kMaxJsonDepth
            << " levels; refused\n";
        return CConfigTool::exitRefused;
    }
    CConfigJson::Json json;
    try {
        // Parser syntax errors become exit 2 and name the JSON source; FromJson's refusals below
        // use the same code.
        json = CConfigJson::Json::parse(text.str());
    } catch (const CConfigJson::Json::parse_error& e) {
        err << "vigilo-config: " << jsonPath << ": " << e.what() << "\n";
        return CConfigTool::exitRefused;
    }

    // FILE is not loaded here: FromJson fills over the data a fresh CSysDataFile starts with, so
    // members the JSON omits take those values, not FILE's current ones.
    CSysDataFile file = FileFor(path);
    std::string error;
    if (!CConfigJson::FromJson(json, file.m_sysData, error)) {
        err << "vigilo-config: " << error << "\n";
        return CConfigTool::exitRefused;
    }
    // Vigilo would listen on some other port than the one written.
    const int port = file.m_sysData.m_remoteMonitor.m_port;
    // FromJson accepts any int32 for the port, so 0 or 70000 would pass it and is caught only by
    // this range check.
    if (port < 1 || port > 65535) {
        err << "vigilo-config: remoteMonitor.port: " << port
            << " is not a port; a port is a number from 1 to 65535 (nothing written)\n";
        return CConfigTool::exitRefused;
    }
    return Store(file, err);
}

// The running Vigilo stores its settings at exit, over whatever was written.
bool RefuseWhileRunning(const std::string& path, std::ostream& err) {
    // An empty folder means no running instance was found, and the caller goes on to write.
    const std::string folder = CInstanceLock::RunningProgramFolder(CInstanceLock::DefaultPath());
    if (folder.empty()) {
        return false;
    }
    std::error_code error;
    // weakly_canonical lets a relative or dotted FILE, or one whose last part does not exist yet,
    // still match the running instance's SysData file.
    const auto target = std::filesystem::weakly_canonical(path, error);
    const auto running =
        std::filesystem::weakly_canonical(JoinPath(folder, CSysDataFile::fileName), error);
    if (target != running) {
        return false;
    }
    err << "vigilo-config: Vigilo is running with the program folder " << folder
        << " and would overwrite " << path
        << " when it exits; exit Vigilo first, or use --force to write anyway\n";
    return true;
}

// "mqtt FILE [KEY=VALUE ...]": prints mqtt.json (the password hidden), or
// changes the keys given and writes it owner-only, all or nothing.
int Mqtt(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // args[1] is FILE; mqtt.json is looked up beside it, not at FILE itself.
    const std::string path = MqttSettingsPathBeside(args[1]);
    SMqttSettings settings = DefaultMqttSettings();
    // The file's values are read over the defaults; a nonempty result ends the command with exit 1
    // before any key is applied.
    std::string problem = ReadMqttSettings(path, settings);
    if (!problem.empty()) {
        err << "vigilo-config: " << path << " is refused: " << problem
            << "; correct or remove it first\n";
        return CConfigTool::exitFailed;
    }
    if (args.size() == 2) {
        // An empty password stays empty so the listing shows none is set; any other is shown as
        // eight asterisks.
        if (!settings.password.empty()) {
            settings.password = "********";
        }
        out << MqttSettingsJson(settings);
        return CConfigTool::exitOk;
    }
    // Keys apply in argument order to the settings in memory; the first refused one ends with exit
    // 2 and nothing is written.
    for (std::size_t i = 2; i < args.size(); ++i) {
        problem = SetMqttSetting(settings, args[i]);
        if (!problem.empty()) {
            err << "vigilo-config: " << problem << "; nothing written\n";
            return CConfigTool::exitRefused;
        }
    }
    // This runs only after every key is set, so checks that involve several keys see the final
    // combination.
    problem = CheckMqttSettings(settings);
    if (!problem.empty()) {
        err << "vigilo-config: " << problem << "; nothing written\n";
        return CConfigTool::exitRefused;
    }
    problem = WriteMqttSettings(path, settings);
    if (!problem.empty()) {
        err << "vigilo-config: " << path << ": " << problem << "\n";
        return CConfigTool::exitFailed;
    }
    return CConfigTool::exitOk;
}

} // namespace

int CConfigTool::Run(const std::vector<std::string>& allArgs, std::istream& in, std::ostream& out,
                     std::ostream& err) {
    // Help counts only as the sole argument; "--help" after other words falls through to the usage
    // error.
    if (allArgs.size() == 1 && (allArgs[0] == "--help" || allArgs[0] == "-h")) {
        out << kUsage;
        return exitOk;
    }
    // --force counts only as the very first argument: "--force write a.json SysData.dat" leaves
    // args as write, a.json, SysData.dat. Commands other than write and default accept it but do
    // not use it.
    const bool force = !allArgs.empty() && allArgs[0] == "--force";
    const std::vector<std::string> args(allArgs.begin() + (force ? 1 : 0), allArgs.end());
    try {
        if (args.size() == 2 && args[0] == "dump") {
            return Dump(args[1], out, err);
        }
        if (args.size() == 3 && args[0] == "write") {
            if (!force && RefuseWhileRunning(args[2], err)) {
                return exitRunning;
            }
            return Write(args[1], args[2], in, err);
        }
        // When CMaskCommands::Run returns true it has taken the command and code holds its exit
        // status; otherwise matching goes on.
        if (int code = exitOk; CMaskCommands::Run(args, out, err, code)) {
            return code;
        }
        if (args.size() >= 2 && args[0] == "mqtt") {
            return Mqtt(args, out, err);
        }
        if (args.size() == 2 && args[0] == "default") {
            if (!force && RefuseWhileRunning(args[1], err)) {
                return exitRunning;
            }
            CSysDataFile file = FileFor(args[1]);
            return Store(file, err);
        }
    } catch (const std::exception& e) {
        // Any standard exception thrown by a command ends as exit 1 with its message.
        err << "vigilo-config: " << e.what() << "\n";
        return exitFailed;
    }
    // No command matched both its word and its argument count, so the usage goes to err with exit
    // 2.
    err << kUsage;
    return exitRefused;
}
