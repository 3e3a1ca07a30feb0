// The duty on the day of declaration: the dated measures, preferences and trade remedies of the
// bundled tariff, judged on the day the query names, through the tax engine as every caller uses it.

#include "core/recording_desktop.h"
#include "core/text_util.h"
#include "support/test_support.h"
#include "tax/tax_engine.h"

#include <gtest/gtest.h>

using namespace zy;

namespace {

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

struct Case {
    const char* code;
    const char* origin;
    QDate day;
    const char* company;
    bool overQuota;
    double dutyRate;
    double remedyRate;
    const char* remark;  // a text the remarks must hold; empty: none of the dated kind
};

TEST(DeclarationDate, DatedRulesAndRemediesFollowTheDay)
{
    TariffConnection db;
    ASSERT_TRUE(db.openFile(zytest::BundledDatabase()));
    RecordingDesktop desktop;
    TaxEngine engine(db, desktop);
    const Case cases[] = {
        // US LNG: 15 % of the February 2025 measure and the 10 % of November 2025, stacked.
        {"2711110000", "美國", QDate(2026, 3, 1), "", false, 25, 0, "2025年第1號"},
        // Before any measure, and a year the bundled edition does not cover.
        {"2711110000", "美國", QDate(2025, 1, 15), "", false, 0, 0, "不在2026年內"},
        // The African zero tariff from 2026-05-01 for a country that is not least developed.
        {"9619009000", "南非", QDate(2026, 6, 1), "", false, 0, 0, "非洲國家零關稅待遇稅率"},
        {"9619009000", "南非", QDate(2026, 4, 30), "", false, 6, 0, ""},
        // A least developed country before and after its graduation day.
        {"9619009000", "孟加拉國", QDate(2026, 6, 1), "", false, 0, 0, "特惠稅率"},
        {"9619009000", "孟加拉國", QDate(2026, 12, 1), "", false, 3.9, 0, "2026-11-24"},
        // Brandy from France: the anti-dumping duty from 2025-07-05, not before.
        {"2208200090", "法國", QDate(2026, 6, 1), "", false, 10, 34.9, "2025年第34號"},
        {"2208200090", "法國", QDate(2025, 7, 1), "", false, 10, 0, ""},
        // A company of no measure: the rate for all others, said in a remark.
        {"2208200090", "法國", QDate(2026, 6, 1), "%_*", false, 10, 34.9, "%_*"},
        // The beef safeguard: named with its condition, computed only above the quota.
        {"0201300090", "巴西", QDate(2026, 6, 1), "", false, 12, 0, "未計算"},
        {"0201300090", "巴西", QDate(2026, 6, 1), "", true, 12, 55, "按配額已用完計算"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.code << " " << c.origin << " " << c.day.toString(Qt::ISODate).toStdString() << " "
                     << c.company << (c.overQuota ? " over quota" : ""));
        TaxQuery q;
        q.code = QString::fromLatin1(c.code);
        q.origin = U(c.origin);
        q.quantity = 100;
        q.unitValue = 200;
        q.declarationDate = c.day;
        q.company = U(c.company);
        q.overQuota = c.overQuota;
        const TaxOutcome out = engine.ComputeTax(q);
        ASSERT_FALSE(out.failed());
        EXPECT_EQ(out.declarationDate, c.day);
        EXPECT_DOUBLE_EQ(out.result.dutyRate, c.dutyRate);
        EXPECT_DOUBLE_EQ(out.remedyRate(), c.remedyRate);
        EXPECT_DOUBLE_EQ(out.remedyDuty, RoundHalfEven(20000 * c.remedyRate / 100, 2));
        // The import VAT base holds the remedy's duty beside the duty and the excise.
        const double duty = RoundHalfEven(20000 * c.dutyRate / 100, 2);
        EXPECT_DOUBLE_EQ(
            out.result.vat,
            RoundHalfEven((20000 + duty + out.remedyDuty + out.result.excise) * out.result.vatRate / 100, 2));
        // The agreement applied is named with the rate, a dated rule among the notes.
        const QString said = out.notesText() + out.appliedRate;
        if (*c.remark) EXPECT_TRUE(said.contains(U(c.remark))) << said.toStdString();
    }
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST(DeclarationDate, WithoutADayTheDesktopsClockDecides)
{
    TariffConnection db;
    ASSERT_TRUE(db.openFile(zytest::BundledDatabase()));
    RecordingDesktop desktop;
    desktop.clock = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    TaxQuery q;
    q.code = QStringLiteral("2711110000");
    q.origin = U("美國");
    q.quantity = 100;
    q.unitValue = 200;
    EXPECT_EQ(TaxEngine(db, desktop).ComputeTax(q).declarationDate, QDate(2026, 3, 1));
    EXPECT_DOUBLE_EQ(TaxEngine(db, desktop).ComputeTax(q).result.dutyRate, 25);
}

}  // namespace
