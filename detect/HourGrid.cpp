/*
 * Decides whether a camera may alert now from its weekday-by-hour grid, which is consulted only
 * when checked-hours mode is on.
 */
#include "detect/HourGrid.h"

#include "config/CameraData.h"

bool HourAllowed(const CCameraData& camera, const std::tm& now) {
    if (now.tm_wday < 0 || now.tm_wday > 6 || now.tm_hour < 0 || now.tm_hour > 23) {
        return false;
    }
    return camera.m_alertHours[now.tm_wday][now.tm_hour] == 1;
}

bool AlertsAllowedAt(const CCameraData& camera, const std::tm& now) {
    return camera.m_checkedHoursOnly != 1 || HourAllowed(camera, now);
}
