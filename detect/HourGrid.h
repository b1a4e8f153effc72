#pragma once

#include <ctime>

class CCameraData;

// True when the camera's week grid allows alerts in the hour of `now` (local
// time): the cell of its weekday row (Sunday = 0) and hour holds 1. A time
// that is not a real weekday and hour allows nothing.
bool HourAllowed(const CCameraData& camera, const std::tm& now);

// True when the camera's alerts may fire at `now`: always, unless the camera
// is limited to its checked hours and the grid does not allow this one.
bool AlertsAllowedAt(const CCameraData& camera, const std::tm& now);
