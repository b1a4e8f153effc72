#pragma once

#include <string>

class CRemoteMonitorData;

// The files of the monitoring server's home directory, copied from the page
// templates in the program folder's sysdata/.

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
