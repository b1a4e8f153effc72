#include "media/GuiApplication.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <mutex>
#include <unistd.h>

bool EnsureGuiApplication() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Qt's GUI thread is the one that makes the application: never a
        // recording or web thread that happens to draw first.
        if (QCoreApplication::instance() != nullptr || ::gettid() != ::getpid())
            return;
        // The application keeps pointers to argc and argv for its whole life,
        // and it lives until the process ends.
        static int argc = 3;
        static char name[] = "vigilo";
        static char platformOption[] = "-platform";
        static char platform[] = "offscreen";
        static char* argv[] = {name, platformOption, platform, nullptr};
        new QGuiApplication(argc, argv);
    });
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
