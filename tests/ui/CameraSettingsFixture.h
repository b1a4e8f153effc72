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
#include "ui/UiFixture.h"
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

class CameraSettingsFixture : public UiFixture {
protected:
    CameraSettingsFixture() { m_clock.SetLocal(2026, 3, 5, 9, 7, 2); }
    ~CameraSettingsFixture() override { Shutdown(); }

    CUserNotifier& Notifier() override { return m_notifier; }
    void AdjustOptions(SMainDlgOptions& options) override {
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
        UiFixture::Make();
    }

    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const std::string& line : m_dlg->EventLog().Lines()) {
            texts.push_back(line.substr(line.find('|') + 1));
        }
        return texts;
    }

    CAnsweringNotifier m_notifier;
    std::atomic<int> m_blockLevel{90};
    std::atomic<int> m_blockRows{0};
    CFakeSoundOutput* m_sound = nullptr;
};
