#include "core/startup.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QDir>

using namespace zy;
using zytest::TempFolder;

namespace {

void Touch(const QString& path)
{
    zytest::WriteBytes(path, "x");
}

TEST(RequiredFiles, FirstMissingInTheirOrder)
{
    const char* names[] = {"Ftzy41.zyt", "input.xls", "input.dat", "output.dat"};
    // Present: each subset of the four; the message names the first missing one.
    for (int mask = 0; mask < 16; ++mask) {
        TempFolder dir;
        for (int i = 0; i < 4; ++i)
            if (mask & (1 << i)) Touch(dir.file(QLatin1String(names[i])));
        auto missing = MissingRequiredFile(dir.path());
        int first = -1;
        for (int i = 0; i < 4 && first < 0; ++i)
            if (!(mask & (1 << i))) first = i;
        if (first < 0) {
            EXPECT_FALSE(missing.has_value());
        } else {
            ASSERT_TRUE(missing.has_value()) << mask;
            EXPECT_EQ(*missing, QStringLiteral("找不到程式必須的%1文件").arg(QLatin1String(names[first])));
        }
    }
}

TEST(RequiredFiles, FoldersAndHiddenFilesDoNotCount)
{
    TempFolder dir;
    QDir(dir.path()).mkdir(QStringLiteral("Ftzy41.zyt"));
    EXPECT_FALSE(FileExists(dir.file(QStringLiteral("Ftzy41.zyt"))));
    Touch(dir.file(QStringLiteral(".hidden")));
    EXPECT_FALSE(FileExists(dir.file(QStringLiteral(".hidden"))));
    Touch(dir.file(QStringLiteral("plain")));
    EXPECT_TRUE(FileExists(dir.file(QStringLiteral("plain"))));
    EXPECT_FALSE(FileExists(dir.file(QStringLiteral("nothing"))));
}

TEST(WindowGeometryRules, ReadWithDefaultsAndScreenLimits)
{
    struct Case {
        const char* ini;
        QSize screen;
        WindowGeometry expected;
    };
    const QSize big(28800, 16200);
    const Case cases[] = {
        {"", big, {0, 0, 10000, 7200}},
        {"", QSize(9000, 6000), {0, 0, 8900, 5900}},                // screen smaller than defaults
        {"", QSize(10000, 7200), {0, 0, 10000, 7200}},              // exactly as wide keeps it
        {"[Form]\nleft=-300\ntop=-1\n", big, {0, 0, 10000, 7200}},  // negatives become 0
        {"[form]\nLEFT=150\nTop=45\nwide=12000\nheight=8000\n", big, {150, 45, 12000, 8000}},
        {"[Form]\nleft=abc\ntop=1x\nwide=\nheight=big\n", big, {0, 0, 0, 0}},  // no number: field stays 0
        {"[Form]\nwide=40000\nheight=20000\n", big, {0, 0, 28700, 16100}},
        {"[Form]\nwide=9000.75\n", big, {0, 0, 9000, 7200}},
        // Numbers too large to hold follow the same screen rules as any other too-large value;
        // a left or top beyond the screen comes back 100 twips inside it.
        {"[Form]\nleft=99999999999\ntop=99999999999999999999999\nwide=99999999999\nheight=1e30\n",
         big,
         {28700, 16100, 28700, 16100}},
        {"[Form]\nleft=30000\ntop=16200\n",
         big,
         {28700, 16200, 10000, 7200}},  // the bottom edge itself stays
        {"[Form]\nleft=-99999999999\ntop=-1e30\n", big, {0, 0, 10000, 7200}},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        zytest::WriteBytes(dir.file(QStringLiteral("zy2004.ini")), QByteArray(c.ini).replace("\n", "\r\n"));
        WindowGeometry g = ReadWindowGeometry(dir.path(), c.screen);
        EXPECT_EQ(g.left, c.expected.left) << c.ini;
        EXPECT_EQ(g.top, c.expected.top) << c.ini;
        EXPECT_EQ(g.width, c.expected.width) << c.ini;
        EXPECT_EQ(g.height, c.expected.height) << c.ini;
    }
}

TEST(AuditChoiceRules, BooleansReadAsTrueFalseOrNumbers)
{
    struct Case {
        const char* value;
        bool expected;
    };
    const Case cases[] = {
        {"True", true}, {"false", false}, {"FALSE", false}, {"0", false},  {"1", true},
        {"-1", true},   {" 0 ", false},   {"0.0", false},   {"yes", true},  // no boolean: the default
    };
    for (const Case& c : cases) {
        TempFolder dir;
        zytest::WriteBytes(
            dir.file(QStringLiteral("zy2004.ini")),
            QByteArray("[RESult]\r\nIE=") + c.value + "\r\nnew=" + c.value + "\r\ndq=" + c.value + "\r\n");
        const AuditChoices a = ReadAuditChoices(dir.path());
        EXPECT_EQ(a.importing, c.expected) << c.value;
        EXPECT_EQ(a.isNew, c.expected) << c.value;
        EXPECT_EQ(a.specialZone, c.expected) << c.value;
    }
}

TEST(DisplaySettingsRules, DefaultsAndBadValues)
{
    TempFolder empty;
    DisplaySettings d = ReadDisplaySettings(empty.path());
    EXPECT_EQ(d.text.face, QStringLiteral("標準體"));
    EXPECT_EQ(d.text.size, 10);
    EXPECT_EQ(d.table.size, 12);
    EXPECT_EQ(d.list.size, 12);
    EXPECT_EQ(d.text.bold + d.text.italic + static_cast<int>(d.text.color), 0);

    TempFolder dir;
    zytest::WriteBytes(
        dir.file(QStringLiteral("zy2004.ini")),
        "[TXTfont]\r\nFontname=Noto Sans CJK TC\r\nFontsize=fourteen\r\nFontbold=1\r\nFontitalic=x\r\n"
        "txtcolor=255\r\n[tablefont]\r\nFontsize=9\r\nt1color=blue\r\n[hfont]\r\nFontname=\r\n"
        "hcolor=16711680\r\n");
    d = ReadDisplaySettings(dir.path());
    EXPECT_EQ(d.text.face, QStringLiteral("Noto Sans CJK TC"));
    EXPECT_EQ(d.text.size, 0);  // not a number: the field keeps its starting 0
    EXPECT_EQ(d.text.bold, 1);
    EXPECT_EQ(d.text.italic, 0);
    EXPECT_EQ(d.text.color, 255u);
    EXPECT_EQ(d.table.size, 9);
    EXPECT_EQ(d.table.color, 0u);
    EXPECT_EQ(d.list.face, QString());
    EXPECT_EQ(d.list.color, 16711680u);
}

TEST(SaveStateOutput, KeysInOrderAndMinimisedKeepsSize)
{
    TempFolder dir;
    AuditChoices c;
    c.importing = false;
    c.isNew = true;
    c.origin = QStringLiteral("中國香港");
    c.tradeMode = QStringLiteral("0110 一般貿易");
    c.specialZone = false;
    WindowGeometry g{120, 0, 5000, 5000};
    EXPECT_FALSE(SaveState(dir.path(), g, c, false, 10005, 7215).has_value());
    EXPECT_EQ(
        zytest::ReadBytes(dir.file(QStringLiteral("zy2004.ini"))),
        QByteArray("[Form]\r\nleft=120\r\ntop=0\r\nwide=10005\r\nheight=7215\r\n"
                   "[RESult]\r\nIE=False\r\nnew=True\r\no=中國香港\r\nt=0110 一般貿易\r\ndq=False\r\n"));
    g.left = 30;
    EXPECT_FALSE(SaveState(dir.path(), g, c, true, 1, 1).has_value());
    EXPECT_EQ(
        zytest::ReadBytes(dir.file(QStringLiteral("zy2004.ini"))),
        QByteArray("[Form]\r\nleft=30\r\ntop=0\r\nwide=10005\r\nheight=7215\r\n"
                   "[RESult]\r\nIE=False\r\nnew=True\r\no=中國香港\r\nt=0110 一般貿易\r\ndq=False\r\n"));
    // A fresh file when minimised: no size keys at all.
    TempFolder fresh;
    EXPECT_FALSE(SaveState(fresh.path(), g, AuditChoices{}, true, 1, 1).has_value());
    EXPECT_EQ(zytest::ReadBytes(fresh.file(QStringLiteral("zy2004.ini"))),
              QByteArray("[Form]\r\nleft=30\r\ntop=0\r\n"
                         "[RESult]\r\nIE=True\r\nnew=True\r\no=美國\r\nt=0110一般貿易\r\ndq=True\r\n"));
}

TEST(SaveStateOutput, UnwritableFileReportsOnce)
{
    TempFolder dir;
    auto error =
        SaveState(dir.file(QStringLiteral("no/such/folder")), WindowGeometry{}, AuditChoices{}, false, 1, 1);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
}

}  // namespace

namespace {

TEST(ProgramFolder, TheBuildPutsEveryFileTheProgramOpensByName)
{
    for (const char* name : {"Ftzy41.zyt", "input.xls", "input.dat", "output.dat", "outputE.dat", "zy.html"})
        EXPECT_TRUE(zy::FileExists(QDir(QStringLiteral(ZY_APP_DIR)).filePath(QLatin1String(name)))) << name;
}

}  // namespace
