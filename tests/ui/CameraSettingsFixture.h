#pragma once

// A controller and its main window over Demo Camera devices whose pictures
// the test sets (a grey picture with a block of another grey level), whose
// display clock the test steps, with message boxes answered by the test and
// a sound output that only records what it was asked to play.
#include "alerts/AlertFakes.h"
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "base/Clock.h"
#include "config/SysDataFile.h"
#include "media/GuiApplication.h"
#include "support/DemoCamera.h"
#include "support/ManualTickPacer.h"
#include "ui/MainWindow.h"
#include "ui/QtLoopAdapter.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

// A picture of grey level 90 whose top `blockRows` rows (as a viewer sees
// them) have the grey level `blockLevel`.
class CBlockSource : public CCaptureSource {
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    CBlockSource(const std::atomic<int>& blockLevel, const std::atomic<int>& blockRows)
        : m_level(blockLevel), m_rows(blockRows) {}
    int Open(const std::string&) override {
        SetSize({kWidth, kHeight});
        SetOpened(1);
        return 1;
    }
    int GrabFrameWithSize(uint8_t* buffer, std::size_t bytes, SFrameSize& size) override {
        size = {kWidth, kHeight};
        if (!IsOpened() || bytes < size.Bytes()) {
            return 0;
        }
        for (int row = 0; row < kHeight; ++row) {
            // Stored bottom row first.
            const bool block = kHeight - 1 - row < m_rows.load();
            std::memset(buffer + row * kWidth * 3, block ? m_level.load() : 90, kWidth * 3);
        }
        return 1;
    }
    void Close() override { SetOpened(0); }

private:
    const std::atomic<int>& m_level;
    const std::atomic<int>& m_rows;
};

class CAnsweringNotifier : public CUserNotifier {
public:
    void Show(const std::string& title, const std::string& text, EIcon) override {
        m_shown.push_back(title + ": " + text);
    }
    bool Ask(const std::string& title, const std::string& text, bool) override {
        m_asked.push_back(title + ": " + text);
        return m_answer;
    }
    std::vector<std::string> m_shown;
    std::vector<std::string> m_asked;
    bool m_answer = true;
};

class CameraSettingsFixture : public ::testing::Test {
protected:
    CameraSettingsFixture() {
        TestApplication();
        EnsureGuiApplication();
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        m_clock.SetLocal(2026, 3, 5, 9, 7, 2);
    }
    ~CameraSettingsFixture() override {
        if (m_dlg && !m_dlg->IsClosed()) {
            m_dlg->Exit(false);
        }
        if (m_dlg) {
            m_dlg->SetWindowHost(nullptr);
        }
        m_adapter.reset();
        m_window.reset();
        m_dlg.reset();
        std::filesystem::remove_all(m_folder);
    }

    static std::filesystem::path TestFolder() {
        return std::filesystem::temp_directory_path() /
               ("vigilo-camset-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    void StoreConfig(const std::function<void(CSysData&)>& edit) {
        CSysDataFile file(m_folder.string(), false);
        ASSERT_EQ(file.Load(), 1);
        edit(file.m_sysData);
        ASSERT_EQ(file.Store(), 1);
    }
    CSysData StoredConfig() const {
        CSysDataFile file(m_folder.string(), false);
        EXPECT_EQ(file.Load(), 1);
        return file.m_sysData;
    }

    // The cameras are stored for the controller to load; no demo camera is
    // added to them.
    void Make(const std::vector<CCameraData>& cameras) {
        StoreConfig([&](CSysData& sys) {
            sys.m_general.m_alertOnStartup = 0;
            for (const CCameraData& camera : cameras) {
                sys.AddCamera(camera);
            }
        });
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
        options.devices.sourceFactory = [this](const std::string&) {
            return std::make_unique<CBlockSource>(m_blockLevel, m_blockRows);
        };
        options.localAlerts = [this] {
            SLocalAlertPlatform platform;
            auto sound = std::make_unique<CFakeSoundOutput>();
            m_sound = sound.get();
            platform.soundOutput = std::move(sound);
            return platform;
        };
        m_dlg = std::make_unique<CMainDlg>(options, m_clock, m_notifier);
        m_window = std::make_unique<CMainWindow>(*m_dlg, (m_folder / "window.ini").string());
        m_window->SetScreenSize([] { return SScreenSize{1280, 1024}; });
        m_dlg->SetWindowHost(m_window.get());
        m_adapter = std::make_unique<CQtLoopAdapter>(m_dlg->Loop());
        m_dlg->Initialize();
        Settle();
    }

    void Settle() {
        ProcessEventsUntil([this] { return m_dlg->Loop().PendingCount() == 0; });
        QCoreApplication::processEvents();
    }

    // One tick of the display clock: every refreshed device grabs a picture.
    void DisplayTick() {
        ASSERT_NE(m_pacer, nullptr);
        ASSERT_TRUE(m_pacer->WaitIdle());
        m_pacer->Tick();
        ASSERT_TRUE(m_pacer->WaitIdle());
        Settle();
    }

    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const std::string& line : m_dlg->EventLog().Lines()) {
            texts.push_back(line.substr(line.find('|') + 1));
        }
        return texts;
    }

    std::filesystem::path m_folder = TestFolder();
    CManualClock m_clock;
    CAnsweringNotifier m_notifier;
    std::atomic<int> m_blockLevel{90};
    std::atomic<int> m_blockRows{0};
    CManualPacer* m_pacer = nullptr;
    CFakeSoundOutput* m_sound = nullptr;
    std::unique_ptr<CMainDlg> m_dlg;
    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<CQtLoopAdapter> m_adapter;
};
