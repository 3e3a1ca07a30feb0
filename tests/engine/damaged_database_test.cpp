// A tariff database that lacks what its vintage promises is refused at open, with a message in
// Chinese that names the file and the table; zytool's audit and batch stop on it. An older
// database without today's tables still opens and falls back to the 2004 document names.

#include "batch/batch_templates.h"
#include "core/tariff_db.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <functional>

using namespace zy;
using zytest::TempFolder;

namespace {

void Edit(const QString& path, const char* sql)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql);
}

struct ToolResult {
    int exitCode = -1;
    QString out, err;
};

ToolResult Zytool(const QString& folder, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZYTOOL_PATH), QStringList{QStringLiteral("--folder"), folder} + args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

TEST(DamagedDatabase, RefusedAtOpenNamingTheFileAndTableInAuditAndBatch)
{
    struct Case {
        const char* what;
        std::function<void(const QString& db)> damage;
        const char* expected;  // after the file's name
    };
    const Case cases[] = {
        {"2026 without the table letter", [](const QString& db) { Edit(db, "DROP TABLE letter"); },
         "（2026 年版）缺少資料表 letter；請從備份恢復資料庫或重新安裝程式。"},
        {"2026 without the table list8", [](const QString& db) { Edit(db, "DROP TABLE list8"); },
         "（2026 年版）缺少資料表 list8；請從備份恢復資料庫或重新安裝程式。"},
        {"2026 without a column", [](const QString& db) { Edit(db, "ALTER TABLE zy DROP COLUMN addmark"); },
         "（2026 年版）的資料表 zy 缺少欄位 addmark；請從備份恢復資料庫或重新安裝程式。"},
        {"zero bytes", [](const QString& db) { zytest::WriteBytes(db, QByteArray()); },
         " 是空的（0 位元組）；請從備份恢復資料庫或重新安裝程式。"},
        {"another SQLite file",
         [](const QString& db) {
             QFile::remove(db);
             SQLite::Database other(db.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             other.exec("CREATE TABLE notes (id INTEGER, text TEXT)");
         },
         " 缺少資料表 zy；請從備份恢復資料庫或重新安裝程式。"},
        {"not a database", [](const QString& db) { zytest::WriteBytes(db, QByteArray(8192, '\xA5')); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const QString db = dir.file(QStringLiteral("Ftzy41.zyt"));
        ASSERT_TRUE(QFile::copy(zytest::BundledDatabase(), db));
        QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        c.damage(db);
        const QString expected =
            *c.expected ? QStringLiteral("資料庫檔案 '%1'").arg(QDir::toNativeSeparators(db)) +
                              QString::fromUtf8(c.expected)
                        : QStringLiteral("'%1' 不是稅則資料庫檔案，或檔案已損壞；請從備份恢復資料庫。")
                              .arg(QDir::toNativeSeparators(db));

        TariffConnection connection;
        EXPECT_FALSE(connection.open(dir.path()));
        EXPECT_EQ(connection.lastError().toStdString(), expected.toStdString());
        // Every later query says the same, not an engine text.
        try {
            connection.query(QStringLiteral("select * from zy"));
            ADD_FAILURE() << "a query answered";
        } catch (const DbError& e) {
            EXPECT_EQ(e.description().toStdString(), expected.toStdString());
        }

        // zytool: the audit and the batch stop on it, with the message.
        QString error;
        ASSERT_TRUE(WriteBatchTemplates(dir.path(), &error));
        for (const QStringList& args : {QStringList{QStringLiteral("audit"), QStringLiteral("8471301000")},
                                        QStringList{QStringLiteral("batch"), QStringLiteral("--input"),
                                                    dir.file(QStringLiteral("input.xls"))}}) {
            const ToolResult r = Zytool(dir.path(), args);
            EXPECT_EQ(r.exitCode, 2) << args[0].toStdString();
            EXPECT_TRUE(r.err.contains(expected)) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("output.xls"))));
    }
}

// A backup of an older vintage (no vintage in its meta) without today's letter table opens, and
// the audit names the documents as in 2004; the same database marked 2026 is refused.
TEST(DamagedDatabase, AnOlderVintageKeepsTheFallbackOfTheLetterTable)
{
    TempFolder dir;
    const QString db = dir.file(QStringLiteral("Ftzy41.zyt"));
    ASSERT_TRUE(QFile::copy(zytest::BundledDatabase(), db));
    QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    Edit(db, "DROP TABLE letter");
    TariffConnection marked;
    EXPECT_FALSE(marked.open(dir.path()));

    Edit(db, "DELETE FROM meta WHERE key = 'vintage'");
    TariffConnection older;
    EXPECT_TRUE(older.open(dir.path())) << older.lastError().toStdString();
    const ToolResult r = Zytool(dir.path(), {QStringLiteral("audit"), QStringLiteral("8471301000")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.isEmpty());

    // Without a table of 2004 even an older database is refused.
    Edit(db, "DROP TABLE list8");
    TariffConnection incomplete;
    EXPECT_FALSE(incomplete.open(dir.path()));
    EXPECT_EQ(incomplete.lastError().toStdString(),
              QStringLiteral("資料庫檔案 '%1' 缺少資料表 list8；請從備份恢復資料庫或重新安裝程式。")
                  .arg(QDir::toNativeSeparators(db))
                  .toStdString());
}
