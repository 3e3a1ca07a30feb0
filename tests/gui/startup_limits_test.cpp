// A hand-edited settings file must still give a window the user can see and text the user
// can read.

#include "core/startup_limits.h"
#include "core/recording_desktop.h"
#include "program/audit_window_ui.h"
#include "program/main_program_ui.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QPlainTextEdit>

using namespace zy;
using zytest::TempFolder;

TEST(StartupLimits, BadSizesInTheSettingsFileStillGiveAVisibleWindow)
{
    struct Case {
        const char* form;   // the "Form" keys
        const char* fonts;  // font groups
    };
    const Case cases[] = {
        {"wide=\r\nheight=\r\n", ""},
        {"wide=abc\r\nheight=xyz\r\n", ""},
        {"wide=0\r\nheight=0\r\n", ""},
        {"wide=-9000\r\nheight=-1\r\n", ""},
        {"wide=99999999999\r\nheight=4000000000\r\nleft=900000\r\ntop=-5\r\n", ""},
        {"wide=9000\r\nheight=6000\r\n",
         "[TXTfont]\r\nFontsize=2000000000\r\n[hfont]\r\nFontsize=-40\r\n[tablefont]\r\nFontsize=1000\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        TempFolder dir;
        zytest::BuildFixture(QStringLiteral("access"), dir.path());
        for (const char* f : {"input.xls", "input.dat", "output.dat"})
            zytest::WriteBytes(dir.file(QLatin1String(f)), "x");
        zytest::WriteBytes(dir.file(QStringLiteral("zy2004.ini")),
                           QByteArray("[Form]\r\n") + c.form + c.fonts);
        RecordingDesktop desktop;
        MainProgram program(dir.path(), desktop, dir.file(QStringLiteral("user.conf")));
        ASSERT_TRUE(program.start());
        AppContext& app = program.context();
        const double pixelsPerTwip = desktop.logicalDpi() / 1440.0;
        const WindowGeometry& g = app.records.windowGeometry;
        EXPECT_GE(g.width, kMinimumWindowWidthTwips);
        EXPECT_GE(g.height, kMinimumWindowHeightTwips);
        EXPECT_TRUE(program.auditWindow()->isVisible());
        EXPECT_GE(program.auditWindow()->width(), int(kMinimumWindowWidthTwips * pixelsPerTwip) - 1);
        EXPECT_GE(program.auditWindow()->height(), int(kMinimumWindowHeightTwips * pixelsPerTwip) - 1);
        EXPECT_LE(program.auditWindow()->width(), desktop.screenSize().width());
        EXPECT_LE(program.auditWindow()->x(),
                  desktop.screenSize().width() - int(kMinimumWindowWidthTwips * pixelsPerTwip) + 1);
        EXPECT_LE(program.auditWindow()->txtView()->font().pointSize(), kMaximumFontSize);
        EXPECT_GE(program.auditWindow()->txtView()->font().pointSize(), kMinimumFontSize);
        EXPECT_GE(program.auditWindow()->list1()->font().pointSize(), kMinimumFontSize);
        for (const FontSetting* f : {&app.records.displaySettings.text, &app.records.displaySettings.table,
                                     &app.records.displaySettings.list})
            EXPECT_LE(f->size, kMaximumFontSize);
        app.endProgram = [] {};
        program.auditWindow()->close();
    }
}

TEST(StartupLimits, AStartAfterAHalfDoneRestorePutsTheOldFilesBackAndSaysSo)
{
    TempFolder dir;
    zytest::BuildFixture(QStringLiteral("access"), dir.path());
    for (const char* f : {"input.xls", "input.dat", "output.dat"})
        zytest::WriteBytes(dir.file(QLatin1String(f)), QByteArray(f) + " old");
    // The state a restore killed after its second file leaves: a full safety folder, the
    // journal, the database and input.dat already replaced, and no settings file before.
    QDir(dir.path()).mkdir(QStringLiteral("back100"));
    const QByteArray database = zytest::ReadBytes(dir.file(QStringLiteral("Ftzy41.zyt")));
    zytest::WriteBytes(dir.file(QStringLiteral("back100/comfitess.bak")), database);
    zytest::WriteBytes(dir.file(QStringLiteral("back100/input.bak")), "input.dat old");
    zytest::WriteBytes(dir.file(QStringLiteral("back100/output.bak")), "output.dat old");
    zytest::WriteBytes(dir.file(QStringLiteral("restore.journal")),
                       "safety=back100\nkept=Ftzy41.zyt\nkept=input.dat\nkept=output.dat\n");
    zytest::WriteBytes(dir.file(QStringLiteral("Ftzy41.zyt")), "not the database any more");
    zytest::WriteBytes(dir.file(QStringLiteral("input.dat")), "input.dat restored");
    zytest::WriteBytes(dir.file(QStringLiteral("zy2004.ini")), "[Form]\r\nwide=1\r\n");

    RecordingDesktop desktop;
    MainProgram program(dir.path(), desktop, dir.file(QStringLiteral("user.conf")));
    ASSERT_TRUE(program.start());
    ASSERT_FALSE(desktop.messages.isEmpty());
    EXPECT_EQ(desktop.messages[0].text,
              QStringLiteral("上次的資料庫恢復沒有完成，已從%1目錄放回恢復前的檔案。")
                  .arg(QDir::toNativeSeparators(dir.file(QStringLiteral("back100")))));
    EXPECT_EQ(zytest::ReadBytes(dir.file(QStringLiteral("Ftzy41.zyt"))), database);
    EXPECT_EQ(zytest::ReadBytes(dir.file(QStringLiteral("input.dat"))), "input.dat old");
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("restore.journal"))));
    EXPECT_TRUE(program.auditWindow()->isVisible());
    EXPECT_EQ(program.context().categoryList.rowCount(), 2);  // the database put back is the one read
    program.context().endProgram = [] {};
    program.auditWindow()->close();
}
