/*
 * Tests the controller that switches the camera window between view modes. Each test drives it
 * only through messages sent on an event loop run by a manual clock. The results are read back
 * from the view state, a fake window host, a recording notifier and counted display-refresh
 * callbacks. Each test gets a private temp folder holding copies of the .dat files from the source
 * tree's sysdata folder, so a test may delete or overwrite them freely. One router carries both
 * the switch's and the view state's routes, and every handled message number is recorded so posted
 * messages can be checked after ProcessPending.
 */
#include "app/ViewModeSwitch.h"
#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "app/OutlineFile.h"
#include "app/SlotCameras.h"
#include "app/UserNotifier.h"
#include "app/ViewModes.h"
#include "app/ViewState.h"
#include "base/Clock.h"
#include "support/FakeWindowHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Records each message as "title: text" together with its icon instead of showing it, and answers
// every question with the default passed in, so no test blocks on a dialog.
class CShownNotifier : public CUserNotifier {
public:
    void Show(const std::string& title, const std::string& text, EIcon icon) override {
        m_shown.push_back(title + ": " + text);
        m_icons.push_back(icon);
    }
    bool Ask(const std::string&, const std::string&, bool answer) override { return answer; }
    std::vector<std::string> m_shown;
    std::vector<EIcon> m_icons;
};

class ViewModeSwitchTest : public ::testing::Test {
protected:
    // The process id and the test name keep parallel runs and separate tests apart. For example,
    // test ModesAreChosenByName in process 1234 uses vigilo-viewswitch-1234-ModesAreChosenByName
    // under the temp directory.
    static fs::path TestFolder() {
        return fs::temp_directory_path() /
               ("vigilo-viewswitch-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // m_folder already holds its path here, because member initializers run before the body.
    // Removing it first clears leftovers of an earlier run, since copy_file fails on an existing
    // file.
    ViewModeSwitchTest() {
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        for (const auto& entry : fs::directory_iterator(fs::path(VIGILO_SOURCE_DIR) / "sysdata")) {
            if (entry.path().extension() == ".dat") {
                fs::copy_file(entry.path(), m_folder / entry.path().filename());
            }
        }
        // The window host is set before any switch, so every mode change in a test reaches the
        // fake window.
        m_switch.SetWindowHost(&m_window);
        m_switch.RegisterRoutes(m_router);
        m_view.RegisterRoutes(m_router);
        // Whatever the router returns for a message is what Send returns, so the tests see the
        // switch's own result codes.
        m_loop.SetHandler([this](unsigned message, intptr_t w, intptr_t l) {
            m_handled.push_back(message);
            return m_router.Route(message, w, l);
        });
    }
    ~ViewModeSwitchTest() override { fs::remove_all(m_folder); }

    // The quiet flag travels as the first message argument and the mode code as the second. The
    // tests expect 0 for a mode taken and -1 for a refusal.
    long Switch(int quiet, int code) { return m_loop.Send(kMsgSwitchViewMode, quiet, code); }

    // Members are built in declaration order, so the folder, clock, loop, router, slots and view
    // exist before m_switch is constructed from them.
    fs::path m_folder = TestFolder();
    CManualClock m_clock;
    CEventLoop m_loop{m_clock};
    CMessageRouter m_router;
    CSlotCameras m_slots;
    CViewState m_view{m_slots, m_loop};
    CShownNotifier m_notifier;
    CFakeWindowHost m_window;
    bool m_displayRunning = true;
    int m_displayStops = 0;
    int m_displayStarts = 0;
    // The three callbacks report whether the display refresh runs, stop it and start it. Each one
    // flips m_displayRunning and counts the stops and starts, so tests can see how often a switch
    // restarted the refresh.
    CViewModeSwitch m_switch{m_view, m_notifier, m_loop, m_folder.string(),
                             CViewModeSwitch::SDisplayRefresh{[this] { return m_displayRunning; },
                                                              [this] {
                                                                  ++m_displayStops;
                                                                  m_displayRunning = false;
                                                              },
                                                              [this] {
                                                                  ++m_displayStarts;
                                                                  m_displayRunning = true;
                                                              }}};
    std::vector<unsigned> m_handled;
};

TEST_F(ViewModeSwitchTest, EveryModeSwitchesToItsSizeSkinAndArea) {
    for (const SViewMode& mode : ViewModeTable()) {
        SCOPED_TRACE(mode.name);
        ASSERT_EQ(Switch(0, mode.code), 0);
        EXPECT_EQ(m_switch.CurrentName(), mode.name);
        EXPECT_EQ(m_switch.WindowWidth(), mode.width);
        EXPECT_EQ(m_switch.WindowHeight(), mode.height);
        EXPECT_EQ(m_switch.Skin(), mode.skin);
        EXPECT_EQ(m_view.ViewMode(), mode.code);
        // The outline table is loaded only because a window host is set and the .dat files were
        // copied in.
        EXPECT_FALSE(m_switch.OutlineTable().empty());
        ASSERT_FALSE(m_window.m_applied.empty());
        EXPECT_EQ(m_window.m_applied.back(), mode.name);
        EXPECT_EQ(m_window.m_outlineSize.width, mode.width);
        EXPECT_EQ(m_window.m_outlineSize.height, mode.height);
    }
    EXPECT_TRUE(m_notifier.m_shown.empty());
}

// Switching to mode 7 first makes each fallback a real change, not merely staying on "st", which
// is code 1.
TEST_F(ViewModeSwitchTest, CodesOutsideTheTableSelectTheStandardMode) {
    for (int code : {0, 99, -1}) {
        ASSERT_EQ(Switch(0, 7), 0);
        ASSERT_EQ(Switch(0, code), 0) << code;
        EXPECT_EQ(m_switch.CurrentName(), "st") << code;
        EXPECT_EQ(m_view.ViewMode(), 1) << code;
    }
}

TEST_F(ViewModeSwitchTest, ASmallScreenRefusesTheLargeModesOrFallsBackQuietly) {
    m_window.m_screen = {800, 600};
    struct SCase {
        int code;
        const char* fallback;
    };
    const SCase cases[] = {
        {9, "mult800-4"}, {10, "mult800-9"}, {11, "mult800-16"}, {13, "mult800-1"}, {14, "st"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Each case starts from "4h" (code 5), so a refused switch can be seen to leave mode 5 in
        // place.
        ASSERT_EQ(Switch(0, 5), 0);
        const int stops = m_displayStops;
        const size_t applied = m_window.m_applied.size();
        m_notifier.m_shown.clear();

        // Without the quiet flag a large mode is refused: -1 is returned and exactly one
        // information message is shown.
        EXPECT_EQ(Switch(0, c.code), -1);
        ASSERT_EQ(m_notifier.m_shown.size(), 1u);
        EXPECT_EQ(m_notifier.m_shown[0], "Corvane Webcam Message: The resolution of the screen "
                                         "should be 1024*768 or better.");
        EXPECT_EQ(m_notifier.m_icons[0], CUserNotifier::EIcon::Information);
        // Nothing changed: mode, window, display refresh.
        EXPECT_EQ(m_switch.CurrentName(), "4h");
        EXPECT_EQ(m_view.ViewMode(), 5);
        EXPECT_EQ(m_displayStops, stops);
        EXPECT_EQ(m_window.m_applied.size(), applied);

        // With the quiet flag, the same code is taken as its small-screen counterpart, no further
        // message is shown, and the window receives the counterpart's name both as a fallback and
        // as the applied mode.
        EXPECT_EQ(Switch(1, c.code), 0);
        EXPECT_EQ(m_notifier.m_shown.size(), 1u);
        EXPECT_EQ(m_switch.CurrentName(), c.fallback);
        EXPECT_EQ(m_window.m_fallbacks.back(), c.fallback);
        EXPECT_EQ(m_window.m_applied.back(), c.fallback);
        EXPECT_EQ(m_view.ViewMode(), ViewModeByName(c.fallback)->code);
    }
    // The other modes fit any screen of 800 x 600.
    for (int code : {1, 15, 2, 3, 4, 5, 6, 7, 8, 12}) {
        EXPECT_EQ(Switch(0, code), 0) << code;
    }
}

// The size check is inclusive: exactly 1024 x 768 takes every mode. A screen of 1280 x 767 refuses
// mode 13, so the height is checked on its own as well as the width.
TEST_F(ViewModeSwitchTest, AnExactly1024By768ScreenTakesEveryMode) {
    m_window.m_screen = {1024, 768};
    for (const SViewMode& mode : ViewModeTable()) {
        EXPECT_EQ(Switch(0, mode.code), 0) << mode.name;
        EXPECT_EQ(m_switch.CurrentName(), mode.name);
    }
    m_window.m_screen = {1280, 767};
    EXPECT_EQ(Switch(0, 13), -1);
}

// Going from the 16-grid (code 8) to the three-camera strip (code 2) stops the refresh once and
// starts it once.
TEST_F(ViewModeSwitchTest, GridToStripRestartsTheDisplayRefreshOnce) {
    ASSERT_EQ(Switch(0, 8), 0);
    m_displayStops = m_displayStarts = 0;
    ASSERT_EQ(Switch(0, 2), 0);
    EXPECT_EQ(m_displayStops, 1);
    EXPECT_EQ(m_displayStarts, 1);
    EXPECT_TRUE(m_displayRunning);
    // A stopped refresh is not stopped again, but starts with the new mode.
    m_displayRunning = false;
    ASSERT_EQ(Switch(0, 3), 0);
    EXPECT_EQ(m_displayStops, 1);
    EXPECT_EQ(m_displayStarts, 2);
}

// Mode 4 ("4v") uses skin 639, whose outline is 4vf.dat, so removing that file makes the switch
// fail before anything is applied to the window.
TEST_F(ViewModeSwitchTest, AMissingOutlineFileEndsTheProgramWithItsError) {
    ASSERT_EQ(Switch(0, 3), 0);
    fs::remove(m_folder / "4vf.dat");
    const size_t applied = m_window.m_applied.size();
    EXPECT_EQ(Switch(0, 4), -1);
    const std::string path = (m_folder / "4vf.dat").string();
    EXPECT_EQ(m_switch.LastError(), "Cannot find the system file:" + path +
                                        ".Please check it or run the setup program again.");
    EXPECT_EQ(m_window.m_applied.size(), applied);
    EXPECT_TRUE(m_notifier.m_shown.empty());
    // The exit is posted, and asks nothing.
    m_handled.clear();
    // The exit was posted rather than sent, so it is delivered only here, and it is the only
    // message in the queue.
    m_loop.ProcessPending();
    ASSERT_EQ(m_handled.size(), 1u);
    EXPECT_EQ(m_handled[0], kMsgExit);
}

// stf.dat is the outline of skin 1041, used by "stmini" (code 15). Overwriting it with text makes
// the load fail, and the error names the file.
TEST_F(ViewModeSwitchTest, AnOutlineThatIsNoOutlineIsRefusedLikeAMissingOne) {
    {
        std::ofstream bad(m_folder / "stf.dat", std::ios::binary | std::ios::trunc);
        bad << "not an outline";
    }
    EXPECT_EQ(Switch(0, 15), -1);
    EXPECT_NE(m_switch.LastError().find("stf.dat"), std::string::npos);
}

// The name is passed as a C-string pointer in the second argument. A null pointer and an unknown
// name both give -1 and leave the current mode unchanged.
TEST_F(ViewModeSwitchTest, ModesAreChosenByName) {
    const std::string name = "mult800-9";
    EXPECT_EQ(m_loop.Send(kMsgChooseViewModeByName, 0, reinterpret_cast<intptr_t>(name.c_str())),
              0);
    EXPECT_EQ(m_switch.CurrentName(), "mult800-9");
    EXPECT_EQ(m_switch.ChooseByName("no-such-mode"), -1);
    EXPECT_EQ(m_loop.Send(kMsgChooseViewModeByName, 0, 0), -1);
    EXPECT_EQ(m_switch.CurrentName(), "mult800-9");
}

// With no window host, the outline is never loaded, so deleting mult1024.dat does no harm. The
// mode name changes, the window records nothing, and the refresh is still started once.
TEST_F(ViewModeSwitchTest, WithoutAWindowOnlyTheControllersStateChanges) {
    m_switch.SetWindowHost(nullptr);
    fs::remove(m_folder / "mult1024.dat");
    EXPECT_EQ(Switch(0, 11), 0);
    EXPECT_EQ(m_switch.CurrentName(), "mult1024-16");
    EXPECT_TRUE(m_switch.OutlineTable().empty());
    EXPECT_TRUE(m_window.m_applied.empty());
    EXPECT_EQ(m_displayStarts, 1);
}

// With 16 slots filled in order, the first shown slot is the current slot rounded down to a
// multiple of the cell count. For example, a strip of 3 with current slot 4 gives 4 - 4 % 3 = 3, a
// grid of 9 with slot 10 gives 9, and a grid of 16 with slot 15 gives 0.
TEST_F(ViewModeSwitchTest, TheAreaShowsThePageOfTheCurrentSlot) {
    m_slots.AssignInOrder(16);
    struct SCase {
        int code;
        int current;
        int cells;
        int first;
    };
    const SCase cases[] = {{1, 6, 1, 6},  {2, 4, 3, 3},   {4, 4, 4, 4},   {6, 6, 4, 4},
                           {7, 10, 9, 9}, {8, 15, 16, 0}, {12, 15, 1, 15}};
    for (const SCase& c : cases) {
        ASSERT_EQ(Switch(0, c.code), 0);
        // The current slot is set after the switch, so the page reflects the new cell count.
        m_loop.Send(kMsgSetCurrentSlot, 0, c.current);
        EXPECT_EQ(m_view.CellCount(), c.cells) << c.code;
        EXPECT_EQ(m_view.FirstShownSlot(), c.first) << c.code;
    }
}

// An icon message's number is kMsgStatusIconFirst plus the icon index, and its second argument is
// the slot. Slot 16 is refused with -1, and lighting an icon starts the countdown timer.
TEST_F(ViewModeSwitchTest, StatusIconsStayLitForTenSeconds) {
    EXPECT_EQ(m_loop.Send(kMsgStatusIconFirst + CViewState::kStatusIconMotion, 0, 3), 0);
    EXPECT_EQ(m_loop.Send(kMsgStatusIconLast, 0, 3), 0);
    EXPECT_EQ(m_loop.Send(kMsgStatusIconFirst, 0, 16), -1);
    EXPECT_TRUE(m_loop.IsTimerRunning(kTimerStatusCountdown));
    EXPECT_EQ(m_view.StatusIconSeconds(3, CViewState::kStatusIconMotion), 10);
    // RunFor advances the manual clock and fires whatever timers fall due.
    m_loop.RunFor(4000);
    // Lit again: the ten seconds start over.
    m_loop.Send(kMsgStatusIconFirst, 0, 3);
    m_loop.RunFor(9000);
    // Icon 0 was relit at 4 s, so 9 s later it has 1 second of its 10 left, while icon 7 reads 0.
    EXPECT_EQ(m_view.StatusIconSeconds(3, 0), 1);
    EXPECT_EQ(m_view.StatusIconSeconds(3, 7), 0);
    m_loop.RunFor(1000);
    // One more second empties icon 0, and slot 3 is then marked for redraw.
    EXPECT_EQ(m_view.StatusIconSeconds(3, 0), 0);
    EXPECT_EQ(m_view.RedrawMarks()[3], 1);
}

} // namespace
