// Settings files written by hand on older systems: GBK (Simplified-Chinese Windows), Big5
// (Traditional) and UTF-8 with a byte order mark. Start-up reads their values right; the state
// written at exit leaves every line it does not change byte for byte, writes a changed value in
// the file's own code page, and never overwrites a value it could not read.

#include "core/settings_file.h"
#include "core/startup.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace zy;
using zytest::TempFolder;

namespace {

struct Encoded {
    const char* what;
    QByteArray file;
    QString font;        // TXTfont/Fontname as it must read
    QString tradeMode;   // RESult/t
    QByteArray usaLine;  // "o=美國" as the file's code page writes it
};

QByteArray Form()
{
    return "[Form]\r\nleft=100\r\ntop=200\r\nwide=9000\r\nheight=6000\r\n";
}

std::vector<Encoded> Files()
{
    return {
        {"GBK",
         QByteArray("; \xc9\xe8\xd6\xc3\r\n") + Form() + "[TXTfont]\r\nFontname=\xbf\xac\xcc\xe5\r\n" +
             "[RESult]\r\nIE=True\r\nnew=False\r\no=\xc8\xd5\xb1\xbe\r\nt="
             "0110\xd2\xbb\xb0\xe3\xc3\xb3\xd2\xd7\r\n" +
             "dq=False\r\n",
         QStringLiteral("楷体"), QStringLiteral("0110一般贸易"), QByteArray("o=\xc3\xc0\x87\xf8")},
        {"Big5",
         QByteArray("; \xb3]\xa9w\r\n") + Form() + "[TXTfont]\r\nFontname=\xbc\xd0\xb7\xa2\xc5\xe9\r\n" +
             "[RESult]\r\nIE=True\r\nnew=False\r\no=\xa4\xe9\xa5\xbb\r\nt=0110\xa4@"
             "\xaf\xeb\xb6T\xa9\xf6\r\n" +
             "dq=False\r\n",
         QStringLiteral("標楷體"), QStringLiteral("0110一般貿易"), QByteArray("o=\xac\xfc\xb0\xea")},
        {"UTF-8 with a byte order mark",
         QByteArray("\xEF\xBB\xBF; 設定\r\n") + Form() +
             "[TXTfont]\r\nFontname=" + QStringLiteral("標楷體").toUtf8() +
             "\r\n[RESult]\r\nIE=True\r\nnew=False\r\no=" + QStringLiteral("日本").toUtf8() +
             "\r\nt=" + QStringLiteral("0110一般貿易").toUtf8() + "\r\ndq=False\r\n",
         QStringLiteral("標楷體"), QStringLiteral("0110一般貿易"), QStringLiteral("o=美國").toUtf8()},
    };
}

std::optional<QString> Exit(const QString& folder, const AuditChoices& choices)
{
    WindowGeometry g;
    g.left = 100;
    g.top = 200;
    return SaveState(folder, g, choices, false, 9000, 6000);
}

}  // namespace

TEST(SettingsEncoding, StartReadsAndExitKeepsTheFileByteForByte)
{
    for (const Encoded& e : Files()) {
        SCOPED_TRACE(e.what);
        TempFolder dir;
        const QString path = SettingsPath(dir.path());
        zytest::WriteBytes(path, e.file);

        // Start.
        const AuditChoices choices = ReadAuditChoices(dir.path());
        EXPECT_EQ(choices.origin, QStringLiteral("日本"));
        EXPECT_EQ(choices.tradeMode, e.tradeMode);
        EXPECT_FALSE(choices.isNew);
        EXPECT_EQ(ReadDisplaySettings(dir.path()).text.face, e.font);

        // Exit with nothing changed: the file as it was.
        EXPECT_FALSE(Exit(dir.path(), choices));
        EXPECT_EQ(zytest::ReadBytes(path), e.file);

        // Another origin: that one line changes, in the file's code page; the rest stays.
        AuditChoices changed = choices;
        changed.origin = QStringLiteral("美國");
        EXPECT_FALSE(Exit(dir.path(), changed));
        QByteArray expected = e.file;
        const qsizetype at = expected.indexOf("\r\no=") + 2;
        expected.replace(at, expected.indexOf("\r\n", at) - at, e.usaLine);
        EXPECT_EQ(zytest::ReadBytes(path), expected);
        EXPECT_EQ(ReadAuditChoices(dir.path()).origin, QStringLiteral("美國"));
        EXPECT_EQ(ReadDisplaySettings(dir.path()).text.face, e.font);
    }
}

// Bytes no code page reads: the reader gets its default, and the exit leaves them alone.
TEST(SettingsEncoding, AValueThatCannotBeReadIsLeftAsItWas)
{
    TempFolder dir;
    const QString path = SettingsPath(dir.path());
    const QByteArray file =
        QByteArray("[RESult]\r\no=\xa4\xe9\xff\xff\r\nt=0110\xa4@\xaf\xeb\xb6T\xa9\xf6\r\n");
    zytest::WriteBytes(path, file);
    const AuditChoices choices = ReadAuditChoices(dir.path());
    EXPECT_EQ(choices.origin, QStringLiteral("美國"));  // the default
    EXPECT_EQ(choices.tradeMode, QStringLiteral("0110一般貿易"));
    EXPECT_FALSE(Exit(dir.path(), choices));
    const QByteArray after = zytest::ReadBytes(path);
    EXPECT_TRUE(after.contains(QByteArray("\r\no=\xa4\xe9\xff\xff\r\n"))) << after.toHex().toStdString();
    EXPECT_TRUE(after.contains(QByteArray("\r\nt=0110\xa4@\xaf\xeb\xb6T\xa9\xf6\r\n")));
}
