// Every writer of the program, run in a child process whose files may not grow beyond a few
// kilobytes (a full disk as the writer sees it): each must report the failure, name the file,
// and leave the old file byte for byte as it was, with no temporary file left beside it.

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>

#include <sys/resource.h>
#include <csignal>

using zytest::TempFolder;

namespace {

constexpr rlim_t kFileLimit = 4096;

struct ChildResult {
    int exitCode = -1;
    QString output;
};

ChildResult RunLimited(const QStringList& args)
{
    QProcess p;
    p.setChildProcessModifier([] {
        // Past the limit a write fails with EFBIG instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kFileLimit, kFileLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(QStringLiteral(ZY_TEST_HELPER), args);
    if (!p.waitForFinished(60000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput())};
}

struct WriterCase {
    const char* name;
    const char* target;  // the file that must keep its old bytes
    // The helper's arguments; %1 is the folder.
    QStringList args;
    // What tells the failure: the exit code 1, or (for the report) the message text.
    bool byMessage;
};

}  // namespace

TEST(FullDisk, EveryWriterFailsAndKeepsTheOldFile)
{
    const QString big(6000, QChar(u'稅'));  // about 18 KB in UTF-8, far past the limit
    const QList<WriterCase> cases = {
        {"settings file",
         "zy2004.ini",
         {QStringLiteral("write-setting"), QStringLiteral("%1"), QStringLiteral("RESult"),
          QStringLiteral("o"), big},
         false},
        {"backup copy",
         "comfitess.bak",
         {QStringLiteral("copy-file"), QStringLiteral("%1/source.zyt"), QStringLiteral("%1/comfitess.bak")},
         false},
        {"saved report",
         "report.txt",
         {QStringLiteral("save-report"), QStringLiteral("%1/report.txt"), big},
         true},
        {"titled report",
         "titled.txt",
         {QStringLiteral("write-titled"), QStringLiteral("%1/titled"), big},
         false},
        {"output workbook",
         "output.xls",
         {QStringLiteral("write-workbook"), QStringLiteral("%1/output.xls"), QStringLiteral("2000")},
         false},
        {"output workbook saved from the batch's spool",
         "output.xls",
         {QStringLiteral("spool-workbook"), QStringLiteral("%1/output.xls"), QStringLiteral("2000")},
         false},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const QByteArray old = "[Form]\r\nleft=120\r\n[RESult]\r\no=美國\r\n";  // small, under the limit
        const QString target = dir.file(QString::fromUtf8(c.target));
        zytest::WriteBytes(target, old);
        zytest::WriteBytes(dir.file(QStringLiteral("source.zyt")), QByteArray(20000, 'x'));
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

        QStringList args;
        for (const QString& a : c.args) args << (a.contains(QLatin1String("%1")) ? a.arg(dir.path()) : a);
        const ChildResult r = RunLimited(args);

        if (c.byMessage) {
            EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
            EXPECT_FALSE(r.output.contains(QStringLiteral("已保存到"))) << r.output.toStdString();
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
        }
        if (!r.output.isEmpty()) {
            EXPECT_TRUE(r.output.contains(QStringLiteral("無法寫入檔案")) &&
                        r.output.contains(QString::fromUtf8(c.target)))
                << r.output.toStdString();
            // The reason in the user's words, not the system's "unknown error".
            EXPECT_TRUE(r.output.contains(QStringLiteral("磁碟空間不足"))) << r.output.toStdString();
        }
        EXPECT_EQ(zytest::ReadBytes(target), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    }
}
