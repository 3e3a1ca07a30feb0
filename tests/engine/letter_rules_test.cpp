// The document rules under a letter table (today's supervision letters as data), on the
// "letters" fixture: its dzb rows are those of the bundled tariff for general (0110),
// processing (0615) and border (4019) trade, its letter table a part of the bundled one.

#include "audit_fixture.h"
#include "sheet/commodity_sheet.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace zy;
using zytest::kTextColor;
using zytest::U;

namespace {

class LetterRulesTest : public zytest::AuditTest {
protected:
    QString Folder() const override { return zytest::BuiltFixtureFolder(QStringLiteral("letters")); }
};

const char* const kGeneral = "0110一般貿易";
const char* const kProcessing = "0615進料對口";
const char* const kBorder = "4019邊境小額";
const char* const kTargetedLimit = "（僅限為美國、墨西哥、加拿大單獨增列的13種易製毒化學品）";

// (letters, direction, trade mode, destination or origin) -> the customs list.
TEST_F(LetterRulesTest, EachLetterNamesTodaysDocumentOnItsSideAndModes)
{
    struct Case {
        const char* letters;
        bool importing;
        const char* trade;
        const char* country;
        const char* customs;
    };
    const std::string limitedG = std::string("兩用物項和技術出口許可證（定向）") + kTargetedLimit + "、";
    const Case cases[] = {
        {"2", true, kGeneral, "德國", "兩用物項和技術進口許可證、"},
        {"2", false, kGeneral, "德國", ""},  // an import letter on an export
        {"E", false, kGeneral, "德國", "瀕危物種允許出口證明書、"},
        {"E", true, kGeneral, "德國", ""},
        {"ABU", true, kGeneral, "挪威", "入境檢驗檢疫、合法捕撈產品通關證明、"},
        {"AB", false, kGeneral, "德國", "出境檢驗檢疫（電子底賬數據號）、"},
        {"D", true, kGeneral, "德國", "毛坯鑽石進出境檢驗、"},
        {"D", false, kGeneral, "德國", "毛坯鑽石進出境檢驗、"},
        {"I", false, kGeneral, "德國", "麻醉藥品精神藥物進出口准許證、"},
        // G only for a destination of the targeted list, and only on export.
        {"3G", false, kGeneral, "緬甸", "兩用物項和技術出口許可證、兩用物項和技術出口許可證（定向）、"},
        {"3G", false, kGeneral, "德國", "兩用物項和技術出口許可證、"},
        {"G", false, kGeneral, "美國", limitedG.c_str()},
        {"G", true, kGeneral, "緬甸", ""},
        // Processing trade: x replaces 4, the import licence is waived, the quota certificate is not.
        {"4x", false, kProcessing, "德國", "出口許可證(加工貿易)、"},
        {"4x", false, kGeneral, "德國", "出口許可證、"},
        {"4y", false, kBorder, "德國", "出口許可證(邊境小額貿易)、"},
        {"1t", true, kProcessing, "德國", "關稅配額證明、"},
        {"1t", true, kGeneral, "德國", "進口許可證、關稅配額證明、"},
        // K lists nothing; a letter the table does not know is named whatever the mode.
        {"K", true, kGeneral, "德國", ""},
        {"AW", true, kProcessing, "德國", "入境檢驗檢疫、監管證件代碼W（代碼表未收錄，請向海關查詢）、"},
    };
    for (const Case& c : cases) {
        records.auditResult = AuditResult();
        engine.ListRequiredDocuments(U(c.letters), QStringLiteral("03"), U(c.trade), true, c.importing, false,
                                     QString(), U(c.country));
        EXPECT_EQ(records.documentLists.customsDocs, U(c.customs))
            << c.letters << (c.importing ? " import " : " export ") << c.trade << " " << c.country;
        EXPECT_EQ(records.auditResult.reportColor, 0u) << c.letters;  // reset, never set
    }
    EXPECT_TRUE(desktop.messages.isEmpty());
}

// Bans, used goods and the waste mark: (letters, addmark, new, chapter) -> lists, colour, note.
TEST_F(LetterRulesTest, BansUsedMachineryAndBannedWaste)
{
    struct Case {
        const char* letters;
        const char* addmark;
        bool isNew;
        const char* chapter;
        const char* customs;
        const char* inspection;
        bool prohibited;
        bool usedNote;
    };
    const QString usedDoc =
        U("\r\n進口舊機電產品裝運前檢驗證書（僅限列入《進口舊機電產品檢驗監管措施清單》管理措施表2的貨物）#"
          "2、");
    const Case cases[] = {
        {"6", "", false, "84", "舊機電產品禁止進口、", "", true, false},
        {"6", "", true, "84", "", "", false, false},
        {"", "", false, "84", "", "used", false, true},
        {"", "", false, "94", "", "", false, false},
        // Banned solid waste: the ban alone, no waste permit.
        {"9AB", "96", true, "05", "禁止進口商品、入境檢驗檢疫、", "", true, false},
    };
    for (const Case& c : cases) {
        records.auditResult = AuditResult();
        records.auditResult.reportColor = kTextColor;
        engine.ListRequiredDocuments(U(c.letters), U(c.chapter), U(kGeneral), c.isNew, true, false,
                                     U(c.addmark), U("德國"));
        const std::string label = std::string(c.letters) + " / " + c.addmark + " " + c.chapter;
        EXPECT_EQ(records.documentLists.customsDocs, U(c.customs)) << label;
        EXPECT_EQ(records.documentLists.inspectionDocs,
                  QByteArray(c.inspection) == "used" ? usedDoc : U(c.inspection))
            << label;
        EXPECT_EQ(records.auditResult.reportColor, c.prohibited ? kProhibitedColor : kTextColor) << label;
        EXPECT_EQ(records.auditResult.noteUsedMachinery, c.usedNote) << label;
    }
    EXPECT_TRUE(engine.UsedMachineryNote().startsWith(U("#2提示：進口舊機電產品無需備案；")));
    EXPECT_FALSE(engine.UsedMachineryNote().contains(U("備案，")));
}

TEST_F(LetterRulesTest, SheetListsLettersAndInspectionCategoriesWithNameAndSide)
{
    SheetEngine sheets(db, desktop);
    const auto sheet = sheets.ReadCommoditySheet(QStringLiteral("0302130000"));
    ASSERT_TRUE(sheet);
    const QString text = CommoditySheetText(*sheet);
    EXPECT_TRUE(text.endsWith(U(
        "監管證件：\r\n    A 入境檢驗檢疫（進口）\r\n    B 出境檢驗檢疫（電子底賬）（出口）\r\n"
        "    U 合法捕撈產品通關證明（進口）\r\n    W （代碼表未收錄）\r\n"
        "檢驗檢疫類別：\r\n    P 進境動植物、動植物產品檢疫（進口）\r\n    R 進口食品衛生監督檢驗（進口）\r\n"
        "    Q 出境動植物、動植物產品檢疫（出口）\r\n    S 出口食品衛生監督檢驗（出口）\r\n")))
        << text.toStdString();
    const QJsonArray controls =
        CommoditySheetJson(*sheet)[QStringLiteral("lines")][0][QStringLiteral("controls")].toArray();
    ASSERT_EQ(controls.size(), 8);
    EXPECT_EQ(controls[2].toObject(), (QJsonObject{{QStringLiteral("kind"), QStringLiteral("supervision")},
                                                   {QStringLiteral("code"), QStringLiteral("U")},
                                                   {QStringLiteral("name"), U("合法捕撈產品通關證明")},
                                                   {QStringLiteral("side"), U("進口")}}));
    EXPECT_EQ(controls[7].toObject()[QStringLiteral("kind")], QStringLiteral("inspection"));

    const auto plain = sheets.ReadCommoditySheet(QStringLiteral("8458110000"));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(CommoditySheetText(*plain).endsWith(U("監管證件：無\r\n檢驗檢疫類別：無\r\n")));
}

}  // namespace
