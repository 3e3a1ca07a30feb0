// The yardstick of the program's start-up: a bare Qt main window with a status bar, shown,
// painted once and closed, in a process of its own.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(667, 480);
    window.statusBar()->addWidget(new QLabel(QStringLiteral("稅則通查助理工具 Ready...")));
    window.show();
    window.repaint();  // painted, as a splash or main window is before the program goes on
    QTimer::singleShot(0, &app, [&] { window.close(); });
    return app.exec();
}
