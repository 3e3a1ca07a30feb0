#include "core/recording_desktop.h"
#include "core/tariff_db.h"
#include "support/engine_answers.h"
#include "support/test_support.h"
#include "tax/tax_engine.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zy;
using namespace zytest;

namespace {

const char* const kDutyWaived = "關稅額小於50元,免關稅";
const char* const kWaiverCheck =
    "免徵額度按人民幣50元計（原關稅條例的額度；關稅法下國務院規定的額度未能確認，請核對）。";

class ExciseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zytest::BuildFixture(QStringLiteral("excise"), dir.path());
        ASSERT_TRUE(db.open(dir.path()));
    }

    zytest::TempFolder dir;
    TariffConnection db;
    AnswerRecords records;
    RecordingDesktop desktop;
    TaxAnswers engine{db, records, desktop};
};

// Origin 美國 (MFN), import. Every amount is worked by hand in the comment of its row.
TEST_F(ExciseTest, SpecificCompoundThresholdRetailAndMissingSecondQuantity)
{
    struct Case {
        const char* what;
        const char* code;
        double quantity;
        std::optional<double> quantity2;
        double unitValue;
        double duty, excise, vat, exciseRate;
        std::string notes;
        bool incomplete;
    };
    const Case cases[] = {
        // No row: the ad valorem rate alone, (10000 + 1000) / 0.95 × 5 %.
        {"no rule", "0101000000", 10, {}, 1000, 1000, 578.95, 1968.42, 5, "", false},
        // 988 litres are one tonne: 250 yuan at or above the price line, 220 below; duty 0 is waived.
        {"beer above", "2203000000", 988, {}, 5, 0, 250, 674.7, 0, kDutyWaived, false},
        {"beer below", "2203000000", 988, {}, 2, 0, 220, 285.48, 0, kDutyWaived, false},
        // (1000 + 50 + 10 × 0.912) / 0.8 × 20 % + 9.12; the duty of 50.00 is then waived.
        {"spirits compound",
         "2208300000",
         10,
         {},
         100,
         0,
         273.9,
         172.11,
         20,
         std::string(kDutyWaived) + "。" + kWaiverCheck,
         false},
        // A tonne of gasoline: 1000 kg × 1.388 l/kg × 1.52; the litres declared win over the factor.
        {"gasoline per kg", "2710121000", 1000, {}, 6, 300, 2109.76, 1093.27, 0, "", false},
        {"gasoline litres given", "2710121000", 1000, 1400, 6, 300, 2128, 1095.64, 0, "", false},
        // 10,000 yuan a piece: below it nothing, with the reason; the VAT of 14.04 is waived.
        {"watch below",
         "9102110000",
         1,
         {},
         100,
         0,
         0,
         0,
         0,
         std::string(kDutyWaived) +
             "。完稅價格未達消費稅起徵點，不徵消費稅：完稅價格每隻10000元及以上徵收20%。"
             "進口環節增值稅額在50元以下，免徵。" +
             kWaiverCheck,
         false},
        {"watch above", "9102110000", 1, {}, 20000, 1600, 5400, 3510, 20, "", false},
        {"gold jewellery",
         "7113191100",
         10,
         {},
         500,
         400,
         0,
         702,
         0,
         "進口環節不徵消費稅：金銀、鉑金、鑽石首飾及鑽石在零售環節徵收消費稅。",
         false},
        // Per cigarette: without the thousands of sticks only the ad valorem part, and it says so.
        {"cigarettes without sticks",
         "2402200000",
         100,
         {},
         500,
         12500,
         79545.45,
         18465.91,
         56,
         "未輸入第二數量（千支），消費稅從量部分未計算。",
         true},
        {"cigarettes 200 thousand", "2402200000", 100, 200, 500, 12500, 80909.09, 18643.18, 56, "", false},
        // Priced per piece: the threshold cannot be tested without the pieces.
        {"sheet cosmetics without pieces",
         "3304990041",
         1,
         {},
         3000,
         150,
         0,
         409.5,
         0,
         "未輸入第二數量（件），無法判斷消費稅起徵點（完稅價格每件15元及以上徵收15%），消費稅未計算。",
         true},
        {"sheet cosmetics 30 a piece", "3304990041", 1, 100, 3000, 150, 555.88, 481.76, 15, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.ComputeTax(QString::fromUtf8(c.code), c.quantity, c.unitValue, QStringLiteral("美國"), true,
                          c.quantity2);
        const TaxResult& r = records.taxResult;
        EXPECT_EQ(r.duty, c.duty);
        EXPECT_EQ(r.excise, c.excise);
        EXPECT_EQ(r.vat, c.vat);
        EXPECT_EQ(r.exciseRate, c.exciseRate);
        EXPECT_EQ(records.documentLists.notesText.toStdString(), c.notes);
        EXPECT_EQ(engine.lastExcise().incomplete(), c.incomplete);
        EXPECT_TRUE(desktop.messages.isEmpty());
    }
}

// The calculator's total says when the specific part is missing; a bad second quantity is refused
// by the callers, and an export pays no excise whatever the rule.
TEST_F(ExciseTest, ReportTotalAndExport)
{
    TaxCalcInput in;
    in.terms = QStringLiteral("CIF");
    in.exchange = QStringLiteral("1");
    in.price = QStringLiteral("500");
    in.quantity = QStringLiteral("100");
    in.freight = in.insurance = QStringLiteral("0");
    in.code = QStringLiteral("2402200000");
    in.origin = QStringLiteral("美國");
    TaxCalcOutcome out = engine.CalculateTax(in);
    ASSERT_TRUE(out.ok()) << out.error.toStdString();
    EXPECT_EQ(out.reportText.split(QStringLiteral("\r\n")).value(8).toStdString(),
              "    消費稅:79545.45（未含從量部分）");

    in.quantity2 = QStringLiteral("200");
    out = engine.CalculateTax(in);
    EXPECT_EQ(out.reportText.split(QStringLiteral("\r\n")).value(8).toStdString(), "    消費稅:80909.09");

    engine.ComputeTax(QStringLiteral("9102110000"), 1, 20000, QStringLiteral("美國"), false);
    EXPECT_EQ(records.taxResult.excise, 0);
    EXPECT_EQ(records.taxResult.vat, 0);
    EXPECT_FALSE(engine.lastExcise().incomplete());
}

}  // namespace
