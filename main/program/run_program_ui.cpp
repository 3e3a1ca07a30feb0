#include "program/run_program_ui.h"

#include "core/program_start.h"
#include "core/program_version.h"
#include "core/records.h"
#include "core/user_folder.h"
#include "program/main_program_ui.h"
#include "widgets/qt_chinese_ui.h"
#include "widgets/qt_desktop_ui.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace zy {

int RunProgram(int argc, char** argv, const std::function<void(MainProgram&)>& started)
{
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zy2004 %s\n", kVersionText);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(
                "usage: zy2004 [--version | --help]\n"
                "The tariff desk. Its command-line companion is zytool (zytool --help).\n");
            return 0;
        }
    }
    NoDisplayGuard noDisplay("zy2004");
    UseTraditionalChineseDates();
    QApplication app(argc, argv);
    noDisplay.release();
    QApplication::setApplicationName(QStringLiteral("zy2004"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zy2004"));  // the menu entry, for task bars
    UseTraditionalChinese(app);
    QtDesktop desktop;
    const ProgramFolder folder = ChooseProgramFolder(QCoreApplication::applicationDirPath());
    if (!folder.error.isEmpty()) {
        desktop.message(kAppTitle, folder.error, MessageIcon::Critical);
        return 1;
    }
    MainProgram program(folder.folder, desktop);
    if (!program.start()) return 0;
    program.context().endProgram = [] { QCoreApplication::exit(0); };
    // Closing a main window must not end the run by itself: the unload handler does.
    app.setQuitOnLastWindowClosed(false);
    if (started) started(program);
    return app.exec();
}

}  // namespace zy
