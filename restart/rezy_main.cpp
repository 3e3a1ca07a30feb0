// rezy: shows a short notice, then starts the main program again from its own folder.

#include "restart_window.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();

    // A second rezy ends at once instead of starting the main program twice.
    const QByteArray key =
        QCryptographicHash::hash(QDir(folder).canonicalPath().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    QLockFile lock(QDir(QDir::tempPath()).filePath(QStringLiteral("rezy-%1.lock").arg(QString::fromLatin1(key))));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 0;

    rezy::FrmRestart window(folder, 4800);
    QObject::connect(&window, &rezy::FrmRestart::finishedRestart, &app, [] { QCoreApplication::exit(0); });
    window.show();
    window.repaint();
    return app.exec();
}
