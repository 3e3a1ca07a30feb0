// A settings file made read-only on purpose: the exit says nothing and keeps it, and a
// restore goes on with the other files and says once that the settings stayed.

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>

using zytest::ReadBytes;
using zytest::TempFolder;
using zytest::WriteBytes;

TEST(ReadOnlySettings, KeptWithoutAWordAtExitAndARestoreGoesOnWithTheOtherFiles)
{
    QString whyNot;
    const std::optional<QStringList> prefix = zytest::UnprivilegedPrefix(&whyNot);
    if (!prefix) GTEST_SKIP() << whyNot.toStdString();
    TempFolder tools, program, backup;
    const QString helper = tools.file(QStringLiteral("zy_test_helper"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZY_TEST_HELPER), helper));

    zytest::BuildFixture(QStringLiteral("access"), program.path());
    for (const char* f : {"input.dat", "output.dat", "outputE.dat"})
        WriteBytes(program.file(QLatin1String(f)), QByteArray(f) + " old");
    const QByteArray settings = "[Form]\r\nleft=1\r\n";
    WriteBytes(program.file(QStringLiteral("zy2004.ini")), settings);
    const QString db = zytest::BuildFixture(QStringLiteral("windows"), backup.path());
    ASSERT_TRUE(QFile::rename(db, backup.file(QStringLiteral("comfitess.bak"))));
    for (const char* f : {"input.bak", "output.bak", "outpute.bak"})
        WriteBytes(backup.file(QLatin1String(f)), QByteArray(f) + " new");
    WriteBytes(backup.file(QStringLiteral("zy2004.bak")), "[Form]\r\nleft=2\r\n");

    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                     QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                     QFile::ExeOther;
    const auto readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    for (const QString& folder : {tools.path(), program.path(), backup.path()}) {
        QFile::setPermissions(folder, all);
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QFile::setPermissions(QDir(folder).filePath(name), all);
    }
    QFile::setPermissions(program.file(QStringLiteral("zy2004.ini")), readable);

    auto run = [&](const QStringList& args) {
        QProcess p;
        QStringList command = *prefix + QStringList{helper} + args;
        p.start(command.takeFirst(), command);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };

    EXPECT_EQ(run({QStringLiteral("save-state"), program.path()}), QString());
    EXPECT_EQ(ReadBytes(program.file(QStringLiteral("zy2004.ini"))), settings);

    const QStringList messages = run({QStringLiteral("restore"), program.path(), backup.path()})
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(messages.size(), 3)
        << messages.join(QLatin1Char('|')).toStdString();  // the success message has two lines
    EXPECT_EQ(messages[0], QStringLiteral("設定檔%1是唯讀檔案，無法恢復；其他檔案已恢復。")
                               .arg(QDir::toNativeSeparators(program.file(QStringLiteral("zy2004.ini")))));
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("資料庫恢復成功！")));
    EXPECT_EQ(ReadBytes(program.file(QStringLiteral("zy2004.ini"))), settings);
    EXPECT_EQ(ReadBytes(program.file(QStringLiteral("input.dat"))), "input.bak new");
    EXPECT_EQ(ReadBytes(program.file(QStringLiteral("Ftzy41.zyt"))),
              ReadBytes(backup.file(QStringLiteral("comfitess.bak"))));
    EXPECT_FALSE(QFile::exists(program.file(QStringLiteral("restore.journal"))));
}
