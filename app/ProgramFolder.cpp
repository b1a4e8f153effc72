/*
 * Gathers the facts that choose Vigilo's data root for this process and picks the folder from them
 * in a fixed order of precedence. ThisProcessInputs reads the environment, the executable's link
 * and the file system into an SProgramFolderInputs. ResolveProgramFolder then decides from that
 * struct alone, so any set of inputs can be fed to it. ProgramDirForSessionStart runs the same
 * choice again without the command line and $VIGILO_HOME, to learn whether a desktop-session start
 * would land on the same folder by itself.
 */
#include "app/ProgramFolder.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drops trailing slashes but keeps a lone "/": "/data//" becomes "/data", while "/" stays "/".
std::string TrimSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// An empty path stays empty, so an unset option or variable still reads as absent. A relative path
// is made absolute against the current directory and normalized. When that fails, the path is kept
// as given.
std::string Absolute(const std::string& path) {
    if (path.empty() || path.front() == '/') {
        return path;
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

// $HOME wins. Without it, the home folder comes from the password entry of the real user ID. The
// result is "" when neither is known.
std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) {
        return home;
    }
    passwd pw{};
    passwd* result = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 &&
        result != nullptr && result->pw_dir != nullptr) {
        return result->pw_dir;
    }
    return "";
}

} // namespace

std::string ResolveProgramFolder(const SProgramFolderInputs& inputs) {
    if (!inputs.programDirArg.empty()) {
        return TrimSlashes(inputs.programDirArg);
    }
    if (!inputs.vigiloHome.empty()) {
        return TrimSlashes(inputs.vigiloHome);
    }
    // A writable executable folder counts only when it is not an installed copy. For example, root
    // running /usr/bin/vigilo, with /usr/share/vigilo/sysdata present, falls through to the XDG or
    // home folder.
    if (!inputs.exeFolder.empty() && inputs.exeFolderWritable && !inputs.exeFolderInstalled) {
        return TrimSlashes(inputs.exeFolder);
    }
    // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
    if (!inputs.xdgDataHome.empty() && inputs.xdgDataHome.front() == '/') {
        // An XDG_DATA_HOME of "/" gives "/vigilo" rather than "//vigilo", and "/srv/data/" gives
        // "/srv/data/vigilo".
        return TrimSlashes(inputs.xdgDataHome) + (inputs.xdgDataHome == "/" ? "" : "/") + "vigilo";
    }
    return TrimSlashes(inputs.home) + "/.local/share/vigilo";
}

std::string ExecutablePath() {
    std::vector<char> buffer(PATH_MAX);
    // readlink writes no terminator, so its count n sets the string's length. The last byte of the
    // buffer is kept out of reach. A failure (-1) or an empty result gives "".
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) {
        return "";
    }
    return std::string(buffer.data(), static_cast<size_t>(n));
}

namespace {

// withVigiloHome false leaves vigiloHome empty, which gives the view of a start that has no
// terminal environment.
SProgramFolderInputs ThisProcessInputs(const std::string& programDirArg, bool withVigiloHome) {
    SProgramFolderInputs inputs;
    inputs.programDirArg = Absolute(programDirArg);
    if (withVigiloHome) {
        inputs.vigiloHome = Absolute(Env("VIGILO_HOME"));
    }
    const std::string exe = ExecutablePath();
    if (!exe.empty()) {
        inputs.exeFolder = fs::path(exe).parent_path().string();
        inputs.exeFolderWritable = access(inputs.exeFolder.c_str(), W_OK) == 0;
        std::error_code ec;
        // The executable's folder counts as installed when its parent holds share/vigilo/sysdata,
        // as in <prefix>/bin next to <prefix>/share. An error while checking counts as not
        // installed.
        inputs.exeFolderInstalled =
            fs::is_directory(fs::path(inputs.exeFolder).parent_path() / "share/vigilo/sysdata", ec);
    }
    inputs.xdgDataHome = Env("XDG_DATA_HOME");
    inputs.home = HomeFolder();
    return inputs;
}

} // namespace

std::string ProgramFolder(const std::string& programDirArg) {
    return ResolveProgramFolder(ThisProcessInputs(programDirArg, true));
}

std::string ProgramDirForSessionStart(const std::string& programFolder) {
    return ProgramDirForSessionStart(programFolder, ThisProcessInputs("", false));
}

// The inputs arrive by value, so clearing them here leaves the caller's copy untouched. A session
// start has neither --program-dir nor a terminal's $VIGILO_HOME. If the remaining rules already
// yield programFolder, "" is returned; otherwise the folder itself must be passed.
std::string ProgramDirForSessionStart(const std::string& programFolder,
                                      SProgramFolderInputs inputs) {
    inputs.programDirArg.clear();
    inputs.vigiloHome.clear();
    return ResolveProgramFolder(inputs) == programFolder ? std::string() : programFolder;
}
