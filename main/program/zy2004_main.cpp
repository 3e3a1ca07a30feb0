// zy2004: the main program.

#include "core/program_start.h"
#include "core/program_version.h"
#include "core/records.h"
#include "core/user_folder.h"
#include "program/main_program_ui.h"
#include "settings/restore_test_hook_ui.h"
#include "widgets/qt_chinese_ui.h"
#include "widgets/qt_desktop_ui.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zy2004 %s\n", zy::kVersionText);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(
                "usage: zy2004 [--version | --help]\n"
                "The tariff desk. Its command-line companion is zytool (zytool --help).\n");
            return 0;
        }
    }
    zy::NoDisplayGuard noDisplay("zy2004");
    QApplication app(argc, argv);
    noDisplay.release();
    QApplication::setApplicationName(QStringLiteral("zy2004"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zy2004"));  // the menu entry, for task bars
    zy::UseTraditionalChinese(app);
    zy::QtDesktop desktop;
    const zy::ProgramFolder folder = zy::ChooseProgramFolder(QCoreApplication::applicationDirPath());
    if (!folder.error.isEmpty()) {
        desktop.message(zy::kAppTitle, folder.error, zy::MessageIcon::Critical);
        return 1;
    }
    zy::MainProgram program(folder.folder, desktop);
    if (!program.start()) return 0;
    program.context().endProgram = [] { QCoreApplication::exit(0); };
    // Closing a main window must not end the run by itself: the unload handler does.
    app.setQuitOnLastWindowClosed(false);
    zy::RunRestoreTestHook(program.context());
    return app.exec();
}
