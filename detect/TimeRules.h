#pragma once

#include "detect/PeriodRules.h"
#include "detect/RuleTime.h"

class CSysData;
class CTimeRuleActions;

// The clock-driven part of a slot's once-a-second step, for a slot whose alert
// services are on and whose camera is `cameraIndex`. Outside the camera's
// allowed hours nothing runs (and nothing is armed or counted); for a camera
// that is not available or not enabled neither. Otherwise the scheduler runs
// when it is enabled, then the period when it is on. Does nothing for an
// index outside the camera table.
void RunTimeRules(CSysData& sysData, int cameraIndex, int slot, SPeriodState& period,
                  const SRuleTime& now, CTimeRuleActions& actions);
