#include "codequery/code_search.h"
#include "core/recording_desktop.h"
#include "core/settings_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QProcess>

using namespace zy;

namespace {

class CodeSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zytest::BuildFixture(QStringLiteral("codequery"), dir.path());
        grid.open(dir.path(), QString());
        QObject::connect(&grid, &QAbstractItemModel::modelReset, [this] { ++queries; });
    }

    // The grid without the final line break.
    QString Rows() const { return grid.tabSeparated().chopped(1); }

    zytest::TempFolder dir;
    BoundQueryGrid grid;
    RecordingDesktop desktop;
    int queries = 0;
};

const char* kZyCaptions = "商品編碼\t子碼\t稅則條目\t優惠關稅\t普通關稅\t增值稅\t消費稅\t出口關稅\t監管代碼";

TEST(BuildSearchStatement, CleansTheTextAndCutsTheCodePattern)
{
    struct Case {
        const char* text;
        std::optional<QStringList> patterns;
    };
    const Case cases[] = {
        // Digits are a code: the code pattern alone, cut to 8 digits, dots and blanks out.
        {"0101", QStringList{"0101%"}},
        {"0101210010", QStringList{"01012100%"}},
        {"  0'1'01 ", QStringList{"0101%"}},  // apostrophes out, blanks trimmed
        {"0101 2100", QStringList{"01012100%"}},
        {"8471.30", QStringList{"847130%"}},
        {"8471.3010.00", QStringList{"84713010%"}},
        {"12.34.56.78.90.12", QStringList{"12345678%"}},
        // Anything else is a code or a name.
        {"馬'", QStringList{"馬%", "%馬%"}},
        {"8471 型", QStringList{"8471 型%", "%8471 型%"}},
        {".8471", QStringList{".8471%", "%.8471%"}},
        {"'''", std::nullopt},
        {" ' ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto st = BuildSearchStatement(QString::fromUtf8(c.text), SearchTable::Zy);
        ASSERT_EQ(st.has_value(), c.patterns.has_value()) << c.text;
        if (st) {
            QStringList params;
            for (const QVariant& p : st->params) params << p.toString();
            EXPECT_EQ(params.join(QLatin1Char('|')).toStdString(),
                      c.patterns->join(QLatin1Char('|')).toStdString())
                << c.text;
            EXPECT_EQ(st->sql.count(QLatin1Char('?')), params.size()) << c.text;
            EXPECT_EQ(st->codeOnly, params.size() == 1) << c.text;
            EXPECT_FALSE(st->sql.contains(params.first().chopped(1))) << "the text is bound, never pasted";
        }
    }
}

TEST_F(CodeSearchTest, CodePrefixOrNameFragmentOrderedByCode)
{
    struct Case {
        const char* text;
        SearchTable table;
        const char* rows;
    };
    const Case cases[] = {
        // Ten digits: every sub-code of the 8-digit line; digits are a code, so not the line
        // whose name mentions them.
        {"0101210010", SearchTable::Zy,
         "01012100\t10\t改良種用瀕危野馬\t0\t0\t9\t0\t0\tAFEB\n"
         "01012100\t90\t改良種用馬（瀕危野馬除外）\t0\t0\t9\t0\t0\tAB"},
        // Four digits, also written with a dot: the codes beginning with them.
        {"0101", SearchTable::Zy,
         "01012100\t10\t改良種用瀕危野馬\t0\t0\t9\t0\t0\tAFEB\n"
         "01012100\t90\t改良種用馬（瀕危野馬除外）\t0\t0\t9\t0\t0\tAB\n"
         "01012900\t00\t非改良種用馬\t10\t30\t9\t0\t0\tAB\n"
         "01019000\t\t其他馬（參見01012100）\t10\t30\t9\t\t\tAB"},
        {"0101.21", SearchTable::Zy,
         "01012100\t10\t改良種用瀕危野馬\t0\t0\t9\t0\t0\tAFEB\n"
         "01012100\t90\t改良種用馬（瀕危野馬除外）\t0\t0\t9\t0\t0\tAB"},
        // A goods name finds nothing by code.
        {"牛肉", SearchTable::Zy,
         "02011000\t00\t整頭及半頭牛肉（不含0101210010所列）\t20\t70\t9\t0\t0\tAB\n"
         "02012000\t00\t鮮或冷藏的帶骨牛肉\t12\t70\t9\t0\t0\tA"},
        {"馬", SearchTable::Class1,
         "01012100\t10\t改良種用瀕危野馬\n"
         "01019000\t\t其他馬"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SearchCodes(grid, desktop, QString::fromUtf8(c.text), c.table), SearchOutcome::Done);
        const std::string captions = c.table == SearchTable::Zy ? kZyCaptions : "商品編碼\t子碼\t稅則條目";
        EXPECT_EQ(Rows().toStdString(), captions + "\n" + c.rows) << c.text;
    }
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_EQ(desktop.statusTexts.join(QLatin1Char('|')).toStdString(),
              "正在查找，請稍候...|Ready...|正在查找，請稍候...|Ready...|正在查找，請稍候...|Ready...|"
              "正在查找，請稍候...|Ready...|正在查找，請稍候...|Ready...");
}

TEST_F(CodeSearchTest, ApostrophesOnlyRunNoQuery)
{
    ASSERT_EQ(SearchCodes(grid, desktop, QStringLiteral("牛肉"), SearchTable::Zy), SearchOutcome::Done);
    const QString before = Rows();
    desktop.statusTexts.clear();
    EXPECT_EQ(SearchCodes(grid, desktop, QStringLiteral(" ''' "), SearchTable::Zy),
              SearchOutcome::NothingToSearch);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(Rows(), before);
    EXPECT_TRUE(desktop.statusTexts.isEmpty());
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(CodeSearchTest, RepeatedSearchKeepsTheRowsButRepeatsTheMessage)
{
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(SearchCodes(grid, desktop, QStringLiteral("9999"), SearchTable::Zy), SearchOutcome::Done);
    EXPECT_EQ(queries, 1);
    ASSERT_EQ(desktop.messages.size(), 2);
    for (const RecordedMessage& m : desktop.messages) {
        EXPECT_EQ(m.title.toStdString(), "稅則通查助理工具2004");
        EXPECT_EQ(m.text.toStdString(), "沒有找到符合條件的條目！");
        EXPECT_EQ(m.icon, MessageIcon::Information);
    }
    // The same text on the other table, or a different text, is a new statement.
    SearchCodes(grid, desktop, QStringLiteral("9999"), SearchTable::Class1);
    SearchCodes(grid, desktop, QStringLiteral("0101"), SearchTable::Class1);
    SearchCodes(grid, desktop, QStringLiteral("0101'"), SearchTable::Class1);  // cleans to the same
    EXPECT_EQ(queries, 3);
}

TEST_F(CodeSearchTest, DatabaseErrorIsShownAndTheSearchEnds)
{
    BoundQueryGrid unopened;
    EXPECT_EQ(SearchCodes(unopened, desktop, QStringLiteral("0101"), SearchTable::Zy), SearchOutcome::Failed);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title.toStdString(), "稅則通查助理工具2004");
    EXPECT_EQ(desktop.lastStatus().toStdString(), "Ready...");
}

TEST_F(CodeSearchTest, RowCodeAndRatesForTheResultWindow)
{
    struct Case {
        const char* text;
        SearchTable table;
        int row;
        const char* code;
        const char* rates;
    };
    const Case cases[] = {
        {"01012900", SearchTable::Zy, 0, "0101290000",
         "優惠關稅:10\r\n普通關稅30\r\n增值稅9\r\n消費稅0\r\n出口關稅0"},
        {"01019000", SearchTable::Zy, 0, "01019000",
         "優惠關稅:10\r\n普通關稅30\r\n增值稅9\r\n消費稅\r\n出口關稅"},
        {"02011000", SearchTable::Class1, 0, "02011000", ""},
    };
    for (const Case& c : cases) {
        SearchCodes(grid, desktop, QString::fromUtf8(c.text), c.table);
        grid.rows().seek(c.row);
        ASSERT_TRUE(grid.hasCurrentRow());
        EXPECT_EQ(GridRowCode(grid.rows(), c.table).toStdString(), c.code) << c.text;
        EXPECT_EQ(GridRowRates(grid.rows(), c.table).toStdString(), c.rates) << c.text;
    }
    grid.rows().seek(grid.rowCount());
    EXPECT_FALSE(grid.hasCurrentRow());
}

TEST_F(CodeSearchTest, ZytoolPrintsTheGridRows)
{
    struct Case {
        QStringList args;
        int exit;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {{"search", "0101210010"},
         0,
         "商品編碼\t子碼\t稅則條目\t優惠關稅\t普通關稅\t增值稅\t消費稅\t出口關稅\t監管代碼\n"
         "01012100\t10\t改良種用瀕危野馬\t0\t0\t9\t0\t0\tAFEB\n"
         "01012100\t90\t改良種用馬（瀕危野馬除外）\t0\t0\t9\t0\t0\tAB\n",  // a code: not the names
         ""},
        {{"search", "馬", "--class"},
         0,
         "商品編碼\t子碼\t稅則條目\n01012100\t10\t改良種用瀕危野馬\n01019000\t\t其他馬\n",
         ""},
        {{"search", "9999", "--class"},
         0,
         "商品編碼\t子碼\t稅則條目\n",
         "稅則通查助理工具2004: 沒有找到符合條件的條目！\n"},
        {{"search", "''"}, 0, "", ""},
        {{"search"}, 2, "", nullptr},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.start(QStringLiteral(ZYTOOL_PATH), QStringList{QStringLiteral("--folder"), dir.path()} + c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.exit) << c.args.join(' ').toStdString();
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).toStdString(), c.out)
            << c.args.join(' ').toStdString();
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (c.err) {
            EXPECT_EQ(err.toStdString(), c.err) << c.args.join(' ').toStdString();
        }
    }
}

TEST(GridColumnWidths, StoredPerColumnAndSection)
{
    zytest::TempFolder dir;
    WriteGridColumnWidth(dir.path(), GridWidthSection(3), 1, 2400);
    WriteGridColumnWidth(dir.path(), GridWidthSection(9), 8, 555);
    WriteGridColumnWidth(dir.path(), QStringLiteral("CKTS"), 8, 2250);
    WriteSetting(dir.path(), QStringLiteral("A"), QStringLiteral("colwid0"), QStringLiteral("abc"));
    WriteSetting(dir.path(), QStringLiteral("A"), QStringLiteral("colwid1"), QStringLiteral("-5"));
    WriteSetting(dir.path(), QStringLiteral("A"), QStringLiteral("colwid2"), QStringLiteral("1234.6"));
    WriteSetting(dir.path(), QStringLiteral("ckts"), QStringLiteral("COLWID1"), QStringLiteral("wide"));
    // Nothing stored or nothing usable: nullopt, and the grid fits the column.
    struct Case {
        const char* section;
        int column;
        std::optional<int> twips;
    };
    const Case cases[] = {
        {"B", 1, 2400},
        {"A", 1, std::nullopt},
        {"A", 8, 555},
        {"B", 8, std::nullopt},
        {"A", 0, std::nullopt},
        {"A", 2, 1235},
        {"B", 0, std::nullopt},
        {"CKTS", 8, 2250},
        {"CKTS", 1, std::nullopt},
        {"CKTS", 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadGridColumnWidth(dir.path(), QString::fromUtf8(c.section), c.column), c.twips)
            << c.section << c.column;
    EXPECT_EQ(
        ReadSetting(dir.path(), QStringLiteral("B"), QStringLiteral("colwid1"), QString()).toStdString(),
        "2400");
    EXPECT_EQ(
        ReadSetting(dir.path(), QStringLiteral("CKTS"), QStringLiteral("colwid8"), QString()).toStdString(),
        "2250");
    EXPECT_EQ(GridWidthSection(3).toStdString(), "B");
    EXPECT_EQ(GridWidthSection(9).toStdString(), "A");
}

}  // namespace
