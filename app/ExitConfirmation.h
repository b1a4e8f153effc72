#pragma once

#include <string>

// The question asked before exiting: names the services the exit will stop, or
// simply asks when nothing runs.
std::string ExitConfirmationText(bool recording, bool monitoring, bool alertServices,
                                 const std::string& appName);
