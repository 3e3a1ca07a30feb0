#include "rebate/rebate_query.h"
#include "core/recording_desktop.h"
#include "core/settings_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QProcess>

using namespace zy;

namespace {

const char* kCaptions =
    "商品編碼\t商品名稱\t退稅率\t單位\t稅種\t增值稅徵稅率\t消費稅徵稅率從量定額\t消費稅徵稅率從價定率\t基本商"
    "品標識";

class RebateQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zytest::BuildFixture(QStringLiteral("rebate"), dir.path());
        grid.open(dir.path(), QString());
        QObject::connect(&grid, &QAbstractItemModel::modelReset, [this] { ++queries; });
    }

    // The grid's rows without the caption line and the final line break.
    QString Rows() const { return grid.tabSeparated().section(QLatin1Char('\n'), 1).chopped(1); }

    zytest::TempFolder dir;
    BoundQueryGrid grid;
    RecordingDesktop desktop;
    int queries = 0;
};

TEST(BuildRebateQuery, CleansBothBoxesAndChoosesTheCondition)
{
    struct Case {
        const char* code;
        const char* name;
        const char* where;  // nullptr: nothing to query
        const char* params;
        const char* description;
    };
    const Case cases[] = {
        {"84.71", "", "codehs like ?", "8471%", "商品編碼=8471"},
        {" 8'4 .7 1. ", "", "codehs like ?", "8471%", "商品編碼=8471"},  // dots, blanks, apostrophes
        {"8", "", "codehs like ?", "8%", "商品編碼=8"},                  // one character is enough
        {"847130100012", "", "codehs like ?", "847130100012%", "商品編碼=847130100012"},  // never cut
        {"", " 鋼 鐵 ", "name1 like ?", "%鋼鐵%", "商品名稱=鋼鐵"},  // inner blanks go too
        {"", "'烈性'酒", "name1 like ?", "%烈性酒%", "商品名稱=烈性酒"},
        {"", "a.b", "name1 like ?", "%a.b%", "商品名稱=a.b"},  // a name keeps its dots
        {"72", "鋼鐵", "codehs like ? and name1 like ?", "72%|%鋼鐵%", "商品編碼=72 且 商品名稱=鋼鐵"},
        {"'", "鋼", "name1 like ?", "%鋼%", "商品名稱=鋼"},
        {"_471", "%管", "codehs like ? and name1 like ?", "_471%|%%管%", "商品編碼=_471 且 商品名稱=%管"},
        {"", "", nullptr, nullptr, nullptr},
        {" . ' ", "  ", nullptr, nullptr, nullptr},
        {"", "' '", nullptr, nullptr, nullptr},
    };
    const QString select = QStringLiteral(
        "select codehs as 商品編碼,name1 as 商品名稱 ,tsrate as 退稅率 ,unit1  as 單位,taxtype  as 稅種 ,"
        "taxrate as 增值稅徵稅率 ,xf as 消費稅徵稅率從量定額,xfrate as  消費稅徵稅率從價定率,bs as "
        "基本商品標識  "
        "from cm2003 where ");
    for (const Case& c : cases) {
        const auto st = BuildRebateQuery(QString::fromUtf8(c.code), QString::fromUtf8(c.name));
        const std::string label = std::string(c.code) + "/" + c.name;
        ASSERT_EQ(st.has_value(), c.where != nullptr) << label;
        if (!st) continue;
        EXPECT_EQ(st->sql, select + QString::fromUtf8(c.where) + QStringLiteral(" order by codehs")) << label;
        QStringList params;
        for (const QVariant& p : st->params) params << p.toString();
        EXPECT_EQ(params.join(QLatin1Char('|')).toStdString(), c.params) << label;
        EXPECT_EQ(st->description.toStdString(), c.description) << label;
    }
}

TEST_F(RebateQueryTest, RowsForCodeNameOrBothOrderedByCode)
{
    struct Case {
        const char* code;
        const char* name;
        const char* rows;
    };
    const Case cases[] = {
        {"84.71", "",
         "8471301000\t平板電腦\t13\t臺\t增值稅\t13\t0\t0\t\n"
         "8471414000\t微型機\t13\t臺\t增值稅\t13\t0\t0\t"},
        {"", "鋼 鐵",
         "7208100000\t鋼鐵熱軋板材\t0\t千克\t增值稅\t13\t0\t0\t\n"
         "7214100000\t其他鋼鐵條杆\t9.5\t千克\t增值稅\t13\t\t\tB"},  // Null cells empty
        {"7214", "鋼鐵", "7214100000\t其他鋼鐵條杆\t9.5\t千克\t增值稅\t13\t\t\tB"},
        {"", "烈性酒", "2208200010\t蒸餾葡萄酒製得的烈性酒\t13\t升\t增值稅、消費稅\t13\t0.912\t20\t"},
        {"1211", "", "1211203110\t其他鮮的林下山參\t\t千克\t增值稅\t9\t0\t0\t"},
        // A typed "%" or "_" is a wildcard.
        {"_2_8", "",
         "2208200010\t蒸餾葡萄酒製得的烈性酒\t13\t升\t增值稅、消費稅\t13\t0.912\t20\t\n"
         "7208100000\t鋼鐵熱軋板材\t0\t千克\t增值稅\t13\t0\t0\t"},
        {"", "鋼%管", "7304110000\t不銹鋼無縫管\t13\t千克\t增值稅\t13\t0\t0\t"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunRebateQuery(grid, desktop, QString::fromUtf8(c.code), QString::fromUtf8(c.name)),
                  RebateOutcome::Refreshed);
        EXPECT_EQ(grid.tabSeparated().section(QLatin1Char('\n'), 0, 0).toStdString(), kCaptions);
        EXPECT_EQ(Rows().toStdString(), c.rows) << c.code << "/" << c.name;
    }
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_TRUE(desktop.statusTexts.isEmpty());
}

TEST_F(RebateQueryTest, NoRowsNamesTheConditionEvenOnARepeatedQuery)
{
    struct Case {
        const char* code;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"9999", "", "沒有符合商品編碼=9999的條目！"},
        {"", "黃 金", "沒有符合商品名稱=黃金的條目！"},
        {"84.71", "鋼鐵", "沒有符合商品編碼=8471 且 商品名稱=鋼鐵的條目！"},
    };
    for (const Case& c : cases) {
        desktop.messages.clear();
        const int before = queries;
        EXPECT_EQ(RunRebateQuery(grid, desktop, QString::fromUtf8(c.code), QString::fromUtf8(c.name)),
                  RebateOutcome::Refreshed);
        EXPECT_EQ(RunRebateQuery(grid, desktop, QString::fromUtf8(c.code), QString::fromUtf8(c.name)),
                  RebateOutcome::Unchanged);
        EXPECT_EQ(queries, before + 1) << "the same query is not run again";
        EXPECT_EQ(grid.rowCount(), 0);
        ASSERT_EQ(desktop.messages.size(), 2) << c.message;
        for (const RecordedMessage& m : desktop.messages) {
            EXPECT_EQ(m.title.toStdString(), "稅則通查助理工具2004");
            EXPECT_EQ(m.text.toStdString(), c.message);
            EXPECT_EQ(m.icon, MessageIcon::Information);
        }
    }
}

TEST_F(RebateQueryTest, SameQueryKeepsTheGridAndEmptyBoxesDoNothing)
{
    ASSERT_EQ(RunRebateQuery(grid, desktop, QStringLiteral("8471"), QString()), RebateOutcome::Refreshed);
    const QString shown = Rows();
    // Typed differently, cleaned the same.
    EXPECT_EQ(RunRebateQuery(grid, desktop, QStringLiteral(" 84.71'"), QStringLiteral(" ")),
              RebateOutcome::Unchanged);
    EXPECT_EQ(RunRebateQuery(grid, desktop, QStringLiteral(" .'. "), QStringLiteral("' ")),
              RebateOutcome::NothingToQuery);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(Rows(), shown);
    EXPECT_TRUE(desktop.messages.isEmpty());
    // The same text in the other box is another query.
    EXPECT_EQ(RunRebateQuery(grid, desktop, QString(), QStringLiteral("8471")), RebateOutcome::Refreshed);
    EXPECT_EQ(queries, 2);
}

TEST_F(RebateQueryTest, DatabaseErrorIsShownAndTheGridKeepsItsRows)
{
    BoundQueryGrid unopened;
    EXPECT_EQ(RunRebateQuery(unopened, desktop, QStringLiteral("8471"), QString()), RebateOutcome::Failed);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title.toStdString(), "稅則通查助理工具2004");
    EXPECT_FALSE(desktop.messages[0].text.isEmpty());
    EXPECT_EQ(desktop.messages[0].icon, MessageIcon::Critical);
    EXPECT_EQ(unopened.rowCount(), 0);
}

TEST_F(RebateQueryTest, RowCodeIsTheFirstEightCharacters)
{
    RunRebateQuery(grid, desktop, QStringLiteral("8471"), QString());
    grid.rows().seek(1);
    ASSERT_TRUE(grid.hasCurrentRow());
    EXPECT_EQ(RebateRowCode(grid.rows()).toStdString(), "84714140");
}

TEST_F(RebateQueryTest, ZytoolPrintsTheGridRows)
{
    const std::string captions = std::string(kCaptions) + "\n";
    struct Case {
        QStringList args;
        int exit;
        std::string out;
        const char* err;
    };
    const Case cases[] = {
        {{"rebate", "--code", "84.71"},
         0,
         captions + "8471301000\t平板電腦\t13\t臺\t增值稅\t13\t0\t0\t\n"
                    "8471414000\t微型機\t13\t臺\t增值稅\t13\t0\t0\t\n",
         ""},
        {{"rebate", "--name", "鋼 鐵", "--code", "72"},
         0,
         captions + "7208100000\t鋼鐵熱軋板材\t0\t千克\t增值稅\t13\t0\t0\t\n"
                    "7214100000\t其他鋼鐵條杆\t9.5\t千克\t增值稅\t13\t\t\tB\n",
         ""},
        {{"rebate", "--name", "烈性酒"},
         0,
         captions + "2208200010\t蒸餾葡萄酒製得的烈性酒\t13\t升\t增值稅、消費稅\t13\t0.912\t20\t\n",
         ""},
        {{"rebate", "--code", "9999", "--name", "管"},
         0,
         captions,
         "稅則通查助理工具2004: 沒有符合商品編碼=9999 且 商品名稱=管的條目！\n"},
        {{"rebate", "--code", " . ' ", "--name", " "}, 0, "", ""},
        {{"rebate"}, 0, "", ""},
        {{"rebate", "--code"}, 2, "", nullptr},
        {{"rebate", "8471"}, 2, "", nullptr},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.start(QStringLiteral(ZYTOOL_PATH), QStringList{QStringLiteral("--folder"), dir.path()} + c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        const std::string label = c.args.join(' ').toStdString();
        EXPECT_EQ(p.exitCode(), c.exit) << label;
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).toStdString(), c.out) << label;
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (c.err) {
            EXPECT_EQ(err.toStdString(), c.err) << label;
        } else {
            EXPECT_FALSE(err.isEmpty()) << label;
        }
    }
}

// The bundled tariff answers the everyday queries with real rows.
TEST(RebateBundledTariff, SteelByNameAndComputersByCode)
{
    BoundQueryGrid grid;
    ASSERT_TRUE(grid.openFile(zytest::BundledDatabase()));
    RecordingDesktop desktop;
    struct Case {
        const char* code;
        const char* name;
        int column;
        const char* contains;
        const char* row;
    };
    const Case cases[] = {
        {"", "鋼鐵", 1, "鋼鐵", "7204300000\t鍍錫鋼鐵廢碎料\t0\t千克\t增值稅\t13\t0\t0\t"},
        {"8471", "", 0, "8471", "8471301000\t平板電腦\t13\t臺\t增值稅\t13\t0\t0\t"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RunRebateQuery(grid, desktop, QString::fromUtf8(c.code), QString::fromUtf8(c.name)),
                  RebateOutcome::Refreshed);
        EXPECT_GT(grid.rowCount(), 10) << c.code << c.name;
        const QStringList lines = grid.tabSeparated().split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.row))) << c.row;
        for (const QString& line : lines)
            EXPECT_TRUE(
                line.section(QLatin1Char('\t'), c.column, c.column).contains(QString::fromUtf8(c.contains)))
                << line.toStdString();
    }
    EXPECT_TRUE(desktop.messages.isEmpty());
}

}  // namespace
