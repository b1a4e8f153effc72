/*
 * Checks and creates the three output folders of the general settings (video, snapshot and log).
 * Each function returns one text line per problem, or an empty string when there are none.
 */
#include "app/GeneralSettingsCheck.h"

#include "config/GeneralData.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Holds a reference to the settings' string, so an SFolder must not outlive the settings it was
// built from.
struct SFolder {
    const char* what;
    const std::string& path;
};

} // namespace

std::string CheckGeneralSettings(const CGeneralData& general) {
    std::string problems;
    for (const SFolder& folder :
         {SFolder{"video", general.m_videoDir}, SFolder{"snapshot", general.m_snapshotDir},
          SFolder{"log", general.m_logDir}}) {
        if (folder.path.empty()) {
            problems += std::string("The folder for your ") + folder.what +
                        " files is empty. Please choose a folder.\n";
        } else if (!fs::path(folder.path).is_absolute()) {
            // A relative folder would follow whatever directory the program
            // was started from.
            problems += std::string("The folder for your ") + folder.what +
                        " files must be a full path (beginning with \"/\"): " + folder.path + "\n";
        }
    }
    return problems;
}

std::string CreateGeneralFolders(const CGeneralData& general) {
    std::string problems;
    for (const SFolder& folder :
         {SFolder{"video", general.m_videoDir}, SFolder{"snapshot", general.m_snapshotDir},
          SFolder{"log", general.m_logDir}}) {
        std::error_code error;
        // The error code keeps create_directories from throwing. Success is judged by is_directory
        // afterwards, so a folder that already existed counts as made, and an empty path is
        // reported.
        fs::create_directories(folder.path, error);
        if (!fs::is_directory(folder.path, error)) {
            problems += std::string("The folder for your ") + folder.what +
                        " files cannot be created: " + folder.path + "\n";
        }
    }
    return problems;
}
