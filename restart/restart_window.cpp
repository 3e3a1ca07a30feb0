#include "restart_window.h"

#include "core/program_start.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QScreen>

namespace rezy {

namespace {
int Px(int twips, double dpi)
{
    return static_cast<int>(twips * dpi / 1440.0 + 0.5);
}
}  // namespace

QString MainProgramName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("zy2004.exe");
#else
    return QStringLiteral("zy2004");
#endif
}

QString LockPath(const QString& programFolder)
{
    return zy::InstanceLockPath(QStringLiteral("rezy"), programFolder);
}

FrmRestart::FrmRestart(QString programFolder, int intervalMs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint),
      folder_(std::move(programFolder))
{
    setObjectName(QStringLiteral("FrmRestart"));
    setWindowTitle(QStringLiteral("Tariff Desk 2004"));
    QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    setFixedSize(Px(4905, dpi), Px(735, dpi));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));  // the menu colour of the desktop
    setPalette(pal);
    setAutoFillBackground(true);

    label_ = new QLabel(QStringLiteral("程式將於5秒內自動重新運行，請稍候..."), this);
    label_->setObjectName(QStringLiteral("Label1"));
    QFont f(QStringLiteral("Tahoma"));
    f.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK TC")});
    f.setPointSize(12);
    label_->setFont(f);
    label_->setGeometry(Px(240, dpi), Px(200, dpi), Px(4575, dpi), Px(375, dpi));

    if (screen) {
        const QRect s = screen->geometry();
        move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
    }
    timer_.setObjectName(QStringLiteral("Timer1"));
    timer_.setSingleShot(true);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &FrmRestart::fire);
    timer_.start();
}

void FrmRestart::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmRestart::closeEvent(QCloseEvent* event)
{
    fire();
    event->accept();
}

void FrmRestart::fire()
{
    if (fired_) return;
    fired_ = true;
    timer_.stop();
    const QString program = QDir(folder_).filePath(MainProgramName());
    const bool started = QProcess::startDetached(program, {}, folder_);
    Q_EMIT finishedRestart(started);
}

}  // namespace rezy
