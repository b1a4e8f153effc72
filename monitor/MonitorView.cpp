/*
 * Builds the read-only settings copy for the connection threads from the stored monitoring
 * settings and the two camera counts.
 */
#include "monitor/MonitorView.h"

#include "config/RemoteMonitorData.h"

SMonitorView SMonitorView::From(const CRemoteMonitorData& settings, int availableCameras,
                                int monitoredSlots) {
    SMonitorView view;
    view.homeDir = settings.m_homeDir;
    view.userName = settings.m_userName;
    view.password = settings.m_password;
    // authEnabled and ipFilterEnabled need exactly 1, while the two allow flags take any non-zero
    // value.
    view.authEnabled = settings.m_authEnabled == 1;
    view.allowWebBrowser = settings.m_allowWebBrowser != 0;
    view.allowRemoteClient = settings.m_allowRemoteClient != 0;
    view.ipFilterEnabled = settings.m_ipFilterEnabled == 1;
    view.ipFilterMode = settings.m_ipFilterMode;
    view.ipList = settings.m_ipList;
    // The stored rate is clamped to 1..5: 0 gives 1, 8 gives 5.
    view.fps = settings.m_fps < 1 ? 1 : (settings.m_fps > 5 ? 5 : settings.m_fps);
    view.availableCameras = availableCameras;
    view.monitoredSlots = monitoredSlots;
    return view;
}
