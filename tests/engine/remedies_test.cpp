#include "core/remedies.h"
#include "core/tariff_db.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace zy;

namespace {

class RemediesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zytest::BuildFixture(QStringLiteral("remedy"), dir.path());
        ASSERT_TRUE(db.open(dir.path()));
    }

    // One line per measure found: kind, rate, computed or not, then the remarks.
    QStringList describe(const std::vector<RemedyDuty>& duties)
    {
        QStringList out;
        for (const RemedyDuty& d : duties)
            out << QStringLiteral("%1 %2 %3 | %4")
                       .arg(RemedyKindName(d.kind), QString::number(d.rate),
                            d.computed ? QStringLiteral("computed") : QStringLiteral("named"),
                            d.remarks.join(QStringLiteral(" / ")));
        return out;
    }

    zytest::TempFolder dir;
    TariffConnection db;
};

const QString kBrandy = QStringLiteral("反傾銷稅34.9%：原產於歐盟的進口相關白蘭地（商務部公告2025年第34號）");
const QString kSeeSheet = QStringLiteral("公司稅率另見商品資料");

TEST_F(RemediesTest, RateAndRemarksByLineOriginCompanyAndDate)
{
    struct Case {
        const char* what;
        const char* code;
        const char* origin;
        QString company;
        const char* date;
        bool overQuota;
        QStringList expected;
    };
    const QString longName(10000, QLatin1Char('x'));
    const Case cases[] = {
        {"in force, no company",
         "2208200090",
         "法國",
         "",
         "2026-06-01",
         false,
         {QStringLiteral("反傾銷稅 34.9 computed | ") + kBrandy + " / " + kSeeSheet}},
        {"first day",
         "2208200090",
         "德國",
         "",
         "2025-07-05",
         false,
         {QStringLiteral("反傾銷稅 34.9 computed | ") + kBrandy}},
        {"the day before the start", "2208200090", "法國", "", "2025-07-04", false, {}},
        {"the day after the end", "2208200090", "法國", "", "2030-07-05", false, {}},
        {"line customs keeps out of scope", "2208200010", "法國", "", "2026-06-01", false, {}},
        {"origin the measure does not name", "2208200090", "美國", "", "2026-06-01", false, {}},
        {"named company, any letter case",
         "2208200090",
         "法國",
         "MARTELL",
         "2026-06-01",
         false,
         {QStringLiteral(
             "反傾銷稅 27.7 computed | 反傾銷稅27.7%：原產於歐盟的進口相關白蘭地（商務部公告2025年第34號） / "
             "按馬爹利公司的公司稅率27.7% / 待核對：稅率只見於二手整理")}},
        {"named company with a price undertaking",
         "2208200090",
         "法國",
         "人頭馬公司",
         "2026-06-01",
         false,
         {QStringLiteral(
             "反傾銷稅 34.3 computed | 反傾銷稅34.3%：原產於歐盟的進口相關白蘭地（商務部公告2025年第34號） / "
             "按人頭馬公司的公司稅率34.3% / 該公司有價格承諾（價格承諾），符合承諾條件者不徵收")}},
        {"unknown company",
         "2208200090",
         "法國",
         "Courvoisier",
         "2026-06-01",
         false,
         {QStringLiteral("反傾銷稅 34.9 computed | ") + kBrandy +
          QStringLiteral(" / 生產商/出口商「Courvoisier」不是公告列名的公司，按其他公司稅率 / ") +
          kSeeSheet}},
        {"wildcards are plain text",
         "2208200090",
         "法國",
         "%",
         "2026-06-01",
         false,
         {QStringLiteral("反傾銷稅 34.9 computed | ") + kBrandy +
          QStringLiteral(" / 生產商/出口商「%」不是公告列名的公司，按其他公司稅率 / ") + kSeeSheet}},
        {"a company named only by punctuation",
         "2208200090",
         "法國",
         "*?_",
         "2026-06-01",
         false,
         {QStringLiteral("反傾銷稅 34.9 computed | ") + kBrandy +
          QStringLiteral(" / 生產商/出口商「*?_」不是公告列名的公司，按其他公司稅率 / ") + kSeeSheet}},
        {"a name of 10,000 characters is cut short",
         "2208200090",
         "法國",
         longName,
         "2026-06-01",
         false,
         {QStringLiteral("反傾銷稅 34.9 computed | ") + kBrandy + QStringLiteral(" / 生產商/出口商「") +
          QString(40, QLatin1Char('x')) + QStringLiteral("…」不是公告列名的公司，按其他公司稅率 / ") +
          kSeeSheet}},
        {"after the end under expiry review",
         "2905121000",
         "美國",
         "",
         "2026-06-01",
         false,
         {QStringLiteral("反傾銷稅 267.4 computed | "
                         "反傾銷稅267.4%：原產於美國的進口正丙醇（商務部公告2020年第46號） / ") +
          kSeeSheet + QStringLiteral(" / 期終復審調查期間（自2025-11-18起）繼續徵收")}},
        {"anti-dumping and countervailing on the same goods",
         "2905121000",
         "美國",
         "陶氏化學公司",
         "2025-01-01",
         false,
         {QStringLiteral(
              "反傾銷稅 254.4 computed | 反傾銷稅254.4%：原產於美國的進口正丙醇（商務部公告2020年第46號） / "
              "按陶氏化學公司的公司稅率254.4%"),
          QStringLiteral(
              "反補貼稅 30 computed | 反補貼稅30%：原產於美國的進口正丙醇（反補貼）（測試公告甲） / "
              "生產商/出口商「陶氏化學公司」不是公告列名的公司，按其他公司稅率")}},
        {"partial scope",
         "0406100000",
         "法國",
         "",
         "2026-06-01",
         false,
         {QStringLiteral("反補貼稅 11.7 computed | 反補貼稅11.7%：原產於歐盟的進口相關乳製品（測試公告乙） / "
                         "只適用於公告範圍內的商品（限於鮮乳酪及凝乳） / 待核對：公告編號")}},
        {"the line customs names for the goods in scope is whole",
         "3907101010",
         "美國",
         "",
         "2026-06-01",
         false,
         {QStringLiteral("反傾銷稅 74.9 computed | "
                         "反傾銷稅74.9%：原產於美國的進口共聚聚甲醛（商務部公告2025年第25號）")}},
        {"the other line under the number is out", "3907101090", "美國", "", "2026-06-01", false, {}},
        {"safeguard below quota",
         "0201300090",
         "巴西",
         "",
         "2026-06-01",
         false,
         {QStringLiteral(
             "保障措施關稅 55 named | 保障措施關稅：進口牛肉保障措施（商務部公告2025年第87號）配額外加徵55%，"
             "條件：超出巴西年度配額後第3日起；未計算（未選配額已用完）")}},
        {"safeguard above quota",
         "0201300090",
         "巴西",
         "",
         "2026-06-01",
         true,
         {QStringLiteral(
             "保障措施關稅 55 computed | 保障措施關稅55%：進口牛肉保障措施（商務部公告2025年第87號） / "
             "按配額已用完計算（超出巴西年度配額後第3日起）")}},
        {"safeguard on an origin not named",
         "0201300090",
         "印度",
         "",
         "2026-06-01",
         true,
         {QStringLiteral(
             "保障措施關稅 55 computed | 保障措施關稅55%：進口牛肉保障措施（商務部公告2025年第87號） / "
             "按配額已用完計算（超出其他國家和地區合計配額後第3日起） / 待核對：不適用的發展中國家名單")}},
        {"safeguard before its start", "0201300090", "巴西", "", "2025-12-31", true, {}},
        {"rate not bundled",
         "2905130000",
         "美國",
         "",
         "2026-06-01",
         false,
         {QStringLiteral("反傾銷稅 0 named | "
                         "反傾銷稅：原產於美國的進口正丁醇（商務部公告2024年第57號）稅率未收錄，未計算，"
                         "請核對商務部公告 / 待核對：稅率未收錄")}},
        {"no origin", "2208200090", "", "", "2026-06-01", false, {}},
        {"no valid date", "2208200090", "法國", "", "", false, {}},
    };
    for (const Case& c : cases) {
        const auto duties =
            RemediesFor(db, QString::fromUtf8(c.code), QString::fromUtf8(c.origin), c.company,
                        QDate::fromString(QString::fromUtf8(c.date), Qt::ISODate), c.overQuota);
        EXPECT_EQ(describe(duties), c.expected) << c.what;
    }
}

TEST_F(RemediesTest, DutyIsCustomsValueTimesRateOnlyWhenComputed)
{
    const QDate day(2026, 6, 1);
    const auto brandy = RemediesFor(db, QStringLiteral("2208200090"), QStringLiteral("法國"), {}, day, false);
    ASSERT_EQ(brandy.size(), 1u);
    EXPECT_DOUBLE_EQ(brandy[0].duty(20000), 6980);
    EXPECT_FALSE(brandy[0].partialScope);
    EXPECT_EQ(brandy[0].firmRates, QStringList({QStringLiteral("馬爹利公司 / Martell 27.7%"),
                                                QStringLiteral("人頭馬公司 / Rémy Martin 34.3%")}));
    const auto beef = RemediesFor(db, QStringLiteral("0201300090"), QStringLiteral("巴西"), {}, day, false);
    ASSERT_EQ(beef.size(), 1u);
    EXPECT_TRUE(beef[0].quotaDependent);
    EXPECT_EQ(beef[0].duty(20000), 0);
}

TEST_F(RemediesTest, EveryMeasureOnALineWhateverOriginAndDate)
{
    QStringList found;
    for (const RemedyMeasure& m : RemediesOnLine(db, QStringLiteral("2208200090")))
        found << m.origin + QLatin1Char(' ') + m.start.toString(Qt::ISODate) + QLatin1Char(' ') +
                     m.end.toString(Qt::ISODate) + QLatin1Char(' ') + QString::number(m.firms.size());
    EXPECT_EQ(found, QStringList({QStringLiteral("法國 2025-07-05 2030-07-04 2"),
                                  QStringLiteral("德國 2025-07-05 2030-07-04 0")}));
    EXPECT_TRUE(RemediesOnLine(db, QStringLiteral("2208200010")).empty());
    const auto beef = RemediesOnLine(db, QStringLiteral("0201300090"));
    ASSERT_EQ(beef.size(), 2u);
    EXPECT_EQ(beef[1].origin, QStringLiteral("*"));
    EXPECT_FALSE(beef[1].quota.isEmpty());
}

TEST(RemediesWithoutTables, ADatabaseWithoutTheTablesHasNoMeasures)
{
    zytest::TempFolder dir;
    zytest::BuildFixture(QStringLiteral("excise"), dir.path());
    TariffConnection db;
    ASSERT_TRUE(db.open(dir.path()));
    EXPECT_TRUE(
        RemediesFor(db, QStringLiteral("2208200090"), QStringLiteral("美國"), {}, QDate(2026, 6, 1), true)
            .empty());
    EXPECT_TRUE(RemediesOnLine(db, QStringLiteral("2208200090")).empty());
}

}  // namespace

// The program's own database: the common cases a broker meets first.
TEST(RemediesOnBundledData, BrandyFromFranceAndNPropanolFromTheUnitedStates)
{
    TariffConnection db;
    ASSERT_TRUE(db.open(QStringLiteral(ZY_APP_DIR)));
    const QDate day(2026, 6, 1);
    const auto brandy = RemediesFor(db, QStringLiteral("2208200090"), QStringLiteral("法國"), {}, day, false);
    ASSERT_EQ(brandy.size(), 1u);
    EXPECT_TRUE(brandy[0].computed);
    EXPECT_DOUBLE_EQ(brandy[0].rate, 34.9);
    EXPECT_TRUE(brandy[0].remarks.contains(QStringLiteral("公司稅率另見商品資料")));
    const auto npa = RemediesFor(db, QStringLiteral("2905121000"), QStringLiteral("美國"), {}, day, false);
    ASSERT_EQ(npa.size(), 1u);
    EXPECT_DOUBLE_EQ(npa[0].rate, 267.4);
    EXPECT_TRUE(npa[0].underReview);
    EXPECT_TRUE(
        RemediesFor(db, QStringLiteral("2208200010"), QStringLiteral("法國"), {}, day, false).empty());
    std::size_t brandyRows = 0;
    for (const RemedyMeasure& m : RemediesOnLine(db, QStringLiteral("2208200090")))
        brandyRows += m.id == QLatin1String("brandy");
    EXPECT_EQ(brandyRows, 27u);  // the member states of the European Union
}
