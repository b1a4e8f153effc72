/*
 * Checks the settings dialogs' accept functions and the IP filter helpers by the text they return.
 * AcceptMonitorSettings and AcceptRemoteSettings return an empty string when they accept a form
 * and an error message when they refuse it; the test expects the settings to change only on
 * acceptance. IpFilterEntry turns an address into a list entry, and IpFilterStateText and
 * BrowserWayText give the status wording.
 */
#include "forms/MonitorSettingsForm.h"

#include "config/RemoteMonitorData.h"
#include "monitor/IpFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MonitorSettingsFormTest, AcceptsOrRefusesTheDialogs) {
    CRemoteMonitorData settings("/p");
    SMonitorSettingsForm form;
    form.homeDir = "";
    EXPECT_EQ(AcceptMonitorSettings(form, settings),
              "Sorry,home dir must be selected.Please click the browse button.");
    form.homeDir = "/srv/web";
    form.portText = "70000";
    EXPECT_EQ(AcceptMonitorSettings(form, settings), "The port must be a number from 1 to 65535.");
    // Although the home folder was valid on the second try, the refused form leaves the settings
    // equal to freshly constructed ones.
    EXPECT_EQ(settings, CRemoteMonitorData("/p"));

    // Seeded so that the check further down shows an unticked camera's stored name being cleared,
    // not merely never set.
    settings.m_autoCameraNames[1] = "was ticked";
    form.portText = "8100";
    form.fps = 4;
    form.autoStart = 1;
    form.hourTable[1][13] = 1;
    form.checkedCamerasOnly = 1;
    form.cameraTicked[0] = true;
    form.cameraNames[0] = "Door";
    form.cameraNames[1] = "not ticked";
    // With authorization off, the typed user name is not stored, so m_userName stays empty.
    form.authEnabled = 0;
    form.userName = "ignored";
    EXPECT_EQ(AcceptMonitorSettings(form, settings), "");
    EXPECT_EQ(settings.m_port, 8100);
    EXPECT_EQ(settings.m_fps, 4);
    EXPECT_EQ(settings.m_hourTable[1][13], 1);
    EXPECT_EQ(settings.m_autoCameraNames[0], "Door");
    // Unticked, a camera no longer starts by the hours.
    EXPECT_EQ(settings.m_autoCameraNames[1], "");
    EXPECT_EQ(settings.m_userName, "");

    SRemoteSettingsForm remote;
    remote.authEnabled = 1;
    remote.userName = "admin";
    EXPECT_EQ(AcceptRemoteSettings(remote, settings),
              "If you enable authorization for Remote Monitoring,you must fill user name and "
              "password.");
    // The refused remote form changes nothing, so authorization stays off as the monitor form left
    // it.
    EXPECT_EQ(settings.m_authEnabled, 0);
    remote.password = "pw";
    remote.allCameras = false;
    remote.cameraList = {"Door"};
    EXPECT_EQ(AcceptRemoteSettings(remote, settings), "");
    EXPECT_EQ(settings.m_authEnabled, 1);
    EXPECT_EQ(settings.m_cameraList, std::vector<std::string>{"Door"});
}

TEST(MonitorSettingsFormTest, IpFilterEntriesAndState) {
    EXPECT_EQ(IpFilterEntry("192.168.1.5"), "1|192.168.1.5");
    EXPECT_EQ(IpFilterEntry(" 010.001.0.9 "), "1|10.1.0.9");
    for (const char* bad :
         {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", "1..2.3", "1.2.3.4 x"}) {
        EXPECT_EQ(IpFilterEntry(bad), "") << bad;
    }
    CRemoteMonitorData settings;
    settings.m_ipList = {"1|10.0.0.1", "1|10.0.0.2"};
    EXPECT_EQ(IpFilterStateText(settings), "At this time, IP Filter is not used.");
    settings.m_ipFilterEnabled = 1;
    EXPECT_EQ(IpFilterStateText(settings),
              "At this time, it will deny the requests from 2 IP addresses.");
    settings.m_ipFilterMode = 2;
    EXPECT_EQ(IpFilterStateText(settings),
              "At this time, it will only accept the requests from 2 IP addresses.");
    EXPECT_EQ(BrowserWayText(6), "Way6: Request once two seconds( for lower speed network)");
}

} // namespace
