#pragma once

#include "alerts/AlertActions.h"
#include "alerts/LocalAlerts.h"

// The local actions as alerts start them: the camera's own sound, snapshot
// folder, URL and program.
class CLocalAlertActions : public CLocalActions {
public:
    explicit CLocalAlertActions(CLocalAlerts& alerts) : m_alerts(alerts) {}

    int PlaySound(int slot) override { return m_alerts.PlaySoundAlert(slot, std::string()); }
    int Snapshot(int slot) override { return m_alerts.SnapshotAlert(slot, std::string()); }
    int OpenUrl(int slot) override { return m_alerts.OpenUrlAlert(slot); }
    int RunProgram(int slot) override {
        return m_alerts.RunProgramAlert(slot, std::string(), std::string());
    }

private:
    CLocalAlerts& m_alerts;
};
