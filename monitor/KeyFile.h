#pragma once

#include <string>

class CRemoteMonitorData;

struct SKeyFileResult {
    bool ok = false;
    // The text of the message box that reports the result.
    std::string message;
};

// Writes a new security key for the remote client: "Vigilo-" and 128 bytes
// from the system's secure random source into "vigilo.key" in the program
// folder (readable by its owner only), then turns the key on in `settings`
// and keeps it there. On failure `settings` stay as they were.
SKeyFileResult CreateKeyFile(const std::string& programFolder, CRemoteMonitorData& settings);
