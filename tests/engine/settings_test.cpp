#include "core/settings_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>

using namespace zy;
using zytest::TempFolder;

namespace {

QByteArray Crlf(const char* text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

TEST(ReadSetting, RulesOfTheProfileReader)
{
    TempFolder dir;
    zytest::WriteBytes(dir.file(QStringLiteral("zy2004.ini")),
                       Crlf("; a comment\n"
                            "[form]\n"
                            "LEFT=120\n"
                            "wide=\n"
                            "  top = 45  \n"
                            "[RESult]\n"
                            "o=美國\n"
                            "t=\"0110一般貿易\"\n"
                            "long=abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN\n"
                            "chinese=一二三四五六七八九十一二三四五六七八九十\n"
                            "mixed=ab一二三四五六七八九十一二三四五六七八九十\n"));
    struct Case {
        const char* section;
        const char* key;
        const char* fallback;
        const char* expected;
    };
    const Case cases[] = {
        {"Form", "left", "0", "120"},  // section and key case ignored
        {"FORM", "Left", "0", "120"},
        {"Form", "wide", "10000", ""},       // present but empty: empty, not the default
        {"Form", "top", "0", "45"},          // blanks around the value trimmed
        {"Form", "height", "7200", "7200"},  // absent key: default
        {"Nope", "left", "9", "9"},          // absent section: default
        {"RESult", "o", "x", "美國"},
        {"RESult", "t", "", "0110一般貿易"},
        {"RESult", "long", "", "abcdefghijklmnopqrstuvwxyzABC"},    // 29 bytes
        {"RESult", "chinese", "", "一二三四五六七八九十一二三四"},  // 14 characters = 28 bytes
        {"RESult", "mixed", "", "ab一二三四五六七八九十一二三"},    // 2 + 26 bytes: a 14th would need 30
        {"Nope", "x", "abcdefghijklmnopqrstuvwxyz0123456789",
         "abcdefghijklmnopqrstuvwxyz012"},  // default cut too
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadSetting(dir.path(), QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                              QString::fromUtf8(c.fallback))
                      .toStdString(),
                  c.expected)
            << c.section << "/" << c.key;
}

TEST(ReadSetting, UnreadableFilesGiveDefaults)
{
    struct Case {
        const char* name;
        QByteArray content;
    };
    const Case cases[] = {
        {"garbage", QByteArray("\x00\xff\xfe\x81[Form\x00]\nleft=\x80\x81", 20)},
        {"long line", QByteArray(100000, 'x') + "\r\n[Form]\r\nleft=5\r\n"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        zytest::WriteBytes(dir.file(QStringLiteral("zy2004.ini")), c.content);
        EXPECT_EQ(ReadSetting(dir.path(), QStringLiteral("Form"), QStringLiteral("top"), QStringLiteral("0")),
                  QStringLiteral("0"))
            << c.name;
    }
    TempFolder empty;
    EXPECT_EQ(
        ReadSetting(empty.path(), QStringLiteral("Form"), QStringLiteral("wide"), QStringLiteral("10000")),
        QStringLiteral("10000"));
    EXPECT_EQ(ReadSetting(empty.path() + QStringLiteral("/missing-folder"), QStringLiteral("Form"),
                          QStringLiteral("wide"), QStringLiteral("10000")),
              QStringLiteral("10000"));
}

TEST(ReadSetting, LegacyBig5File)
{
    TempFolder dir;
    // "[RESult]\r\no=美國\r\n" in Big5
    zytest::WriteBytes(dir.file(QStringLiteral("zy2004.ini")),
                       QByteArray("[RESult]\r\no=\xac\xfc\xb0\xea\r\n"));
    EXPECT_EQ(ReadSetting(dir.path(), QStringLiteral("RESult"), QStringLiteral("o"), QString()),
              QStringLiteral("美國"));
}

// A file that was UTF-8 when the program wrote it, with one value typed in by hand in Big5:
// every line keeps its own encoding, and the next write keeps the lines it does not change
// byte for byte.
TEST(ReadSetting, MixedUtf8AndBig5LinesAreEachReadRightAndKeptByteForByte)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("zy2004.ini"));
    QByteArray bytes = QByteArray("[TXTfont]\r\nFontname=") +
                       QByteArray("\xbc\xd0\xb7\xa2\xc5\xe9") /* 標楷體 */ +
                       "\r\n[RESult]\r\no=中國香港\r\nt=0110一般貿易\r\n";
    zytest::WriteBytes(path, bytes);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"TXTfont", "Fontname", "標楷體"},
        {"RESult", "o", "中國香港"},
        {"RESult", "t", "0110一般貿易"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadSetting(dir.path(), QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString()),
                  QString::fromUtf8(c.expected))
            << c.key;

    ASSERT_TRUE(
        WriteSetting(dir.path(), QStringLiteral("RESult"), QStringLiteral("IE"), QStringLiteral("False")));
    EXPECT_EQ(zytest::ReadBytes(path), bytes + "IE=False\r\n");
    for (const Case& c : cases)
        EXPECT_EQ(ReadSetting(dir.path(), QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString()),
                  QString::fromUtf8(c.expected))
            << c.key << " after the write";
}

// An administrator may make the program folder read-only and leave only "zy2004.ini" writable:
// the settings and an existing report file are then written in place.
TEST(WriteSetting, WritableFileInAReadOnlyFolderIsWrittenInPlace)
{
    QString whyNot;
    const std::optional<QStringList> prefix = zytest::UnprivilegedPrefix(&whyNot);
    if (!prefix) GTEST_SKIP() << whyNot.toStdString();
    TempFolder tools, dir;
    const QString helper = tools.file(QStringLiteral("zy_test_helper"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZY_TEST_HELPER), helper));
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const auto everyoneWrites = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                QFile::ReadOther | QFile::WriteOther;
    QFile::setPermissions(tools.path(), open);
    QFile::setPermissions(helper, open);

    const QString ini = dir.file(QStringLiteral("zy2004.ini"));
    const QString report = dir.file(QStringLiteral("report.txt"));
    const QString titled = dir.file(QStringLiteral("titled.txt"));
    zytest::WriteBytes(ini, "[Form]\r\nleft=1\r\n[RESult]\r\no=美國\r\n");
    zytest::WriteBytes(report, "old report\r\n");
    zytest::WriteBytes(titled, "old titled\r\n");
    for (const QString& f : {ini, report, titled}) QFile::setPermissions(f, everyoneWrites);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);

    auto run = [&](const QStringList& args) {
        QProcess p;
        QStringList command = *prefix + QStringList{helper} + args;
        p.start(command.takeFirst(), command);
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()));
    };
    EXPECT_EQ(run({QStringLiteral("write-setting"), dir.path(), QStringLiteral("RESult"), QStringLiteral("o"),
                   QStringLiteral("中國香港")})
                  .first,
              0);
    const auto saved = run({QStringLiteral("save-report"), report, QStringLiteral("新報告")});
    EXPECT_EQ(saved.second, QStringLiteral("已保存到") + report + QStringLiteral("文件中!\n"));
    EXPECT_EQ(
        run({QStringLiteral("write-titled"), dir.file(QStringLiteral("titled")), QStringLiteral("新報告")})
            .first,
        0);
    QFile::setPermissions(dir.path(), open);

    EXPECT_EQ(zytest::ReadBytes(ini), "[Form]\r\nleft=1\r\n[RESult]\r\no=中國香港\r\n");
    EXPECT_TRUE(zytest::ReadBytes(report).startsWith("新報告\r\n輸出時間："));
    EXPECT_TRUE(zytest::ReadBytes(titled).startsWith("稅則通查助理工具\r\n新報告\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);  // no temporary files left
}

TEST(WriteSetting, CreatesReplacesAndKeepsEverythingElse)
{
    TempFolder dir;
    EXPECT_TRUE(
        WriteSetting(dir.path(), QStringLiteral("Form"), QStringLiteral("left"), QStringLiteral("0")));
    EXPECT_TRUE(
        WriteSetting(dir.path(), QStringLiteral("Form"), QStringLiteral("top"), QStringLiteral("15")));
    EXPECT_TRUE(
        WriteSetting(dir.path(), QStringLiteral("RESult"), QStringLiteral("o"), QStringLiteral("中國香港")));
    EXPECT_EQ(zytest::ReadBytes(dir.file(QStringLiteral("zy2004.ini"))),
              Crlf("[Form]\nleft=0\ntop=15\n[RESult]\no=中國香港\n"));

    zytest::WriteBytes(dir.file(QStringLiteral("zy2004.ini")),
                       Crlf("; keep me\n[form]\nLeft=1\n\n; inside\nwide=3\n[Other]\nx=y\n"));
    EXPECT_TRUE(
        WriteSetting(dir.path(), QStringLiteral("Form"), QStringLiteral("left"), QStringLiteral("99")));
    EXPECT_TRUE(
        WriteSetting(dir.path(), QStringLiteral("FORM"), QStringLiteral("height"), QStringLiteral("7200")));
    EXPECT_TRUE(WriteSetting(dir.path(), QStringLiteral("other"), QStringLiteral("X"), QStringLiteral("z")));
    EXPECT_EQ(zytest::ReadBytes(dir.file(QStringLiteral("zy2004.ini"))),
              Crlf("; keep me\n[form]\nleft=99\n\n; inside\nwide=3\nheight=7200\n[Other]\nX=z\n"));
}

TEST(WriteSetting, ValueWithLineBreaksStaysOnItsLine)
{
    TempFolder dir;
    zytest::WriteBytes(dir.file(QStringLiteral("zy2004.ini")), Crlf("[Form]\nleft=1\n[Other]\nx=y\n"));
    // Written raw, the breaks would add a key to [Other] and a section of their own.
    EXPECT_TRUE(WriteSetting(dir.path(), QStringLiteral("Form"), QStringLiteral("note"),
                             QStringLiteral("a\r\n[Other]\rx=hijacked\nb")));
    EXPECT_EQ(zytest::ReadBytes(dir.file(QStringLiteral("zy2004.ini"))),
              Crlf("[Form]\nleft=1\nnote=a [Other] x=hijacked b\n[Other]\nx=y\n"));
    EXPECT_EQ(ReadSetting(dir.path(), QStringLiteral("Other"), QStringLiteral("x"), QString()),
              QStringLiteral("y"));
}

TEST(CutToProfileBuffer, NeverMoreThan29Bytes)
{
    const QChar high(0xD83D), low(0xDE00);
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        // A lone high surrogate counts alone and does not take the letter after it along.
        {QString(27, QLatin1Char('a')) + high + QStringLiteral("bc"), QString(27, QLatin1Char('a')) + high},
        {QString(26, QLatin1Char('a')) + high + QStringLiteral("bcd"),
         QString(26, QLatin1Char('a')) + high + QLatin1Char('b')},
        // A pair stays whole or goes whole.
        {QString(27, QLatin1Char('a')) + high + low + QLatin1Char('x'),
         QString(27, QLatin1Char('a')) + high + low},
        {QString(28, QLatin1Char('a')) + high + low, QString(28, QLatin1Char('a'))},
    };
    for (const Case& c : cases) EXPECT_EQ(CutToProfileBuffer(c.text), c.expected) << c.text.size();
}

TEST(WriteSetting, ReadOnlyFileIsLeftAlone)
{
    TempFolder dir, tools;
    const QString path = dir.file(QStringLiteral("zy2004.ini"));
    zytest::WriteBytes(path, "[Form]\r\nleft=1\r\n");
    const auto readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(path, readable);
    bool written = true;
    if (!zytest::RunningAsRoot()) {
        written =
            WriteSetting(dir.path(), QStringLiteral("Form"), QStringLiteral("left"), QStringLiteral("2"));
    } else {
        // Root ignores the file's permissions: the write is tried as a user who has none.
        QString whyNot;
        const std::optional<QStringList> prefix = zytest::UnprivilegedPrefix(&whyNot);
        if (!prefix) GTEST_SKIP() << whyNot.toStdString();
        const QString helper = tools.file(QStringLiteral("zy_test_helper"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZY_TEST_HELPER), helper));
        const auto open = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::WriteOwner;
        QFile::setPermissions(tools.path(), open);
        QFile::setPermissions(helper, open);
        QFile::setPermissions(dir.path(), open | QFile::WriteGroup | QFile::WriteOther);
        QProcess p;
        QStringList command = *prefix + QStringList{helper,
                                                    QStringLiteral("write-setting"),
                                                    dir.path(),
                                                    QStringLiteral("Form"),
                                                    QStringLiteral("left"),
                                                    QStringLiteral("2")};
        p.start(command.takeFirst(), command);
        ASSERT_TRUE(p.waitForFinished(30000));
        written = p.exitCode() == 0;
        QFile::setPermissions(dir.path(), open);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadSetting(dir.path(), QStringLiteral("Form"), QStringLiteral("left"), QString()),
              QStringLiteral("1"));
}

TEST(UserSettings, TipSwitchDefaultsAndPersists)
{
    TempFolder dir;
    UserSettings store(dir.file(QStringLiteral("user.conf")));
    EXPECT_EQ(store.read(kShowTipsKey, QStringLiteral("1")), QStringLiteral("1"));
    store.write(kShowTipsKey, QStringLiteral("0"));
    EXPECT_EQ(UserSettings(dir.file(QStringLiteral("user.conf"))).read(kShowTipsKey, QStringLiteral("1")),
              QStringLiteral("0"));
}

TEST(DeploymentSettings, ReadFromDeployIniOrEmpty)
{
    TempFolder dir;
    EXPECT_TRUE(DeploymentSettings::Read(dir.path()).webSite.isEmpty());
    zytest::WriteBytes(
        dir.file(QStringLiteral("deploy.ini")),
        Crlf("[Deployment]\nwebSite=http://example.invalid/zy\nsupportMail=help@example.invalid\n"
             "makerName=某某軟體公司\nnotice=本軟體僅供參考\ndatabasePassword=abc123456789012345/\n"));
    DeploymentSettings d = DeploymentSettings::Read(dir.path());
    EXPECT_EQ(d.webSite, QStringLiteral("http://example.invalid/zy"));
    EXPECT_EQ(d.supportMail, QStringLiteral("help@example.invalid"));
    EXPECT_EQ(d.makerName, QStringLiteral("某某軟體公司"));
    EXPECT_EQ(d.notice, QStringLiteral("本軟體僅供參考"));
    EXPECT_EQ(d.databasePassword,
              QStringLiteral("abc123456789012345/"));  // longer than 29 bytes is fine here
}

}  // namespace
