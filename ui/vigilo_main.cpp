// The vigilo program: the controller with its loop, in the main window when
// a display is there, headless otherwise.
#include "app/CameraCheck.h"
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "app/MonitoringService.h"
#include "app/MotionReport.h"
#include "app/ProgramFolder.h"
#include "base/InstanceLock.h"
#include "base/Utf8.h"
#include "media/GuiApplication.h"
#include "ui/MainWindow.h"
#include "ui/QtLoopAdapter.h"
#include "ui/QtNotifier.h"
#include "ui/Screenshots.h"

#include <QApplication>
#include <QMessageBox>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

constexpr unsigned kTimerMotionReport = 1100;

void PrintHelp() {
    std::puts("Usage: vigilo [options]\n"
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
              "  --version          show the version");
}

struct SArguments {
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
    std::string error;
};

SArguments ParseArguments(int argc, char** argv) {
    SArguments args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--program-dir") {
            if (i + 1 >= argc) {
                args.error = "--program-dir needs a folder";
                return args;
            }
            args.programDir = argv[++i];
        } else if (arg.rfind("--program-dir=", 0) == 0) {
            args.programDir = arg.substr(std::strlen("--program-dir="));
        } else if (arg == "--headless") {
            args.headless = true;
        } else if (arg == "--screenshots") {
            if (i + 1 >= argc) {
                args.error = "--screenshots needs a folder";
                return args;
            }
            args.screenshotsDir = argv[++i];
        } else if (arg == "--check-camera" || arg == "--save") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                args.error = arg + (arg == "--save" ? " needs a file" : " needs a number or a URL");
                return args;
            }
            (arg == "--save" ? args.savePicture : args.checkCamera) = argv[++i];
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
            return args;
        }
    }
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

// What ends the program before its window exists: on standard error, and
// in a message box when there is a display.
void SayAtStart(bool gui, const std::string& text, QMessageBox::Icon icon) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (gui) {
        QMessageBox box(icon, "Corvane Webcam Message", QString::fromStdString(text),
                        QMessageBox::Ok);
        box.exec();
    }
}

} // namespace

int main(int argc, char** argv) {
    SArguments args = ParseArguments(argc, argv);
    if (!args.error.empty()) {
        std::fprintf(stderr, "vigilo: %s (see --help)\n", args.error.c_str());
        return 2;
    }
    if (args.help) {
        PrintHelp();
        return 0;
    }
    if (args.version) {
        std::printf("vigilo %s\n", VIGILO_VERSION);
        return 0;
    }

    if (!args.checkCamera.empty()) {
        const SCameraCheck check =
            CheckCamera(ProgramFolder(args.programDir), args.checkCamera, args.savePicture);
        std::fprintf(check.m_exitCode == 0 ? stdout : stderr, "%s\n",
                     EscapeForTerminal(check.m_text).c_str());
        return check.m_exitCode;
    }

    bool gui = !args.headless && HasDisplay();
    if (!gui && !args.screenshotsDir.empty()) {
        std::fprintf(stderr, "vigilo: --screenshots needs a display\n");
        return 2;
    }

    // SIGINT and SIGTERM are taken by one thread that asks the controller for an
    // orderly exit; every other thread (started later) inherits the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // The window's application comes first: the captions' text drawing
    // (EnsureGuiApplication) then uses it instead of making its own.
    std::unique_ptr<QApplication> app;
    if (gui) {
        // A display that cannot be reached (a dead X server, a stale
        // $DISPLAY) ends Qt's start-up; with "offscreen" last in the list
        // the program runs headless instead.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                           ? "xcb;offscreen"
                                           : "wayland;xcb;offscreen");
        }
        app = std::make_unique<QApplication>(argc, argv);
        // Hidden to the notification area the window is no longer visible;
        // only the controller's exit ends the program.
        app->setQuitOnLastWindowClosed(false);
        if (QGuiApplication::platformName() == "offscreen" && args.screenshotsDir.empty()) {
            std::fprintf(stderr, "vigilo: cannot open the display; running headless\n");
            gui = false;
        }
    }

    CInstanceLock lock(CInstanceLock::DefaultPath());
    switch (lock.Acquire()) {
    case CInstanceLock::EResult::Acquired:
        break;
    case CInstanceLock::EResult::HeldElsewhere:
        SayAtStart(gui, CInstanceLock::AnotherInstanceText(CMainDlg::kAppName),
                   QMessageBox::Information);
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
    CQtNotifier qtNotifier;
    CUserNotifier& notifier = gui ? static_cast<CUserNotifier&>(qtNotifier) : stderrNotifier;
    CMainDlg dlg(options, clock, notifier);
    if (dlg.SysDataFile().LastOutcome() == CSysDataFile::unreadable) {
        // Running on defaults would replace the user's settings at exit.
        SayAtStart(gui,
                   "vigilo: cannot read the settings file (" +
                       EscapeForTerminal(dlg.SysDataFile().LastError()) +
                       "); exiting without changing anything",
                   QMessageBox::Warning);
        return 1;
    }
    std::fprintf(stderr, "Vigilo: program folder %s\n",
                 EscapeForTerminal(options.programFolder).c_str());

    std::thread signalThread([&] {
        int signal = 0;
        sigwait(&signals, &signal);
        // wParam 1: exit without asking.
        dlg.Loop().Post(kMsgExit, 1, 0);
    });

    // Captions need a Qt GUI application; headless it is Qt's offscreen one.
    EnsureGuiApplication();
    std::unique_ptr<CMainWindow> window;
    if (gui) {
        window = std::make_unique<CMainWindow>(
            dlg, (std::filesystem::path(options.programFolder) / "window.ini").string());
        qtNotifier.SetParent(window.get());
        dlg.SetWindowHost(window.get());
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
    if (!gui && (args.alerts || args.monitor) && dlg.SysData().GetCameraCount() == 0) {
        std::fprintf(stderr, "Vigilo: no camera is set up, so nothing is watched or served; "
                             "add cameras with vigilo-config (see vigilo(1))\n");
    }
    // The console's view of the cameras; the window shows them itself.
    CMotionReport report(dlg);
    if (!args.quiet && !gui) {
        dlg.Loop().StartTaskTimer(kTimerMotionReport, 1000, [&] { report.Report(); });
    }
    if (gui) {
        CQtLoopAdapter adapter(dlg.Loop(), [&] {
            if (dlg.IsClosed()) {
                window->ControllerClosed();
                app->quit();
            }
        });
        std::unique_ptr<CScreenshots> screenshots;
        if (!args.screenshotsDir.empty()) {
            screenshots = std::make_unique<CScreenshots>(dlg, *window, args.screenshotsDir);
            screenshots->Start();
        }
        if (!dlg.IsClosed()) {
            app->exec();
        }
        if (!dlg.IsClosed()) {
            dlg.Exit(false);
        }
        dlg.SetWindowHost(nullptr);
    } else {
        dlg.Loop().Run();
    }
    if (!dlg.ViewModes().LastError().empty()) {
        std::fprintf(stderr, "vigilo: %s\n",
                     EscapeForTerminal(dlg.ViewModes().LastError()).c_str());
    }

    // Wake the signal thread when the exit came from elsewhere.
    pthread_kill(signalThread.native_handle(), SIGTERM);
    signalThread.join();
    std::fprintf(stderr, "Vigilo: exited\n");
    return 0;
}
