// What is controlled behind a line: the catalogue entries and precursors the audit names after the
// line's documents, the batch count, the commodity sheet's full list with the decisions of the
// heading, and the name search that leads from an entry's name to its line.

#include "core/controlled_goods.h"
#include "audit_fixture.h"
#include "codequery/code_search.h"
#include "sheet/commodity_sheet.h"

#include <gtest/gtest.h>

using namespace zy;
using zytest::U;

namespace {

class ControlledGoodsTest : public zytest::AuditTest {
protected:
    QString Folder() const override { return zytest::BuiltFixtureFolder(QStringLiteral("controlled")); }

    QString Audit(const char* code, bool importing = true)
    {
        engine.AuditCode(U(code), U("0110一般貿易"), true, importing, false, U("美國"));
        return records.auditResult.reportText;
    }

    QString Sheet(const char* code)
    {
        const std::optional<CommoditySheet> sheet = SheetEngine(db, desktop).ReadCommoditySheet(U(code));
        return sheet ? CommoditySheetText(*sheet) : QString();
    }
};

TEST_F(ControlledGoodsTest, AuditSheetAndCountByLine)
{
    struct Case {
        const char* code;
        int count;                         // the batch column
        std::vector<const char*> in;       // texts the audit report holds
        std::vector<const char*> sheetIn;  // texts the commodity sheet holds
        std::vector<const char*> out;      // texts neither holds
    };
    const Case cases[] = {
        {"2930909041",
         2,
         {"兩用物項管制目錄所列：\r\n    芥子氣：二（2-氯乙基）硫醚\r\n    𨭆硫醚甲\r\n",
          "僅上列貨物需辦理兩用物項和技術進出口許可證"},
         {"兩用物項管制目錄所列（2項，僅所列貨物需許可證）", "2. 𨭆硫醚甲",
          "技術說明：可作為化學武器的化學品", "類別：1C350.a",
          "國際機制（資料來源所標，未核對）：澳大利亞集團（AG）", "來源：2026年度目錄", "未經官方原文核對"},
         {"易製毒化學品目錄所列", "商品歸類決定"}},
        // Many entries: the first ones and the count; the sheet holds all of them.
        {"2931900002",
         14,
         {"    路易氏劑10\r\n    ……等共14項，完整清單見商品資料\r\n"},
         {"14. 路易氏劑14"},
         {"    路易氏劑11\r\n"}},
        {"2932930000",
         2,
         {"兩用物項管制目錄所列：\r\n    胡椒醛（洋茉莉醛、天芥菜精）\r\n",
          "易製毒化學品目錄所列：\r\n    "
          "胡椒醛（洋茉莉醛、天芥菜精）\r\n僅上列化學品需辦理易製毒化學品進出口許可"},
         {"易製毒化學品目錄所列（1項）", "類別：易製毒化學品進出口管理目錄"},
         {"商品歸類決定"}},
        // The decision's own line, and another line of its heading.
        {"0904220000",
         0,
         {},
         {"商品歸類決定（本稅號及所屬品目）：\r\n    Z2024-0001 碎乾辣椒（本稅號，歸入09042200）",
          "歸類理由：破碎乾辣椒未超出子目0904.22「已磨」範圍", "公告：海關總署公告2024年第23號"},
         {"兩用物項管制目錄所列", "易製毒化學品目錄所列"}},
        {"0904210000",
         0,
         {},
         {"    Z2024-0001 碎乾辣椒（歸入09042200）"},
         {"本稅號，", "兩用物項管制目錄所列"}},
        {"8471301000",
         0,
         {},
         {},
         {"兩用物項管制目錄所列", "易製毒化學品目錄所列", "商品歸類決定", "未經官方原文核對"}},
    };
    for (const Case& c : cases) {
        const QString audit = Audit(c.code);
        const QString sheet = Sheet(c.code);
        ASSERT_FALSE(sheet.isEmpty()) << c.code;
        for (const char* t : c.in) EXPECT_TRUE(audit.contains(U(t))) << c.code << " audit: " << t;
        for (const char* t : c.sheetIn) EXPECT_TRUE(sheet.contains(U(t))) << c.code << " sheet: " << t;
        for (const char* t : c.out) {
            EXPECT_FALSE(audit.contains(U(t))) << c.code << " audit: " << t;
            EXPECT_FALSE(sheet.contains(U(t))) << c.code << " sheet: " << t;
        }
        EXPECT_EQ(ControlledEntryCount(db, U(c.code)), c.count) << c.code;
        // The section follows the line's documents, before its separator, in both directions.
        const QString exported = Audit(c.code, false);
        for (const char* t : c.in) EXPECT_TRUE(exported.contains(U(t))) << c.code << " export: " << t;
        if (!c.in.empty())
            EXPECT_LT(audit.indexOf(U("所屬目錄：")), audit.indexOf(U(c.in.front()))) << c.code;
    }
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(ControlledGoodsTest, NameSearchLeadsFromAnEntryToItsLineAfterExactTariffNames)
{
    struct Case {
        const char* text;
        std::vector<const char*> first;  // the first rows, in order
    };
    const Case cases[] = {
        // A tariff name that is the text comes first, then the line the entry names.
        {"洋茉莉醛", {"3301299910", "2932930000"}},
        {"天芥菜精", {"2932930000"}},
        {"碎乾辣椒", {"0904220000"}},
        {"碎干辣椒", {"0904220000"}},  // Simplified input
        {"芥子氣", {"2930909041"}},
        {"辣椒圈", {"0904220000"}},
    };
    BoundQueryGrid grid;
    grid.open(Folder(), QString());
    for (const Case& c : cases) {
        ASSERT_EQ(SearchCodes(grid, desktop, U(c.text), SearchTable::Zy), SearchOutcome::Done) << c.text;
        ASSERT_GE(grid.rowCount(), int(c.first.size())) << c.text;
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ((grid.rows().cell(int(i), 0).toString() + grid.rows().cell(int(i), 1).toString())
                          .toStdString(),
                      c.first[i])
                << c.text << " row " << i;
    }
}

}  // namespace
