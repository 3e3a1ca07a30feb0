// One batch per program folder: two runs at once (two zytool, or the window's run and zytool)
// never mix their rows, the one refused says which run is going and exits 1, a killed run does
// not block the next; and "output.xls" is written only as a regular file of the folder.

#include "batch/batch_audit.h"
#include "batch/batch_lock.h"
#include "batch/batch_templates.h"
#include "core/recording_desktop.h"
#include "support/batch_support.h"
#include "support/test_support.h"
#include "support/workbook_support.h"
#include "workbook/workbook_reader.h"
#include "workbook/xls_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <sys/stat.h>
#include <sys/types.h>
#include <csignal>

using namespace zy;
using zytest::TempFolder;

namespace {

const QStringList kColumns{
    QStringLiteral("No"),     QStringLiteral("HsCode"), QStringLiteral("Country_of_Origin"),
    QStringLiteral("Status"), QStringLiteral("Number"), QStringLiteral("Unitprice")};

// An input of `rows` rows whose No all start with `tag`, so the output tells whose rows it holds.
void WriteTaggedInput(const QString& path, const QString& tag, int rows)
{
    Worksheet sheet{QStringLiteral("input"), kColumns, {}};
    for (int i = 1; i <= rows; ++i)
        sheet.rows.push_back(
            {WorkbookCell::fromText(tag + QString::number(i).rightJustified(6, QLatin1Char('0'))),
             WorkbookCell::fromText(QStringLiteral("8471301000")),
             WorkbookCell::fromText(QStringLiteral("日本")), WorkbookCell::fromText(QStringLiteral("新")),
             WorkbookCell::fromNumber(2), WorkbookCell::fromNumber(100)});
    QString error;
    ASSERT_TRUE(WriteWorkbook(path, {sheet}, &error)) << error.toStdString();
}

// The tags of the output's rows (first letter of No) with their counts.
std::map<QChar, int> OutputTags(const QString& output)
{
    QString error;
    const std::optional<Worksheet> sheet = ReadWorksheet(output, QStringLiteral("output"), &error);
    EXPECT_TRUE(sheet) << error.toStdString();
    std::map<QChar, int> tags;
    if (sheet)
        for (const auto& row : sheet->rows)
            ++tags[row.empty() || row[0].text.isEmpty() ? QChar() : row[0].text.at(0)];
    return tags;
}

QStringList Global(const QString& folder)
{
    return {QStringLiteral("--folder"), folder, QStringLiteral("--db"), zytest::BundledDatabase()};
}

void StartBatch(QProcess& p, const QString& folder, const QString& input)
{
    p.start(QStringLiteral(ZYTOOL_PATH),
            Global(folder) + QStringList{QStringLiteral("batch"), QStringLiteral("--input"), input});
    ASSERT_TRUE(p.waitForStarted(30000));
}

const QString kBusyEnd = QStringLiteral("同一資料夾一次只能進行一個成批審核，請等候它完成再試。");

// The window's run, in this process, with events let in after every row.
struct WindowRun : zytest::FolderBatchRun {
    WindowRun() { run.eventsEveryMs = 0; }
};

}  // namespace

// Two runs started with a lag: either the second is refused while the first goes (exit 1, a
// message naming the running one, the output all the first's rows), or the first had ended
// and the second replaced its output whole. Never a mixture, never two successes over each other.
TEST(BatchExclusion, TwoRunsAtOnceNeverMixTheirRows)
{
    const int rows = 10000;
    struct Case {
        const char* what;
        bool windowFirst;  // the window's run, else zytool
        int lagMs;
    };
    const Case cases[] = {
        {"zytool + zytool, no lag", false, 0},
        {"zytool + zytool, 0.8 s", false, 800},
        {"window + zytool, no lag", true, 0},
        {"window + zytool, 0.8 s", true, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRun w;
        WriteTaggedInput(w.dir.file(QStringLiteral("a.xls")), QStringLiteral("A"), rows);
        WriteTaggedInput(w.dir.file(QStringLiteral("b.xls")), QStringLiteral("B"), rows);

        QProcess second;
        bool firstOk = false;
        bool secondStarted = false;
        QElapsedTimer clock;
        auto startSecond = [&] {
            if (secondStarted || clock.elapsed() < c.lagMs) return;
            secondStarted = true;
            StartBatch(second, w.dir.path(), w.dir.file(QStringLiteral("b.xls")));
        };
        clock.start();
        if (c.windowFirst) {
            if (c.lagMs == 0) startSecond();
            w.desktop.onEvents = startSecond;
            firstOk = w.run.RunBatchAudit();
            w.desktop.onEvents = nullptr;
            // Ended before the lag (a fast machine): the second runs after it.
            while (!secondStarted) {
                startSecond();
                if (!secondStarted) QThread::msleep(10);
            }
        } else {
            QProcess first;
            StartBatch(first, w.dir.path(), w.dir.file(QStringLiteral("a.xls")));
            while (!secondStarted) {
                startSecond();
                if (!secondStarted) QThread::msleep(10);
            }
            ASSERT_TRUE(first.waitForFinished(300000));
            firstOk = first.exitCode() == 0;
            if (!firstOk) {
                EXPECT_EQ(first.exitCode(), 1);
                EXPECT_TRUE(QString::fromUtf8(first.readAllStandardError()).contains(kBusyEnd));
            }
        }
        ASSERT_TRUE(second.waitForFinished(300000));
        const bool secondOk = second.exitCode() == 0;
        const QString secondErrors = QString::fromUtf8(second.readAllStandardError());
        if (!secondOk) {
            EXPECT_EQ(second.exitCode(), 1);
            EXPECT_TRUE(secondErrors.contains(kBusyEnd)) << secondErrors.toStdString();
            // The refused run names the one going: its program and process.
            EXPECT_TRUE(secondErrors.contains(QStringLiteral("行程 "))) << secondErrors.toStdString();
        }
        if (c.windowFirst && !firstOk) {
            ASSERT_EQ(w.desktop.messages.size(), 1);
            EXPECT_TRUE(w.desktop.messages[0].text.contains(kBusyEnd));
        }
        // One of them at least ran, and the output holds the rows of exactly one input.
        EXPECT_TRUE(firstOk || secondOk);
        const std::map<QChar, int> tags = OutputTags(w.output());
        ASSERT_EQ(tags.size(), 1u);
        EXPECT_EQ(tags.begin()->second, rows);
        // One refused: the other's rows stand. Both completed only one after the other, in an
        // order a loaded machine decides (the first may start after the second has ended): the
        // rows of one of them, whole.
        if (firstOk != secondOk)
            EXPECT_EQ(tags.begin()->first, secondOk ? QLatin1Char('B') : QLatin1Char('A'));
    }
}

// A run going (the window's, between its rows) refuses zytool at once, naming it; the window
// run itself completes with all its rows.
TEST(BatchExclusion, ZytoolIsRefusedWhileTheWindowRuns)
{
    WindowRun w;
    WriteTaggedInput(w.dir.file(QStringLiteral("a.xls")), QStringLiteral("A"), 50);
    WriteTaggedInput(w.dir.file(QStringLiteral("b.xls")), QStringLiteral("B"), 5);
    int exitCode = -1;
    QString errors;
    w.desktop.onEvents = [&] {
        if (exitCode != -1) return;
        QProcess p;
        StartBatch(p, w.dir.path(), w.dir.file(QStringLiteral("b.xls")));
        ASSERT_TRUE(p.waitForFinished(60000));
        exitCode = p.exitCode();
        errors = QString::fromUtf8(p.readAllStandardError());
    };
    EXPECT_TRUE(w.run.RunBatchAudit());
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(errors.contains(kBusyEnd)) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("行程 %1").arg(QCoreApplication::applicationPid())))
        << errors.toStdString();
    const std::map<QChar, int> tags = OutputTags(w.output());
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags.begin()->first, QLatin1Char('A'));
    EXPECT_EQ(tags.begin()->second, 50);
}

// A run of another program holding the folder's lock refuses zytool, naming that run; once it
// lets go, zytool runs.
TEST(BatchExclusion, AHeldLockRefusesZytoolUntilReleased)
{
    WindowRun w;
    WriteTaggedInput(w.dir.file(QStringLiteral("b.xls")), QStringLiteral("B"), 5);
    zytest::WriteBytes(w.output(), "the previous results");
    BatchRunLock held;
    QString error;
    ASSERT_TRUE(held.acquire(w.dir.path(), &error)) << error.toStdString();
    BatchRunLock second;
    EXPECT_FALSE(second.acquire(w.dir.path(), &error));
    EXPECT_TRUE(error.contains(kBusyEnd));
    QProcess p;
    StartBatch(p, w.dir.path(), w.dir.file(QStringLiteral("b.xls")));
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("（行程 %1，").arg(QCoreApplication::applicationPid())))
        << errors.toStdString();
    EXPECT_EQ(zytest::ReadBytes(w.output()), "the previous results");

    held.release();
    StartBatch(p, w.dir.path(), w.dir.file(QStringLiteral("b.xls")));
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(OutputTags(w.output()), (std::map<QChar, int>{{QLatin1Char('B'), 5}}));
}

// A run killed in the middle leaves the lock file behind but not the lock: the next run goes.
TEST(BatchExclusion, AKilledRunDoesNotBlockTheNext)
{
    WindowRun w;
    WriteTaggedInput(w.dir.file(QStringLiteral("a.xls")), QStringLiteral("A"), 20000);
    WriteTaggedInput(w.dir.file(QStringLiteral("b.xls")), QStringLiteral("B"), 5);
    QProcess first;
    StartBatch(first, w.dir.path(), w.dir.file(QStringLiteral("a.xls")));
    // Killed once it holds the lock: the lock file names it.
    const QString lockFile = w.dir.file(QString::fromLatin1(kBatchLockName));
    QElapsedTimer clock;
    clock.start();
    while (!zytest::ReadBytes(lockFile).startsWith("zytool") && clock.elapsed() < 120000) QThread::msleep(20);
    ASSERT_TRUE(zytest::ReadBytes(lockFile).startsWith("zytool"));
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(30000));

    QProcess next;
    StartBatch(next, w.dir.path(), w.dir.file(QStringLiteral("b.xls")));
    ASSERT_TRUE(next.waitForFinished(120000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_EQ(OutputTags(w.output()), (std::map<QChar, int>{{QLatin1Char('B'), 5}}));
}

// Something other than a regular file where "output.xls" goes is refused with a message, and
// nothing outside the folder is touched.
TEST(BatchExclusion, OutputOnlyAsARegularFileOfTheFolder)
{
    TempFolder outside;
    const QString victim = outside.file(QStringLiteral("victim.xls"));
    struct Case {
        const char* what;
        std::function<void(const QString& output)> place;
        const char* kind;
    };
    const Case cases[] = {
        {"symbolic link to a file outside",
         [&](const QString& output) {
             zytest::WriteBytes(victim, "the user's other workbook");
             ASSERT_TRUE(QFile::link(victim, output));
         },
         "符號連結"},
        {"dangling symbolic link",
         [&](const QString& output) { ASSERT_TRUE(QFile::link(outside.file("new.xls"), output)); },
         "符號連結"},
        {"FIFO",
         [](const QString& output) { ASSERT_EQ(::mkfifo(QFile::encodeName(output).constData(), 0644), 0); },
         "具名管道（FIFO）"},
        {"folder", [](const QString& output) { ASSERT_TRUE(QDir().mkdir(output)); }, "資料夾"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRun w;
        WriteTaggedInput(w.dir.file(QStringLiteral("a.xls")), QStringLiteral("A"), 3);
        c.place(w.output());
        // The window's run and zytool alike.
        EXPECT_FALSE(w.run.RunBatchAudit());
        const QString expected =
            QStringLiteral("'%1' 是%2，不是一般的檔案；程式只寫入一般的檔案，請移除或改名後再試。")
                .arg(QDir::toNativeSeparators(w.output()), QString::fromUtf8(c.kind));
        ASSERT_EQ(w.desktop.messages.size(), 1);
        EXPECT_EQ(w.desktop.messages[0].text, expected);
        QProcess p;
        StartBatch(p, w.dir.path(), w.dir.file(QStringLiteral("a.xls")));
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(expected));
        // Outside the folder nothing changed or appeared.
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(),
                  QString::fromUtf8(c.what).startsWith(QLatin1String("symbolic link to")) ? 1 : 0);
        if (QFile::exists(victim)) {
            EXPECT_EQ(zytest::ReadBytes(victim), "the user's other workbook");
        }
        QFile::remove(victim);
    }
}
