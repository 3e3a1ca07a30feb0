#include "core/tariff_build.h"
#include "core/tariff_db.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>

using namespace zy;
using zytest::TempFolder;

namespace {

// One malformed file per case; the error must name file, line and column.
TEST(BuildDb, MalformedInputFailsWithPlaceAndLeavesNoFile)
{
    struct Case {
        const char* file;
        const char* content;
        const char* expected;
    };
    const Case cases[] = {
        {"list8.csv", "code,listtxt\nK,\"unclosed\n", "list8.csv:2:3: quoted field not closed"},
        // The quote left open is on the record's second line.
        {"list8.csv", "code,listtxt\nK,\"b\nc\",\"d\n", "list8.csv:3:4: quoted field not closed"},
        {"list8.csv", "code,listtxt\nK,ab\"c\n", "list8.csv:2:5: quote inside an unquoted field"},
        {"list8.csv", "code,listtxt\nK,\"ab\"c\n",
         "list8.csv:2:7: unexpected character after a closing quote"},
        {"list8.csv", "code,listtxt\nK,a,b\n", "list8.csv:2:1: 3 fields where the header has 2"},
        {"list8.csv", "code,listtxt\nK\n", "list8.csv:2:1: 1 fields where the header has 2"},
        {"CEpatax.csv", "codehs,tax\n8471301000,5%\n",
         "CEpatax.csv:2:12: \"5%\" is not a number (column tax)"},
        {"CEpatax.csv", "codehs,tax\n8471301000,\"\"\n",
         "CEpatax.csv:2:12: \"\" is not a number (column tax)"},
        {"list8.csv", "code,listtxt,extra\n", "list8.csv:1:14: unknown column \"extra\""},
        {"list8.csv", "code,CODE,listtxt\n", "list8.csv:1:6: duplicate column \"CODE\""},
        {"list8.csv", "code\nK\n", "list8.csv:1:1: missing column \"listtxt\""},
        {"nosuch.csv", "a\n1\n", "nosuch.csv:0:0: no table of that name"},
    };
    for (const Case& c : cases) {
        TempFolder data, out;
        zytest::WriteBytes(data.file(QString::fromUtf8(c.file)), QByteArray(c.content));
        const QString target = out.file(QStringLiteral("Ftzy41.zyt"));
        BuildResult r = BuildTariffDatabase(data.path(), target);
        EXPECT_FALSE(r.ok) << c.content;
        EXPECT_EQ(r.error.toStdString(), c.expected);
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty()) << c.file;
    }
}

TEST(BuildDb, FailedBuildKeepsTheOlderDatabase)
{
    TempFolder data, out;
    const QString target = zytest::BuildFixture(QStringLiteral("access"), out.path());
    const QByteArray before = zytest::ReadBytes(target);
    zytest::WriteBytes(data.file(QStringLiteral("zy.csv")), "codehs\n1\n");
    EXPECT_FALSE(BuildTariffDatabase(data.path(), target).ok);
    EXPECT_EQ(zytest::ReadBytes(target), before);
}

TEST(BuildDb, EveryTableExistsAndMetaHasTheBuildTime)
{
    TempFolder out;
    zytest::BuildFixture(QStringLiteral("access"), out.path());
    TariffConnection db;
    ASSERT_TRUE(db.open(out.path()));
    for (const char* t :
         {"zy",     "class1",  "catalog1",  "session1",   "note1",   "country1",  "trade",     "dzb",
          "list8",  "origin8", "Ciqlice",   "Ciqliceout", "temptax", "numbertax", "doubletax", "bankonTax",
          "mjlTax", "zhongba", "Thainland", "CEpatax",    "CEPAAM",  "tehui",     "dmOTHER",   "cm2003"})
        EXPECT_NO_THROW(db.query(QStringLiteral("select * from %1").arg(QLatin1String(t)))) << t;
    QueryCursor m =
        db.query(QStringLiteral("select value from meta where key = ?"), {QStringLiteral("build_time")});
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(db.query(QStringLiteral("select value from meta where key = 'vintage'"))
                  .text(QStringLiteral("value")),
              QStringLiteral("2026"));
    // The lookups the program makes use an index.
    QueryCursor plan = db.query(
        QStringLiteral("explain query plan select * from zy where codehs = '84713010' and code_s = '00'"));
    EXPECT_TRUE(plan.text(QStringLiteral("detail")).contains(QStringLiteral("INDEX")))
        << plan.text(QStringLiteral("detail")).toStdString();
}

TEST(BuildDb, ZytoolReportsUsageAndErrorsWithStatus2)
{
    TempFolder data, out;
    zytest::WriteBytes(data.file(QStringLiteral("list8.csv")), "code,listtxt\nK,a,b\n");
    QProcess p;
    p.start(QStringLiteral(ZYTOOL_PATH),
            {QStringLiteral("build-db"), data.path(), out.file(QStringLiteral("x.zyt"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("list8.csv:2:1:"));
    p.start(QStringLiteral(ZYTOOL_PATH),
            {QStringLiteral("build-db"), zytest::FixturePath(QStringLiteral("access")),
             out.file(QStringLiteral("y.zyt"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    p.start(QStringLiteral(ZYTOOL_PATH), {QStringLiteral("build-db")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
}

}  // namespace
