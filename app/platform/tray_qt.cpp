#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMetaObject>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <vector>

#include "app/platform/qt_application.hpp"
#include "app/tray.hpp"

namespace ffb {
namespace {

// QImage does not own foreign pixels, so the copy is made while `image` is still alive.
QIcon to_qicon(const IconImage& image) {
    const QImage view(image.rgba.data(), IconImage::ICON_SIZE, IconImage::ICON_SIZE,
                      IconImage::ICON_SIZE * 4, QImage::Format_RGBA8888);
    return QIcon(QPixmap::fromImage(view.copy()));
}

class QtTray final : public Tray {
  public:
    QtTray(const std::string& name, IconImage image, const std::string& title, const TrayMenu& menu)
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
                                const TrayMenu& menu) {
    return std::make_unique<QtTray>(name, std::move(image), title, menu);
}

}  // namespace ffb
