#pragma once

class QApplication;

namespace ffb {

// Whether X11 or Wayland is reachable by name. Without one, creating the QApplication would
// end the process, so this is asked first.
bool display_available();

// The process's one QApplication, created on the first call; call only when
// display_available() and only from the main thread.
QApplication& qt_application();

}  // namespace ffb
