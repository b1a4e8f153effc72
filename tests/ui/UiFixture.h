#pragma once

// A controller with its real main window on Qt's offscreen platform, over
// Demo Camera devices whose display clock the test steps, in virtual time.
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "base/Clock.h"
#include "media/GuiApplication.h"
#include "support/DemoCamera.h"
#include "support/ManualTickPacer.h"
#include "ui/MainWindow.h"
#include "ui/QtLoopAdapter.h"
#include "ui/QtNotifier.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        TestApplication();
        EnsureGuiApplication();
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    ~UiFixture() override {
        Shutdown();
        std::filesystem::remove_all(m_folder);
    }

    // Ends the controller and the window. A fixture with a notifier of its own
    // calls it first thing in its destructor, while that notifier still lives.
    void Shutdown() {
        if (m_dlg && !m_dlg->IsClosed()) {
            m_dlg->Exit(false);
        }
        if (m_dlg) {
            m_dlg->SetWindowHost(nullptr);
        }
        m_adapter.reset();
        m_window.reset();
        m_dlg.reset();
    }

    // Where the controller's boxes go; fixtures that answer them give their own.
    virtual CUserNotifier& Notifier() {
        return m_useNotifier != nullptr ? *m_useNotifier : m_notifier;
    }
    // A fixture's own stand-ins (sources, alert platform) go in here.
    virtual void AdjustOptions(SMainDlgOptions& options) { (void)options; }

    static std::filesystem::path TestFolder() {
        return std::filesystem::temp_directory_path() /
               ("vigilo-ui-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    void StoreConfig(const std::function<void(CSysData&)>& edit) {
        CSysDataFile file(m_folder.string(), false);
        ASSERT_EQ(file.Load(), 1);
        edit(file.m_sysData);
        ASSERT_EQ(file.Store(), 1);
    }

    static CCameraData Camera(const std::string& name, int device) {
        CCameraData camera = DemoCamera(name, device + 1);
        camera.m_motionSound = 0;
        camera.m_motionSnapshot = 0;
        return camera;
    }

    // With `quarters` every device's source is a CQuarterSource.
    void Make(SScreenSize screen = {1280, 1024}, bool demo = true, bool quarters = false) {
        SMainDlgOptions options;
        options.programFolder = m_folder.string();
        options.demo = demo;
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
        if (quarters) {
            options.devices.sourceFactory = [this](const std::string&) {
                return std::make_unique<CQuarterSource>(m_live);
            };
        }
        if (m_sourceMaker) {
            options.devices.sourceFactory = [this](const std::string&) { return m_sourceMaker(); };
        }
        AdjustOptions(options);
        m_dlg = std::make_unique<CMainDlg>(options, m_clock, Notifier());
        if (m_withWindow) {
            m_window = std::make_unique<CMainWindow>(*m_dlg, (m_folder / "window.ini").string());
            m_window->SetScreenSize([screen] { return screen; });
            m_notifier.SetParent(m_window.get());
            m_dlg->SetWindowHost(m_window.get());
        }
        m_adapter = std::make_unique<CQtLoopAdapter>(m_dlg->Loop());
        m_dlg->Initialize();
        Settle();
    }

    // Lets the loop handle everything posted so far.
    void Settle() {
        ProcessEventsUntil([this] { return m_dlg->Loop().PendingCount() == 0; });
        QCoreApplication::processEvents();
    }

    // One tick of the display clock, then one redraw of the views.
    void DisplayTick() {
        ASSERT_NE(m_pacer, nullptr);
        ASSERT_TRUE(m_pacer->WaitIdle());
        m_pacer->Tick();
        ASSERT_TRUE(m_pacer->WaitIdle());
        Settle();
        if (m_window) {
            m_window->RefreshViews(true);
        }
    }

    std::filesystem::path m_folder = TestFolder();
    CManualClock m_clock;
    CQtNotifier m_notifier;
    // When set before Make(), the controller's boxes and questions go here.
    CUserNotifier* m_useNotifier = nullptr;
    std::atomic<bool> m_live{true};
    // When set, every device's source comes from it.
    std::function<std::unique_ptr<CCaptureSource>()> m_sourceMaker;
    // Off: the controller runs without its window (pages tested on their own).
    bool m_withWindow = true;
    CManualPacer* m_pacer = nullptr;
    std::unique_ptr<CMainDlg> m_dlg;
    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<CQtLoopAdapter> m_adapter;
};
