#include "core/tariff_db.h"
#include "core/tariff_build.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSet>

using namespace zy;
using zytest::BuildFixture;
using zytest::TempFolder;

namespace {

class AccessLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = BuildFixture(QStringLiteral("access"), dir.path());
        ASSERT_TRUE(db.open(dir.path()));
    }
    TempFolder dir;
    QString path;
    TariffConnection db;
};

TEST_F(AccessLayer, ReadsRowsInTableOrderAndCountsThem)
{
    QueryCursor c =
        db.query(QStringLiteral("select * from zy where codehs like ?"), {QStringLiteral("0101%")});
    ASSERT_EQ(c.rowCount(), 2);
    EXPECT_FALSE(c.atStart());
    EXPECT_EQ(c.text(QStringLiteral("code_s")), QStringLiteral("10"));
    c.next();
    EXPECT_EQ(c.text(QStringLiteral("code_s")), QStringLiteral("90"));
    c.next();
    EXPECT_TRUE(c.atEnd());
    c.first();
    EXPECT_EQ(c.text(QStringLiteral("CODE_S")), QStringLiteral("10"));
}

TEST_F(AccessLayer, EmptyResultIsAtStartAndAtEnd)
{
    QueryCursor c = db.query(QStringLiteral("select * from zy where codehs = '99999999'"));
    EXPECT_TRUE(c.atEnd());
    EXPECT_TRUE(c.atStart());
    EXPECT_EQ(c.rowCount(), 0);
    EXPECT_THROW(c.text(QStringLiteral("name")), DbError);
}

TEST_F(AccessLayer, NamesIgnoreLetterCase)
{
    QueryCursor c =
        db.query(QStringLiteral("select NAME, LOW_RATE from CEPATAX, ZY where ZY.CODEHS = '84713010'"));
    ASSERT_EQ(c.rowCount(), 1);
    EXPECT_EQ(c.text(QStringLiteral("name")), QStringLiteral("平板電腦"));
    QueryCursor d = db.query(QStringLiteral("select tax from cepatax where codehs = '8471301000'"));
    EXPECT_EQ(d.rowCount(), 1);
}

TEST_F(AccessLayer, TextComparisonsIgnoreLetterCaseAndLikeHasBothWildcards)
{
    struct Case {
        const char* sql;
        int rows;
    };
    const Case cases[] = {
        {"select * from country1 where namech = 'CÔTE D''IVOIRE'", 0},  // only ASCII folds
        {"select * from country1 where namech = 'côte d''ivoire'", 1},
        {"select * from country1 where namech = 'Côte D''IVOIRE'", 1},
        {"select * from country1 where namech like '%d''iv%'", 1},
        {"select * from zy where codehs like '0101210_'", 2},
        {"select * from zy where codehs like '8471%'", 1},
        {"select * from zy where name like '%紅%'", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(db.query(QString::fromUtf8(c.sql)).rowCount(), c.rows) << c.sql;
}

TEST_F(AccessLayer, ApostrophesTravelAsBoundValues)
{
    QueryCursor c = db.query(QStringLiteral("select high from country1 where namech like ?"),
                             {QStringLiteral("%Côte d'Ivoire%")});
    ASSERT_EQ(c.rowCount(), 1);
    EXPECT_EQ(c.text(QStringLiteral("high")), QStringLiteral("L"));
    // A value that looks like SQL is still only a value.
    EXPECT_EQ(
        db.query(QStringLiteral("select * from country1 where namech = ?"), {QStringLiteral("x' or '1'='1")})
            .rowCount(),
        0);
}

TEST_F(AccessLayer, NullsReadAsEmptyTextAndFailAsNumbers)
{
    QueryCursor c = db.query(QStringLiteral("select * from zy where codehs = '2204'"));
    ASSERT_EQ(c.rowCount(), 1);
    EXPECT_TRUE(c.isNull(QStringLiteral("code_s")));
    EXPECT_EQ(c.text(QStringLiteral("code_s")), QString());
    EXPECT_EQ(c.text(QStringLiteral("name")), QStringLiteral("葡萄酒, \"紅\""));
    EXPECT_FALSE(c.isNull(QStringLiteral("control_ma")));  // quoted empty field: empty text
    EXPECT_TRUE(c.isNull(QStringLiteral("addmark")));
    EXPECT_DOUBLE_EQ(c.number(QStringLiteral("reg_rate")), 10);
    QueryCursor n = db.query(QStringLiteral("select * from zy where codehs = '01012100'"));
    EXPECT_THROW(n.number(QStringLiteral("reg_rate")), DbError);
    EXPECT_DOUBLE_EQ(n.numberOr(QStringLiteral("reg_rate"), 0), 0);
    EXPECT_EQ(n.text(QStringLiteral("low_rate")), QStringLiteral("0"));
}

TEST_F(AccessLayer, AliasesAreTheColumnNames)
{
    QueryCursor c = db.query(QStringLiteral("select codehs as 商品編碼,code_s AS  子碼 from zy"));
    ASSERT_EQ(c.columnCount(), 2);
    EXPECT_EQ(c.columnName(0), QStringLiteral("商品編碼"));
    EXPECT_EQ(c.columnName(1), QStringLiteral("子碼"));
    EXPECT_EQ(c.text(QStringLiteral("子碼")), QStringLiteral("10"));
}

TEST_F(AccessLayer, NothingWritesThroughTheConnection)
{
    const QByteArray before = zytest::ReadBytes(path);
    const char* writes[] = {
        "delete from zy", "update zy set name = 'x'", "insert into list8 values ('Z', 'z')",
        "drop table zy",  "create table t (a)",       "pragma query_only = off; delete from zy",
    };
    for (const char* sql : writes) EXPECT_THROW(db.query(QString::fromUtf8(sql)), DbError) << sql;
    EXPECT_EQ(db.query(QStringLiteral("select * from zy")).rowCount(), 4);
    db.close();
    EXPECT_EQ(zytest::ReadBytes(path), before);
}

TEST_F(AccessLayer, ErrorsCarryTheEngineDescription)
{
    try {
        db.query(QStringLiteral("select * from nosuchtable"));
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("nosuchtable"))) << e.description().toStdString();
    }
    db.close();
    EXPECT_THROW(db.query(QStringLiteral("select * from zy")), DbError);
}

TEST_F(AccessLayer, PreparedStatementsAreReusedWithNewValues)
{
    const QString sql = QStringLiteral("select * from zy where codehs = ?");
    EXPECT_EQ(db.query(sql, {QStringLiteral("01012100")}).rowCount(), 2);
    EXPECT_EQ(db.query(sql, {QStringLiteral("2204")}).rowCount(), 1);
    EXPECT_EQ(db.query(sql, {QStringLiteral("01012100")}).rowCount(), 2);
    EXPECT_THROW(db.query(sql), DbError);  // a missing value is an error, not a Null
}

TEST(AccessLayerFiles, BadDatabaseFilesGiveDescriptionsNotCrashes)
{
    TempFolder dir;
    const QString good = BuildFixture(QStringLiteral("access"), dir.path());
    const QByteArray bytes = zytest::ReadBytes(good);
    struct Case {
        const char* name;
        QByteArray content;
    };
    const Case cases[] = {
        {"text", QByteArray("this is not a database\r\n")},
        {"empty", QByteArray()},
        {"truncated", bytes.left(bytes.size() / 3)},
        {"garbage", QByteArray(8192, '\xA5')},
    };
    for (const Case& c : cases) {
        TempFolder d;
        zytest::WriteBytes(d.file(QStringLiteral("Ftzy41.zyt")), c.content);
        TariffConnection db;
        db.open(d.path());
        bool failed = false;
        try {
            QueryCursor cur = db.query(QStringLiteral("select * from zy"));
            // A truncated file may still answer small queries; read everything to be sure.
            for (; !cur.atEnd(); cur.next()) {
            }
            db.query(QStringLiteral("select * from country1"));
        } catch (const DbError& e) {
            failed = true;
            EXPECT_FALSE(e.description().isEmpty());
        }
        if (std::string(c.name) != "truncated") {
            EXPECT_TRUE(failed) << c.name;
        }
    }
    TariffConnection missing;
    EXPECT_FALSE(missing.open(dir.file(QStringLiteral("nowhere"))));
    EXPECT_THROW(missing.query(QStringLiteral("select * from zy")), DbError);
}

TEST(AccessLayerFiles, MissingTableIsAnError)
{
    TempFolder dir;
    BuildFixture(QStringLiteral("access"), dir.path());
    TariffConnection db;
    ASSERT_TRUE(db.open(dir.path()));
    EXPECT_EQ(db.query(QStringLiteral("select * from Ciqlice")).rowCount(), 0);  // no file: empty table
    EXPECT_THROW(db.query(QStringLiteral("select * from zy2")), DbError);
}

}  // namespace

// A prefix matched as a range selects the rows LIKE selects, in the same order, for every
// prefix length of every code of the bundled tariff's prefix-matched tables, and for prefixes
// that are no digits (kept as LIKE patterns).
TEST(PrefixMatchOverTheTariff, SelectsWhatLikeSelects)
{
    TariffConnection db;
    ASSERT_TRUE(db.openFile(zytest::BundledDatabase())) << db.lastError().toStdString();
    const auto rowids = [&](const QString& table, const QString& condition, const QVariantList& values) {
        QStringList ids;
        for (QueryCursor c = db.query(
                 QStringLiteral("select rowid as id from %1 where %2 order by rowid").arg(table, condition),
                 values);
             !c.atEnd(); c.next())
            ids << c.text(QStringLiteral("id"));
        return ids;
    };
    int compared = 0, nonEmpty = 0;
    for (const char* table : {"temptax", "numbertax", "doubletax", "zy"}) {
        QSet<QString> prefixes = {QStringLiteral("0"),          QStringLiteral("9"),    QStringLiteral("99"),
                                  QStringLiteral("0101%"),      QStringLiteral("01_1"), QStringLiteral("a"),
                                  QStringLiteral("8471301000 ")};
        for (QueryCursor c =
                 db.query(QStringLiteral("select distinct codehs from %1").arg(QLatin1String(table)));
             !c.atEnd(); c.next()) {
            const QString code = c.text(QStringLiteral("codehs"));
            for (int n : {2, 4, 7, 8, 9, 10}) prefixes << code.left(n);
            // The neighbour above a code's last digit: a range end must not let it in.
            if (!code.isEmpty() && code.back() < QLatin1Char('9'))
                prefixes << code.left(code.size() - 1) + QChar(code.back().unicode() + 1);
        }
        for (const QString& prefix : prefixes) {
            const PrefixMatch match = MatchPrefix(QStringLiteral("codehs"), prefix);
            const QStringList expected = rowids(QLatin1String(table), QStringLiteral("codehs like ?"),
                                                {QString(prefix + QLatin1Char('%'))});
            ASSERT_EQ(rowids(QLatin1String(table), match.condition, match.values), expected)
                << table << " " << prefix.toStdString();
            ++compared;
            nonEmpty += !expected.isEmpty();
        }
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(nonEmpty, 5000);
}

TEST(PrefixMatch, DigitsBecomeARangeAnythingElseStaysLike)
{
    const PrefixMatch digits = MatchPrefix(QStringLiteral("codehs"), QStringLiteral("0109"));
    EXPECT_EQ(digits.condition, QStringLiteral("codehs >= ? and codehs < ?"));
    EXPECT_EQ(digits.values, (QVariantList{QStringLiteral("0109"), QStringLiteral("010:")}));
    for (const QString& other :
         {QString(), QStringLiteral("01_9"), QStringLiteral("01%"), QStringLiteral("８４")}) {
        const PrefixMatch like = MatchPrefix(QStringLiteral("codehs"), other);
        EXPECT_EQ(like.condition, QStringLiteral("codehs like ?"));
        EXPECT_EQ(like.values, QVariantList{QString(other + QLatin1Char('%'))});
    }
}
