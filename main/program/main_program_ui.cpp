#include "program/main_program_ui.h"

#include "codequery/code_query_window_ui.h"
#include "core/program_start.h"
#include "core/startup.h"
#include "core/startup_limits.h"
#include "core/twips.h"
#include "output/report_output.h"
#include "program/audit_window_ui.h"
#include "program/program_windows_ui.h"
#include "settings/restore_journal.h"
#include "tips/tip_dialog_ui.h"
#include "widgets/qt_desktop_ui.h"
#include "widgets/splash_ui.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocalSocket>

namespace zy {

QString MainProgram::LockPath(const QString& programFolder)
{
    return InstanceLockPath(QStringLiteral("zy2004"), programFolder);
}

QString MainProgram::ShowRequestName(const QString& programFolder)
{
    QString path = LockPath(programFolder);
    if (path.endsWith(QLatin1String(".lock"))) path.chop(5);
    return path.isEmpty() ? QString() : path + QStringLiteral(".socket");
}

namespace {

// The running copy may be busy (a batch between its rows answers events only now and then):
// the request is sent and left; the running copy shows its window when it reads it.
void AskRunningCopyToShow(const QString& name)
{
    if (name.isEmpty()) return;
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::WriteOnly);
    if (!socket.waitForConnected(3000)) return;
    socket.write("show\n");
    socket.waitForBytesWritten(3000);
    socket.disconnectFromServer();
}

}  // namespace

void MainProgram::bringToFront()
{
    QWidget* window = audit_.get();
    if (codeQuery_ && codeQuery_->isVisible() && !(audit_ && audit_->isVisible())) window = codeQuery_.get();
    if (!window) return;
    if (!window->isVisible() && windows_) {
        windows_->showAuditWindow();  // from the tray
        window = audit_.get();
    }
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

MainProgram::MainProgram(QString programFolder, Desktop& desktop, QString userSettingsFile)
{
    app_.programFolder = QDir(programFolder).absolutePath() + QLatin1Char('/');
    app_.desktop = &desktop;
    app_.userSettings = UserSettings(std::move(userSettingsFile));
}

MainProgram::~MainProgram()
{
    showRequests_.reset();  // its requests go to the windows
    // Windows first: they refer to the context.
    app_.mainWindows = nullptr;
    codeQuery_.reset();
    audit_.reset();
}

bool MainProgram::start()
{
    // 1. One instance per user and program folder; a second one ends without a message, after
    // asking the running one to show its window (a user who starts it again is looking for it).
    if (!AcquireInstanceLock(LockPath(app_.programFolder), lock_)) {
        AskRunningCopyToShow(ShowRequestName(app_.programFolder));
        return false;
    }
    if (lock_) {
        const QString name = ShowRequestName(app_.programFolder);
        showRequests_ = std::make_unique<QLocalServer>();
        showRequests_->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(name);  // left by a copy that was killed; the lock is ours now
        if (showRequests_->listen(name)) {
            QObject::connect(showRequests_.get(), &QLocalServer::newConnection, showRequests_.get(), [this] {
                while (QLocalSocket* peer = showRequests_->nextPendingConnection()) {
                    QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
                    auto read = [this, peer] {
                        if (peer->readAll().contains("show")) bringToFront();
                    };
                    QObject::connect(peer, &QLocalSocket::readyRead, peer, read);
                    if (peer->bytesAvailable() > 0) read();
                }
            });
        } else {
            showRequests_.reset();
        }
    }

    Desktop& desktop = *app_.desktop;
    app_.deployment = DeploymentSettings::Read(app_.programFolder);
    RemoveOldWordHandOvers(desktop.now());

    // 3. The splash, painted at once.
    splash_ = std::make_unique<FrmS>(app_.deployment.webSite, app_.deployment.supportMail,
                                     desktop.logicalDpi(), desktop.screenSize());
    splash_->show();
    desktop.processEvents();
    app_.splashStatus = [this](const QString& text) {
        if (splash_) splash_->setStatus(text);
    };

    // A restore that was stopped half-way is undone before anything reads the files.
    if (auto note = FinishInterruptedRestore(app_.programFolder))
        desktop.message(kAppTitle, *note, MessageIcon::Warning);

    // 4. Required files, first missing one only, then end at once.
    if (auto missing = MissingRequiredFile(app_.programFolder)) {
        desktop.message(kAppTitle, *missing, MessageIcon::Critical);
        splash_.reset();
        return false;
    }

    // 5. Window geometry in twips, limited by the screen.
    const double dpi = desktop.logicalDpi();
    const QSize screen = desktop.screenSize();
    const QSize screenTwips(PixelsToTwips(screen.width(), dpi), PixelsToTwips(screen.height(), dpi));
    // An empty, broken or absurd size in the file must still give a window the user can see.
    app_.records.windowGeometry =
        FitWindowGeometry(ReadWindowGeometry(app_.programFolder, screenTwips), screenTwips);

    // 6, 7. The connection and the catalogue cursor; failures show up at the first query.
    app_.db.open(app_.programFolder, app_.deployment.databasePassword);
    try {
        app_.categoryList = app_.db.query(QStringLiteral("select * from list8"));
    } catch (const DbError&) {
    }
    app_.records.auditChoices = ReadAuditChoices(app_.programFolder);

    // 8. Both main windows, loaded but hidden.
    audit_ = std::make_unique<FrmMainhs>(app_);
    codeQuery_ = std::make_unique<FrmMainn>(app_);
    windows_ = std::make_unique<ProgramWindows>(app_, audit_.get(), codeQuery_.get());
    app_.mainWindows = windows_.get();
    if (auto* qt = dynamic_cast<QtDesktop*>(&desktop)) {
        qt->addStatusPanel(audit_->statusPanel(0));
        qt->addStatusPanel(codeQuery_->statusPanel(0));
        qt->setParentWindow(audit_.get());
    }
    audit_->load();
    codeQuery_->load();

    // 9. Ready in both status bars.
    audit_->statusPanel(0)->setText(QStringLiteral("Ready..."));
    codeQuery_->statusPanel(0)->setText(QStringLiteral("Ready..."));

    // 10, 11. Display settings.
    app_.records.displaySettings = ReadDisplaySettings(app_.programFolder);
    FitFontSizes(app_.records.displaySettings);
    audit_->applyDisplaySettings();
    codeQuery_->applyDisplaySettings();

    // 12, 13.
    audit_->show();
    splash_.reset();
    app_.splashStatus = nullptr;

    // 14. The tip of the day, not modal, unless the user switched it off.
    if (ShowTipsAtStartup(app_.userSettings)) FrmTip::showModeless(app_, audit_.get());
    return true;
}

}  // namespace zy
