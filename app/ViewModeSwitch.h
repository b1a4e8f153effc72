#pragma once

#include "app/Component.h"
#include "app/WindowHost.h"
#include "base/AppName.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CEventLoop;
class CUserNotifier;
class CViewState;
struct SViewMode;

// How many camera views a mode's area holds: 1 for the single-camera modes,
// 3 or 4 for the strips, 1, 4, 9 or 16 for the grids.
int ViewCellCount(const SViewMode& mode);

// The controller's side of the view modes: the switch (message 2169, or 2238
// by name), the current mode's name, size and skin, the outline table of its
// skin and the last error. The window itself is the host's to arrange.
class CViewModeSwitch : public CComponent {
public:
    // The display clock, which a switch stops and starts again.
    struct SDisplayRefresh {
        std::function<bool()> isRunning;
        std::function<void()> stop;
        std::function<void()> start;
    };

    static constexpr const char* kScreenTooSmallText =
        "The resolution of the screen should be 1024*768 or better.";
    static constexpr const char* kSkinMissingTitle = "Corvane Vigilo Warning Message";
    static constexpr const char* kSkinMissingText =
        "Read the background image files failed.Please run the setup program again.";

    CViewModeSwitch(CViewState& view, CUserNotifier& notifier, CEventLoop& loop,
                    std::string outlineFolder, SDisplayRefresh display);
    // Where the outline files are: the shipped data folder, else the program
    // folder.
    static std::string OutlineFolder(const std::string& programFolder);

    // Without a window (headless) a switch keeps the mode's name, size and
    // skin and restarts the display clock; there is no screen to check and no
    // outline to cut.
    void SetWindowHost(CWindowHost* host) { m_host = host; }

    // 0 when the mode was applied; -1 when it was refused (screen too small)
    // or the skin's outline file is missing (the program then ends).
    long SwitchView(int quiet, int code);
    // 2238: the mode of that name, as the selection dialog would switch to
    // it; -1 for an unknown name.
    long ChooseByName(std::string_view name);

    const SViewMode& Mode() const { return *m_mode; }
    const std::string& CurrentName() const { return m_name; }
    int WindowWidth() const { return m_width; }
    int WindowHeight() const { return m_height; }
    int Skin() const { return m_skin; }
    // The outline file's values, as read.
    const std::vector<uint16_t>& OutlineTable() const { return m_outlineTable; }
    const std::string& LastError() const { return m_lastError; }

    // 2169 (wParam quiet, lParam code) and 2238 (lParam: the name, a
    // NUL-terminated text that lives for the call, so it is sent, not posted).
    void RegisterRoutes(CMessageRouter& router) override;
    // Copies the shipped outline files the program folder lacks and applies
    // the saved view mode; a missing outline is said and ends the program.
    void Start() override;

private:
    CViewState& m_view;
    CUserNotifier& m_notifier;
    CEventLoop& m_loop;
    std::string m_outlineFolder;
    SDisplayRefresh m_display;
    CWindowHost* m_host = nullptr;
    const SViewMode* m_mode;
    std::string m_name;
    int m_width = 0;
    int m_height = 0;
    int m_skin = 0;
    std::vector<uint16_t> m_outlineTable;
    std::string m_lastError;
};
