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
#include "ui/UiFixture.h"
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

class PageFixture : public UiFixture {
protected:
    PageFixture() {
        m_withWindow = false;
        m_clock.SetLocal(2026, 3, 5, 9, 7, 2);
    }
    ~PageFixture() override { Shutdown(); }

    CUserNotifier& Notifier() override { return m_notifier; }
    void AdjustOptions(SMainDlgOptions& options) override {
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
    }

    // A controller over one Demo Camera in slot 0, with a frame in its buffer.
    void Make() {
        UiFixture::Make();
        DisplayTick();
    }

    bool Logged(const std::string& text) const {
        for (const std::string& line : m_dlg->EventLog().Lines()) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    CRecordingNotifier m_notifier;
    CFakeSoundOutput* m_sound = nullptr;
    CFakeUrlOpener* m_opener = nullptr;
    CFakeLauncher* m_launcher = nullptr;
};
