// The restore end to end: the program (its test driver build, which takes the restore request
// from the environment) restores a backup, starts rezy and ends; rezy starts it again after
// its wait, and the new run has the restored settings.

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <functional>

#include <signal.h>

using zytest::ReadBytes;
using zytest::TempFolder;
using zytest::WriteBytes;

namespace {

QStringList LogLines(const QString& log)
{
    return QString::fromUtf8(ReadBytes(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<qint64> StartedPids(const QStringList& lines)
{
    QList<qint64> pids;
    static const QRegularExpression started(QStringLiteral("^started (\\d+) "));
    for (const QString& line : lines)
        if (auto m = started.match(line); m.hasMatch()) pids << m.captured(1).toLongLong();
    return pids;
}

// Waits with the event loop running; false when the time ran out.
bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QTest::qWait(50);
    }
    return true;
}

TEST(RestoreRestart, TheRealProgramRestoresAndRezyStartsItAgain)
{
    TempFolder app, backup, scratch;
    const QDir built(QStringLiteral(ZY_APP_DIR));
    for (const char* name : {"rezy", "Ftzy41.zyt", "input.dat", "input.xls", "output.dat", "outputE.dat"})
        ASSERT_TRUE(QFile::copy(built.filePath(QLatin1String(name)), app.file(QLatin1String(name)))) << name;
    // rezy starts "zy2004" of the program folder again: the driver, under that name.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZY2004_RESTORE_DRIVER_PATH), app.file(QStringLiteral("zy2004"))));
    WriteBytes(app.file(QStringLiteral("zy2004.ini")),
               "[TXTfont]\r\nFontname=DejaVu Sans\r\nFontsize=10\r\n");

    // The backup: a small database and other settings.
    const QString database = zytest::BuildFixture(QStringLiteral("windows"), backup.path());
    ASSERT_TRUE(QFile::rename(database, backup.file(QStringLiteral("comfitess.bak"))));
    for (const char* name : {"input", "output", "outpute"})
        WriteBytes(backup.file(QLatin1String(name) + QStringLiteral(".bak")),
                   ReadBytes(built.filePath("input.dat")));
    WriteBytes(backup.file(QStringLiteral("zy2004.bak")),
               "[TXTfont]\r\nFontname=Times New Roman\r\nFontsize=15\r\n");

    const QString request = scratch.file(QStringLiteral("restore"));
    const QString log = request + QStringLiteral(".log");
    WriteBytes(request, (backup.path() + QLatin1Char('/')).toUtf8());
    for (const char* sub : {"config", "home", "runtime"})
        ASSERT_TRUE(QDir(scratch.path()).mkdir(QLatin1String(sub)));
    QFile::setPermissions(scratch.file(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZY2004_TEST_RESTORE"), request);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.file(QStringLiteral("config")));
    env.insert(QStringLiteral("HOME"), scratch.file(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.file(QStringLiteral("runtime")));
    QProcess first;
    first.setProcessEnvironment(env);
    // Files, not pipes: rezy and the next run inherit them and outlive this process.
    first.setStandardOutputFile(scratch.file(QStringLiteral("stdout")));
    first.setStandardErrorFile(scratch.file(QStringLiteral("stderr")));
    first.setWorkingDirectory(app.path());
    first.start(app.file(QStringLiteral("zy2004")), {});
    ASSERT_TRUE(first.waitForStarted());
    const qint64 firstPid = first.processId();

    // The second run is no child of ours: end it whatever happens below.
    struct Cleanup {
        QString log;
        ~Cleanup()
        {
            for (qint64 pid : StartedPids(LogLines(log)))
                if (::kill(static_cast<pid_t>(pid), 0) == 0 && pid != 0)
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    } cleanup{log};

    ASSERT_TRUE(first.waitForFinished(60000)) << LogLines(log).join('\n').toStdString();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(request));

    // rezy waits 4800 ms before it starts the program again; the new run ends itself, saving.
    ASSERT_TRUE(WaitUntil([&] { return StartedPids(LogLines(log)).size() == 2; }, 60000))
        << LogLines(log).join('\n').toStdString()
        << ReadBytes(scratch.file(QStringLiteral("stderr"))).toStdString();
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadBytes(app.file(QStringLiteral("zy2004.ini"))).contains("height="); }, 30000));

    const QStringList lines = LogLines(log);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("text font DejaVu Sans 10"))) << lines[0].toStdString();
    const QStringList safety = QDir(app.path()).entryList({QStringLiteral("back*")}, QDir::Dirs);
    ASSERT_EQ(safety.size(), 1);
    EXPECT_EQ(lines[1], QStringLiteral("message 稅則通查助理工具2004: 資料庫恢復成功！原文件已備份到") +
                            QDir(app.path()).filePath(safety[0]) +
                            QStringLiteral("目錄，\\n系統將重新運行稅則通查助理工具2004"));
    const QList<qint64> pids = StartedPids(lines);
    EXPECT_EQ(pids[0], firstPid);
    EXPECT_NE(pids[1], pids[0]);
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("text font Times New Roman 15"))) << lines[2].toStdString();

    EXPECT_EQ(ReadBytes(app.file(QStringLiteral("Ftzy41.zyt"))),
              ReadBytes(backup.file(QStringLiteral("comfitess.bak"))));
    const QDir kept(QDir(app.path()).filePath(safety[0]));
    EXPECT_EQ(ReadBytes(kept.filePath(QStringLiteral("comfitess.bak"))),
              ReadBytes(built.filePath("Ftzy41.zyt")));
    EXPECT_TRUE(ReadBytes(kept.filePath(QStringLiteral("zy2004.bak"))).contains("Fontname=DejaVu Sans"));
}

}  // namespace

TEST(RestoreRestart, TheShippedProgramObeysNoTestVariable)
{
    const QByteArray program = ReadBytes(QStringLiteral(ZY2004_PATH));
    ASSERT_FALSE(program.isEmpty());
    EXPECT_FALSE(program.contains("ZY2004_TEST_RESTORE"));
    EXPECT_TRUE(ReadBytes(QStringLiteral(ZY2004_RESTORE_DRIVER_PATH)).contains("ZY2004_TEST_RESTORE"));
}
