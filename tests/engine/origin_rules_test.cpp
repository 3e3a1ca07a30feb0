#include "audit/audit_engine.h"
#include "core/recording_desktop.h"
#include "core/tariff_db.h"
#include "support/test_support.h"
#include "tax/tax_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace zy;

namespace {

const char* const kOriginWrong = "原產國有誤";

struct Case {
    QString origin;
    double dutyRate;
    const char* used;    // the listed country every rule read; empty: none
    bool wrong = false;  // the remarks begin with the unknown-origin notice
    QDate day = QDate(2026, 6, 1);
};

class OriginRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.openFile(zytest::BundledDatabase())) << db.lastError().toStdString();
    }

    void Check(const char* code, const Case& c)
    {
        const QString shown = c.origin.size() > 20 ? c.origin.left(20) + QStringLiteral("...") : c.origin;
        SCOPED_TRACE(shown.toStdString() + " on " + c.day.toString(Qt::ISODate).toStdString());
        TaxQuery q;
        q.code = QString::fromUtf8(code);
        q.quantity = 100;
        q.unitValue = 100;
        q.origin = c.origin;
        q.declarationDate = c.day;
        const TaxOutcome out = engine.ComputeTax(q);
        EXPECT_TRUE(out.messages.isEmpty());
        EXPECT_TRUE(out.computed);
        EXPECT_EQ(out.result.dutyRate, c.dutyRate);
        EXPECT_EQ(out.originGiven, c.origin);
        EXPECT_EQ(out.originUsed.toStdString(), std::string(c.used));
        EXPECT_EQ(out.notesText().startsWith(QString::fromUtf8(kOriginWrong)), c.wrong)
            << out.notesText().toStdString();
    }

    TariffConnection db;
    RecordingDesktop desktop;
    TaxEngine engine{db, desktop};
};

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// Diapers: MFN 6 %, general 80 %, 0 % under CEPA (an older family), the Korean family and today's
// agreements. However the origin is written, the rules read one country.
TEST_F(OriginRulesTest, EveryRuleReadsTheCountryTheTextNames)
{
    const Case cases[] = {
        {U("尼泊爾聯邦民主共和國"), 0, "尼泊爾聯邦民主共和國"},
        {U("尼泊爾"), 0, "尼泊爾聯邦民主共和國"},  // least developed, before it leaves the list
        {U("香港"), 0, "中國香港"},
        {U("澳洲"), 0, "澳大利亞"},
        {U("紐西蘭"), 0, "新西蘭"},
        {U("南韓"), 0, "韓國"},
        {U("星加坡"), 0, "新加坡"},
        {U("AU"), 0, "澳大利亞"},
        {U(" aus "), 0, "澳大利亞"},
        {U("Australia"), 0, "澳大利亞"},
        {U("601"), 0, "澳大利亞"},
        {U("\t澳洲\r\n"), 0, "澳大利亞"},
        // No origin: the first country's mark, no country rule.
        {QString(), 6, ""},
        // Nothing names one country: general rate.
        {U("火星"), 80, "", true},
        {U("國"), 80, "", true},
        {U("澳"), 80, "", true},
        {U("澳洲\x01"), 80, "", true},
        {U("%"), 80, "", true},
        {U("_"), 80, "", true},
        {U("%澳%"), 80, "", true},
        {QString(10000, QLatin1Char('A')), 80, "", true},
    };
    for (const Case& c : cases) Check("9619009000", c);
}

// A text that names no country names the few countries it is part of.
TEST_F(OriginRulesTest, UnknownOriginNamesItsFewCandidates)
{
    TaxQuery q;
    q.code = QStringLiteral("9619009000");
    q.quantity = 100;
    q.unitValue = 100;
    q.declarationDate = QDate(2026, 6, 1);
    q.origin = U("澳");
    const QString notes = engine.ComputeTax(q).notesText();
    EXPECT_TRUE(notes.startsWith(U("原產國有誤（可能是：")) && notes.contains(U("澳大利亞")) &&
                notes.contains(U("中國澳門")))
        << notes.toStdString();
    q.origin = U("火星");
    EXPECT_FALSE(engine.ComputeTax(q).notesText().contains(U("可能是")));
}

// The audit's origin notices (wood packaging, the country notice, fumigation on export) read the
// listed country however the text names it.
TEST_F(OriginRulesTest, AuditNoticesReadTheCountryTheTextNames)
{
    QueryCursor categoryList = db.query(QStringLiteral("select * from list8"));
    AuditEngine audit(db, categoryList);
    struct NoticeCase {
        const char* origin;
        bool importing;
        const char* notice;  // in the block; empty: none of these notices
    };
    const NoticeCase cases[] = {
        {"日本", true, "原產於日本福島"},
        {"JP", true, "原產於日本福島"},
        {"Japan", true, "原產於日本福島"},
        {"116", true, "原產於日本福島"},
        {"美國", false, "出口到美國需辦理木質包裝熏蒸、"},
        {"USA", false, "出口到美國需辦理木質包裝熏蒸、"},
        {"%", true, ""},
        {"_", true, ""},  // wildcards are plain characters: no notice of every country
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.origin);
        AuditChoices choices;
        choices.tradeMode = QStringLiteral("0110一般貿易");
        choices.importing = c.importing;
        choices.origin = U(c.origin);
        const RequiredDocuments docs =
            audit.ListRequiredDocuments(QString(), QStringLiteral("03"), choices, QStringLiteral("u"));
        EXPECT_TRUE(docs.messages.isEmpty());
        if (*c.notice) {
            EXPECT_TRUE(docs.block.contains(U(c.notice))) << docs.block.toStdString();
        } else {
            EXPECT_FALSE(docs.block.contains(U("原產於"))) << docs.block.toStdString();
            EXPECT_FALSE(docs.block.contains(U("熏蒸"))) << docs.block.toStdString();
        }
        if (c.importing && *c.notice) {
            EXPECT_TRUE(docs.block.contains(U("熏蒸證明或非針葉木包裝聲明或無木質包裝聲明、")));
        }
    }
    // The report's head names the country used; a text that names none stands as given.
    AuditChoices choices;
    choices.tradeMode = QStringLiteral("0110一般貿易");
    for (const auto& [typed, shown] : {std::pair{"JP", "原產於：日本\r\n"}, {"火星", "原產於：火星\r\n"}}) {
        choices.origin = U(typed);
        EXPECT_TRUE(audit.AuditCode(QStringLiteral("0301"), choices, 0).reportText.contains(U(shown)))
            << typed;
    }
}

}  // namespace
