#include "core/origin_resolver.h"
#include "core/tariff_db.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QSet>

#include <string>

using namespace zy;

namespace {

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

struct Case {
    QString text;
    const char* country;  // empty: none
    OriginMatch match;
    const char* kind = "";        // the alias kind, for Alias
    QStringList candidates = {};  // for None
};

void Check(TariffConnection& db, const Case& c)
{
    const QString shown = c.text.size() > 40 ? c.text.left(40) + QStringLiteral("...") : c.text;
    SCOPED_TRACE(shown.toStdString());
    const OriginResolution r = ResolveOrigin(db, c.text);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.country.toStdString(), std::string(c.country));
    EXPECT_EQ(r.match, c.match);
    if (c.match == OriginMatch::Alias) {
        EXPECT_EQ(r.aliasKind.toStdString(), std::string(c.kind));
    }
    EXPECT_EQ(r.candidates.join(QLatin1Char('|')).toStdString(),
              c.candidates.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(r.found(), c.match == OriginMatch::Name || c.match == OriginMatch::Alias ||
                             c.match == OriginMatch::Fragment);
}

class OriginResolverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.openFile(zytest::BundledDatabase())) << db.lastError().toStdString();
    }
    TariffConnection db;
};

// How brokers and exported workbooks write an origin, and the country each one gets.
TEST_F(OriginResolverTest, TextToCountryOverTheBundledTariff)
{
    using M = OriginMatch;
    const Case cases[] = {
        // The list's own names; blanks anywhere and letter case do not matter.
        {U("澳大利亞"), "澳大利亞", M::Name},
        {U(" 日 本\t"), "日本", M::Name},
        {U("中國"), "中國", M::Name},
        {U("印度"), "印度", M::Name},
        // Short forms, Simplified and former names, 台 and 臺.
        {U("尼泊爾"), "尼泊爾聯邦民主共和國", M::Alias, "short"},
        {U("俄羅斯"), "俄羅斯聯邦", M::Alias, "short"},
        {U("香港"), "中國香港", M::Alias, "simplified"},
        {U("澳大利亚"), "澳大利亞", M::Name},
        {U("台澎金馬關稅區"), "中國台灣", M::Alias, "simplified"},
        {U("前南馬其頓"), "北馬其頓", M::Alias, "former"},
        {U("中國臺灣"), "中國台灣", M::Name},
        {U("臺灣"), "中國台灣", M::Alias, "tw"},
        {U("台湾"), "中國台灣", M::Alias, "tw"},
        // Names used in Hong Kong, Macao and Taiwan.
        {U("澳洲"), "澳大利亞", M::Alias, "hk"},
        {U("紐西蘭"), "新西蘭", M::Alias, "mo"},
        {U("南韓"), "韓國", M::Alias, "hk"},
        {U("星加坡"), "新加坡", M::Alias, "hk"},
        {U("寮國"), "老撾", M::Alias, "tw"},
        {U("文莱达鲁萨兰国"), "汶萊", M::Alias, "mainland"},
        {U("文萊"), "汶萊", M::Alias, "simplified"},
        // An official name that the list lookup took for a longer name holding it.
        {U("蘇丹共和國"), "蘇丹", M::Alias, "hk"},
        // English names, ISO and customs codes, full-width letters.
        {U("Australia"), "澳大利亞", M::Alias, "english"},
        {U("  new zealand "), "新西蘭", M::Alias, "english"},
        {U("Vietnam"), "越南", M::Alias, "english"},
        {U("AU"), "澳大利亞", M::Alias, "iso2"},
        {U("aus"), "澳大利亞", M::Alias, "iso3"},
        {U("ＡＵＳ"), "澳大利亞", M::Alias, "iso3"},
        {U("VNM"), "越南", M::Alias, "iso3"},
        {U("601"), "澳大利亞", M::Alias, "customs"},
        {U("110"), "中國香港", M::Alias, "customs"},
        // Within exactly one name: that country, as the list lookup finds it.
        {U("尼泊"), "尼泊爾聯邦民主共和國", M::Fragment},
        {U("澳大"), "澳大利亞", M::Fragment},
        {U("國香"), "中國香港", M::Fragment},
        // Part of several names and none of them whole: no country, the few candidates named.
        {U("剛果"), "", M::None, "", {U("剛果(布)"), U("剛果(金)")}},
        {U("幾內亞比"), "幾內亞比紹", M::Fragment},
        {U("斯坦"), "", M::None},  // seven countries: too many to name
        // One character never names a country by being part of its name.
        {U("港"), "", M::None, "", {U("中國香港")}},
        {U("越"), "", M::None, "", {U("越南")}},
        {U("國"), "", M::None},
        // Unknown texts, and names that people use for either of two rows.
        {U("火星"), "", M::None},
        {U("Congo"), "", M::None},
        {U("Korea"), "", M::None},
        // Wildcards, quotes and control characters are plain characters.
        {U("%"), "", M::None},
        {U("_"), "", M::None},
        {U("%澳%"), "", M::None},
        {U("澳_利亞"), "", M::None},
        {U("'"), "", M::None},
        {U("澳洲\x01"), "", M::None},
        {U("日") + QChar(0) + U("本"), "", M::None},
        {QString(QChar(0xD800)) + U("澳洲"), "", M::None},  // a lone surrogate
        {QString(10000, QChar(0x6FB3)), "", M::None},
        {QString(10000, QLatin1Char('%')), "", M::None},
        // Nothing but blanks: the caller's default.
        {QString(), "", M::Empty},
        {U(" \t\u3000"), "", M::Empty},
    };
    for (const Case& c : cases) Check(db, c);
}

TEST_F(OriginResolverTest, MarkIsTheRowsMark)
{
    EXPECT_EQ(ResolveOrigin(db, U("澳洲")).mark, U("L"));
    EXPECT_EQ(ResolveOrigin(db, U("199")).mark, U("H"));  // 亞洲其他國家(地區)
    EXPECT_EQ(ResolveOrigin(db, U("199")).country, U("亞洲其他國家(地區)"));
    EXPECT_TRUE(ResolveOrigin(db, U("火星")).mark.isEmpty());
}

// The origin box completes from the list's names first, then the aliases that are not codes.
TEST_F(OriginResolverTest, CompletionsNamesFirstThenAliasesWithoutCodes)
{
    const QStringList texts = OriginCompletions(db);
    const QueryCursor list = db.query(QStringLiteral("select namech from country1 order by rowid"));
    ASSERT_GT(texts.size(), list.rowCount());
    for (int r = 0; r < list.rowCount(); ++r) EXPECT_EQ(texts.at(r), list.cell(r, 0).toString());
    EXPECT_TRUE(texts.contains(U("澳洲")));
    EXPECT_TRUE(texts.contains(U("Australia")));
    EXPECT_FALSE(texts.contains(U("601")));
    EXPECT_FALSE(texts.contains(U("AUS")));
    QStringList once = texts;
    EXPECT_EQ(once.removeDuplicates(), 0);
}

// Wherever the list lookup (the first name that holds the text) finds the one country whose
// name holds a text, the resolver finds that country too; only a text that is some other
// country's own alias goes there instead.
TEST_F(OriginResolverTest, KeepsTheListLookupWhereTheTextIsPartOfOneName)
{
    QStringList names;
    const QueryCursor list = db.query(QStringLiteral("select namech from country1 order by rowid"));
    for (int r = 0; r < list.rowCount(); ++r) names.append(list.cell(r, 0).toString());
    ASSERT_GT(names.size(), 200);
    int checked = 0;
    QSet<QString> seen;
    for (const QString& name : names) {
        for (int from = 0; from < name.size(); ++from) {
            for (int len = 2; from + len <= name.size(); ++len) {
                const QString part = name.mid(from, len);
                if (seen.contains(part)) continue;
                seen.insert(part);
                QStringList holders;
                for (const QString& n : names)
                    if (n.contains(part)) holders.append(n);
                if (holders.size() != 1) continue;
                const OriginResolution r = ResolveOrigin(db, part);
                if (r.match == OriginMatch::Alias && r.country != holders.front()) continue;
                EXPECT_EQ(r.country, holders.front()) << part.toStdString();
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

// A file of the older build has no alias table: names and their parts still resolve; the
// aliases of another file opened before are not carried over.
TEST(OriginResolverFixtureTest, NamesAloneWithoutTheAliasTable)
{
    TariffConnection db;
    ASSERT_TRUE(db.openFile(zytest::BundledDatabase()));
    EXPECT_EQ(ResolveOrigin(db, U("澳洲")).country, U("澳大利亞"));

    zytest::TempFolder dir;
    zytest::BuildFixture(U("tax"), dir.path());
    ASSERT_TRUE(db.open(dir.path()));
    using M = OriginMatch;
    const Case cases[] = {
        {U("中國香港"), "中國香港", M::Name},
        {U("香港"), "中國香港", M::Fragment},
        {U("印度"), "印度", M::Name},
        {U("尼西"), "印度尼西亞", M::Fragment},
        {U("印"), "", M::None, "", {U("印度"), U("印度尼西亞")}},
        {U("澳洲"), "", M::None},
        {U("AU"), "", M::None},
    };
    for (const Case& c : cases) Check(db, c);
    EXPECT_EQ(ResolveOrigin(db, U("古巴")).mark, U("X"));
    EXPECT_TRUE(ResolveOrigin(db, U("未知地區")).found());
    EXPECT_TRUE(ResolveOrigin(db, U("未知地區")).mark.isEmpty());
}

}  // namespace
