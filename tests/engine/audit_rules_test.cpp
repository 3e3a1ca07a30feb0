// Trade-mode resolution and the required-documents rules, on the "audit" fixture.
// In the fixture, trade mode 0110 in the special zone applies every control code of the rules.

#include "audit_fixture.h"

using namespace zy;
using zytest::AuditTest;
using zytest::kTextColor;
using zytest::U;

namespace {

const char* const kAllCodes = "123456789ABCDFGIJKNOPQSTUWXYZabkrstuxy";
const char* const kGeneral = "0110一般貿易";
const char* const kUsedMachinery =
    "進口舊機電產品免裝運前預檢驗證明書 或者進口舊機電產品裝運前預檢驗備案書和舊機電產品裝運前預檢驗證書#2、";

using ResolveTradeModeTest = AuditTest;

TEST_F(ResolveTradeModeTest, PicksTheRowOfCodeAreaAndDirection)
{
    struct Case {
        const char* trade;
        bool specialZone;
        bool importing;
        const char* codes;
        const char* notes;
    };
    const Case cases[] = {
        {"0110一般貿易", true, true, kAllCodes, ""},
        {"0110 一般貿易", false, true, "AB", ""},
        {"0110一般貿易", false, false, "4B", ""},
        {"0110", false, true, "AB", ""},
        {"", true, false, kAllCodes, "您沒有選擇貿易方式，系統默認以一般貿易審核"},
        {"一般貿易", true, true, "", "貿易方式有誤！"},
        {"2025合資合作設備", false, true, "", "貿易方式有誤！"},  // only the special-zone row exists
        {"0200料件放棄", true, true, "", ""},                     // Null column
        {"2225外資設備物品", true, true, "ONA", ""},
    };
    for (const Case& c : cases) {
        records.documentLists.notesText.clear();
        EXPECT_EQ(engine.ResolveTradeMode(U(c.trade), c.specialZone, c.importing), U(c.codes)) << c.trade;
        EXPECT_EQ(records.documentLists.notesText, U(c.notes)) << c.trade;
    }
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(ResolveTradeModeTest, UnknownModeReplacesEarlierRemarks)
{
    records.documentLists.notesText = U("稅款備註。");
    EXPECT_EQ(engine.ResolveTradeMode(U("9999"), true, true), QString());
    EXPECT_EQ(records.documentLists.notesText, U("貿易方式有誤！"));
    records.documentLists.notesText = U("稅款備註。");
    engine.ResolveTradeMode(QString(), true, true);
    EXPECT_EQ(records.documentLists.notesText, U("稅款備註。您沒有選擇貿易方式，系統默認以一般貿易審核"));
}

using DocumentRulesTest = AuditTest;

// Every control code of the rule table, imported under a mode that applies it, from a country
// in none of the country tables.
TEST_F(DocumentRulesTest, RuleTable)
{
    struct Case {
        const char* controlCodes;
        const char* addmark;
        bool isNew;
        const char* customs;
        const char* inspection;
        const char* otherDept;
        bool ccc;
        bool cccNotInspected;
        bool prohibited;
    };
    const Case cases[] = {
        {"1", "1iHedcb", true, "進口許可證、", "",
         "易制毒化學品進口批復單、受控消耗臭氧層物質進口審批單、監控化學品進口核準件、新聞出版署相關批件、"
         "進口配額證明(天然橡膠)、進口配額證明(重要工業品)、進口配額證明(機電產品)",
         false, false, false},
        {"1", "h", true, "進口許可證、", "", "", false, false, false},
        {"2345", "", true, "進口許可證 (轎車用)、敏感物項出口許可證、出口許可證、定向出口商品許可證、", "",
         "", false, false, false},
        {"6", "", true, "", "", "", false, false, false},
        {"6", "", false, "舊機電產品禁止進口、", "", "", false, false, true},
        {"7", "Lg", true, "（貨物）自動進口許可證、", "", "", false, false, false},
        {"7", "L", true, "重要工業品自動進口許證明、", "", "", false, false, false},
        {"7", "lG", true, "自動進口許可證或重要工業品證明、", "", "", false, false, false},
        {"8", "", true, "禁止出口商品、", "", "", false, false, true},
        {"9", "", true, "禁止進口商品、", "", "", false, false, true},
        {"A", "kK6fj", true, "入境貨物通關單、",
         "進出口電池產品備案書、進口塗料備案書、進口廢物批準證書、中國強制性認證證書#"
         "1、免於辦理強制性認證證明#1、",
         "", true, false, false},
        {"A", "k", true, "入境貨物通關單、", "免於辦理強制性認證證明#1、", "", true, false, false},
        {"C", "fj", true, "入境貨物通關單（民用商品驗證）、", "進出口電池產品備案書、進口塗料備案書、", "",
         false, false, false},
        // With "A" among the codes, "C" leaves the certificates to "A".
        {"CA", "K", true, "入境貨物通關單（民用商品驗證）、入境貨物通關單、", "中國強制性認證證書#1、", "",
         true, false, false},
        // Without "A" the certificate comes twice: once from "C", once as not legally inspected.
        {"C", "K", true, "入境貨物通關單（民用商品驗證）、", "中國強制性認證證書#1、中國強制性認證證書#3、",
         "", true, true, false},
        {"", "K", true, "", "中國強制性認證證書#3、", "", false, true, false},
        {"", "k", true, "", "免于辦理強制性認證證明#3、", "", false, true, false},
        {"aBDFGIJNOPQrSsuWXxyYZU", "", true,
         "請審查預核簽章、出境貨物通關單、出/"
         "入境貨物通關單(毛坯鑽石用)、瀕危物種進出口允許證、被動出口配額證、"
         "精神藥物進(出)口準許證、金產品出口證或人總行進口批件、機電產品進口許可證、自動進口許可證("
         "新舊機電產品)、"
         "進口廢物批準證書、進口藥品通關單、預歸類標誌、進出口農藥登記證明、適用ITA稅率商品用途認定證明、"
         "進口許可證(加工貿易,保稅)、麻醉藥品進出口準許證、有毒化學品環境管理放行通知單、出口許可證(加工貿易)"
         "、"
         "出口許可證(邊境小額貿易)、原產地證明、進口音像製品批準單或節目提取單、白銀進口準許證、",
         "", "", false, false, false},
        {"tT", "", true, "關稅配額證明、銀行調運外幣現鈔進出境許可證、", "", "", false, false, false},
        {"Tt", "", true, "銀行調運外幣現鈔進出境許可證、關稅配額證明、", "", "", false, false, false},
        // Applicable but without a rule.
        {"EHKLMRVbk", "", true, "", "", "", false, false, false},
    };
    for (const Case& c : cases) {
        records.auditResult = AuditResult();
        records.auditResult.reportColor = kTextColor;
        engine.ListRequiredDocuments(U(c.controlCodes), QStringLiteral("01"), U(kGeneral), c.isNew, true,
                                     true, U(c.addmark), U("德國"));
        const std::string label =
            std::string(c.controlCodes) + " / " + c.addmark + (c.isNew ? " new" : " used");
        EXPECT_EQ(records.documentLists.customsDocs, U(c.customs)) << label;
        EXPECT_EQ(records.documentLists.inspectionDocs, U(c.inspection)) << label;
        EXPECT_EQ(records.documentLists.otherDeptDocs, U(c.otherDept)) << label;
        EXPECT_EQ(records.auditResult.noteCcc, c.ccc) << label;
        EXPECT_EQ(records.auditResult.noteCccNotInspected, c.cccNotInspected) << label;
        EXPECT_FALSE(records.auditResult.noteUsedMachinery) << label;
        EXPECT_EQ(records.auditResult.reportColor, c.prohibited ? kProhibitedColor : kTextColor) << label;
    }
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(DocumentRulesTest, WholeBlocks)
{
    struct Case {
        const char* name;
        const char* controlCodes;
        const char* chapter;
        const char* trade;
        bool isNew;
        bool importing;
        bool specialZone;
        const char* addmark;
        const char* origin;
        const char* block;
    };
    const Case cases[] = {
        {"only the applicable codes count", "AB", "01", "0110 一般貿易", true, true, false, "", "德國",
         "*****所需文件*****\r\n海關：\r\n    入境貨物通關單、出境貨物通關單、\r\n\r\n"},
        {"export licence and clearance", "4B", "01", "0110一般貿易", true, false, false, "", "德國",
         "*****所需文件*****\r\n海關：\r\n    出口許可證、出境貨物通關單、\r\n\r\n"},
        {"no applicable code", "4B", "01", "0200料件放棄", true, true, true, "", "德國",
         "直接進口商品\r\n\r\n"},
        {"unknown trade mode", "AB", "01", "一般貿易", true, true, true, "", "德國",
         "直接進口商品\r\n\r\n注意事項：\r\n貿易方式有誤！\r\n"},
        {"no trade mode", "AB", "01", "", true, true, true, "", "德國",
         "*****所需文件*****\r\n海關：\r\n    入境貨物通關單、出境貨物通關單、\r\n\r\n"
         "注意事項：\r\n您沒有選擇貿易方式，系統默認以一般貿易審核\r\n"},
        {"export fumigation", "", "01", "0110一般貿易", true, false, true, "", "美國",
         "直接出口商品\r\n\r\n注意事項：\r\n出口到美國需辦理木質包裝熏蒸、\r\n"},
        {"export pre-examination seal", "b", "01", "0110一般貿易", true, false, true, "7", "德國",
         "*****所需文件*****\r\n海關：\r\n    出口預審核簽章、\r\n\r\n"},
        {"the seal is for exports only", "b", "01", "0110一般貿易", true, true, true, "7", "德國",
         "直接進口商品\r\n\r\n"},
        {"every section, in order", "A", "84", "0110一般貿易", false, true, true, "RK", "美國",
         "*****所需文件*****\r\n檢驗檢疫：\r\n    中國強制性認證證書#1、\r\n"
         "進口舊機電產品免裝運前預檢驗證明書 "
         "或者進口舊機電產品裝運前預檢驗備案書和舊機電產品裝運前預檢驗證書#2、"
         "熏蒸證明或非針葉木包裝聲明或無木質包裝聲明、\r\n\r\n海關：\r\n    入境貨物通關單、\r\n\r\n"
         "所屬目錄：\r\n出入境檢驗檢疫機構實施檢驗檢疫的進出境商品目錄、強制性產品認證目錄、\r\n\r\n"
         "注意事項：\r\n北美產品須附官方檢疫證書；\r\n"},
        {"other departments", "1", "01", "0110一般貿易", true, true, true, "H", "德國",
         "*****所需文件*****\r\n其他部門(外經貿主管部門等)：\r\n    進口配額證明(天然橡膠)、\r\n\r\n"
         "海關：\r\n    進口許可證、\r\n\r\n"},
        {"country notice", "", "03", "0110一般貿易", true, true, true, "u", "日本",
         "*****所需文件*****\r\n檢驗檢疫：\r\n    熏蒸證明或非針葉木包裝聲明或無木質包裝聲明、\r\n\r\n"
         "所屬目錄：\r\n進出口食品、\r\n\r\n注意事項：\r\n原產於日本福島等10個都縣的食品禁止進口；\r\n"},
        {"notice and catalogue marks keep their case", "", "03", "0110一般貿易", true, true, true, "U",
         "日本",
         "*****所需文件*****\r\n檢驗檢疫：\r\n    熏蒸證明或非針葉木包裝聲明或無木質包裝聲明、\r\n\r\n"},
        {"no country notice on export", "", "03", "0110一般貿易", true, false, true, "u", "日本",
         "直接出口商品\r\n\r\n所屬目錄：\r\n進出口食品、\r\n\r\n"},
        {"a catalogue named twice is listed once", "", "85", "0110一般貿易", true, false, true, "kKl", "德國",
         "直接出口商品\r\n\r\n所屬目錄：\r\n強制性產品認證目錄、\r\n\r\n"},
    };
    for (const Case& c : cases) {
        const QString block =
            engine.ListRequiredDocuments(U(c.controlCodes), U(c.chapter), U(c.trade), c.isNew, c.importing,
                                         c.specialZone, U(c.addmark), U(c.origin));
        EXPECT_EQ(block, U(c.block)) << c.name;
    }
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(DocumentRulesTest, SpecialTradeModesListImportLicencesOfUsedGoods)
{
    struct Case {
        const char* trade;
        bool isNew;
        bool importing;
        const char* controlCodes;
        const char* customs;
    };
    const Case cases[] = {
        {"2025合資合作設備", false, true, "O", "自動進口許可證、"},  // "O" does not apply under 2025
        {"2225外資設備物品", false, true, "O", "自動進口許可證、自動進口許可證(新舊機電產品)、"},
        {"2225", false, true, "N", "機電產品進口許可證、機電產品進口許可證、"},
        {"2025合資合作設備", true, true, "ON", ""},
        {"2025合資合作設備", false, false, "ON", ""},
        {"0110一般貿易", false, true, "O", "自動進口許可證(新舊機電產品)、"},
    };
    for (const Case& c : cases) {
        engine.ListRequiredDocuments(U(c.controlCodes), QStringLiteral("01"), U(c.trade), c.isNew,
                                     c.importing, true, QString(), U("德國"));
        EXPECT_EQ(records.documentLists.customsDocs, U(c.customs)) << c.trade << " " << c.controlCodes;
    }
}

TEST_F(DocumentRulesTest, UsedMachineryByChapter)
{
    struct Case {
        const char* chapter;
        const char* controlCodes;
        bool isNew;
        bool importing;
        bool wanted;
    };
    const Case cases[] = {
        {"84", "", false, true, true},   {"93", "", false, true, true},  {"95", "", false, true, true},
        {"94", "", false, true, false},  {"83", "", false, true, false}, {"96", "", false, true, false},
        {"84", "6", false, true, false}, {"84", "", true, true, false},  {"84", "", false, false, false},
    };
    for (const Case& c : cases) {
        records.auditResult = AuditResult();
        engine.ListRequiredDocuments(U(c.controlCodes), U(c.chapter), U(kGeneral), c.isNew, c.importing, true,
                                     QString(), U("德國"));
        const std::string label = std::string(c.chapter) + " " + c.controlCodes +
                                  (c.isNew ? " new" : " used") + (c.importing ? " import" : " export");
        EXPECT_EQ(records.documentLists.inspectionDocs,
                  c.wanted ? QStringLiteral("\r\n") + U(kUsedMachinery) : QString())
            << label;
        EXPECT_EQ(records.auditResult.noteUsedMachinery, c.wanted) << label;
    }
    // The rules set the note flags and never clear them.
    records.auditResult.noteUsedMachinery = true;
    records.auditResult.noteCcc = true;
    engine.ListRequiredDocuments(QString(), QStringLiteral("01"), U(kGeneral), true, true, true, QString(),
                                 U("德國"));
    EXPECT_TRUE(records.auditResult.noteUsedMachinery);
    EXPECT_TRUE(records.auditResult.noteCcc);
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(DocumentRulesTest, ChapterThatIsNoNumberEndsTheRulesWithAMessage)
{
    const QString block =
        engine.ListRequiredDocuments(U("A"), U("ab"), U(kGeneral), false, true, true, U("K"), U("美國"));
    EXPECT_EQ(block, QString());
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, kAppTitle);
    EXPECT_EQ(desktop.messages[0].text, U("類型不符：ab"));
    // What was listed before the error stays.
    EXPECT_EQ(records.documentLists.customsDocs, U("入境貨物通關單、"));
    EXPECT_EQ(records.documentLists.inspectionDocs, U("中國強制性認證證書#1、"));
    EXPECT_TRUE(records.auditResult.noteCcc);
}

TEST_F(DocumentRulesTest, DatabaseErrorsShowTheirDescription)
{
    db.close();
    QString description;
    try {
        db.query(QStringLiteral("select * from dzb"));
    } catch (const DbError& e) {
        description = e.description();
    }
    ASSERT_FALSE(description.isEmpty());

    EXPECT_EQ(engine.ListRequiredDocuments(U("AB"), QStringLiteral("01"), U(kGeneral), true, true, true,
                                           QString(), U("德國")),
              QString());
    // The trade mode lookup reports its own failure and goes on with no applicable code; the
    // country lookup then ends the rules.
    ASSERT_EQ(desktop.messages.size(), 2);
    for (const RecordedMessage& m : desktop.messages) {
        EXPECT_EQ(m.title, kAppTitle);
        EXPECT_EQ(m.text, description);
    }
}

}  // namespace
