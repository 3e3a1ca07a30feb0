#include "program/main_program_ui.h"

#include "codequery/code_query_window_ui.h"
#include "core/program_start.h"
#include "core/startup.h"
#include "core/startup_limits.h"
#include "core/twips.h"
#include "output/report_output.h"
#include "program/audit_window_ui.h"
#include "settings/restore_journal.h"
#include "tips/tip_dialog_ui.h"
#include "widgets/qt_desktop_ui.h"
#include "widgets/splash_ui.h"

#include <QApplication>
#include <QDir>
#include <QLabel>

namespace zy {

QString MainProgram::LockPath(const QString& programFolder)
{
    return InstanceLockPath(QStringLiteral("zy2004"), programFolder);
}

MainProgram::MainProgram(QString programFolder, Desktop& desktop, QString userSettingsFile)
{
    app_.programFolder = QDir(programFolder).absolutePath() + QLatin1Char('/');
    app_.desktop = &desktop;
    app_.userSettings = UserSettings(std::move(userSettingsFile));
}

MainProgram::~MainProgram()
{
    // Windows first: they refer to the context.
    delete app_.mainn;
    delete app_.mainhs;
}

bool MainProgram::start()
{
    // 1. One instance per user and program folder; a second one ends silently.
    if (!AcquireInstanceLock(LockPath(app_.programFolder), lock_)) return false;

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
    app_.mainhs = new FrmMainhs(app_);
    app_.mainn = new FrmMainn(app_);
    if (auto* qt = dynamic_cast<QtDesktop*>(&desktop)) {
        qt->addStatusPanel(app_.mainhs->statusPanel(0));
        qt->addStatusPanel(app_.mainn->statusPanel(0));
        qt->setParentWindow(app_.mainhs);
    }
    app_.mainhs->load();
    app_.mainn->load();

    // 9. Ready in both status bars.
    app_.mainhs->statusPanel(0)->setText(QStringLiteral("Ready..."));
    app_.mainn->statusPanel(0)->setText(QStringLiteral("Ready..."));

    // 10, 11. Display settings.
    app_.records.displaySettings = ReadDisplaySettings(app_.programFolder);
    FitFontSizes(app_.records.displaySettings);
    app_.mainhs->applyDisplaySettings();
    app_.mainn->applyDisplaySettings();

    // 12, 13.
    app_.mainhs->show();
    splash_.reset();
    app_.splashStatus = nullptr;

    // 14. The tip of the day, not modal, unless the user switched it off.
    if (ShowTipsAtStartup(app_.userSettings)) FrmTip::showModeless(app_, app_.mainhs);
    return true;
}

}  // namespace zy
