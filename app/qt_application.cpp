#include "app/qt_application.hpp"

#include <QApplication>

#include <cstdlib>

namespace ffb {

bool display_available() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

QApplication& qt_application() {
    // Qt keeps references to argc and argv for the application's life.
    static int argc = 1;
    static char name[] = "ffb_tray";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the process ends with _Exit while workers may still be running.
    static QApplication* app = [] {
        auto* created = new QApplication(argc, argv);
        // Closing the message box or the menu must never end the tray loop.
        QApplication::setQuitOnLastWindowClosed(false);
        return created;
    }();
    return *app;
}

}  // namespace ffb
