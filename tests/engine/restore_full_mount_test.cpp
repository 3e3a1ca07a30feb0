// A restore onto a mount that fills up half-way (a real small file system, in a mount namespace of
// its own): the old files stay or come back without needing free space, the database stays open
// and answers, the message says what happened and why in Chinese, and the next start has nothing
// left to put right.

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

using zytest::TempFolder;
using zytest::WriteBytes;

namespace {

bool MountNamespacesWork()
{
    QProcess p;
    p.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

qint64 FolderBytes(const QString& folder)
{
    qint64 n = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) n += f.size();
    return n;
}

}  // namespace

TEST(RestoreFullMount, TheOldFilesStayAndTheDatabaseAnswers)
{
    if (!MountNamespacesWork()) GTEST_SKIP() << "unshare -rm is not allowed here: no small mount to fill";
    struct Case {
        const char* what;
        // Fills the backup folder; the free space left on the mount beyond the old files and their
        // safety copies.
        std::function<void(const TempFolder& backup)> prepare;
        qint64 slack;
        const char* failingFile;
        const char* outcome;
    };
    const Case cases[] = {
        {"the database does not fit",
         [](const TempFolder& b) {
             const QString db = zytest::BuildFixture(QStringLiteral("windows"), b.path());
             ASSERT_TRUE(QFile::rename(db, b.file(QStringLiteral("comfitess.bak"))));
             WriteBytes(b.file(QStringLiteral("output.bak")), "output.bak new");
         },
         64 * 1024, "Ftzy41.zyt", "恢復不成功，程式資料夾中的檔案都沒有改變。"},
        {"a template does not fit after the database was replaced",
         [](const TempFolder& b) {
             const QString db = zytest::BuildFixture(QStringLiteral("windows"), b.path());
             ASSERT_TRUE(QFile::rename(db, b.file(QStringLiteral("comfitess.bak"))));
             WriteBytes(b.file(QStringLiteral("output.bak")), QByteArray(3 << 20, 'x'));
         },
         -1, "output.dat", "恢復不成功，原來的檔案已放回。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder original, backup, mount;
        zytest::BuildFixture(QStringLiteral("access"), original.path());
        for (const char* f : {"input.dat", "output.dat", "outputE.dat"})
            WriteBytes(original.file(QLatin1String(f)), QByteArray(f) + " old");
        // The settings as the restore's own state save leaves them, so that all five must match.
        QProcess save;
        save.start(QStringLiteral(ZY_TEST_HELPER), {QStringLiteral("save-state"), original.path()});
        ASSERT_TRUE(save.waitForFinished(60000));
        c.prepare(backup);
        for (const char* f : {"input.bak", "outpute.bak"})
            WriteBytes(backup.file(QLatin1String(f)), QByteArray(f) + " new");
        WriteBytes(backup.file(QStringLiteral("zy2004.bak")), "[Form]\r\nleft=2\r\n");

        // Room for the old files, their safety copies and the slack; a database that fits replaces
        // the old one (whose space comes free) and the large template does not fit.
        const qint64 old = FolderBytes(original.path());
        const qint64 slack =
            c.slack >= 0 ? c.slack : QFileInfo(backup.file("comfitess.bak")).size() + 256 * 1024;
        const qint64 size = 2 * old + slack;
        QProcess p;
        p.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral(
                     "mount -t tmpfs -o size=$1 tmpfs \"$2\" && mkdir \"$2/p\" && cp \"$3\"/* \"$2/p/\" && "
                     "exec \"$4\" restore-report \"$2/p\" \"$5\" \"$3\""),
                 QStringLiteral("sh"), QString::number(size), mount.path(), original.path(),
                 QStringLiteral(ZY_TEST_HELPER), backup.path()});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        ASSERT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
        const QString target = QDir::toNativeSeparators(mount.path() + QStringLiteral("/p/") + c.failingFile);
        const QString expected =
            QStringLiteral("message: 無法寫入檔案 '%1'：磁碟空間不足\r\n%2\n")
                .arg(target, QString::fromUtf8(c.outcome)) +
            QStringLiteral("answers: 4 rows\njournal: gone\nchanged: nothing\nnext start: nothing\n");
        EXPECT_EQ(out.toStdString(), expected.toStdString());
    }
}
