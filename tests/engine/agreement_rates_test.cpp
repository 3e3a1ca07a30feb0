#include "tax/agreement_rates.h"
#include "core/recording_desktop.h"
#include "core/tariff_db.h"
#include "sheet/commodity_sheet.h"
#include "support/engine_answers.h"
#include "support/test_support.h"
#include "tax/origin_rates.h"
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
    QString applied;  // the rate applied with its label
    QString notApplied;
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
        {"0101000000", "智利", 10, 1000, 3, 300, U(""), U("中國—智利自貿協定稅率 3%")},
        {"01010000", " 智利 ", 10, 1000, 3, 300, U(""), U("中國—智利自貿協定稅率 3%")},
        // An ASEAN member by group membership; Thailand's two tables hold that agreement's rate, named once.
        {"0101000000", "菲律賓", 10, 1000, 5, 500, U(""), U("中國—東盟自貿協定稅率 5%")},
        {"0101000000", "泰國", 10, 1000, 5, 500, U("中國—東盟自貿協定稅率"), U("中國—東盟自貿協定稅率 5%")},
        // An Asia-Pacific member since 2021.
        {"0101000000", "蒙古", 10, 1000, 8, 800, U(""), U("亞太貿易協定稅率 8%")},
        // Korea: the bilateral rate is lower than the Asia-Pacific one, which is listed as consulted.
        {"0101000000", "韓國", 10, 1000, 2, 200, U("亞太貿易協定稅率"), U("中國—韓國自貿協定稅率 2%"),
         U("亞太貿易協定稅率")},
        // A least developed country the older families never named; one whose status must be checked.
        {"0101000000", "埃塞俄比亞", 10, 1000, 0, 0, U(kWaived), U("最不發達國家特惠稅率 0%")},
        {"0101000000", "孟加拉國", 10, 1000, 0, 0,
         U("亞太貿易協定稅率特惠稅率") + U(kWaived) + U("。孟加拉國畢業日已到，請核對稅則委員會最新公告。"),
         U("特惠稅率 0%"), U("亞太貿易協定稅率")},
        {"0101000000", "柬埔寨", 10, 1000, 0, 0, U("特惠稅率中國—東盟自貿協定稅率") + U(kWaived),
         U("特惠稅率 0%"), U("中國—東盟自貿協定稅率、中國—柬埔寨自貿協定稅率")},
        // Out of quota: no special preference; an in-quota agreement rate is named, not computed.
        {"0102000090", "埃塞俄比亞", 10, 1000, 50, 5000, U(""), U("最惠國稅率 50%")},
        {"0102000090", "毛里求斯", 10, 1000, 50, 5000,
         U("中國—毛里求斯自貿協定稅率：關稅配額內15%，僅配額內適用，未計入。"), U("最惠國稅率 50%")},
        // A specific agreement duty wins when it comes to less.
        {"0207000000", "韓國", 1000, 10, 0, 200, U(""), U("中國—韓國自貿協定稅率 每千克0.2元"),
         U("亞太貿易協定稅率")},
        {"0207000000", "蒙古", 1000, 10, 18, 1800, U(""), U("亞太貿易協定稅率 18%")},
        // A compound agreement duty at the month's dollar rate (7.05 in November): up to 2000 dollars,
        // then above; a month the table lacks takes the nearest one and says so.
        {"8528000000", "巴基斯坦", 1, 14000, 4.8, 672, U(""), U("中國—巴基斯坦自貿協定稅率 4.8%"), U(""),
         QDate(2026, 11, 2)},
        {"8528000000", "巴基斯坦", 1, 14107, 3, 714.41, U(""), U("中國—巴基斯坦自貿協定稅率 3%加每臺291.2元"),
         U(""), QDate(2026, 11, 2)},
        {"8528000000", "巴基斯坦", 1, 14107, 3, 714.41,
         U("美元折算率按2026-11的7.05計（2026-12的折算率未收錄）。"),
         U("中國—巴基斯坦自貿協定稅率 3%加每臺291.2元"), U(""), QDate(2026, 12, 16)},
        {"8528000000", "埃塞俄比亞", 1, 14000, 0, 0, U(kWaived), U("最不發達國家特惠稅率 0%")},
        // Japan: no RCEP schedule in the data.
        {"0101000000", "日本", 10, 1000, 10, 1000, U("RCEP協定稅率未收錄，不按協定稅率計稅。"),
         U("最惠國稅率 10%")},
        // Additional duties: inside the dates, after a confirmed end, after an unsettled end, before.
        {"0101000000", "美國", 10, 1000, 20, 2000,
         U("加徵關稅10%（測試公告第1號）。測試加徵措施乙") + check + U("。測試加徵措施丙") + check + U("。"),
         U("最惠國稅率 10%，另加徵10%"), U(""), QDate(2026, 6, 1)},
        {"0101000000", "美國", 10, 1000, 10, 1000,
         U("測試加徵措施乙") + check + U("。測試加徵措施丙") + check + U("。"), U("最惠國稅率 10%"), U(""),
         QDate(2027, 1, 15)},
        {"0101000000", "美國", 10, 1000, 10, 1000, U(""), U("最惠國稅率 10%"), U(""), QDate(2025, 12, 1)},
        // An unknown origin keeps its remark and the general rate.
        {"0101000000", "火星", 10, 1000, 30, 3000, U("原產國有誤"), U("普通稅率 30%")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.origin << " " << c.unitValue << " "
                                        << c.today.toString(Qt::ISODate).toStdString());
        engine.setToday(c.today);
        const TaxOutcome out = engine.ComputeTax(U(c.code), c.quantity, c.unitValue, U(c.origin), true);
        EXPECT_EQ(records.taxResult.dutyRate, c.dutyRate);
        EXPECT_EQ(records.taxResult.duty, c.duty);
        EXPECT_EQ(records.documentLists.notesText.toStdString(), c.notes.toStdString());
        EXPECT_EQ(out.appliedRate.toStdString(), c.applied.toStdString());
        EXPECT_EQ(out.notApplied.join(U("、")).toStdString(), c.notApplied.toStdString());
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

// The fixture database: one line per kind of agreement rate, dated members and measures.
struct AgreeFixture {
    zytest::TempFolder dir;
    TariffConnection db;
    bool open()
    {
        zytest::BuildFixture(U("agree"), dir.path());
        return db.open(dir.path());
    }
};

struct DatedCase {
    const char* code;
    const char* origin;
    QDate day;
    double rate;        // the additional duty computed
    std::string notes;  // the report's words for the measures, in the data's order
};

// The measures in force on a day reach only the lines of their scope: each inside and outside
// its dates, a turn at a time of day, measures stacking, goods named only in words, a suspension.
TEST(AgreementRatesTest, AdditionalDutiesOnTheDayOfDeclaration)
{
    AgreeFixture f;
    ASSERT_TRUE(f.open());
    AgreementRates agreements(f.db);

    const std::string lng = "加徵關稅15%（測試公告第4號）";
    const std::string latest = "：請核對稅則委員會最新公告";
    const std::string words = "（商品範圍以公告附件為準，未計入）" + latest;
    const DatedCase cases[] = {
        {"2711110000", "美國", QDate(2025, 2, 9), 0, ""},
        {"2711110000", "美國", QDate(2025, 2, 10), 15, lng},
        {"2711110000", "美國", QDate(2025, 4, 10), 15,
         (lng + "測試對等84%（2025-04-10 12:01起實施）" + latest)},
        {"2711110000", "美國", QDate(2025, 4, 11), 99,
         "加徵關稅15%（測試公告第4號）加徵關稅84%（測試公告第5號）"},
        {"2711110000", "美國", QDate(2025, 4, 12), 15, lng},
        {"2711110000", "美國", QDate(2025, 11, 10), 15,
         (lng + "測試對等10%（2025-11-10 13:01起停止）" + latest)},
        {"0201000000", "美國", QDate(2025, 6, 1), 10, "加徵關稅10%（測試公告第6號）測試農產品15%" + words},
        {"8471000000", "美國", QDate(2025, 6, 1), 10, "加徵關稅10%（測試公告第6號）"},
        {"0201000000", "美國", QDate(2025, 11, 11), 0, ""},
        {"0713100000", "加拿大", QDate(2026, 2, 28), 0, "測試豌豆100%" + words},
        {"0713100000", "加拿大", QDate(2026, 3, 1), 0, "測試豌豆100%" + words + "測試暫停豌豆、龍蝦" + words},
        {"0306120000", "加拿大", QDate(2026, 12, 31), 0, "測試暫停豌豆、龍蝦" + words},
        {"0713100000", "加拿大", QDate(2027, 1, 1), 0, "測試豌豆100%" + words},
        {"8471000000", "加拿大", QDate(2026, 3, 1), 0, ""},
        {"2711110000", "日本", QDate(2025, 4, 11), 0, ""},
    };
    for (const DatedCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.code << " " << c.origin << " " << c.day.toString(Qt::ISODate).toStdString());
        double rate = 0;
        QString notes;
        for (const ExtraDuty& d : agreements.extraDuties(U(c.code), U(c.origin), c.day)) {
            if (!d.check) rate += d.rate;
            notes += ExtraDutyRemark(d);
        }
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(notes.toStdString(), c.notes);
    }
}

// Memberships by day: a preference from its first day, one that ends with a graduation (settled or
// to check), and customs' dollar rate by the month of the day.
TEST(AgreementRatesTest, MembershipsAndTheDollarRateOnTheDayOfDeclaration)
{
    AgreeFixture f;
    ASSERT_TRUE(f.open());
    AgreementRates agreements(f.db);
    using Kind = AgreementRate::Kind;

    struct Member {
        const char* origin;
        QDate day;
        const char* label;  // empty: no rate of the group
        Kind kind;
        const char* note;
    };
    const Member members[] = {
        {"南非", QDate(2026, 4, 30), "", Kind::AdValorem, ""},
        {"南非", QDate(2026, 5, 1), "非洲國家零關稅待遇稅率", Kind::AdValorem, ""},
        {"南非", QDate(2028, 4, 30), "非洲國家零關稅待遇稅率", Kind::AdValorem, ""},
        {"南非", QDate(2028, 5, 1), "非洲國家零關稅待遇稅率", Kind::Lapsed,
         "（2028-05-01起不適用），請核對稅則委員會最新公告"},
        {"尼泊爾", QDate(2026, 11, 23), "最不發達國家特惠稅率", Kind::AdValorem, ""},
        {"尼泊爾", QDate(2026, 11, 24), "最不發達國家特惠稅率", Kind::Lapsed,
         "尼泊爾2026-11-24起不在聯合國最不發達國家名單"},
    };
    for (const Member& m : members) {
        SCOPED_TRACE(testing::Message() << m.origin << " " << m.day.toString(Qt::ISODate).toStdString());
        const auto rates = agreements.forLine(U("0101000000"), U(m.origin), m.day);
        if (!*m.label) {
            EXPECT_TRUE(rates.empty());
            continue;
        }
        ASSERT_EQ(rates.size(), 1u);
        EXPECT_EQ(rates[0].label, U(m.label));
        EXPECT_EQ(rates[0].kind, m.kind);
        EXPECT_EQ(rates[0].rate, 0);
        EXPECT_EQ(rates[0].note, U(m.note));
        EXPECT_EQ(rates[0].duty(1000, 7).has_value(), m.kind != Kind::Lapsed);
    }
    // A member without dates keeps its note and its rate, as before dated memberships.
    const auto bangladesh = agreements.forLine(U("0101000000"), U("孟加拉國"), QDate(2030, 1, 1));
    ASSERT_FALSE(bangladesh.empty());
    EXPECT_EQ(bangladesh.back().kind, Kind::AdValorem);

    struct Dollar {
        QDate day;
        double rate;
        const char* month;
        const char* remark;
    };
    const Dollar dollars[] = {
        {QDate(2026, 11, 1), 7.05, "2026-11", ""},
        {QDate(2026, 10, 31), 7.1, "2026-10", ""},
        {QDate(2026, 12, 18), 7.05, "2026-11", "美元折算率按2026-11的7.05計（2026-12的折算率未收錄）"},
        {QDate(2025, 1, 5), 7.1, "2026-10", "美元折算率按2026-10的7.1計（2025-01的折算率未收錄）"},
    };
    for (const Dollar& d : dollars) {
        SCOPED_TRACE(d.day.toString(Qt::ISODate).toStdString());
        const UsdRate r = agreements.usdRate(d.day);
        EXPECT_EQ(r.rate, d.rate);
        EXPECT_EQ(r.month, U(d.month));
        EXPECT_EQ(r.remark, U(d.remark));
    }
    // Dollar thresholds stored from yuan convert back at the fixed factor, whatever the day.
    EXPECT_EQ(agreements.usdRate(), 7);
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
    // A day when every membership of the origins above holds; and the United States, whose
    // additional duties the sheet must count as the calculator does, inside its measures and
    // before the first of them.
    const QDate day(2026, 6, 1);
    std::vector<std::pair<QString, QDate>> asked;
    for (const QString& origin : origins) asked.push_back({origin, day});
    asked.push_back({U("美國"), day});
    asked.push_back({U("美國"), QDate(2025, 1, 15)});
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
        for (const auto& [origin, when] : asked) {
            OriginRates rates = RatesForOrigin(agreements, code, origin, when);
            line.originRates = std::move(rates.agreements);
            line.extraDuties = std::move(rates.extraDuties);
            engine.setToday(when);
            engine.ComputeTax(code, 1, 100000, origin, true);
            ASSERT_EQ(records.taxResult.dutyRate, LowestOriginRate(line))
                << code.toStdString() << " " << origin.toStdString() << " "
                << when.toString(Qt::ISODate).toStdString() << " "
                << records.documentLists.notesText.toStdString();
            ++compared;
        }
    }
    EXPECT_GT(compared, 300000);
}

}  // namespace
