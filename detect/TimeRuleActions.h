#pragma once

#include "detect/AlertKind.h"

#include <string>

// What the period and scheduler rules ask of the controller. The rules decide
// and call these in the order the work must happen (a log line before its
// alert, a monitoring start before its line); the alert dispatcher implements
// them with the real actions, tests with a recorder.
class CTimeRuleActions {
public:
    virtual ~CTimeRuleActions() = default;

    // One event log line with the source "Local".
    virtual void Log(const std::string& text) = 0;
    // Runs one alert of the slot's camera: snapshot, sound, URL and program
    // locally, e-mail and FTP as jobs, video as an alert recording, each
    // told the cause (EVideoKind::Period or Scheduler), which names their
    // files and log lines. Clock-fired alerts neither check nor set the locks.
    virtual void FireAlert(EAlertKind kind, int slot, EVideoKind cause) = 0;
    // Messages 2190 and 2191 for the slot: 0 on success.
    virtual long StartMonitoring(int slot) = 0;
    virtual long StopMonitoring(int slot) = 0;
    // Redraws the camera views (their monitoring marks changed).
    virtual void RefreshViews() = 0;
    // The controller's remote report and remote control service switches.
    virtual void SetRemoteReport(bool on) = 0;
    virtual void SetRemoteControl(bool on) = 0;
};
