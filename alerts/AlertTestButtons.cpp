/*
 * Backs the Test buttons of the alert settings pages: each test calls the matching CLocalAlerts
 * action with the boxes' contents and turns its result into the message text through Outcome.
 */
#include "alerts/AlertTestButtons.h"

#include "alerts/LocalAlerts.h"
#include "alerts/UrlOpener.h"
#include "config/CameraData.h"

namespace {

SAlertTestResult Outcome(int result, const char* kind) {
    // Only a result of exactly 1 counts as fired; any other value gives the failure text.
    if (result == 1)
        return {true, std::string("Fire the ") + kind + " alert successfully."};
    return {false, std::string("Failed to fire the ") + kind + " alert."};
}

} // namespace

SAlertTestResult TestSoundAlert(CLocalAlerts& alerts, const std::string& wavFileBox) {
    return Outcome(alerts.PlaySoundAlert(-2, wavFileBox), "Sound");
}

SAlertTestResult TestSnapshotAlert(CLocalAlerts& alerts, int currentSlot,
                                   const std::string& dataDirectoryBox) {
    return Outcome(alerts.SnapshotAlert(currentSlot, dataDirectoryBox), "Snapshot");
}

SAlertTestResult TestUrlAlert(CLocalAlerts& alerts, int currentSlot, std::string& urlBox) {
    urlBox = WithDefaultScheme(urlBox);
    // The URL is stored in the current camera's alert settings before opening, because
    // OpenUrlAlert is given only the slot. With no camera in the slot the test fails, but the box
    // still keeps the added scheme.
    CCameraData* camera = alerts.CameraOfSlot(currentSlot);
    if (camera == nullptr)
        return Outcome(0, "URL");
    camera->m_alertType.m_url = urlBox;
    return Outcome(alerts.OpenUrlAlert(currentSlot), "URL");
}

SAlertTestResult TestRunExeAlert(CLocalAlerts& alerts, const std::string& pathBox,
                                 const std::string& paramsBox) {
    if (pathBox.empty())
        return {false, "Please input the exe path first."};
    return Outcome(alerts.RunProgramAlert(-1, pathBox, paramsBox), "Run Exe");
}
