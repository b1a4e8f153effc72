#pragma once

// The real controller over one stored camera, in virtual time: a fresh program
// folder, a manual clock, a display clock the test steps and ample free space.
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "files/FreeSpace.h"
#include "media/GuiApplication.h"
#include "support/GreySource.h"
#include "support/ManualTickPacer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

class ControllerFixture : public ::testing::Test {
protected:
    // `tag` names the program folder, so that test programs running side by
    // side never share one.
    explicit ControllerFixture(const std::string& tag) {
        m_folder = std::filesystem::temp_directory_path() /
                   ("vigilo-" + tag + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        m_clock.SetLocal(2026, 3, 5, 9, 7, 2);
        EnsureGuiApplication();
    }
    ~ControllerFixture() override {
        m_dlg.reset();
        std::filesystem::remove_all(m_folder);
    }

    // Stores `camera` with alerts on at start-up, then builds the controller.
    // The device scan finds `platformDevices` (no Demo Camera rows); an empty
    // `sourceFactory` keeps the real capture sources.
    CMainDlg& MakeController(const CCameraData& camera,
                             std::vector<SFoundCaptureDevice> platformDevices = {},
                             CDeviceSet::SourceFactory sourceFactory = {},
                             const std::function<void(CSysData&)>& adjust = {}) {
        CSysDataFile file(m_folder.string(), false);
        file.m_sysData.m_general.m_alertOnStartup = 1;
        file.m_sysData.AddCamera(camera);
        if (adjust) {
            adjust(file.m_sysData);
        }
        EXPECT_EQ(file.Store(), 1);

        SMainDlgOptions options;
        options.programFolder = m_folder.string();
        options.autostartConfigHome = (m_folder / "config").string();
        options.devices.platformScan = [platformDevices](SCaptureDeviceInfo(&table)[kSlotCount],
                                                         bool, int* errorCode) {
            return ScanCaptureDevices(table, platformDevices, false, errorCode);
        };
        options.devices.sourceFactory = std::move(sourceFactory);
        options.devices.displayClock = [this] {
            auto pacer = std::make_unique<CManualPacer>();
            m_pacer = pacer.get();
            return std::make_unique<CPeriodicThread>(std::move(pacer));
        };
        options.localAlerts = [] {
            SLocalAlertPlatform platform;
            platform.freeSpace = std::make_unique<CFakeFreeSpace>(int64_t{1} << 40);
            return platform;
        };
        m_dlg = std::make_unique<CMainDlg>(options, m_clock, m_notifier);
        return *m_dlg;
    }

    bool Logged(const std::string& text) const {
        for (const std::string& line : m_dlg->EventLog().Lines()) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::filesystem::path m_folder;
    CManualClock m_clock;
    CSilentNotifier m_notifier;
    CManualPacer* m_pacer = nullptr;
    std::unique_ptr<CMainDlg> m_dlg;
};
