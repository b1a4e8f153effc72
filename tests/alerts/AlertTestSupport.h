#pragma once

#include "alerts/AlertFakes.h"
#include "alerts/LocalAlerts.h"
#include "alerts/SpawnLauncher.h"
#include "config/SysData.h"
#include "log/EventLog.h"
#include "media/GuiApplication.h"
#include "media/MediaTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>

// A program folder with one local camera, "Door", in slot 0 on device 0, a
// volume with plenty of room, a sound output that only listens, a URL opener
// that only records, the real process launcher.
class AlertsTest : public ::testing::Test {
protected:
    AlertsTest() : m_sys(m_root.Path()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        EnsureGuiApplication();
        m_log.SetClock(&m_clock);
        m_slots.fill(-1);
        m_sys.m_general.CreateFolders();
        CCameraData door;
        door.m_name = "Door";
        door.m_type = "webcam";
        door.m_captureIndex = 0;
        door.m_snapshotSize = 1;
        m_slots[0] = m_sys.AddCamera(door);
    }

    CCameraData& Door() { return m_sys.GetCamera(0); }

    // Gives device 0 a source with a grey picture of `size`.
    CCaptureSource& AttachGrey(SFrameSize size = {320, 240}) {
        return m_devices.Attach(0, std::make_unique<CStillSource>(
                                       SolidFrame(size.width, size.height, 90, 90, 90), size));
    }

    // The log's texts without their time stamps.
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const std::string& line : m_log.Lines())
            texts.push_back(line.substr(line.find('|') + 1));
        return texts;
    }

    CScratchFolder m_root;
    CManualClock m_clock;
    CSysData m_sys;
    std::array<int, kSlotCount> m_slots{};
    CEventLog m_log;
    CFakeFreeSpace m_space{int64_t{1} << 30};
    CFakeSoundOutput m_output;
    CSoundPlayer m_player{m_output};
    CSpawnLauncher m_launcher;
    CFakeUrlOpener m_opener;
    CTestDevices m_devices;
    CFakeIpFetcher m_ip;
    CLocalAlerts m_alerts{SLocalAlertServices{m_sys, m_slots, m_root.Path(), m_log, m_clock,
                                              m_space, m_player, m_launcher, m_opener, m_devices,
                                              m_ip}};
};
