/*
 * Parses the command line, answers the commands that finish at once, and runs the controller
 * either behind a window or headless. RunProgram keeps a fixed order. First the exit signals are
 * blocked and the one-copy lock is taken. Next the program folder is created and recorded in the
 * lock, and the controller is built and its settings checked. Then a signal thread waits for
 * SIGINT or SIGTERM while the window or the event loop runs. At the end that thread is woken with
 * SIGTERM and joined before the exit code is returned.
 */
#include "app/ProgramStart.h"

#include "app/AlertServices.h"
#include "app/CameraCheck.h"
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "app/MonitoringService.h"
#include "app/MotionReport.h"
#include "app/ProgramFolder.h"
#include "base/Clock.h"
#include "base/InstanceLock.h"
#include "base/ThreadName.h"
#include "base/Utf8.h"
#include "media/GuiApplication.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pthread.h>
#include <thread>

namespace {

// Task timer id of the once-a-second console motion report. It is started on the controller's loop
// only when headless and without --quiet.
constexpr unsigned kTimerMotionReport = 1100;

// Blocking and the signal thread's sigwait both use this one set, so every signal that is blocked
// is also the one waited for.
sigset_t ExitSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// An option that takes the next argument: false, with the refusal, when it
// is missing.
bool TakeValue(const std::vector<std::string>& arguments, std::size_t& i, std::string& value,
               bool allowEmpty, const std::string& refusal, std::string& error) {
    // The value is missing when i + 1 runs past the end, or when it is empty and not allowed. For
    // example, "--save" "" is refused, while "--program-dir" "" is accepted. On success, i moves
    // onto the value so the loop skips it.
    if (i + 1 >= arguments.size() || (!allowEmpty && arguments[i + 1].empty())) {
        error = refusal;
        return false;
    }
    value = arguments[++i];
    return true;
}

// What ends the program before its window exists: on standard error, and
// in a message box when there is a window.
void SayAtStart(CProgramWindow* window, const std::string& text, bool warning) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (window != nullptr) {
        window->SayAtStart(text, warning);
    }
}

} // namespace

const char* const kProgramHelp =
    "Usage: vigilo [options]\n"
    "\n"
    "  --program-dir DIR  keep the configuration, logs and recordings in DIR\n"
    "  --headless         run without windows (also chosen without a display)\n"
    "  --demo             offer the Demo Camera devices; a first start adds one\n"
    "  --alerts           start the alert services of every camera at start-up\n"
    "  --monitor          start Remote Video Monitoring for every camera at start-up\n"
    "  --quiet            do not print the cameras' motion ratios (headless)\n"
    "  --check-camera N|URL\n"
    "                     try network camera N of the settings (or the URL) once\n"
    "                     and tell whether it gives a picture; then exit\n"
    "  --save FILE        with --check-camera: write the picture to FILE (JPEG)\n"
    "  --help             show this help\n"
    "  --version          show the version";

SProgramArguments ParseProgramArguments(const std::vector<std::string>& arguments) {
    SProgramArguments args;
    // The "--program-dir=DIR" form takes its value from the same argument. An empty DIR after "="
    // is kept, as it is for the spaced form.
    const std::string programDirEquals = "--program-dir=";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        bool taken = true;
        if (arg == "--program-dir") {
            taken = TakeValue(arguments, i, args.programDir, true, "--program-dir needs a folder",
                              args.error);
        } else if (arg.rfind(programDirEquals, 0) == 0) {
            args.programDir = arg.substr(programDirEquals.size());
        } else if (arg == "--headless") {
            args.headless = true;
        } else if (arg == "--screenshots") {
            taken = TakeValue(arguments, i, args.screenshotsDir, true,
                              "--screenshots needs a folder", args.error);
        } else if (arg == "--check-camera") {
            taken = TakeValue(arguments, i, args.checkCamera, false,
                              "--check-camera needs a number or a URL", args.error);
        } else if (arg == "--save") {
            taken =
                TakeValue(arguments, i, args.savePicture, false, "--save needs a file", args.error);
        } else if (arg == "--demo") {
            args.demo = true;
        } else if (arg == "--alerts") {
            args.alerts = true;
        } else if (arg == "--monitor") {
            args.monitor = true;
        } else if (arg == "--quiet") {
            args.quiet = true;
        } else if (arg == "--help" || arg == "-h") {
            args.help = true;
        } else if (arg == "--version") {
            args.version = true;
        } else {
            args.error = "unknown option " + arg;
            taken = false;
        }
        // The first refusal stops parsing, so args.error names that first problem and the later
        // arguments are never read.
        if (!taken) {
            return args;
        }
    }
    // Checked after the loop, because --check-camera may come after --save.
    if (!args.savePicture.empty() && args.checkCamera.empty()) {
        args.error = "--save goes with --check-camera";
    }
    return args;
}

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return true;
        }
    }
    return false;
}

// A refused command line comes before --help, --help before --version, and all of these before
// --check-camera. For example, "--help --bogus" exits with 2, because the parse stops at --bogus
// with the error set.
std::optional<int> RunQuickCommand(const SProgramArguments& args, const std::string& version) {
    if (!args.error.empty()) {
        std::fprintf(stderr, "vigilo: %s (see --help)\n", args.error.c_str());
        return 2;
    }
    if (args.help) {
        std::puts(kProgramHelp);
        return 0;
    }
    if (args.version) {
        std::printf("vigilo %s\n", version.c_str());
        return 0;
    }
    if (!args.checkCamera.empty()) {
        // The check resolves the folder just as a run would, so --program-dir and $VIGILO_HOME
        // decide whose settings the camera number N refers to. Success prints on stdout and
        // failure on stderr, with the text escaped first.
        const SCameraCheck check =
            CheckCamera(ProgramFolder(args.programDir), args.checkCamera, args.savePicture);
        std::fprintf(check.m_exitCode == 0 ? stdout : stderr, "%s\n",
                     EscapeForTerminal(check.m_text).c_str());
        return check.m_exitCode;
    }
    return std::nullopt;
}

void BlockExitSignals() {
    const sigset_t signals = ExitSignals();
    // The mask is per thread. Threads created after this call inherit it, which is why it must
    // come before any of them starts.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

int RunProgram(const SProgramArguments& args, CProgramWindow* window, const std::string& lockPath) {
    // Blocked here too, so that the signal thread below never lets the
    // process be ended by the SIGTERM that wakes it at the end.
    BlockExitSignals();

    CInstanceLock lock(lockPath);
    // Another running copy ends this run with exit code 1. A lock that cannot be used only prints
    // a warning, and the run goes on unguarded.
    switch (lock.Acquire()) {
    case CInstanceLock::EResult::Acquired:
        break;
    case CInstanceLock::EResult::HeldElsewhere:
        SayAtStart(window, CInstanceLock::AnotherInstanceText(CMainDlg::kAppName), false);
        return 1;
    case CInstanceLock::EResult::Failed:
        std::fprintf(stderr,
                     "vigilo: warning: cannot use the lock file %s; not guarding "
                     "against a second copy\n",
                     lock.Path().c_str());
        break;
    }

    SMainDlgOptions options;
    options.programFolder = ProgramFolder(args.programDir);
    options.programPath = ExecutablePath();
    options.demo = args.demo;
    std::error_code error;
    // An existing folder is no error here. Only a folder that cannot be made stops the run.
    std::filesystem::create_directories(options.programFolder, error);
    if (error) {
        std::fprintf(stderr, "vigilo: cannot create the program folder %s: %s\n",
                     options.programFolder.c_str(), error.message().c_str());
        return 1;
    }
    // vigilo-config refuses to write the SysData.dat of a running copy, which
    // would overwrite it at exit.
    lock.RecordProgramFolder(
        std::filesystem::weakly_canonical(options.programFolder, error).string());

    CRealClock clock;
    CStderrNotifier stderrNotifier;
    // Message boxes go to the window when there is one, otherwise to standard error.
    // stderrNotifier is declared before dlg, so it outlives the controller that refers to it.
    CMainDlg dlg(options, clock, window != nullptr ? window->Notifier() : stderrNotifier);
    // Building the controller has already read the settings file, so its outcome can be tested
    // here, before anything runs.
    if (dlg.SysDataFile().LastOutcome() == CSysDataFile::unreadable) {
        // Running on defaults would replace the user's settings at exit.
        SayAtStart(window,
                   "vigilo: cannot read the settings file (" +
                       EscapeForTerminal(dlg.SysDataFile().LastError()) +
                       "); exiting without changing anything",
                   true);
        return 1;
    }
    std::fprintf(stderr, "Vigilo: program folder %s\n",
                 EscapeForTerminal(options.programFolder).c_str());

    // The thread only posts kMsgExit, so the orderly exit itself runs on the controller's thread.
    // It holds dlg by reference, so it must be joined before dlg goes out of scope. No return
    // stands between its start and that join.
    std::thread signalThread([&dlg] {
        SetThreadName("signals");
        const sigset_t signals = ExitSignals();
        int signal = 0;
        sigwait(&signals, &signal);
        // wParam 1: exit without asking.
        dlg.Loop().Post(kMsgExit, 1, 0);
    });

    // Captions need a Qt GUI application; headless it is Qt's offscreen one.
    EnsureGuiApplication();
    if (window != nullptr) {
        // The window is opened before dlg.Initialize(), as CProgramWindow::Open requires.
        window->Open(dlg, options.programFolder);
    }
    dlg.Initialize();
    if (args.alerts) {
        StartAlertServicesOnEverySlot(dlg.Alerts(), dlg.SlotCameras(), dlg.Loop());
    }
    if (args.monitor) {
        StartMonitoringForOccupiedSlots(dlg.Loop(), dlg.SlotCameras());
    }
    // A service's first start has no camera: say so in its journal instead
    // of running with nothing to watch and no word why.
    if (window == nullptr && (args.alerts || args.monitor) && dlg.SysData().GetCameraCount() == 0) {
        std::fprintf(stderr, "Vigilo: no camera is set up, so nothing is watched or served; "
                             "add cameras with vigilo-config (see vigilo(1))\n");
    }
    // The console's view of the cameras; the window shows them itself.
    CMotionReport report(dlg);
    // The report exists in both modes but is timed only when headless. Its timer lambda captures
    // report by reference, and the report lives until after the loop has stopped.
    if (!args.quiet && window == nullptr) {
        dlg.Loop().StartTaskTimer(kTimerMotionReport, 1000, [&] { report.Report(); });
    }
    if (window != nullptr) {
        window->Run(dlg);
    } else {
        dlg.Loop().Run();
    }
    // View-mode errors are printed only after the window or the loop has finished.
    if (!dlg.ViewModes().LastError().empty()) {
        std::fprintf(stderr, "vigilo: %s\n",
                     EscapeForTerminal(dlg.ViewModes().LastError()).c_str());
    }

    // Wake the signal thread when the exit came from elsewhere.
    pthread_kill(signalThread.native_handle(), SIGTERM);
    // The join must happen before dlg is destroyed at the end of this scope, because the thread
    // refers to it.
    signalThread.join();
    std::fprintf(stderr, "Vigilo: exited\n");
    return 0;
}
