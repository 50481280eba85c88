/*
 * Shows a warning in a modal Qt box, or on stderr without a display.
 */
#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "app/qt_application.hpp"
#include "app/single_instance.hpp"

namespace ffb {

void show_warning_box(const char* title, const char* text) {
    if (!display_available()) {
        std::fprintf(stderr, "%s: %s\n", title, text);
        return;
    }
    // A message box needs the QApplication to exist first.
    qt_application();
    QMessageBox::warning(nullptr, QString::fromUtf8(title), QString::fromUtf8(text));
}

}  // namespace ffb
