/*
 * Builds the exit question: a plain one when nothing runs, or else one that names each running
 * service in a fixed order.
 */
#include "app/ExitConfirmation.h"

std::string ExitConfirmationText(bool recording, bool monitoring, bool alertServices,
                                 const std::string& appName) {
    if (!recording && !monitoring && !alertServices) {
        return "Would you exit " + appName + " ?";
    }
    std::string list;
    if (recording) {
        list += "the video record job";
    }
    if (monitoring) {
        list += list.empty() ? "" : ",";
        list += "the Remote Video Monitoring";
    }
    if (alertServices) {
        // Example: with only monitoring and the alert services on, the list reads "the Remote
        // Video Monitoring,and the alert services".
        list += list.empty() ? "" : ",and ";
        list += "the alert services";
    }
    return "If you exits," + list + " will be stopped,do you want to exit?";
}
