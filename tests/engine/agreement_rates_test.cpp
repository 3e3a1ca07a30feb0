#include "tax/agreement_rates.h"
#include "core/recording_desktop.h"
#include "core/tariff_db.h"
#include "sheet/commodity_sheet.h"
#include "support/engine_answers.h"
#include "support/test_support.h"
#include "tax/tax_engine.h"

#include <gtest/gtest.h>

#include <set>

using namespace zy;
using namespace zytest;

namespace {

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

const char* const kWaived = "關稅額小於50元,免關稅";

struct Case {
    const char* code;
    const char* origin;
    double quantity;
    double unitValue;
    double dutyRate;
    double duty;
    QString notes;
    QDate today = QDate(2026, 12, 16);
};

// The rate chosen by origin under today's agreements, over a fixture with one line per kind.
TEST(AgreementRatesTest, DutyRateAndLabelByOrigin)
{
    zytest::TempFolder dir;
    zytest::BuildFixture(U("agree"), dir.path());
    TariffConnection db;
    ASSERT_TRUE(db.open(dir.path()));
    AnswerRecords records;
    RecordingDesktop desktop;
    TaxAnswers engine(db, records, desktop);

    const QString check = U("：請核對稅則委員會最新公告");
    const Case cases[] = {
        // A bilateral partner the older families never named; blanks around the name do not matter.
        {"0101000000", "智利", 10, 1000, 3, 300, U("中國—智利自貿協定稅率")},
        {"01010000", " 智利 ", 10, 1000, 3, 300, U("中國—智利自貿協定稅率")},
        // An ASEAN member by group membership; Thailand keeps its older labels and is not counted twice.
        {"0101000000", "菲律賓", 10, 1000, 5, 500, U("中國—東盟自貿協定稅率")},
        {"0101000000", "泰國", 10, 1000, 5, 500, U("中泰稅率東盟早期收穫稅率")},
        // An Asia-Pacific member since 2021.
        {"0101000000", "蒙古", 10, 1000, 8, 800, U("亞太貿易協定稅率")},
        // Korea: the bilateral rate is lower than the Asia-Pacific one.
        {"0101000000", "韓國", 10, 1000, 2, 200, U("曼谷稅率中國—韓國自貿協定稅率")},
        // A least developed country the older families never named; one whose status must be checked.
        {"0101000000", "埃塞俄比亞", 10, 1000, 0, 0, U("最不發達國家特惠稅率") + U(kWaived)},
        {"0101000000", "孟加拉國", 10, 1000, 0, 0,
         U("曼谷稅率特惠稅率孟加拉國畢業日已到，請核對稅則委員會最新公告") + U(kWaived)},
        {"0101000000", "柬埔寨", 10, 1000, 0, 0,
         U("特惠稅率東盟早期收穫稅率中國—柬埔寨自貿協定稅率") + U(kWaived)},
        // Out of quota: no special preference; an in-quota agreement rate is named, not computed.
        {"0102000090", "埃塞俄比亞", 10, 1000, 50, 5000, U("")},
        {"0102000090", "毛里求斯", 10, 1000, 50, 5000,
         U("中國—毛里求斯自貿協定稅率（關稅配額內15%，僅配額內適用，未計入）")},
        // A specific agreement duty wins when it comes to less.
        {"0207000000", "韓國", 1000, 10, 0, 200, U("亞太貿易協定稅率中國—韓國自貿協定稅率")},
        {"0207000000", "蒙古", 1000, 10, 18, 1800, U("亞太貿易協定稅率")},
        // A compound agreement duty at the data's dollar rate (7): up to 2000 dollars, then above.
        {"8528000000", "巴基斯坦", 1, 14000, 4.8, 672, U("中國—巴基斯坦自貿協定稅率")},
        {"8528000000", "巴基斯坦", 1, 14007, 3, 711.41, U("中國—巴基斯坦自貿協定稅率")},
        {"8528000000", "埃塞俄比亞", 1, 14000, 0, 0, U("最不發達國家特惠稅率") + U(kWaived)},
        // Japan: no RCEP schedule in the data.
        {"0101000000", "日本", 10, 1000, 10, 1000, U("RCEP協定稅率未收錄，不按協定稅率計稅")},
        // Additional duties: inside the dates, after a confirmed end, after an unsettled end, before.
        {"0101000000", "美國", 10, 1000, 20, 2000,
         U("加徵關稅10%（測試公告第1號）測試加徵措施乙") + check + U("測試加徵措施丙") + check,
         QDate(2026, 6, 1)},
        {"0101000000", "美國", 10, 1000, 10, 1000, U("測試加徵措施乙") + check + U("測試加徵措施丙") + check,
         QDate(2027, 1, 15)},
        {"0101000000", "美國", 10, 1000, 10, 1000, U(""), QDate(2025, 12, 1)},
        // An unknown origin keeps its remark and the general rate.
        {"0101000000", "火星", 10, 1000, 30, 3000, U("原產國有誤")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.origin << " " << c.unitValue << " "
                                        << c.today.toString(Qt::ISODate).toStdString());
        engine.setToday(c.today);
        engine.ComputeTax(U(c.code), c.quantity, c.unitValue, U(c.origin), true);
        EXPECT_EQ(records.taxResult.dutyRate, c.dutyRate);
        EXPECT_EQ(records.taxResult.duty, c.duty);
        EXPECT_EQ(records.documentLists.notesText.toStdString(), c.notes.toStdString());
        EXPECT_TRUE(desktop.messages.isEmpty());
    }

    // The sheet's lowest rate for the origin is the calculator's rate where only rates apply.
    const auto sheet = SheetEngine(db, desktop).ReadCommoditySheet(U("0101000000"), U(" 智利"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(LowestOriginRate(sheet->lines.front()), 3);
    const QString text = CommoditySheetText(*sheet);
    EXPECT_TRUE(text.contains(
        U("原產國（地區）智利適用的協定稅率：\r\n    中國—智利自貿協定稅率：3%\r\n最低從價稅率：3%")))
        << text.toStdString();
    const auto japan = SheetEngine(db, desktop).ReadCommoditySheet(U("0101000000"), U("日本"));
    ASSERT_TRUE(japan);
    EXPECT_TRUE(CommoditySheetText(*japan).contains(U("RCEP協定稅率：未收錄，不按協定稅率計稅")));
}

// Over the bundled tariff: for every line and every partner, the calculator's duty rate is
// the lowest rate the commodity sheet shows for that origin (lines whose duty is not a plain
// rate left aside).
TEST(AgreementRatesTest, TheCalculatorAndTheSheetAgreeOnEveryLineAndPartner)
{
    TariffConnection db;
    ASSERT_TRUE(db.openFile(zytest::BundledDatabase()));
    AnswerRecords records;
    RecordingDesktop desktop;
    TaxAnswers engine(db, records, desktop);
    SheetEngine sheets(db, desktop);

    // Every partner the sheet names: a bilateral partner is its own origin, a group is one member
    // the older families never named; and the members those families do name, whose rates
    // must not be counted twice.
    QStringList origins = {U("菲律賓"),   U("蒙古"), U("埃塞俄比亞"), U("泰國"),
                           U("孟加拉國"), U("緬甸"), U("老撾")};
    for (QueryCursor c = db.query(
             U("select partner from agreement a where exists "
               "(select 1 from agreemember m where m.partner = a.partner and m.country = a.partner)"));
         !c.atEnd(); c.next())
        origins << c.text(U("partner"));
    ASSERT_GE(origins.size(), 25);

    std::set<QString> nonAdValorem;
    for (QueryCursor c = db.query(U("select code from agreeduty where kind <> 'quota'")); !c.atEnd();
         c.next())
        nonAdValorem.insert(c.text(U("code")));

    AgreementRates agreements(db);
    int compared = 0;
    for (QueryCursor z = db.query(U("select codehs, code_s, addmark from zy order by codehs, code_s"));
         !z.atEnd(); z.next()) {
        const QString code = z.text(U("codehs")) + z.text(U("code_s"));
        const QString marks = z.text(U("addmark"));
        if (marks.contains(QLatin1Char('V')) || marks.contains(QLatin1Char('v')) || nonAdValorem.count(code))
            continue;
        // The sheet of the line, with the origin's rates as the sheet reads them for each origin.
        const auto sheet = sheets.ReadCommoditySheet(code);
        ASSERT_TRUE(sheet) << code.toStdString();
        SheetLine line = sheet->lines.front();
        for (const QString& origin : origins) {
            line.originRates = agreements.forLine(code, origin);
            engine.ComputeTax(code, 1, 100000, origin, true);
            ASSERT_EQ(records.taxResult.dutyRate, LowestOriginRate(line))
                << code.toStdString() << " " << origin.toStdString() << " "
                << records.documentLists.notesText.toStdString();
            ++compared;
        }
    }
    EXPECT_GT(compared, 300000);
}

}  // namespace
