#include "restore_driver/restore_test_hook.h"

#include "program/audit_window_ui.h"
#include "settings/options_dialog_ui.h"
#include "widgets/qt_desktop_ui.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

namespace zy {

namespace {

void AppendLine(const QString& path, const QString& line)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(line.toUtf8() + "\n");
}

// The real desktop, except that messages are written to the log instead of being shown.
class LoggingDesktop : public QtDesktop {
public:
    explicit LoggingDesktop(QString log) : log_(std::move(log)) {}
    void message(const QString& title, const QString& text, MessageIcon) override
    {
        const QString oneLine = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\\n"));
        AppendLine(log_, QStringLiteral("message %1: %2").arg(title, oneLine));
    }

private:
    QString log_;
};

}  // namespace

void RunRestoreTestHook(MainProgram& program)
{
    AppContext& app = program.context();
    FrmMainhs* window = program.auditWindow();
    const QString request = qEnvironmentVariable("ZY2004_TEST_RESTORE");
    if (request.isEmpty()) return;
    // Once the event loop runs, so that ending the program works as it does for a user.
    QTimer::singleShot(0, window, [&app, window, request] {
        const QString log = request + QStringLiteral(".log");
        const FontSetting& text = app.records.displaySettings.text;
        AppendLine(log, QStringLiteral("started %1 text font %2 %3")
                            .arg(QCoreApplication::applicationPid())
                            .arg(text.face)
                            .arg(text.size));
        QFile file(request);
        if (!file.open(QIODevice::ReadOnly)) {
            window->close();
            return;
        }
        const QString folder = QString::fromUtf8(file.readAll()).trimmed();
        file.close();
        file.remove();

        Desktop* real = app.desktop;
        LoggingDesktop logging(log);
        app.desktop = &logging;
        FrmOption dialog(app, window);
        dialog.load();
        dialog.chooseFolder = [folder] { return folder; };
        dialog.restore();
        app.desktop = real;
    });
}

}  // namespace zy
