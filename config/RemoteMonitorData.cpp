/*
 * Builds the web-server settings with their home folder under the program folder, and visits each
 * field in stored order for both loading and storing. On load the memory-only refusal log is
 * emptied first, and whether the key is visited depends on the keyEnabled value visited just
 * before it.
 */
#include "config/RemoteMonitorData.h"

#include "base/PathJoin.h"

CRemoteMonitorData::CRemoteMonitorData(const std::string& programFolder)
    : m_homeDir(JoinPath(programFolder, "webserver")) {}

void CRemoteMonitorData::Fields(CFieldVisitor& v) {
    if (v.IsLoading()) {
        // Only loading clears it, so a store leaves the server's log as it is.
        m_refusalLog.clear();
    }
    v.String("homeDir", m_homeDir);
    v.Int32("port", m_port);
    v.Int32("fps", m_fps);
    v.String("userName", m_userName);
    v.String("password", m_password);
    v.String("text1", m_text1);
    v.StringList("list1", m_list1);
    v.Int32("autoStart", m_autoStart);
    v.Int32("authEnabled", m_authEnabled);
    v.String("text2", m_text2);
    v.StringList("cameraList", m_cameraList);
    v.Int32("keyEnabled", m_keyEnabled);
    // When loading, m_keyEnabled is the value just read.
    v.Bytes("key", m_key, m_keyEnabled == 1);
    v.Int32("monitoringEnabled", m_monitoringEnabled);
    v.String("text3", m_text3);
    v.Int32("allowRemoteClient", m_allowRemoteClient);
    v.Int32("allowWebBrowser", m_allowWebBrowser);
    v.Int32("browserWay", m_browserWay);
    v.StringArray("autoCameraNames", m_autoCameraNames);
    v.WeekGrid("hourTable", m_hourTable, true);
    v.Int32("checkedCamerasOnly", m_checkedCamerasOnly);
    v.Int32("ipFilterEnabled", m_ipFilterEnabled);
    v.Int32("ipFilterMode", m_ipFilterMode);
    v.StringList("ipList", m_ipList);
}
