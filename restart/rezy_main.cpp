// rezy: shows a short notice, then starts the main program again from its own folder.

#include "restart_window.h"

#include <QApplication>
#include <QLockFile>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();

    // A second rezy ends at once instead of starting the main program twice.
    QLockFile lock(rezy::LockPath(folder));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 0;

    rezy::FrmRestart window(folder, 4800);
    QObject::connect(&window, &rezy::FrmRestart::finishedRestart, &app, [] { QCoreApplication::exit(0); });
    window.show();
    window.repaint();
    return app.exec();
}
