/*
 * Lists the backup settings in their stored order. The same list drives both loading and storing,
 * so moving, adding or dropping a call shifts every value after it in the file.
 */
#include "config/BackupSetData.h"

#include "config/FieldVisitor.h"

void CBackupSetData::Fields(CFieldVisitor& v) {
    v.String("destination", m_destination);
    v.Int32("kind", m_kind);
    v.Int32("onExit", m_onExit);
    v.Int32("hourlyMinute", m_hourlyMinute);
    v.Int32("dailyHour", m_dailyHour);
    v.Int32("dailyMinute", m_dailyMinute);
    v.Int32("weeklyDay", m_weeklyDay);
    v.Int32("weeklyHour", m_weeklyHour);
    v.Int32("weeklyMinute", m_weeklyMinute);
    v.Int32("backupSnapshots", m_backupSnapshots);
    v.Int32("backupVideos", m_backupVideos);
    v.Int32("backupSysData", m_backupSysData);
    v.Int32("backupLogs", m_backupLogs);
    v.Int32("moveSnapshots", m_moveSnapshots);
    v.Int32("moveVideos", m_moveVideos);
    v.Int32("backupEnabled", m_backupEnabled);
}
