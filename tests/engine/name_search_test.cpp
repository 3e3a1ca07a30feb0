// The widened name search of the combined code table: other script, variant forms, everyday
// words and English, ranked around the plain result, which stays one block in code order.

#include "codequery/code_search.h"
#include "core/recording_desktop.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

using namespace zy;

namespace {

class NameSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zytest::BuildFixture(QStringLiteral("namesearch"), dir.path());
        grid.open(dir.path(), QString());
        plain.open(dir.path(), QString());
    }

    // Codes (codehs + code_s) of the rows a grid shows.
    static QStringList Codes(const BoundQueryGrid& g)
    {
        QStringList out;
        for (int r = 0; r < g.rowCount(); ++r)
            out << g.rows().cell(r, 0).toString() + g.rows().cell(r, 1).toString();
        return out;
    }

    // The rows of the plain statement alone.
    QStringList PlainCodes(const QString& text)
    {
        const std::optional<SearchStatement> st = BuildSearchStatement(text, SearchTable::Zy);
        if (!st) return {};
        plain.show(st->sql, st->params);
        return Codes(plain);
    }

    zytest::TempFolder dir;
    BoundQueryGrid grid;
    BoundQueryGrid plain;
    RecordingDesktop desktop;
};

TEST_F(NameSearchTest, FirstRowByKindOfQueryAndThePlainRowsStayOneBlock)
{
    struct Case {
        const char* text;
        const char* first;
        const char* why;
    };
    const Case cases[] = {
        {"笔记本电脑", "8471309000", "Simplified input, an everyday goods name of class1"},
        {"硫酸镁", "2833210000", "Simplified input: the line named so before the one mentioning it"},
        {"硫酸鎂", "2833210000", "the name is the text: on top of the plain block (which starts 2530)"},
        {"麪食", "1902110090", "variant 麪 finds 麵"},
        {"剃須刀", "8510100000", "variant 須 finds 鬚, and the everyday word 剃须刀"},
        {"茶葉", "0902101100", "everyday word: the tariff says 茶"},
        {"手機", "8517130000", "everyday word before the plain block, which starts with glass 7003"},
        {"bicycle", "8712002000", "English: the heading's text before a subheading that mentions bicycles"},
        {"BICYCLES", "8712002000", "English, any case, plural"},
        {"ｂｉｃｙｃｌｅ", "8712002000", "full-width letters"},
        {"laptop", "8471309000", "an English everyday word"},
        {"8712", "8712002000", "a code prefix: the plain rows alone"},
        {"shaver", "8510100000", "English whole word"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        ASSERT_EQ(SearchCodes(grid, desktop, text, SearchTable::Zy), SearchOutcome::Done) << c.why;
        const QStringList codes = Codes(grid);
        ASSERT_FALSE(codes.isEmpty()) << c.why;
        EXPECT_EQ(codes.first().toStdString(), c.first) << c.text << ": " << c.why;
        // Each line once, and every row of the plain search among them.
        EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), codes.size())
            << c.text << ": " << codes.join(' ').toStdString();
        for (const QString& code : PlainCodes(text))
            EXPECT_TRUE(codes.contains(code)) << c.text << ": " << code.toStdString();
    }
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(NameSearchTest, RankingAroundThePlainBlock)
{
    struct Case {
        const char* text;
        const char* rows;
    };
    const Case cases[] = {
        // The name that is the text first, then the rest of the plain block in code order.
        {"硫酸鎂", "2833210000 2530200000"},
        // Nothing found plainly: the name that is the text, then the one that mentions it.
        {"硫酸镁", "2833210000 2530200000"},
        // The everyday word's line, the rest of the plain block, then names found through
        // folding only; no line twice.
        {"手機", "8517130000 7003190002"},
        {"手机", "8517130000 7003190002"},
        // Whole words of a heading, then of a subheading only.
        {"bicycle", "8712002000 8712003000 4011500000"},
        // Part of a word: the English texts holding it, in code order.
        {"bicyc", "4011500000 8712002000 8712003000"},
    };
    for (const Case& c : cases) {
        SearchCodes(grid, desktop, QString::fromUtf8(c.text), SearchTable::Zy);
        EXPECT_EQ(Codes(grid).join(' ').toStdString(), c.rows) << c.text;
    }
}

TEST_F(NameSearchTest, OddInputFindsOrSaysNotFoundNeverFails)
{
    struct Case {
        QString text;
        SearchOutcome outcome;
        int rows;
        bool notFound;
    };
    const Case cases[] = {
        {QStringLiteral("%"), SearchOutcome::Done, 16, false},  // a wildcard, as the plain search has it
        {QStringLiteral("_"), SearchOutcome::Done, 16, false},
        {QStringLiteral("。，！"), SearchOutcome::Done, 0, true},
        {QStringLiteral("?*\"()"), SearchOutcome::Done, 0, true},
        {QStringLiteral("\" OR \""), SearchOutcome::Done, 0, true},
        {QStringLiteral("   "), SearchOutcome::NothingToSearch, 0, false},
        {QString(10000, QChar(0x8336)), SearchOutcome::Done, 0, true},
        {QString(10000, QLatin1Char('a')), SearchOutcome::Done, 0, true},
        {QStringLiteral("of the and"), SearchOutcome::Done, 0, true},
    };
    for (const Case& c : cases) {
        desktop.messages.clear();
        EXPECT_EQ(SearchCodes(grid, desktop, c.text, SearchTable::Zy), c.outcome)
            << c.text.left(20).toStdString();
        if (c.outcome == SearchOutcome::Done)
            EXPECT_EQ(grid.rowCount(), c.rows) << c.text.left(20).toStdString();
        EXPECT_EQ(desktop.messages.size(), c.notFound ? 1 : 0) << c.text.left(20).toStdString();
        for (const RecordedMessage& m : desktop.messages)
            EXPECT_EQ(m.text.toStdString(), "沒有找到符合條件的條目！");
    }
}

TEST_F(NameSearchTest, ZytoolShowsTheGridsRowsInItsOrder)
{
    for (const char* text : {"手機", "bicycle", "茶葉", "8712"}) {
        SearchCodes(grid, desktop, QString::fromUtf8(text), SearchTable::Zy);
        QProcess p;
        p.start(QStringLiteral(ZYTOOL_PATH),
                {QStringLiteral("--folder"), dir.path(), QStringLiteral("search"), QString::fromUtf8(text)});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).toStdString(),
                  grid.tabSeparated().toStdString())
            << text;

        QProcess j;
        j.start(QStringLiteral(ZYTOOL_PATH),
                {QStringLiteral("--folder"), dir.path(), QStringLiteral("search"), QString::fromUtf8(text),
                 QStringLiteral("--json")});
        ASSERT_TRUE(j.waitForFinished(30000));
        const QJsonObject doc = QJsonDocument::fromJson(j.readAllStandardOutput()).object();
        ASSERT_EQ(doc.value(QStringLiteral("columns")).toArray().size(), 9) << text;
        EXPECT_EQ(doc.value(QStringLiteral("columns")).toArray().at(2).toString().toStdString(), "稅則條目");
        const QJsonArray rows = doc.value(QStringLiteral("rows")).toArray();
        ASSERT_EQ(rows.size(), grid.rowCount()) << text;
        for (int r = 0; r < rows.size(); ++r)
            EXPECT_EQ(rows.at(r).toArray().at(2).toString(), grid.rows().cell(r, 2).toString()) << text;
    }
}

}  // namespace

namespace {

// The bundled tariff: the words a broker types every day lead to their heading first, and
// no line is listed twice.
TEST(NameSearchBundled, EverydayWordsFindTheirHeadingFirstAndEachLineOnce)
{
    BoundQueryGrid grid;
    ASSERT_TRUE(grid.openFile(zytest::BundledDatabase()));
    RecordingDesktop desktop;
    struct Case {
        const char* text;
        const char* first;  // the beginning of the first row's code
    };
    const Case cases[] = {
        {"咖啡", "0901"},         {"手機", "85171300"},       {"腳踏車", "8712"},
        {"檯燈", "940521009"},  // the everyday lamp before its protected-species variant
        {"台灯", "940521009"},    {"紅酒", "220421"},  // still wine, not sparkling
        {"化妝品", "3304100091"},  // neither the protected-species nor the mercury variant
        {"電視", "8528722"},       // a flat screen, not a cathode-ray tube
        {"食糖", "1701"},         {"手提電腦", "8471309000"}, {"bike", "8712"},
        {"8471", "8471"},  // digits are a code, not a name mentioning them
        {"8471.30", "847130"},    {"8471 30", "847130"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SearchCodes(grid, desktop, QString::fromUtf8(c.text), SearchTable::Zy), SearchOutcome::Done)
            << c.text;
        QStringList codes;
        for (int r = 0; r < grid.rowCount(); ++r)
            codes << grid.rows().cell(r, 0).toString() + grid.rows().cell(r, 1).toString();
        ASSERT_FALSE(codes.isEmpty()) << c.text;
        EXPECT_TRUE(codes.first().startsWith(QString::fromUtf8(c.first)))
            << c.text << ": " << codes.first().toStdString();
        EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), codes.size()) << c.text;
        if (QString::fromUtf8(c.text).front().isDigit())
            for (const QString& code : codes)
                EXPECT_TRUE(code.startsWith(QString::fromUtf8(c.first).left(4)))
                    << c.text << ": " << code.toStdString();
    }
    EXPECT_TRUE(desktop.messages.isEmpty());

    // Lines that differ only by the tariff quota say which they are; other lines say nothing.
    const std::pair<const char*, const char*> quota[] = {
        {"1001.99", "1001990001 其他小麥及混合麥（配額內）|1001990090 其他小麥及混合麥（配額外）"},
        {"8471.3010", "8471301000 平板電腦"},
    };
    for (const auto& [text, rows] : quota) {
        SearchCodes(grid, desktop, QString::fromUtf8(text), SearchTable::Zy);
        QStringList got;
        for (int r = 0; r < grid.rowCount() && got.size() < 2; ++r)
            got << grid.rows().cell(r, 0).toString() + grid.rows().cell(r, 1).toString() + QLatin1Char(' ') +
                       grid.rows().cell(r, 2).toString();
        EXPECT_TRUE(got.join(QLatin1Char('|')).startsWith(QString::fromUtf8(rows)))
            << text << ": " << got.join(QLatin1Char('|')).toStdString();
    }
    QProcess audit;
    audit.start(QStringLiteral(ZYTOOL_PATH), {QStringLiteral("--db"), zytest::BundledDatabase(),
                                              QStringLiteral("audit"), QStringLiteral("1001990090")});
    ASSERT_TRUE(audit.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(audit.readAllStandardOutput())
                    .contains(QStringLiteral("10019900.90\r\n其他小麥及混合麥（配額外）\r\n")));

    // Digits and dots that are no code: the plain "not found".
    SearchCodes(grid, desktop, QStringLiteral("12.34.56.78.90.12"), SearchTable::Zy);
    EXPECT_EQ(grid.rowCount(), 0);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].text.toStdString(), "沒有找到符合條件的條目！");
}

}  // namespace
