#pragma once
// A main window that waits in the system tray while minimised: it hides, its tray icon shows,
// and a click on the icon brings the window back. Without a tray the window simply minimises.

#include <QObject>
#include <QString>

class QSystemTrayIcon;
class QWidget;

namespace zy {

class WindowTray : public QObject {
    Q_OBJECT
public:
    WindowTray(QWidget* window, const QString& tip);

    // Null until the window first went to the tray.
    QSystemTrayIcon* icon() const { return icon_; }
    // Takes the icon out of the tray (when the window is unloaded).
    void remove();
    void restore();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toTray();

    QWidget* window_;
    QString tip_;
    QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace zy
