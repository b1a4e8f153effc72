// The vigilo program: the controller with its loop, in the main window when
// a display is there, headless otherwise.
#include "app/ProgramStart.h"
#include "base/InstanceLock.h"
#include "ui/Look.h"
#include "ui/QtProgramWindow.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const SProgramArguments args =
        ParseProgramArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (const auto code = RunQuickCommand(args, VIGILO_VERSION)) {
        return *code;
    }
    bool gui = !args.headless && HasDisplay();
    if (!gui && !args.screenshotsDir.empty()) {
        std::fprintf(stderr, "vigilo: --screenshots needs a display\n");
        return 2;
    }
    BlockExitSignals();

    // The window's application comes first: the captions' text drawing then
    // uses it instead of making its own.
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
        // Before anything opens, the start-up messages too.
        ApplyDarkLook(*app);
        // Hidden to the notification area the window is no longer visible;
        // only the controller's exit ends the program.
        app->setQuitOnLastWindowClosed(false);
        if (QGuiApplication::platformName() == "offscreen" && args.screenshotsDir.empty()) {
            std::fprintf(stderr, "vigilo: cannot open the display; running headless\n");
            gui = false;
        }
    }
    std::unique_ptr<CQtProgramWindow> window;
    if (gui) {
        window = std::make_unique<CQtProgramWindow>(*app, args.screenshotsDir);
    }
    return RunProgram(args, window.get(), CInstanceLock::DefaultPath());
}
