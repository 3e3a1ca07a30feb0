#include "widgets/window_tray_ui.h"

#include "widgets/picture_button_ui.h"

#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace zy {

WindowTray::WindowTray(QWidget* window, const QString& tip) : QObject(window), window_(window), tip_(tip)
{
    window->installEventFilter(this);
}

bool WindowTray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::WindowStateChange && window_->isMinimized() &&
        window_->isVisible())
        toTray();
    return false;
}

void WindowTray::toTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    if (!icon_) {
        icon_ = new QSystemTrayIcon(ProgramIcon(), this);
        icon_->setToolTip(tip_);
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) restore();
        });
    }
    icon_->show();
    // Hiding inside the state change confuses some window managers: after it.
    QTimer::singleShot(0, window_, [w = window_] {
        if (w->isMinimized()) w->hide();
    });
}

void WindowTray::restore()
{
    // Back in the normal state, also when it was maximised before it went to the tray.
    window_->setWindowState(Qt::WindowNoState);
    window_->show();
    window_->activateWindow();
    remove();
}

void WindowTray::remove()
{
    if (icon_) icon_->hide();
}

}  // namespace zy
