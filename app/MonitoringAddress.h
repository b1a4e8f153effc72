#pragma once

#include <string>
#include <vector>

class CRemoteMonitorData;

// Where the monitoring pages are reached: "http://HOST:PORT/" for each of
// the machine's IPv4 addresses (the server listens on all of them), those
// other machines can use first and the loopback address last.
std::vector<std::string> MonitoringUrls(int port);
// The same for given addresses, in dotted decimal.
std::vector<std::string> MonitoringUrls(const std::vector<std::string>& hosts, int port);

// Anyone who reaches the port can watch: no login is asked, and no filter
// limits who may ask.
bool IsOpenToEveryone(const CRemoteMonitorData& settings);

// Logged at each start of the server with IsOpenToEveryone, shown once.
inline constexpr const char* kOpenMonitoringWarning =
    "Anyone on your network can watch these cameras: set a user name and password in the "
    "monitoring settings";
