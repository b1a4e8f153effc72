#pragma once

#include <string>
#include <vector>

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
// `cameraNames` are the names of the pictures camera1.jpg, camera2.jpg ...
// in order; the page labels each picture with its name.
bool WriteWebFiles(const std::string& programFolder, const CRemoteMonitorData& settings,
                   int monitoredSlots, const std::vector<std::string>& cameraNames = {});

// A page template with what the program knows filled in: each camera's name
// (escaped) between "<!--name:K-->" and "<!--/name-->", the rate the page
// shows new pictures at between "<!--rate-->" and "<!--/rate-->", and the
// body's data-period raised to the time between two published pictures at
// `fps` (1..5), since asking faster only fetches the same picture again.
// A template without the marks comes back unchanged.
std::string FillPage(const std::string& page, const std::vector<std::string>& cameraNames, int fps);

// "One picture per second", "2 pictures per second", "One picture every 2
// seconds" ...: the rate of a page asking every `periodMs` for pictures
// published `fps` times a second.
std::string PictureRateText(int periodMs, int fps);

// The text with &, <, >, " and ' written as HTML entities.
std::string EscapeHtml(const std::string& text);
