#include "media/GuiApplication.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <mutex>

bool EnsureGuiApplication() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication::instance() != nullptr)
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
