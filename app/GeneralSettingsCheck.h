#pragma once

#include <string>

class CGeneralData;

// The titles of the general settings' folder pickers; the refusals name the
// folders with the same words.
inline constexpr const char* kPickVideoFolderTitle = "Select a folder for your video files";
inline constexpr const char* kPickSnapshotFolderTitle = "Select a folder for your snapshot files";
inline constexpr const char* kPickLogFolderTitle = "Select a folder for your log files";

// What keeps edited general settings from being applied: "" when nothing
// does, else one line per problem. A folder must be given as a full path.
std::string CheckGeneralSettings(const CGeneralData& general);

// Makes the video, snapshot and log folders where missing: "" when all three
// exist afterwards, else a line for each that could not be made.
std::string CreateGeneralFolders(const CGeneralData& general);
