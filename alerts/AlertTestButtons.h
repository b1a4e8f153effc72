#pragma once

#include <string>

class CLocalAlerts;

// What a "Test" button of the camera's alert settings shows: a message box
// titled kMessageBoxTitle with the information icon and this text. `fired` is
// false for the failure texts and for a test that was not run.
struct SAlertTestResult {
    bool fired = false;
    std::string text;
};

// Sound page: plays the WAV file box (the computer alarm when empty).
SAlertTestResult TestSoundAlert(CLocalAlerts& alerts, const std::string& wavFileBox);

// Snapshot page: a snapshot of the main window's current camera into the
// "Data Directory" box (empty: the snapshot folder).
SAlertTestResult TestSnapshotAlert(CLocalAlerts& alerts, int currentSlot,
                                   const std::string& dataDirectoryBox);

// URL page: "http://" goes in front of a box without a scheme; the box
// (updated) becomes the current camera's URL, which is then opened.
SAlertTestResult TestUrlAlert(CLocalAlerts& alerts, int currentSlot, std::string& urlBox);

// Run Exe page: starts the path box with the parameter box; an empty path
// asks for one instead.
SAlertTestResult TestRunExeAlert(CLocalAlerts& alerts, const std::string& pathBox,
                                 const std::string& paramsBox);
