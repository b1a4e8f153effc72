#pragma once

#include <string>

// The data that ships with the program (page templates, login pages, skins,
// outline files) and its copy into a program folder.

// Copies each file of `shipped` that `folder` lacks (made when missing), so
// a fresh program folder has the page templates; files already there, the
// user's own, stay. Returns the number copied, -1 when `folder` cannot be
// made or a copy fails.
int CopyMissingFiles(const std::string& shipped, const std::string& folder);

// Where the files shipped with the program are: $VIGILO_DATA_DIR; else
// "share/vigilo/sysdata" beside the executable's folder (an installed
// program), else "sysdata" in the executable's folder (a portable copy; not
// the copies of the templates a program folder there holds), else the source
// tree's (a run from the build tree). "" when none exists.
std::string ShippedSysDataFolder(const std::string& executablePath);
