// The window start-up opens from a hand-edited or damaged "Form" section: the default size when
// none was read, and the whole window on the screen so that its title bar and MENU are reachable.

#include "core/startup.h"
#include "core/startup_limits.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace zy;
using zytest::TempFolder;

TEST(WindowFit, DefaultSizeWhenNoneAndTheWholeWindowOnTheScreen)
{
    struct Case {
        const char* form;
        QSize screen;
        WindowGeometry expected;
    };
    const QSize big(28800, 16200);  // 1920 x 1080 pixels at 96 dpi
    const QSize small(9000, 6000);
    const Case cases[] = {
        {"", big, {0, 0, 10000, 7200}},
        {"wide=\nheight=\n", big, {0, 0, 10000, 7200}},
        {"wide=abc\nheight=--\n", big, {0, 0, 10000, 7200}},
        {"wide=0\nheight=-5\n", big, {0, 0, 10000, 7200}},
        {"wide=\nheight=\n", small, {0, 0, 8900, 5900}},
        {"wide=100\nheight=100\n", big, {0, 0, kMinimumWindowWidthTwips, kMinimumWindowHeightTwips}},
        // Far off to the right and below: pulled back until the whole window is on the screen.
        {"left=900000\ntop=900000\nwide=12000\nheight=8000\n",
         big,
         {28800 - 12000, 16200 - 8000, 12000, 8000}},
        {"left=27000\ntop=15000\n", big, {28800 - 10000, 16200 - 7200, 10000, 7200}},
        {"left=-9000\ntop=-9000\n", big, {0, 0, 10000, 7200}},
        // Within the screen: as stored.
        {"left=1500\ntop=900\nwide=12000\nheight=8000\n", big, {1500, 900, 12000, 8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        TempFolder dir;
        zytest::WriteBytes(dir.file(QStringLiteral("zy2004.ini")),
                           QByteArray(QByteArray("[Form]\n") + c.form).replace("\n", "\r\n"));
        const WindowGeometry g = FitWindowGeometry(ReadWindowGeometry(dir.path(), c.screen), c.screen);
        EXPECT_EQ(g.left, c.expected.left);
        EXPECT_EQ(g.top, c.expected.top);
        EXPECT_EQ(g.width, c.expected.width);
        EXPECT_EQ(g.height, c.expected.height);
    }
}
