#include "tools/ConfigTool.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "config/SysDataFile.h"
#include "tools/ConfigJson.h"

namespace {

const char* const kUsage =
    "usage: vigilo-config dump FILE\n"
    "       vigilo-config write JSON FILE   (JSON \"-\" reads standard input)\n"
    "       vigilo-config default FILE\n"
    "Keys are the member names without \"m_\". A string whose bytes are\n"
    "not UTF-8 is written as {\"hex\": \"<two hex digits per byte>\"}.\n"
    "Exit codes: 0 done, 1 FILE unreadable, unwritable or not a\n"
    "configuration, 2 bad usage or refused JSON (nothing written).\n";

// The program folder a configuration file belongs to: its own folder.
std::string ProgramFolderOf(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) {
        return ".";
    }
    return absolute.lexically_normal().parent_path().string();
}

CSysDataFile FileFor(const std::string& path) {
    // The tool only reads and writes the one file: no folders are created.
    CSysDataFile file(ProgramFolderOf(path), false);
    file.m_path = path;
    return file;
}

int Store(CSysDataFile& file, std::ostream& err) {
    file.Store();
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

    CConfigJson::Json json;
    try {
        json = CConfigJson::Json::parse(text.str());
    } catch (const CConfigJson::Json::parse_error& e) {
        err << "vigilo-config: " << jsonPath << ": " << e.what() << "\n";
        return CConfigTool::exitRefused;
    }

    CSysDataFile file = FileFor(path);
    std::string error;
    if (!CConfigJson::FromJson(json, file.m_sysData, error)) {
        err << "vigilo-config: " << error << "\n";
        return CConfigTool::exitRefused;
    }
    return Store(file, err);
}

} // namespace

int CConfigTool::Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                     std::ostream& err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << kUsage;
        return exitOk;
    }
    try {
        if (args.size() == 2 && args[0] == "dump") {
            return Dump(args[1], out, err);
        }
        if (args.size() == 3 && args[0] == "write") {
            return Write(args[1], args[2], in, err);
        }
        if (args.size() == 2 && args[0] == "default") {
            CSysDataFile file = FileFor(args[1]);
            return Store(file, err);
        }
    } catch (const std::exception& e) {
        err << "vigilo-config: " << e.what() << "\n";
        return exitFailed;
    }
    err << kUsage;
    return exitRefused;
}
