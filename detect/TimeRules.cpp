#include "detect/TimeRules.h"

#include "base/StringUtil.h"
#include "config/SysData.h"
#include "detect/HourGrid.h"
#include "detect/SchedulerRules.h"

namespace {

// A status in any letter case counts as available.
bool IsWatched(const CCameraData& camera) {
    return EqualsNoCase(camera.m_status, CCameraData::kStatusAvailable) && camera.m_enabled == 1;
}

} // namespace

void RunTimeRules(CSysData& sysData, int cameraIndex, int slot, SPeriodState& period,
                  const SRuleTime& now, CTimeRuleActions& actions) {
    if (cameraIndex < 0 || cameraIndex >= sysData.GetCameraCount()) {
        return;
    }
    const CCameraData& camera = sysData.GetCamera(cameraIndex);
    if (!AlertsAllowedAt(camera, now.local) || !IsWatched(camera)) {
        return;
    }
    const bool fireByPeriod = camera.m_fireByPeriod == 1;
    if (camera.m_schedulerEnabled == 1) {
        EvaluateScheduler(sysData, cameraIndex, slot, now, actions);
    }
    // Looked up again: the scheduler's actions may have changed the table.
    if (fireByPeriod && cameraIndex < sysData.GetCameraCount()) {
        EvaluatePeriod(sysData.GetCamera(cameraIndex), slot, period, now, sysData.m_settingsTime,
                       actions);
    }
}
