/*
 * Keeps a desktop-session autostart entry in step with the start-with-system setting. The config
 * home comes from the environment, and the entry path is built under it. The Exec line is built in
 * two layers: each argument is quoted for the Exec key, then the whole is escaped as a string
 * value. WriteAutostartEntry writes that text through a temporary file and a rename.
 * ApplyStartWithSystem writes or removes the entry only when the setting crosses between zero and
 * nonzero.
 */
#include "app/Autostart.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

std::string AutostartConfigHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored; with HOME unset as well, the result is "/.config".
    if (config != nullptr && config[0] == '/') {
        return config;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config";
}

std::string AutostartEntryPath(const std::string& configHome) {
    std::string dir = configHome;
    // Trailing slashes are dropped, so "/x/.config//" still gives
    // "/x/.config/autostart/vigilo.desktop"; the size check keeps a lone "/".
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir + "/autostart/vigilo.desktop";
}

namespace {

// One argument of the Exec key, quoted when it holds a character the format reserves.
std::string ExecArgument(const std::string& text) {
    static const std::string kReserved = " \t\n\"'\\><~|&;$*?#()`";
    // An empty text is quoted as "" rather than returned bare, so an empty argument still counts
    // as one argument.
    if (!text.empty() && text.find_first_of(kReserved) == std::string::npos) {
        return text;
    }
    std::string arg = "\"";
    for (char c : text) {
        // Inside double quotes only these four keep a meaning, so only they get a backslash; "/a
        // b$c" becomes "/a b\$c" inside quotes.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            arg += '\\';
        }
        arg += c;
    }
    return arg + "\"";
}

} // namespace

std::string DesktopExecValue(const std::string& programPath, const std::string& programFolder) {
    // First the argument quoting of the Exec key...
    std::string args = ExecArgument(programPath);
    if (!programFolder.empty()) {
        args += " --program-dir " + ExecArgument(programFolder);
    }
    // ...then the escapes of a string value, and "%" which would start a field code.
    std::string value;
    // Backslashes added by the quoting are doubled here, so a "$" in a path ends up as \\$ in the
    // file; "%" becomes "%%".
    for (char c : args) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        case '%':
            value += "%%";
            break;
        default:
            value += c;
            break;
        }
    }
    return value;
}

std::string AutostartEntryText(const std::string& programPath, const std::string& programFolder) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vigilo\n"
           "Exec=" +
           DesktopExecValue(programPath, programFolder) +
           "\n"
           "Terminal=false\n";
}

bool WriteAutostartEntry(const std::string& programPath, const std::string& configHome,
                         const std::string& programFolder) {
    if (programPath.empty() || programPath.front() != '/') {
        return false; // only a full path starts the same program from any folder
    }
    const fs::path entry = AutostartEntryPath(configHome);
    std::error_code ec;
    fs::create_directories(entry.parent_path(), ec);
    if (ec) {
        return false;
    }
    // Write beside and rename, so a session starting meanwhile never reads half an entry.
    const fs::path temp = entry.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << AutostartEntryText(programPath, programFolder);
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    // The rename replaces any existing entry in one step; on failure the temporary file is removed
    // and the old entry stays.
    fs::rename(temp, entry, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool RemoveAutostartEntry(const std::string& configHome) {
    std::error_code ec;
    // Removing a missing entry leaves ec clear, so removing it again still reports success.
    fs::remove(AutostartEntryPath(configHome), ec);
    return !ec;
}

EAutostartResult ApplyStartWithSystem(int oldValue, int newValue, const std::string& programPath,
                                      const std::string& configHome,
                                      const std::string& programFolder) {
    // Any nonzero value counts as on: 0 -> 2 writes the entry, while 1 -> 2 touches nothing.
    if (oldValue == 0 && newValue != 0) {
        return WriteAutostartEntry(programPath, configHome, programFolder)
                   ? EAutostartResult::Written
                   : EAutostartResult::Failed;
    }
    if (oldValue != 0 && newValue == 0) {
        return RemoveAutostartEntry(configHome) ? EAutostartResult::Removed
                                                : EAutostartResult::Failed;
    }
    return EAutostartResult::Unchanged;
}
