// zy2004: the main program.

#include "core/main_ui.h"
#include "core/program_start.h"
#include "core/qt_desktop_ui.h"
#include "settings/restore_test_hook_ui.h"

#include <QApplication>

int main(int argc, char** argv)
{
    zy::NoDisplayGuard noDisplay("zy2004");
    QApplication app(argc, argv);
    noDisplay.release();
    QApplication::setApplicationName(QStringLiteral("zy2004"));
    zy::QtDesktop desktop;
    zy::MainProgram program(QCoreApplication::applicationDirPath(), desktop);
    if (!program.start())
        return 0;
    program.context().endProgram = [] { QCoreApplication::exit(0); };
    // Closing a main window must not end the run by itself: the unload handler does.
    app.setQuitOnLastWindowClosed(false);
    zy::RunRestoreTestHook(program.context());
    return app.exec();
}
