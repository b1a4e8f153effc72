/*
 * Finds the folder of data shipped with the program and copies its top-level files into a program
 * folder. ShippedSysDataFolder picks that folder from an environment variable, two places around
 * the executable or a compiled-in source path. CopyMissingFiles then fills a program folder from
 * it without overwriting anything already there.
 */
#include "app/ShippedData.h"

#include "base/PathJoin.h"
#include "files/AtomicFile.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

int CopyMissingFiles(const std::string& shipped, const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        return -1;
    }
    int copied = 0;
    // If `shipped` cannot be listed, the iterator is empty and `error` stays set, so the function
    // returns -1 with nothing copied.
    for (const fs::directory_entry& entry : fs::directory_iterator(shipped, error)) {
        // Only plain files are copied; subfolders such as skins/ are skipped, so the copy is flat.
        if (!entry.is_regular_file(error)) {
            continue;
        }
        const std::string target = JoinPath(folder, entry.path().filename().string());
        if (fs::exists(target, error)) {
            continue;
        }
        // The first failed copy returns -1 at once; files copied before it stay in `folder`.
        if (!ReplaceFileWithCopy(entry.path().string(), target)) {
            return -1;
        }
        ++copied;
    }
    return error ? -1 : copied;
}

std::string ShippedSysDataFolder(const std::string& executablePath) {
    std::error_code error;
    auto usable = [&](const fs::path& folder) {
        // A folder counts when it holds the file camera1-1.htm; an empty path never counts.
        return !folder.empty() && fs::is_regular_file(folder / "camera1-1.htm", error);
    };
    if (const char* env = std::getenv("VIGILO_DATA_DIR"); env && usable(env)) {
        return env;
    }
    // A run from the build tree keeps its program folder beside the
    // executable, and that folder's sysdata/ holds copies of the page
    // templates only; data shipped beside the program has its skins too.
    auto complete = [&](const fs::path& folder) {
        return usable(folder) && fs::is_directory(folder / "skins", error);
    };
    if (!executablePath.empty()) {
        const fs::path exeFolder = fs::path(executablePath).parent_path();
        // For an executable /opt/x/bin/vigilo the folders tried are /opt/x/share/vigilo/sysdata,
        // then /opt/x/bin/sysdata, and each must also hold skins/.
        for (const fs::path& folder :
             {exeFolder.parent_path() / "share" / "vigilo" / "sysdata", exeFolder / "sysdata"}) {
            if (complete(folder)) {
                return folder.string();
            }
        }
    }
#ifdef VIGILO_SOURCE_SYSDATA
    if (usable(VIGILO_SOURCE_SYSDATA)) {
        return VIGILO_SOURCE_SYSDATA;
    }
#endif
    return "";
}
