/*
 * Hands every remote-access setting to a field visitor, one call per field with its name. The same
 * method serves loading and storing, so the call order is the order in the file: moving or
 * inserting a call changes the layout of every stored file.
 */
#include "config/RemoteAccessData.h"

#include "config/FieldVisitor.h"

void CRemoteAccessData::Fields(CFieldVisitor& v) {
    v.Int32("reportLogAccess", m_reportLogAccess);
    v.Int32("reportStatsAccess", m_reportStatsAccess);
    v.Int32("reportFileAccess", m_reportFileAccess);
    v.String("controlUser", m_controlUser);
    v.String("controlPassword", m_controlPassword);
    v.String("reportUser", m_reportUser);
    v.String("reportPassword", m_reportPassword);
    v.Int32("controlAuth", m_controlAuth);
    v.Int32("reportAuth", m_reportAuth);
    v.Int32("reportEnabled", m_reportEnabled);
    v.Int32("controlEnabled", m_controlEnabled);
    v.Int32("controlMonitorSettings", m_controlMonitorSettings);
    v.Int32("controlReportSettings", m_controlReportSettings);
    v.Int32("controlCameraSettings", m_controlCameraSettings);
    v.Int32("reportScheduledOnly", m_reportScheduledOnly);
    v.Int32("controlScheduledOnly", m_controlScheduledOnly);
    v.StringList("reportSchedulers", m_reportSchedulers);
    v.StringList("controlSchedulers", m_controlSchedulers);
}
