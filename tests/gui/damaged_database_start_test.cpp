// Started on a damaged database: the window says in Chinese what is wrong, naming the file (and
// the table), instead of an engine text, and the program runs on without a crash.

#include "core/recording_desktop.h"
#include "program/audit_window_ui.h"
#include "program/main_program_ui.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <functional>

using namespace zy;
using zytest::TempFolder;

TEST(DamagedDatabaseStart, TheMessageNamesTheFileAndTheTable)
{
    struct Case {
        const char* what;
        std::function<void(const QString& db)> damage;
        const char* says;  // after "資料庫檔案 '<file>'"
    };
    const Case cases[] = {
        {"2026 without the table list8",
         [](const QString& db) {
             SQLite::Database d(db.toStdString(), SQLite::OPEN_READWRITE);
             d.exec("DROP TABLE list8");
         },
         "（2026 年版）缺少資料表 list8"},
        {"zero bytes", [](const QString& db) { zytest::WriteBytes(db, QByteArray()); },
         " 是空的（0 位元組）"},
        {"another SQLite file",
         [](const QString& db) {
             QFile::remove(db);
             SQLite::Database d(db.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             d.exec("CREATE TABLE notes (id INTEGER)");
         },
         " 缺少資料表 zy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const QString db = dir.file(QStringLiteral("Ftzy41.zyt"));
        ASSERT_TRUE(QFile::copy(zytest::BundledDatabase(), db));
        QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        c.damage(db);
        for (const char* f : {"input.xls", "input.dat", "output.dat"})
            zytest::WriteBytes(dir.file(QLatin1String(f)), "x");
        RecordingDesktop desktop;
        MainProgram program(dir.path(), desktop, dir.file(QStringLiteral("user.conf")));
        ASSERT_TRUE(program.start());
        ASSERT_FALSE(desktop.messages.isEmpty());
        const QString expected =
            QStringLiteral("資料庫檔案 '%1'").arg(QDir::toNativeSeparators(db)) + QString::fromUtf8(c.says);
        EXPECT_TRUE(desktop.messages[0].text.startsWith(expected)) << desktop.messages[0].text.toStdString();
        EXPECT_EQ(desktop.messages[0].title, kAppTitle);
        EXPECT_TRUE(program.auditWindow()->isVisible());
        program.context().endProgram = [] {};
        program.auditWindow()->close();
    }
}
