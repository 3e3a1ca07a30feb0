// rezy: shows a short notice, then starts the main program again from its own folder.

#include "restart_window.h"

#include "core/program_start.h"

#include <QApplication>
#include <QLockFile>

int main(int argc, char** argv)
{
    zy::NoDisplayGuard noDisplay("rezy");
    QApplication app(argc, argv);
    noDisplay.release();
    const QString folder = QCoreApplication::applicationDirPath();

    // A second rezy ends at once instead of starting the main program twice.
    std::unique_ptr<QLockFile> lock;
    if (!zy::AcquireInstanceLock(rezy::LockPath(folder), lock)) return 0;

    rezy::FrmRestart window(folder, 4800);
    QObject::connect(&window, &rezy::FrmRestart::finishedRestart, &app, [] { QCoreApplication::exit(0); });
    window.show();
    window.repaint();
    return app.exec();
}
