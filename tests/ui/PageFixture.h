#pragma once

// The real controller, without its window, for the camera settings pages:
// Demo Camera devices whose display clock the test steps, a notifier that
// records the boxes instead of showing them, and stand-ins for the sound
// card, the desktop's URL handler and the program launcher.
#include "alerts/AlertFakes.h"
#include "alerts/ProcessLauncher.h"
#include "app/MainDlg.h"
#include "files/FreeSpace.h"
#include "media/GuiApplication.h"
#include "support/ManualTickPacer.h"
#include "ui/QtLoopAdapter.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

class CRecordingNotifier : public CUserNotifier {
public:
    struct SBox {
        std::string title;
        std::string text;
        EIcon icon;
    };
    void Show(const std::string& title, const std::string& text, EIcon icon) override {
        m_boxes.push_back({title, text, icon});
    }
    bool Ask(const std::string&, const std::string&, bool) override { return true; }

    std::vector<SBox> m_boxes;
};

class CFakeLauncher : public CProcessLauncher {
public:
    bool Launch(const std::string& program, const std::vector<std::string>& args, pid_t*) override {
        m_started.push_back({program, args});
        return m_succeeds;
    }
    struct SStart {
        std::string program;
        std::vector<std::string> args;
    };
    std::vector<SStart> m_started;
    bool m_succeeds = true;
};

class PageFixture : public ::testing::Test {
protected:
    PageFixture() {
        TestApplication();
        EnsureGuiApplication();
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        m_clock.SetLocal(2026, 3, 5, 9, 7, 2);
    }
    ~PageFixture() override {
        if (m_dlg && !m_dlg->IsClosed()) {
            m_dlg->Exit(false);
        }
        m_adapter.reset();
        m_dlg.reset();
        std::filesystem::remove_all(m_folder);
    }

    // A controller over one Demo Camera in slot 0, with a frame in its buffer.
    void Make() {
        SMainDlgOptions options;
        options.programFolder = m_folder.string();
        options.demo = true;
        options.autostartConfigHome = (m_folder / "config").string();
        options.devices.platformScan = [](SCaptureDeviceInfo(&table)[kSlotCount], bool withDemo,
                                          int* errorCode) {
            return ScanCaptureDevices(table, {}, withDemo, errorCode);
        };
        options.devices.displayClock = [this] {
            auto pacer = std::make_unique<CManualPacer>();
            m_pacer = pacer.get();
            return std::make_unique<CPeriodicThread>(std::move(pacer));
        };
        options.localAlerts = [this] {
            SLocalAlertPlatform platform;
            platform.freeSpace = std::make_unique<CFakeFreeSpace>(int64_t{1} << 40);
            auto sound = std::make_unique<CFakeSoundOutput>();
            m_sound = sound.get();
            platform.soundOutput = std::move(sound);
            auto opener = std::make_unique<CFakeUrlOpener>();
            m_opener = opener.get();
            platform.urlOpener = std::move(opener);
            auto launcher = std::make_unique<CFakeLauncher>();
            m_launcher = launcher.get();
            platform.launcher = std::move(launcher);
            return platform;
        };
        m_dlg = std::make_unique<CMainDlg>(options, m_clock, m_notifier);
        m_adapter = std::make_unique<CQtLoopAdapter>(m_dlg->Loop());
        m_dlg->Initialize();
        Settle();
        ASSERT_NE(m_pacer, nullptr);
        ASSERT_TRUE(m_pacer->WaitIdle());
        m_pacer->Tick();
        ASSERT_TRUE(m_pacer->WaitIdle());
        Settle();
    }

    void Settle() {
        ProcessEventsUntil([this] { return m_dlg->Loop().PendingCount() == 0; });
        QCoreApplication::processEvents();
    }

    bool Logged(const std::string& text) const {
        for (const std::string& line : m_dlg->EventLog().Lines()) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::filesystem::path m_folder =
        std::filesystem::temp_directory_path() /
        ("vigilo-pages-" + std::to_string(getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    CManualClock m_clock;
    CRecordingNotifier m_notifier;
    CManualPacer* m_pacer = nullptr;
    CFakeSoundOutput* m_sound = nullptr;
    CFakeUrlOpener* m_opener = nullptr;
    CFakeLauncher* m_launcher = nullptr;
    std::unique_ptr<CMainDlg> m_dlg;
    std::unique_ptr<CQtLoopAdapter> m_adapter;
};
