#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMetaObject>
#include <QPixmap>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/qt_application.hpp"
#include "app/tray.hpp"

namespace ffb {
namespace {

// QImage does not own foreign pixels, so the copy is made while `image` is still alive.
QIcon to_qicon(const IconImage& image) {
    const QImage view(image.rgba.data(), IconImage::ICON_SIZE, IconImage::ICON_SIZE,
                      IconImage::ICON_SIZE * 4, QImage::Format_RGBA8888);
    return QIcon(QPixmap::fromImage(view.copy()));
}

// SIGINT and SIGTERM (Ctrl+C, and what a desktop sends at log-out) end the loop as "Sair"
// does. The handler, which may run on any thread, only writes a byte into a socket pair; the
// GUI thread reads it through a notifier.
int quit_signal_sockets[2] = {-1, -1};

void on_quit_signal(int) {
    const int saved_errno = errno;
    const char byte = 1;
    // A full socket already holds a byte, which is all it takes.
    [[maybe_unused]] const ssize_t written = ::write(quit_signal_sockets[0], &byte, 1);
    errno = saved_errno;
}

class QtTray final : public Tray {
  public:
    QtTray(const std::string& name, IconImage image, const std::string& title, const TrayMenu& menu,
           std::function<void()> on_click)
        : app_(qt_application()) {
        icon_.setObjectName(QString::fromStdString(name));
        icon_.setIcon(to_qicon(image));
        icon_.setToolTip(QString::fromStdString(title));
        for (const MenuItem& item : menu) {
            if (item.kind == MenuItemKind::separator) {
                menu_.addSeparator();
                continue;
            }
            QAction* action = menu_.addAction(QString::fromStdString(item.label));
            action->setCheckable(item.kind == MenuItemKind::check);
            // Queued, so that the menu has closed before an action runs (and "Sair" ends the
            // loop from outside the menu's own event handling).
            QObject::connect(
                action, &QAction::triggered, &menu_, [&item] { item.action(); },
                Qt::QueuedConnection);
            if (item.checked)
                checks_.push_back({action, &item});
        }
        // The dashboard changes the same switches, so the marks are read whenever the menu opens.
        QObject::connect(&menu_, &QMenu::aboutToShow, &menu_, [this] {
            for (const auto& [action, item] : checks_)
                action->setChecked(item->checked());
        });
        icon_.setContextMenu(&menu_);
        // Trigger is the left click on every tray host Qt speaks to; a double click also sends
        // one, so the panel opens once for it, not twice.
        QObject::connect(&icon_, &QSystemTrayIcon::activated, &icon_,
                         [on_click = std::move(on_click)](QSystemTrayIcon::ActivationReason why) {
                             if (why == QSystemTrayIcon::Trigger && on_click)
                                 on_click();
                         });
        take_quit_signals();
    }

    void run(std::function<void(Tray&)> on_start) override {
        QTimer::singleShot(0, &icon_, [this, on_start] { on_start(*this); });
        app_.exec();
        icon_.hide();
    }

    void show() override { icon_.show(); }

    void notify(const std::string& message, const std::string& title) override {
        // The force-feedback worker calls this too; the icon belongs to the GUI thread.
        QMetaObject::invokeMethod(
            &icon_,
            [this, message = QString::fromStdString(message),
             title = QString::fromStdString(title)] {
                icon_.showMessage(title, message, QSystemTrayIcon::Information);
            },
            Qt::QueuedConnection);
    }

    void set_image(IconImage image) override {
        // QPixmap and QIcon belong to the GUI thread; the picture travels there by value.
        QMetaObject::invokeMethod(
            &icon_, [this, image = std::move(image)] { icon_.setIcon(to_qicon(image)); },
            Qt::QueuedConnection);
    }

    void stop() override {
        QMetaObject::invokeMethod(
            &icon_, [] { QApplication::quit(); }, Qt::QueuedConnection);
    }

  private:
    struct Check {
        QAction* action;
        const MenuItem* item;
    };

    // Before run() starts any worker; SDL, started by a worker, leaves the signals alone.
    void take_quit_signals() {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0,
                         quit_signal_sockets) != 0)
            return;
        // Owned by the menu, which lives as long as the tray.
        auto* notifier = new QSocketNotifier(quit_signal_sockets[1], QSocketNotifier::Read, &menu_);
        QObject::connect(notifier, &QSocketNotifier::activated, &menu_, [this] {
            char bytes[16];
            while (::read(quit_signal_sockets[1], bytes, sizeof bytes) > 0) {
            }
            stop();
        });
        struct sigaction action {};
        action.sa_handler = on_quit_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
    }

    QApplication& app_;
    QMenu menu_;
    QSystemTrayIcon icon_;
    std::vector<Check> checks_;
};

}  // namespace

bool tray_available() {
    return display_available();
}

std::unique_ptr<Tray> make_tray(const std::string& name, IconImage image, const std::string& title,
                                const TrayMenu& menu, std::function<void()> on_click) {
    return std::make_unique<QtTray>(name, std::move(image), title, menu, std::move(on_click));
}

}  // namespace ffb
