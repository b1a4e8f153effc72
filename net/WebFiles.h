#pragma once

#include <string>

class CRemoteMonitorData;

// The files of the monitoring server's home directory, and the shipped page
// templates they are copied from.

// "camera<N>-<W>.htm": N the monitored slots limited to 1..16 (0 counts as
// 1), W the browser refresh way (a stored value outside 1..6 counts as 1).
std::string PageTemplateName(int monitoredSlots, int browserWay);

// Copies the page template for the monitored slots and the refresh way over
// <home>/default.htm, and with authorisation on the two login pages too, from
// <programFolder>/sysdata. Each copy replaces its file whole, so a browser
// never reads half a page. False when a template is missing or the home
// directory cannot be written.
bool WriteWebFiles(const std::string& programFolder, const CRemoteMonitorData& settings,
                   int monitoredSlots);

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

// Copies `from` over `to` through a temporary file and a rename.
bool ReplaceFileWithCopy(const std::string& from, const std::string& to);
