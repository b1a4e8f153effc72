/*
 * Applies a view mode. It picks the mode by code or name, checks the screen through the window
 * host and records the mode's name, size and skin. It then loads the skin's outline and hands mode
 * and outline to the host, with the display clock stopped during the change. Messages reach it
 * through RegisterRoutes, and Start applies the saved mode once. Without a host, only the stored
 * mode, the view state and the clock are touched.
 */
#include "app/ViewModeSwitch.h"

#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "app/OutlineFile.h"
#include "app/ProgramFolder.h"
#include "app/ShippedData.h"
#include "app/UserNotifier.h"
#include "app/ViewModes.h"
#include "app/ViewState.h"
#include "base/PathJoin.h"

#include <filesystem>
#include <optional>

int ViewCellCount(const SViewMode& mode) {
    const std::string_view name = mode.name;
    switch (mode.area) {
    case EViewArea::Single:
        return 1;
    case EViewArea::Strip:
        // Strips are told apart by the first character of the name: "4v" gives 4, "3h" gives 3.
        return name.front() == '4' ? 4 : 3;
    case EViewArea::Grid: {
        const size_t dash = name.rfind('-');
        // The count is the text after the last dash: "mult800-9" gives 9, "mult1024-16" gives 16;
        // a missing dash or any other text gives 1.
        const std::string_view count = dash == std::string_view::npos ? "" : name.substr(dash + 1);
        return count == "16" ? 16 : count == "9" ? 9 : count == "4" ? 4 : 1;
    }
    }
    return 1;
}

CViewModeSwitch::CViewModeSwitch(CViewState& view, CUserNotifier& notifier, CEventLoop& loop,
                                 std::string outlineFolder, SDisplayRefresh display)
    : m_view(view), m_notifier(notifier), m_loop(loop), m_outlineFolder(std::move(outlineFolder)),
      m_display(std::move(display)), m_mode(&ViewModeForCode(1)), m_name(m_mode->name),
      m_width(m_mode->width), m_height(m_mode->height), m_skin(m_mode->skin) {}

std::string CViewModeSwitch::OutlineFolder(const std::string& programFolder) {
    // The outline files are read where they ship, so an upgraded skin and its
    // outline always come from the same release; a copy without shipped data
    // looks in its program folder.
    const std::string shipped = ShippedSysDataFolder(ExecutablePath());
    return shipped.empty() ? programFolder : shipped;
}

long CViewModeSwitch::SwitchView(int quiet, int code) {
    const SViewMode* mode = &ViewModeForCode(code);
    if (m_host != nullptr && NeedsLargeScreen(code)) {
        const SScreenSize screen = m_host->ScreenSize();
        if (screen.width < kLargeScreenWidth || screen.height < kLargeScreenHeight) {
            // Only quiet 1 takes the fallback. Any other value shows the message and returns -1
            // before the stored mode changes.
            if (quiet != 1) {
                m_notifier.Show(kMessageBoxTitle, kScreenTooSmallText,
                                CUserNotifier::EIcon::Information);
                return -1;
            }
            mode = &SmallScreenFallback(code);
            // The host is told which substitute mode replaced the requested one.
            m_host->ShowFallback(*mode);
        }
    }
    // The mode is stored and passed to the view state before the outline is loaded, so a missing
    // outline still leaves the new mode recorded.
    m_mode = mode;
    m_name = mode->name;
    m_width = mode->width;
    m_height = mode->height;
    m_skin = mode->skin;
    m_view.SetViewMode(mode->code);
    m_view.SetCellCount(ViewCellCount(*mode));

    // The clock is stopped only when it reports running. It is restarted below, after the host has
    // the new outline; on a missing outline it stays stopped while the exit is posted.
    if (m_display.isRunning && m_display.isRunning()) {
        m_display.stop();
    }
    std::optional<COutline> outline;
    if (m_host != nullptr) {
        const std::string path = JoinPath(m_outlineFolder, OutlineFileName(mode->skin));
        std::string error;
        outline = COutline::Load(path, &error);
        if (!outline) {
            // Without its outline the window cannot be shaped: the program
            // ends as the main dialog's OK would end it, with nothing shown.
            m_lastError = "Cannot find the system file:" + path +
                          ".Please check it or run the setup program again.";
            m_outlineTable.clear();
            m_loop.Post(kMsgExit, 1, 0);
            return -1;
        }
        m_outlineTable = outline->Table();
        m_host->ApplyViewMode(*mode, *outline);
    }
    if (m_display.start) {
        m_display.start();
    }
    return 0;
}

long CViewModeSwitch::ChooseByName(std::string_view name) {
    const SViewMode* mode = ViewModeByName(name);
    // Uses quiet 0, so on a small screen a large mode is refused with a message rather than
    // replaced.
    return mode != nullptr ? SwitchView(0, mode->code) : -1;
}

void CViewModeSwitch::RegisterRoutes(CMessageRouter& router) {
    router.Add(kMsgSwitchViewMode, [this](intptr_t wParam, intptr_t lParam) {
        // wParam carries the quiet flag and lParam the mode code.
        return SwitchView(static_cast<int>(wParam), static_cast<int>(lParam));
    });
    router.Add(kMsgChooseViewModeByName, [this](intptr_t, intptr_t lParam) {
        const char* name = reinterpret_cast<const char*>(lParam);
        // A null name answers -1 without a switch.
        return name != nullptr ? ChooseByName(name) : -1L;
    });
}

void CViewModeSwitch::Start() {
    // The saved mode comes back quietly: a screen that has become smaller
    // gets the fallback instead of a message at every start.
    if (SwitchView(1, m_view.ViewMode()) != 0 && !m_lastError.empty()) {
        m_notifier.Show(kSkinMissingTitle, kSkinMissingText, CUserNotifier::EIcon::Information);
    }
}
