#include "tax/tax_engine.h"
#include "core/recording_desktop.h"
#include "core/tariff_db.h"
#include "support/engine_answers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace zy;
using namespace zytest;

namespace {

const char* const kDutyWaived = "關稅額小於50元,免關稅";
// After a waiver of an amount above 0: the figure of the threshold is the repealed regulation's.
const char* const kWaiverCheck =
    "。免徵額度按人民幣50元計（原關稅條例的額度；關稅法下國務院規定的額度未能確認，請核對）。";
const char* const kAntiDumping = "此編碼涉及最終保障措施(反傾銷)產品,請在到幫助中查詢詳細情況";

struct Case {
    const char* code;
    double quantity;
    double unitValue;
    const char* origin;
    bool importing;
    TaxResult expected;  // duty, vat, excise, dutyRate, vatRate, exciseRate
    QString notes;
    const char* message = "";  // the message box text, if any
};

class ComputeTaxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zytest::BuildFixture(QStringLiteral("tax"), dir.path());
        ASSERT_TRUE(db.open(dir.path()));
    }

    void Check(const Case& c)
    {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.origin << (c.importing ? " import" : " export")
                                        << " q=" << c.quantity << " v=" << c.unitValue);
        // Leftovers of an earlier call must not survive.
        records.documentLists.notesText = QStringLiteral("上次的說明");
        records.taxResult = TaxResult{9, 9, 9, 9, 9, 9};
        desktop.messages.clear();
        engine.ComputeTax(QString::fromUtf8(c.code), c.quantity, c.unitValue, QString::fromUtf8(c.origin),
                          c.importing);
        const TaxResult& r = records.taxResult;
        EXPECT_EQ(r.duty, c.expected.duty);
        EXPECT_EQ(r.vat, c.expected.vat);
        EXPECT_EQ(r.excise, c.expected.excise);
        EXPECT_EQ(r.dutyRate, c.expected.dutyRate);
        EXPECT_EQ(r.vatRate, c.expected.vatRate);
        EXPECT_EQ(r.exciseRate, c.expected.exciseRate);
        EXPECT_EQ(records.documentLists.notesText.toStdString(), c.notes.toStdString());
        if (*c.message) {
            ASSERT_EQ(desktop.messages.size(), 1);
            EXPECT_EQ(desktop.messages[0].title, kAppTitle);
            EXPECT_EQ(desktop.messages[0].text.toStdString(), c.message);
        } else {
            EXPECT_TRUE(desktop.messages.isEmpty()) << desktop.messages.value(0).text.toStdString();
        }
    }

    zytest::TempFolder dir;
    TariffConnection db;
    AnswerRecords records;
    RecordingDesktop desktop;
    TaxAnswers engine{db, records, desktop};
};

QString N(const char* text)
{
    return QString::fromUtf8(text);
}

// One line carrying every agreement flag; the origin picks the families (customs value 10000,
// base rate 10, no excise).
TEST_F(ComputeTaxTest, EachAgreementFamilyByOrigin)
{
    const Case cases[] = {
        {"08080000", 10, 1000, "美國", true, {1000, 1870, 0, 10, 17, 0}, N("")},
        {"08080000", 10, 1000, "韓國", true, {900, 1853, 0, 9, 17, 0}, N("亞太貿易協定稅率")},
        {"08080000", 10, 1000, "斯里蘭卡", true, {900, 1853, 0, 9, 17, 0}, N("亞太貿易協定稅率")},
        {"08080000", 10, 1000, "印度", true, {900, 1853, 0, 9, 17, 0}, N("亞太貿易協定稅率")},
        {"08080000", 10, 1000, "孟加拉國", true, {500, 1785, 0, 5, 17, 0}, N("亞太貿易協定稅率特惠稅率")},
        {"08080000", 10, 1000, "巴基斯坦", true, {800, 1836, 0, 8, 17, 0}, N("中巴稅率")},
        {"08080000", 10, 1000, "泰國", true, {400, 1768, 0, 4, 17, 0}, N("中國—東盟自貿協定稅率")},
        {"08080000", 10, 1000, "中國香港", true, {200, 1734, 0, 2, 17, 0}, N("CEPA稅率")},
        {"08080000", 10, 1000, "中國澳門", true, {300, 1751, 0, 3, 17, 0}, N("CEPA稅率")},
        {"08080000", 10, 1000, "柬埔寨", true, {400, 1768, 0, 4, 17, 0}, N("特惠稅率中國—東盟自貿協定稅率")},
        {"08080000", 10, 1000, "緬甸", true, {400, 1768, 0, 4, 17, 0}, N("特惠稅率中國—東盟自貿協定稅率")},
        {"08080000", 10, 1000, "老撾", true, {400, 1768, 0, 4, 17, 0}, N("特惠稅率中國—東盟自貿協定稅率")},
        {"08080000", 10, 1000, "汶萊", true, {400, 1768, 0, 4, 17, 0}, N("中國—東盟自貿協定稅率")},
        {"08080000", 10, 1000, "印度尼西亞", true, {400, 1768, 0, 4, 17, 0}, N("中國—東盟自貿協定稅率")},
        {"08080000", 10, 1000, "馬來西亞", true, {400, 1768, 0, 4, 17, 0}, N("中國—東盟自貿協定稅率")},
        {"08080000", 10, 1000, "新加坡", true, {400, 1768, 0, 4, 17, 0}, N("中國—東盟自貿協定稅率")},
        {"08080000", 10, 1000, "越南", true, {400, 1768, 0, 4, 17, 0}, N("中國—東盟自貿協定稅率")},
        // A part of one country's name is that country for the mark and the families alike.
        {"08080000", 10, 1000, "香港", true, {200, 1734, 0, 2, 17, 0}, N("CEPA稅率")},
        // General-rate origin: the base is high_rate.
        {"08080000", 10, 1000, "日本", true, {3000, 2210, 0, 30, 17, 0}, N("")},
        // Ten digits match the agreement tables exactly; longer codes on their first ten.
        {"0808000000", 10, 1000, "中國香港", true, {200, 1734, 0, 2, 17, 0}, N("CEPA稅率")},
        {"080800000099", 10, 1000, "泰國", true, {400, 1768, 0, 4, 17, 0}, N("中國—東盟自貿協定稅率")},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(ComputeTaxTest, SeveralFamiliesTogetherLabelAllAndKeepTheLowest)
{
    const Case cases[] = {
        // Bangkok 7 from mjlTax, special preferential 5.
        {"06060000", 10, 1000, "孟加拉國", true, {500, 1785, 0, 5, 17, 0}, N("亞太貿易協定稅率特惠稅率")},
        // No mjlTax row: bankonTax.
        {"06070000", 10, 1000, "孟加拉國", true, {800, 1836, 0, 8, 17, 0}, N("亞太貿易協定稅率")},
        // Neither table: a remark, and the next family still runs.
        {"06080000", 10, 1000, "孟加拉國", true, {400, 1768, 0, 4, 17, 0}, N("編碼有誤特惠稅率")},
        // Special preferential 6 before ASEAN 4, labels in table order.
        {"07070000", 10, 1000, "柬埔寨", true, {400, 1768, 0, 4, 17, 0}, N("特惠稅率中國—東盟自貿協定稅率")},
        // Temporary 5 (VAT 13, excise 8), specific 2 a unit, compound over 100 dollars:
        // over-threshold rate 3 and 7 a unit; the specific family's 0 wins the rate.
        {"09090000", 10, 1000, "美國", true, {70, 1422.93, 875.65, 0, 13, 8}, N("暫定稅率從量稅複合稅")},
        // Below the threshold the compound family keeps the specific duty of "V".
        {"09090000",
         10,
         800,
         "美國",
         true,
         {0, 1133.26, 697.39, 0, 13, 8},
         N("暫定稅率從量稅複合稅") + N(kDutyWaived) + N(kWaiverCheck)},
    };
    for (const Case& c : cases) Check(c);
}

// The four mark tests differ: "W" needs exactly "L", "V" any mark but "H" and none,
// "v" takes the low columns only for "L".
TEST_F(ComputeTaxTest, MarkRulesOfTemporarySpecificAndCompoundDuties)
{
    const Case cases[] = {
        {"03030000", 10, 1000, "美國", true, {500, 1365, 0, 5, 13, 0}, N("暫定稅率")},
        {"03030000", 10, 1000, "日本", true, {3000, 2210, 0, 30, 17, 0}, N("")},
        {"03030000", 10, 1000, "古巴", true, {1000, 1870, 0, 10, 17, 0}, N("")},
        // A family rate above the base keeps the base; its label and VAT/excise still apply.
        {"03040000", 10, 1000, "美國", true, {500, 1516.67, 1166.67, 5, 13, 10}, N("暫定稅率")},
        // Specific duty only: 20 units at 3.5 (or 10 for general-rate origins).
        {"04040000", 20, 100, "美國", true, {70, 269.1, 0, 0, 13, 0}, N("從量稅")},
        {"04040000", 20, 100, "古巴", true, {70, 269.1, 0, 0, 13, 0}, N("從量稅")},
        {"04040000", 20, 100, "日本", true, {200, 286, 0, 0, 13, 0}, N("從量稅")},
        {"04040000", 20, 100, "未知地區", true, {200, 286, 0, 0, 13, 0}, N("從量稅")},
        {"04040000", 20, 100, "火星", true, {200, 286, 0, 0, 13, 0}, N("原產國有誤從量稅")},
        // Compound duty at exactly 2000 dollars (16540 yuan) and just under.
        {"05050000", 1, 16540, "美國", true, {996.2, 2981.15, 0, 3, 17, 0}, N("複合稅")},
        {"05050000", 1, 16539, "美國", true, {992.34, 2980.33, 0, 6, 17, 0}, N("複合稅")},
        {"05050000", 1, 16540, "古巴", true, {2488.6, 3234.86, 0, 9, 17, 0}, N("複合稅")},
        {"05050000", 1, 16539, "日本", true, {1984.68, 3149.03, 0, 12, 17, 0}, N("複合稅")},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(ComputeTaxTest, CodesAndTheirLookups)
{
    const Case cases[] = {
        // The worked example, also with the digit groups separated.
        {"01010000", 10, 1000, "美國", true, {1000, 1968.42, 578.95, 10, 17, 5}, N("")},
        {"0101.0000 00", 10, 1000, "美國", true, {1000, 1968.42, 578.95, 10, 17, 5}, N("")},
        {"01'01'0000", 10, 1000, "美國", true, {1000, 1968.42, 578.95, 10, 17, 5}, N("")},
        // An empty origin matches the first country row.
        {"01010000", 10, 1000, "", true, {1000, 1968.42, 578.95, 10, 17, 5}, N("")},
        {"01010000", 10, 1000, "火星", true, {3000, 2326.32, 684.21, 30, 17, 5}, N("原產國有誤")},
        {"0101.00", 10, 1000, "美國", true, {0, 0, 0, 0, 0, 0}, N("編碼不準確,無法計稅!")},
        {"99999999", 10, 1000, "美國", true, {0, 0, 0, 0, 0, 0}, N("編碼有誤")},
        {"99999999", 10, 1000, "火星", true, {0, 0, 0, 0, 0, 0}, N("原產國有誤編碼有誤")},
        // A ninth character is the whole sub-code.
        {"020200002", 10, 1000, "美國", true, {0, 0, 0, 0, 0, 0}, N("編碼有誤")},
        {"0202 0000",
         10,
         1000,
         "美國",
         true,
         {600, 1378, 0, 6, 13, 0},
         N("編碼長度不夠!造成多個稅目,無法確定!以上計稅不正確!!")},
        {"0202000020", 10, 1000, "美國", true, {800, 1836, 0, 8, 17, 0}, N("")},
        {"11110000", 10, 1000, "美國", true, {1000, 1870, 0, 10, 17, 0}, N(kAntiDumping)},
    };
    for (const Case& c : cases) Check(c);
}

// A family without a row stops everything after it: no anti-dumping remark, no amounts,
// dutyRate 0; the VAT and excise rates keep what was set.
TEST_F(ComputeTaxTest, AFamilyWithoutARowStops)
{
    const Case cases[] = {
        {"10100000", 10, 1000, "美國", true, {0, 0, 0, 0, 17, 5}, N("編碼有誤")},
        {"10200000", 10, 1000, "美國", true, {0, 0, 0, 0, 17, 5}, N("編碼有誤")},
        {"10300000", 10, 1000, "美國", true, {0, 0, 0, 0, 17, 5}, N("編碼有誤")},
        {"10400000", 10, 1000, "巴基斯坦", true, {0, 0, 0, 0, 13, 0}, N("暫定稅率編碼有誤")},
        {"10500000", 10, 1000, "美國", false, {0, 0, 0, 0, 17, 5}, N("出口計稅編碼有誤")},
        // Prefix tables match the whole code, agreement tables its first ten characters.
        {"090900000099", 10, 1000, "美國", true, {0, 0, 0, 0, 17, 0}, N("編碼有誤")},
        // "w" is no "W"; the Bangladesh "M" goes on, "D" stops.
        {"14150000", 10, 1000, "孟加拉國", true, {0, 0, 0, 0, 17, 5}, N("編碼有誤編碼有誤")},
        // A general-rate origin does not consult the temporary rate, so nothing stops.
        {"10100000", 10, 1000, "日本", true, {3000, 2326.32, 684.21, 30, 17, 5}, N(kAntiDumping)},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(ComputeTaxTest, Exports)
{
    const Case cases[] = {
        // The export duty is no part of the export's value: 10000 ÷ 1.05 = 9523.81, duty 476.19.
        {"14140000",
         10,
         1000,
         "美國",
         false,
         {476.19, 0, 0, 5, 17, 5},
         N("出口計稅出口暫定稅率。出口關稅不計入完稅價格：完稅價格＝離岸價格10000÷（1＋5%）。")},
        // Import flags and the anti-dumping remark are for imports.
        {"14150000",
         10,
         1000,
         "孟加拉國",
         false,
         {909.09, 0, 0, 10, 17, 5},
         N("出口計稅出口暫定稅率。出口關稅不計入完稅價格：完稅價格＝離岸價格10000÷（1＋10%）。")},
        {"11110000", 10, 1000, "美國", false, {0, 0, 0, 0, 17, 0}, N("出口計稅") + N(kDutyWaived)},
        // 1000 ÷ 1.05 = 952.38: a duty of 47.62 is waived.
        {"14140000",
         1,
         1000,
         "美國",
         false,
         {0, 0, 0, 5, 17, 5},
         N("出口計稅出口暫定稅率") + N(kDutyWaived) +
             N("。出口關稅不計入完稅價格：完稅價格＝離岸價格1000÷（1＋5%）") + N(kWaiverCheck)},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(ComputeTaxTest, AmountsWaiverAndRunTimeErrors)
{
    const Case cases[] = {
        // A duty of 50.00 is waived as well: "50元以下" includes 50. A fen more is kept.
        {"13130000", 1, 5000, "美國", true, {0, 953.89, 561.11, 1, 17, 10}, N(kDutyWaived) + N(kWaiverCheck)},
        {"13130000", 1, 5001, "美國", true, {50.01, 954.08, 561.22, 1, 17, 10}, N("")},
        // The waiver comes after excise and VAT were computed on 49.99.
        {"13130000", 1, 4999, "美國", true, {0, 953.7, 561, 1, 17, 10}, N(kDutyWaived) + N(kWaiverCheck)},
        {"12120000", 10, 1000, "美國", true, {0, 1700, 0, 0, 17, 0}, N(kDutyWaived)},
        // Excise rate 100: the divisor is 0. The duty stays, unwaived; excise and VAT stay 0.
        // An arithmetic fault leaves no figures that could pass for a result.
        {"16160000", 1, 100, "美國", true, {0, 0, 0, 0, 0, 0}, N(""), "除數為零"},
        // Too large for the exact sums: the field's message; within them, a product too large overflows.
        {"01010000", 1e300, 1e300, "美國", true, {0, 0, 0, 0, 0, 0}, N(""), "請輸入數量！"},
        {"01010000", 1e17, 1e17, "美國", true, {0, 0, 0, 0, 0, 0}, N(""), "溢位"},
        // A rate without a value: the fields keep what they held.
        {"17170000", 10, 1000, "美國", true, {0, 0, 0, 0, 0, 0}, N(""), "無效使用 Null：tax_rate"},
    };
    for (const Case& c : cases) Check(c);
}

}  // namespace
