// A restore never leaves a mix of old and restored files: stopped half-way, the next start
// puts the old files back; a copy that fails puts them back at once; a backup the program
// could not use is refused before anything is touched, with one line of explanation.

#include "settings/restore_journal.h"
#include "batch/batch_templates.h"
#include "core/recording_desktop.h"
#include "core/tariff_db.h"
#include "settings/backup_restore.h"
#include "support/test_support.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

using namespace zy;
using zytest::ReadBytes;
using zytest::TempFolder;
using zytest::WriteBytes;

namespace {

struct Stopped {};  // the program killed half-way

QMap<QString, QByteArray> Files(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, ReadBytes(QDir(folder).filePath(name)));
    return files;
}

struct JournalFixture {
    TempFolder program, backup;
    RecordingDesktop desktop;
    TariffConnection db;
    bool ended = false;

    JournalFixture()
    {
        zytest::BuildFixture(QStringLiteral("access"), program.path());
        for (const char* f : {"input.dat", "output.dat", "outputE.dat"})
            WriteBytes(program.file(QLatin1String(f)), QByteArray(f) + " old");
        WriteBytes(program.file(QStringLiteral("zy2004.ini")), "[Form]\r\nleft=1\r\n");
        const QString db2 = zytest::BuildFixture(QStringLiteral("windows"), backup.path());
        EXPECT_TRUE(QFile::rename(db2, backup.file(QStringLiteral("comfitess.bak"))));
        for (const char* f : {"input.bak", "output.bak", "outpute.bak"})
            WriteBytes(backup.file(QLatin1String(f)), QByteArray(f) + " new");
        WriteBytes(backup.file(QStringLiteral("zy2004.bak")), "[Form]\r\nleft=2\r\n");
        EXPECT_TRUE(db.open(program.path()));
    }

    RestoreOutcome restore(std::function<void(int)> afterFile = {})
    {
        RestoreRun run;
        run.programFolder = program.path() + QLatin1Char('/');
        run.db = &db;
        run.desktop = &desktop;
        run.saveState = [] { return std::optional<QString>(); };
        run.endProgram = [this] { ended = true; };
        run.afterFileRestored = std::move(afterFile);
        return RestoreDatabase(run, backup.path() + QLatin1Char('/'));
    }
};

}  // namespace

TEST(RestoreJournal, StoppedAfterTheFirstFileTheNextStartPutsTheOldFilesBack)
{
    JournalFixture f;
    const QMap<QString, QByteArray> before = Files(f.program.path());
    EXPECT_THROW(f.restore([](int restored) {
        if (restored == 1) throw Stopped{};
    }),
                 Stopped);
    // Half-done: the database is the backup's, the templates the old ones, the journal there.
    EXPECT_EQ(ReadBytes(f.program.file(QStringLiteral("Ftzy41.zyt"))),
              ReadBytes(f.backup.file(QStringLiteral("comfitess.bak"))));
    EXPECT_EQ(ReadBytes(f.program.file(QStringLiteral("input.dat"))), "input.dat old");
    EXPECT_TRUE(QFile::exists(RestoreJournalPath(f.program.path())));

    const std::optional<QString> note = FinishInterruptedRestore(f.program.path());
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->startsWith(QStringLiteral("上次的資料庫恢復沒有完成，已從"))) << note->toStdString();
    EXPECT_EQ(Files(f.program.path()), before);
    EXPECT_FALSE(FinishInterruptedRestore(f.program.path()));  // once only

    // A journal that names something outside the data set is not followed.
    WriteBytes(RestoreJournalPath(f.program.path()), "safety=../elsewhere\nkept=Ftzy41.zyt\n");
    const std::optional<QString> damaged = FinishInterruptedRestore(f.program.path());
    ASSERT_TRUE(damaged);
    EXPECT_TRUE(damaged->contains(QStringLiteral("已損壞")));
    EXPECT_EQ(ReadBytes(f.program.file(QStringLiteral("Ftzy41.zyt"))), before["Ftzy41.zyt"]);
}

TEST(RestoreJournal, ACopyThatFailsHalfWayPutsTheOldFilesBackAtOnce)
{
    JournalFixture f;
    const QMap<QString, QByteArray> before = Files(f.program.path());
    EXPECT_EQ(f.restore([&](int restored) {
        if (restored == 2) {  // the third file can no longer be read
            QFile::remove(f.backup.file(QStringLiteral("output.bak")));
            QDir(f.backup.path()).mkdir(QStringLiteral("output.bak"));
        }
    }),
              RestoreOutcome::Failed);
    ASSERT_EQ(f.desktop.messages.size(), 1);
    EXPECT_TRUE(f.desktop.messages[0].text.contains(QStringLiteral("output.bak")))
        << f.desktop.messages[0].text.toStdString();
    EXPECT_TRUE(f.desktop.messages[0].text.endsWith(QStringLiteral("恢復不成功，原來的檔案已放回。")));
    EXPECT_EQ(Files(f.program.path()), before);
    EXPECT_TRUE(f.db.isOpen());
    EXPECT_FALSE(f.ended);
}

TEST(RestoreJournal, BackupsTheProgramCouldNotUseAreRefusedInOneLine)
{
    struct Case {
        const char* what;
        std::function<void(const QString& backup)> spoil;
        const char* says;
    };
    const Case cases[] = {
        {"a template cut short",
         [](const QString& d) {
             QString error;
             ASSERT_TRUE(WriteBatchTemplates(d, &error));
             QFile::remove(QDir(d).filePath("input.bak"));
             ASSERT_TRUE(QFile::rename(QDir(d).filePath("input.dat"), QDir(d).filePath("input.bak")));
             QFile cut(QDir(d).filePath("input.bak"));
             ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
             ASSERT_GT(cut.size(), 4096);
             cut.resize(4096);
         },
         "input.bak"},
        {"an empty template", [](const QString& d) { WriteBytes(QDir(d).filePath("output.bak"), ""); },
         "output.bak"},
        {"a table without a column the program reads",
         [](const QString& d) {
             SQLite::Database db(QFile::encodeName(QDir(d).filePath("comfitess.bak")).toStdString(),
                                 SQLite::OPEN_READWRITE);
             db.exec("drop table zy");
             db.exec("create table zy (codehs text, code_s text, name text)");
         },
         "low_rate"},
        {"a damaged database",
         [](const QString& d) {
             QFile db(QDir(d).filePath("comfitess.bak"));
             ASSERT_TRUE(db.open(QIODevice::ReadWrite));
             db.seek(db.size() / 3);
             db.write(QByteArray(int(db.size() / 3), '\x5a'));
         },
         "comfitess.bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JournalFixture f;
        c.spoil(f.backup.path());
        const QMap<QString, QByteArray> before = Files(f.program.path());
        EXPECT_EQ(f.restore(), RestoreOutcome::Refused);
        ASSERT_EQ(f.desktop.messages.size(), 1);
        const QString text = f.desktop.messages[0].text;
        EXPECT_TRUE(text.contains(QLatin1String(c.says))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("恢復不成功!"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << text.toStdString();
        EXPECT_EQ(Files(f.program.path()), before);
    }
}
