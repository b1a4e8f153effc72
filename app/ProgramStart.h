#pragma once

#include <optional>
#include <string>
#include <vector>

class CMainDlg;
class CUserNotifier;

// The vigilo program's start-up and run, without the window: the command
// line, the one-copy lock, the program folder, the exit signals and the
// headless loop. `main` only chooses between the window and none.

struct SProgramArguments {
    std::string programDir;
    bool demo = false;
    bool monitor = false;
    bool alerts = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    bool headless = false;
    // Not in --help: saves a picture of every view mode and of the welcome
    // dialog into this folder, then exits.
    std::string screenshotsDir;
    std::string checkCamera;
    std::string savePicture;
    // Why the command line was refused; "" when it parses.
    std::string error;
};

// The arguments after the program's name.
SProgramArguments ParseProgramArguments(const std::vector<std::string>& arguments);

// The --help text.
extern const char* const kProgramHelp;

// True when $DISPLAY or $WAYLAND_DISPLAY names a display.
bool HasDisplay();

// The commands that end before the controller starts: a refused command
// line (2), --help, --version and --check-camera. nullopt when the program
// goes on to run.
std::optional<int> RunQuickCommand(const SProgramArguments& args, const std::string& version);

// SIGINT and SIGTERM are taken by one thread of the run, which asks the
// controller for an orderly exit. Call before any other thread starts (Qt's
// own included), so that every thread inherits the blocked mask.
void BlockExitSignals();

// What the window adds to a run; a headless run has none.
class CProgramWindow {
public:
    virtual ~CProgramWindow() = default;
    // What ends the program before the window exists, as a message box.
    virtual void SayAtStart(const std::string& text, bool warning) = 0;
    // The message boxes of the controller.
    virtual CUserNotifier& Notifier() = 0;
    // Makes the window for the controller, before the controller starts.
    virtual void Open(CMainDlg& dlg, const std::string& programFolder) = 0;
    // Runs the window until the controller has closed.
    virtual void Run(CMainDlg& dlg) = 0;
};

// Runs Vigilo until it exits: with `window` when there is one, headless
// otherwise. `lockPath` is the one-copy lock file. Returns the exit code.
int RunProgram(const SProgramArguments& args, CProgramWindow* window, const std::string& lockPath);
