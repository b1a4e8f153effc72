#pragma once

#include <string>

// How an e-mail or FTP job ended. Made on a worker thread and handed to the
// controller's thread by value.
struct SNetworkJobOutcome {
    bool ok = false;
    // The outcome text the user sees ("Send the email successfully.", ...);
    // empty when nothing was tried.
    std::string text;
    // A message box the client asks for at once (no socket, no connection).
    std::string notice;
    // The client's reason for a failure, for the event log.
    std::string detail;
};
