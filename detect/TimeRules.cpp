/*
 * Looks up the camera, returns outside its allowed hours or when it is not watched, then runs the
 * scheduler if enabled and the period rule if on.
 */
#include "detect/TimeRules.h"

#include "config/SysData.h"
#include "detect/HourGrid.h"
#include "detect/SchedulerRules.h"

void RunTimeRules(CSysData& sysData, int cameraIndex, int slot, SPeriodState& period,
                  const SRuleTime& now, CTimeRuleActions& actions) {
    const CCameraData* found = sysData.FindCamera(cameraIndex);
    if (found == nullptr) {
        return;
    }
    const CCameraData& camera = *found;
    if (!AlertsAllowedAt(camera, now.local) || !camera.IsWatched()) {
        return;
    }
    // Read before the scheduler runs, so the period decision uses the camera's flag as it stood at
    // the start of the step.
    const bool fireByPeriod = camera.m_fireByPeriod == 1;
    if (camera.m_schedulerEnabled == 1) {
        EvaluateScheduler(sysData, cameraIndex, slot, now, actions);
    }
    // Looked up again: the scheduler's actions may have changed the table.
    const CCameraData* still = sysData.FindCamera(cameraIndex);
    if (fireByPeriod && still != nullptr) {
        EvaluatePeriod(*still, slot, period, now, sysData.m_settingsTime, actions);
    }
}
