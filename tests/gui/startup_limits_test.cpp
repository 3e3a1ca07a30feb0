// A hand-edited settings file must still give a window the user can see and text the user
// can read.

#include "core/main_ui.h"
#include "core/recording_desktop.h"
#include "core/startup_limits.h"
#include "support/test_support.h"
#include "windows/frm_mainhs_ui.h"

#include <QListView>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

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
        EXPECT_TRUE(app.mainhs->isVisible());
        EXPECT_GE(app.mainhs->width(), int(kMinimumWindowWidthTwips * pixelsPerTwip) - 1);
        EXPECT_GE(app.mainhs->height(), int(kMinimumWindowHeightTwips * pixelsPerTwip) - 1);
        EXPECT_LE(app.mainhs->width(), desktop.screenSize().width());
        EXPECT_LE(app.mainhs->x(), desktop.screenSize().width() - int(kMinimumWindowWidthTwips * pixelsPerTwip) + 1);
        EXPECT_LE(app.mainhs->txtView()->font().pointSize(), kMaximumFontSize);
        EXPECT_GE(app.mainhs->txtView()->font().pointSize(), kMinimumFontSize);
        EXPECT_GE(app.mainhs->list1()->font().pointSize(), kMinimumFontSize);
        for (const FontSetting* f : {&app.records.displaySettings.text, &app.records.displaySettings.table,
                                     &app.records.displaySettings.list})
            EXPECT_LE(f->size, kMaximumFontSize);
        app.endProgram = [] {};
        app.mainhs->close();
    }
}
