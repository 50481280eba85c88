#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/icon_image.hpp"
#include "app/tray_menu.hpp"

namespace ffb {

// The icon in the system tray with its menu. One per process; the program never destroys it,
// because the process ends with the tray loop.
class Tray {
  public:
    virtual ~Tray() = default;

    // Runs the tray loop on the calling thread. `on_start` is called once, on this thread, as
    // soon as the loop runs. Returns after stop(), with the icon taken off the tray; on Linux,
    // SIGINT and SIGTERM (a desktop's log-out) stop it the same way from the moment the tray
    // is made.
    virtual void run(std::function<void(Tray&)> on_start) = 0;
    // Makes the icon visible; it is hidden until then.
    virtual void show() = 0;
    // Safe from any thread: the balloon is shown from the loop's thread.
    virtual void notify(const std::string& message, const std::string& title) = 0;
    // Safe from any thread: the picture is handed to the loop's thread.
    virtual void set_image(IconImage image) = 0;
    // Safe from any thread: ends the loop that run() is in.
    virtual void stop() = 0;
};

// Whether this session can show a tray at all. Decided before anything of the tray facility
// is created, because creating it without a display ends the process.
bool tray_available();

// Creates the icon, hidden, with its picture, tooltip `title` and `menu`; the menu must outlive
// the tray. `on_click` runs on the loop's thread when the icon is clicked as each desktop opens
// a program's window from its icon: a left click on Linux, a double click on Windows (where a
// single one is often a slip on the way to another icon). Call on the thread that will call
// run().
std::unique_ptr<Tray> make_tray(const std::string& name, IconImage image, const std::string& title,
                                const TrayMenu& menu, std::function<void()> on_click);

}  // namespace ffb
