// The commodity sheet: what the engine reads for a line, its text and JSON, and `zytool sheet`.

#include "core/recording_desktop.h"
#include "core/records.h"
#include "sheet/commodity_sheet.h"
#include "support/test_support.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

using namespace zy;

namespace {

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kWineText =
    U("商品編碼：2204210000\r\n"
      "商品名稱：小包裝葡萄酒\r\n"
      "法定第一單位：升\r\n"
      "法定第二單位：千克\r\n"
      "最惠國稅率：14%\r\n"
      "暫定稅率：5%\r\n"
      "普通稅率：180%\r\n"
      "增值稅率：13%\r\n"
      "消費稅率：10%，另每單位0.5元\r\n"
      "出口關稅率：0%\r\n"
      "出口暫定稅率：無\r\n"
      "出口退稅率：9%,13%\r\n"
      "協定稅率（由低到高）：\r\n"
      "    0%：智利、東盟\r\n"
      "    5.6%：塞爾維亞\r\n"
      "    11.2%：巴基斯坦、尼加拉瓜\r\n"
      "最低協定稅率：0%（智利、東盟）\r\n"
      "非從價協定稅率：\r\n"
      "    韓國：計稅價格≤2000美元/臺：12%\r\n"
      "申報要素：\r\n"
      "    1. 品牌類型\r\n"
      "    2. 出口享惠情況\r\n"
      "    3. 酒精濃度\r\n"
      "備註：小包裝指裝入兩升及以下容器的\r\n");

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.openFile(zytest::BuildFixture(QStringLiteral("sheet"), dir.path())));
    }

    std::optional<CommoditySheet> read(const QString& code)
    {
        SheetEngine engine(db, desktop);
        std::optional<CommoditySheet> sheet = engine.ReadCommoditySheet(code);
        ShowMessages(desktop, engine.messages());
        return sheet;
    }

    zytest::TempFolder dir;
    TariffConnection db;
    RecordingDesktop desktop;
};

TEST_F(SheetTest, TenDigitLineWithItsRatesSortedFromTheLowest)
{
    const auto sheet = read(U("2204.2100 00"));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_EQ(sheet->code, U("2204210000"));
    ASSERT_EQ(sheet->lines.size(), 1u);
    const SheetLine& l = sheet->lines.front();
    EXPECT_EQ(l.name, U("小包裝葡萄酒"));
    EXPECT_EQ(l.unit1, U("升"));
    EXPECT_EQ(l.unit2, U("千克"));
    EXPECT_EQ(l.temporaryRate, 5.0);
    EXPECT_EQ(l.exciseAmount, 0.5);
    EXPECT_FALSE(l.exportTemporaryRate);
    EXPECT_EQ(l.rebate, U("9%,13%"));
    // Lowest first; equal rates keep the tariff's order (智利 before 東盟, 巴基斯坦 before 尼加拉瓜).
    std::vector<std::pair<QString, double>> rates;
    for (const PartnerRate& a : l.agreements) rates.emplace_back(a.partner, a.rate);
    EXPECT_EQ(rates, (std::vector<std::pair<QString, double>>{{U("智利"), 0},
                                                              {U("東盟"), 0},
                                                              {U("塞爾維亞"), 5.6},
                                                              {U("巴基斯坦"), 11.2},
                                                              {U("尼加拉瓜"), 11.2}}));
    EXPECT_EQ(l.lowestAgreementRate(), 0.0);
    EXPECT_EQ(l.lowestPartners(), QStringList({U("智利"), U("東盟")}));
    ASSERT_EQ(l.agreementTexts.size(), 1u);
    EXPECT_EQ(l.agreementTexts.front().partner, U("韓國"));
    // Items in their number's order, whatever the table's row order.
    EXPECT_EQ(l.elements, QStringList({U("品牌類型"), U("出口享惠情況"), U("酒精濃度")}));
    EXPECT_EQ(DeclarationTemplate(l), U("品牌類型|出口享惠情況|酒精濃度"));
    EXPECT_EQ(CommoditySheetText(*sheet), kWineText);
}

TEST_F(SheetTest, EightDigitsGiveEveryLineOfTheHeading)
{
    const auto sheet = read(U("22042100"));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->lines.size(), 2u);
    EXPECT_EQ(sheet->lines[0].code, U("2204210000"));
    const SheetLine& other = sheet->lines[1];
    EXPECT_EQ(other.code, U("2204210090"));
    EXPECT_EQ(other.exciseRate, 0);  // Null reads as 0
    EXPECT_EQ(other.exportRate, 20);
    EXPECT_EQ(other.exportTemporaryRate, 15.0);
    EXPECT_FALSE(other.temporaryRate);  // no mark W: the temptax row is not its import rate
    EXPECT_TRUE(other.agreements.empty());
    EXPECT_FALSE(other.lowestAgreementRate());
    EXPECT_TRUE(other.lowestPartners().isEmpty());

    const QString text = CommoditySheetText(*sheet);
    const QString rule = U("━━━━━━━━━━━━━━━━━━━━\r\n");
    EXPECT_TRUE(text.startsWith(U("商品編碼22042100共2個稅號\r\n") + rule + kWineText + rule +
                                U("商品編碼：2204210090\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        U("\r\n出口暫定稅率：15%\r\n出口退稅率：無\r\n協定稅率：無\r\n申報要素：無\r\n備註：無\r\n")));
}

TEST_F(SheetTest, ALineWithoutElementsAgreementsOrRemarkAndASpecificDuty)
{
    const auto none = read(U("9801001000"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->lines.front().elements.isEmpty());
    EXPECT_EQ(DeclarationTemplate(none->lines.front()), QString());
    EXPECT_EQ(CommoditySheetText(*none),
              U("商品編碼：9801001000\r\n商品名稱：其他\r\n法定第一單位：無\r\n法定第二單位：無\r\n"
                "最惠國稅率：0%\r\n暫定稅率：無\r\n普通稅率：0%\r\n增值稅率：13%\r\n消費稅率：0%\r\n"
                "出口關稅率：0%\r\n出口暫定稅率：無\r\n出口退稅率：無\r\n協定稅率：無\r\n"
                "申報要素：無\r\n備註：無\r\n"));
    const auto chicken = read(U("0207141100"));
    ASSERT_TRUE(chicken);
    EXPECT_TRUE(CommoditySheetText(*chicken).contains(
        U("普通稅率：0%\r\n從量稅：最惠國每千克0.6元，普通每千克4.2元\r\n")));
}

// A database older than the unit column and the lost-rate table: amounts per unit, the general
// rate as the line holds it.
TEST_F(SheetTest, AnOlderDatabaseWithoutDutyUnitsSaysPerUnit)
{
    db.close();
    {
        SQLite::Database rw(dir.file(QStringLiteral("Ftzy41.zyt")).toStdString(), SQLite::OPEN_READWRITE);
        rw.exec("alter table numbertax drop column unit");
        rw.exec("drop table lostrate");
    }
    ASSERT_TRUE(db.openFile(dir.file(QStringLiteral("Ftzy41.zyt"))));
    const auto chicken = read(U("0207141100"));
    ASSERT_TRUE(chicken);
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_TRUE(CommoditySheetText(*chicken).contains(
        U("普通稅率：0%\r\n從量稅：最惠國每單位0.6元，普通每單位4.2元\r\n")));
}

TEST_F(SheetTest, CodesOfAnotherLengthOrWithoutLinesShowTheirMessage)
{
    struct Case {
        const char* code;
        QString message;
    };
    const Case cases[] = {
        {"", SheetCodeLengthMessage()},
        {"123", SheetCodeLengthMessage()},
        {"2204210", SheetCodeLengthMessage()},
        {"220421000", SheetCodeLengthMessage()},
        {"22042100001", SheetCodeLengthMessage()},
        {"8471309000", U("沒有找到商品編碼8471309000！")},
        {"22042101", U("沒有找到商品編碼22042101！")},
    };
    for (const Case& c : cases) {
        desktop.messages.clear();
        EXPECT_FALSE(read(U(c.code))) << c.code;
        ASSERT_EQ(desktop.messages.size(), 1) << c.code;
        EXPECT_EQ(desktop.messages.front().title, kAppTitle);
        EXPECT_EQ(desktop.messages.front().text, c.message) << c.code;
    }
}

TEST_F(SheetTest, ADatabaseFromBeforeTheSheetTablesGivesTheTariffPartAndSaysSo)
{
    db.close();
    {
        SQLite::Database rw(dir.file(QStringLiteral("Ftzy41.zyt")).toStdString(), SQLite::OPEN_READWRITE);
        for (const char* table : {"elements", "agreerate", "agreetext", "lineinfo"})
            rw.exec(std::string("drop table ") + table);
    }
    ASSERT_TRUE(db.openFile(dir.file(QStringLiteral("Ftzy41.zyt"))));
    const auto sheet = read(U("2204210000"));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_TRUE(sheet->sheetTablesMissing);
    EXPECT_EQ(CommoditySheetText(*sheet),
              U("商品編碼：2204210000\r\n商品名稱：小包裝葡萄酒\r\n法定第一單位：升\r\n最惠國稅率：14%"
                "\r\n暫定稅率：5%\r\n"
                "普通稅率：180%\r\n增值稅率：13%\r\n消費稅率：10%，另每單位0.5元\r\n出口關稅率：0%\r\n"
                "（本資料庫沒有申報要素、協定稅率、第二單位和備註等資料）\r\n"));
}

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun Zytool(const QString& folder, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZYTOOL_PATH), QStringList{QStringLiteral("--folder"), folder} + args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

TEST_F(SheetTest, ZytoolPrintsTheSheetAndItsJsonWhole)
{
    const ToolRun text = Zytool(dir.path(), {U("sheet"), U("2204210000")});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out, kWineText.toUtf8());
    EXPECT_EQ(text.err, QByteArray());

    const ToolRun json = Zytool(dir.path(), {U("sheet"), U("2204210000"), U("--json")});
    EXPECT_EQ(json.exitCode, 0);
    const QJsonObject line{
        {U("code"), U("2204210000")},
        {U("name"), U("小包裝葡萄酒")},
        {U("unit1"), U("升")},
        {U("unit2"), U("千克")},
        {U("mfnRate"), 14},
        {U("temporaryRate"), 5},
        {U("generalRate"), 180},
        {U("specificDuty"), QJsonValue()},
        {U("compoundDuty"), QJsonValue()},
        {U("vatRate"), 13},
        {U("exciseRate"), 10},
        {U("exciseAmount"), 0.5},
        {U("exportRate"), 0},
        {U("exportTemporaryRate"), QJsonValue()},
        {U("rebate"), U("9%,13%")},
        {U("agreements"), QJsonArray{QJsonObject{{U("partner"), U("智利")}, {U("rate"), 0}},
                                     QJsonObject{{U("partner"), U("東盟")}, {U("rate"), 0}},
                                     QJsonObject{{U("partner"), U("塞爾維亞")}, {U("rate"), 5.6}},
                                     QJsonObject{{U("partner"), U("巴基斯坦")}, {U("rate"), 11.2}},
                                     QJsonObject{{U("partner"), U("尼加拉瓜")}, {U("rate"), 11.2}}}},
        {U("lowestAgreementRate"), 0},
        {U("lowestPartners"), QJsonArray{U("智利"), U("東盟")}},
        {U("agreementTexts"),
         QJsonArray{QJsonObject{{U("partner"), U("韓國")}, {U("text"), U("計稅價格≤2000美元/臺：12%")}}}},
        {U("elements"), QJsonArray{U("品牌類型"), U("出口享惠情況"), U("酒精濃度")}},
        {U("declarationTemplate"), U("品牌類型|出口享惠情況|酒精濃度")},
        {U("remark"), U("小包裝指裝入兩升及以下容器的")},
    };
    const QJsonObject expected{{U("code"), U("2204210000")},
                               {U("lines"), QJsonArray{line}},
                               {U("sheetTablesMissing"), false},
                               {U("messages"), QJsonArray()}};
    EXPECT_EQ(QJsonDocument::fromJson(json.out).object(), expected) << json.out.toStdString();
}

TEST_F(SheetTest, ZytoolMessagesAndUsage)
{
    const ToolRun text = Zytool(dir.path(), {U("sheet"), U("123")});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out, QByteArray());
    EXPECT_EQ(QString::fromUtf8(text.err), kAppTitle + U(": ") + SheetCodeLengthMessage() + U("\n"));

    const ToolRun json = Zytool(dir.path(), {U("sheet"), U("8471309000"), U("--json")});
    EXPECT_EQ(QJsonDocument::fromJson(json.out).object(),
              (QJsonObject{
                  {U("lines"), QJsonArray()},
                  {U("messages"), QJsonArray{QJsonObject{{U("title"), kAppTitle},
                                                         {U("text"), U("沒有找到商品編碼8471309000！")}}}}}));

    for (const QStringList& args : {QStringList{U("sheet")}, QStringList{U("sheet"), U("1"), U("2")},
                                    QStringList{U("sheet"), U("--json")}})
        EXPECT_EQ(Zytool(dir.path(), args).exitCode, 2) << args.join(U(" ")).toStdString();
}

TEST(SheetBundledTest, TheBundledTariffHasElementsAndAgreementRatesForEveryDayLines)
{
    TariffConnection db;
    ASSERT_TRUE(db.openFile(zytest::BundledDatabase()));
    RecordingDesktop desktop;
    for (const char* code : {"8471301000", "0201300090", "2204210000"}) {
        const auto sheet = SheetEngine(db, desktop).ReadCommoditySheet(U(code));
        ASSERT_TRUE(sheet) << code;
        const SheetLine& l = sheet->lines.front();
        EXPECT_EQ(l.elements.mid(0, 2), QStringList({U("品牌類型"), U("出口享惠情況")})) << code;
        EXPECT_GE(l.agreements.size(), 15u) << code;
        EXPECT_TRUE(
            std::is_sorted(l.agreements.begin(), l.agreements.end(),
                           [](const PartnerRate& a, const PartnerRate& b) { return a.rate < b.rate; }));
        EXPECT_FALSE(l.lowestPartners().isEmpty()) << code;
    }
    // Korea has a rate of its own under the bilateral agreement on chilled boneless beef.
    const auto beef = SheetEngine(db, desktop).ReadCommoditySheet(U("0201300090"));
    ASSERT_TRUE(beef);
    const auto korea =
        std::find_if(beef->lines.front().agreements.begin(), beef->lines.front().agreements.end(),
                     [](const PartnerRate& a) { return a.partner == U("韓國"); });
    ASSERT_NE(korea, beef->lines.front().agreements.end());
    EXPECT_EQ(korea->rate, 2.4);
    EXPECT_TRUE(desktop.messages.isEmpty());
}

// Specific amounts name the unit the tariff states them per; a general rate the source lost is
// said to be unknown, in the text and the JSON.
TEST(SheetBundledTest, AmountsNameTheirUnitAndALostGeneralRateIsUnknown)
{
    TariffConnection db;
    ASSERT_TRUE(db.openFile(zytest::BundledDatabase()));
    RecordingDesktop desktop;
    struct Case {
        const char* code;
        const char* shown;
        const char* notShown;
    };
    const Case cases[] = {
        {"3702410000", "從量稅：最惠國每平方米7.1元，普通每平方米202元\r\n", "每單位"},
        {"2203000000", "從量稅：最惠國每升0元，普通每升7.5元\r\n", "每單位"},
        {"3702432100", "複合稅：每平方米完稅價格低於", "每單位"},
        {"0504002100", "普通稅率：不詳（資料來源缺普通稅率）\r\n", "普通稅率：0%"},
        {"0207120000", "普通稅率：不詳（資料來源缺普通稅率）\r\n", "普通稅率：0%"},
        {"2208300000", "消費稅率：20%，另每升0.912元\r\n", "每單位"},
        {"2203000000", "消費稅率：0%，另每升0.253元\r\n", "每單位"},
    };
    for (const Case& c : cases) {
        const auto sheet = SheetEngine(db, desktop).ReadCommoditySheet(U(c.code));
        ASSERT_TRUE(sheet) << c.code;
        const QString text = CommoditySheetText(*sheet);
        EXPECT_TRUE(text.contains(U(c.shown))) << c.code << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(U(c.notShown))) << c.code;
    }
    const auto lost = SheetEngine(db, desktop).ReadCommoditySheet(U("0504002100"));
    ASSERT_TRUE(lost);
    const QJsonObject line = CommoditySheetJson(*lost)[U("lines")].toArray().first().toObject();
    EXPECT_TRUE(line[U("generalRate")].isNull());
    EXPECT_EQ(line[U("generalRateLost")].toString(), U("資料來源缺普通稅率"));
    EXPECT_EQ(line[U("mfnRate")].toDouble(), 20);
    const auto film = SheetEngine(db, desktop).ReadCommoditySheet(U("3702410000"));
    ASSERT_TRUE(film);
    EXPECT_EQ(
        CommoditySheetJson(*film)[U("lines")].toArray().first()[U("specificDuty")][U("unit")].toString(),
        U("平方米"));
    EXPECT_TRUE(desktop.messages.isEmpty());
}

}  // namespace
