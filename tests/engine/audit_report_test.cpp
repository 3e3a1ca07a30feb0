// The single-code audit report and the batch row audit, on the "audit" fixture.

#include "audit_fixture.h"

using namespace zy;
using zytest::AuditTest;
using zytest::kTextColor;
using zytest::U;

namespace {

const char* const kSeparator = "- - - - - - - - - - - - - - - - - - - :)\r\n";
const char* const kNote1 =
    "\r\n#1提示：此編碼屬於強制性認證目錄,請到幫助中查閱該目錄的具體描述,如確屬於該目錄,"
    "進口辦理入境檢驗檢疫時需出示強制性認證證書(複印件)或<免辦證明>";
const char* const kNote2 = "\r\n#2提示：進口前辦理進口舊機電產品備案，於裝運前需辦理裝運前預檢驗";
const char* const kNote3 =
    "\r\n#3提示：此編碼屬于<強制性認證目錄>,請查閱該目錄的具體描述,如確屬于該目錄,"
    "進口辦理入境檢驗檢疫時需出示強制性認證證書或其復印件或<免辦證明>，但此商品并非法定檢驗，"
    "所以請準備好上述文件以備用！";
const char* const kUsedMachinery =
    "進口舊機電產品免裝運前預檢驗證明書 或者進口舊機電產品裝運前預檢驗備案書和舊機電產品裝運前預檢驗證書#2、";

// The documents blocks of the fixture lines: new goods imported from 德國 under 0110 in the special zone.
const char* const kTabletDocs =
    "*****所需文件*****\r\n檢驗檢疫：\r\n    中國強制性認證證書#1、\r\n\r\n海關：\r\n    "
    "入境貨物通關單、\r\n\r\n"
    "所屬目錄：\r\n強制性產品認證目錄、出入境檢驗檢疫機構實施檢驗檢疫的進出境商品目錄、\r\n\r\n";
const char* const kPortableDocs =
    "*****所需文件*****\r\n檢驗檢疫：\r\n    免於辦理強制性認證證明#1、\r\n\r\n"
    "海關：\r\n    "
    "入境貨物通關單、自動進口許可證(新舊機電產品)、\r\n\r\n所屬目錄：\r\n強制性產品認證目錄、\r\n\r\n";

QString Line(const char* head, const char* docs)
{
    return U(head) + U(docs) + U(kSeparator);
}

const QString kTablet = Line("84713010.00\r\n平板電腦\r\n監管代碼：  A\r\n\r\n", kTabletDocs);
const QString kOtherTablet =
    Line("84713010.90\r\n其他平板電腦\r\n監管代碼：  \r\n\r\n", "直接進口商品\r\n\r\n");
const QString kPortable =
    Line("84713090.00\r\n其他便攜式自動數據處理設備\r\n監管代碼：  AO\r\n\r\n", kPortableDocs);
const QString kWine = Line("22042100.\r\n小包裝葡萄酒\r\n監管代碼：  7\r\n\r\n",
                           "*****所需文件*****\r\n海關：\r\n    （貨物）自動進口許可證、\r\n\r\n"
                           "所屬目錄：\r\n自動進口許可管理貨物目錄、\r\n\r\n");

QString Head(const QString& typed, bool isNew = true)
{
    return U("您好！\r\n您要審核的編碼是：") + typed + U("原產於：德國\r\n新舊狀態：") +
           (isNew ? U("新") : U("舊")) +
           U("\r\n您要以：0110一般貿易 貿易方式 進口 ！\r\n\r\n以下是審核結果（僅代表一般情況）：\r\n\r\n");
}

class AuditCodeTest : public AuditTest {
protected:
    void Audit(const QString& code, bool isNew = true)
    {
        engine.AuditCode(code, U("0110一般貿易"), isNew, true, true, U("德國"));
    }
};

TEST_F(AuditCodeTest, WholeReport)
{
    engine.AuditCode(U("8471.30.10"), U("0110 一般貿易"), true, false, false, U("美國"));
    const QString expected =
        U("您好！\r\n"
          "您要審核的編碼是：8471.30.10原產於：美國\r\n"
          "新舊狀態：新\r\n"
          "您要以：0110 一般貿易 貿易方式 出口 ！\r\n"
          "\r\n"
          "以下是審核結果（僅代表一般情況）：\r\n"
          "\r\n"
          "84713010.00\r\n"
          "平板電腦\r\n"
          "監管代碼：  A\r\n"
          "\r\n"
          "直接出口商品\r\n"
          "\r\n"
          "所屬目錄：\r\n"
          "強制性產品認證目錄、出入境檢驗檢疫機構實施檢驗檢疫的進出境商品目錄、\r\n"
          "\r\n"
          "注意事項：\r\n"
          "出口到美國需辦理木質包裝熏蒸、\r\n"
          "- - - - - - - - - - - - - - - - - - - :)\r\n"
          "84713010.90\r\n"
          "其他平板電腦\r\n"
          "監管代碼：  \r\n"
          "\r\n"
          "直接出口商品\r\n"
          "\r\n"
          "注意事項：\r\n"
          "出口到美國需辦理木質包裝熏蒸、\r\n"
          "- - - - - - - - - - - - - - - - - - - :)\r\n");
    EXPECT_EQ(records.auditResult.reportText, expected);
    EXPECT_EQ(records.auditResult.reportColor, kTextColor);
    EXPECT_EQ(desktop.statusTexts, QStringList({U("正在審核，請稍候..."), U("Ready...")}));
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(AuditCodeTest, CodeForms)
{
    const QString notFound =
        U("\r\n    很抱歉！沒有找到您輸入的商品編碼！請檢查您輸入的商品編碼是否有誤！或者與軟體發展商聯繫！");
    struct Case {
        const char* typed;
        QString body;
    };
    const Case cases[] = {
        {"8471", kTablet + kOtherTablet + kPortable + U(kNote1)},
        {"847130", kTablet + kOtherTablet + kPortable + U(kNote1)},
        {"8471301", kTablet + kOtherTablet + U(kNote1)},
        {"84713010", kTablet + kOtherTablet + U(kNote1)},
        {"8471.30.10", kTablet + kOtherTablet + U(kNote1)},
        {"847130109", kTablet + kOtherTablet + U(kNote1)},
        {"8471 3010 90", kOtherTablet},
        {"84713010.00", kTablet + U(kNote1)},
        {"8471'3090'00", kPortable + U(kNote1)},
        {"2204", kWine},
        {"22042100", kWine},
        {"84719999", notFound},
        {"8471301099", notFound},
        {"9999", notFound},
    };
    for (const Case& c : cases) {
        desktop.statusTexts.clear();
        Audit(U(c.typed));
        EXPECT_EQ(records.auditResult.reportText, Head(U(c.typed)) + c.body) << c.typed;
        EXPECT_EQ(desktop.statusTexts, QStringList({U("正在審核，請稍候..."), U("Ready...")})) << c.typed;
    }
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(AuditCodeTest, CodesOfTheWrongLengthAreRejected)
{
    struct Case {
        const char* typed;
        QString title;
        const char* text;
    };
    const Case cases[] = {
        {"123", kAppTitle, "對不起！編碼最少要四位元"},
        {"8.4 7'", kAppTitle, "對不起！編碼最少要四位元"},
        {"", kAppTitle, "對不起！編碼最少要四位元"},
        {"84713010001", QString(), "很抱歉!您輸入的商品編碼位元數有誤!"},
        {"8471.3010.00.1", QString(), "很抱歉!您輸入的商品編碼位元數有誤!"},
    };
    for (const Case& c : cases) {
        desktop.messages.clear();
        desktop.statusTexts.clear();
        records.auditResult = AuditResult{U("舊報告"), 1, true, true, true};
        Audit(U(c.typed));
        ASSERT_EQ(desktop.messages.size(), 1) << c.typed;
        EXPECT_EQ(desktop.messages[0].title, c.title) << c.typed;
        EXPECT_EQ(desktop.messages[0].text, U(c.text)) << c.typed;
        EXPECT_EQ(records.auditResult.reportText, QString()) << c.typed;
        EXPECT_EQ(records.auditResult.reportColor, kTextColor) << c.typed;
        EXPECT_FALSE(records.auditResult.noteCcc || records.auditResult.noteUsedMachinery ||
                     records.auditResult.noteCccNotInspected)
            << c.typed;
        // Refused: no longer busy.
        EXPECT_EQ(desktop.statusTexts, QStringList({U("正在審核，請稍候..."), U("Ready...")})) << c.typed;
    }
}

// Used goods of chapter 85: the pre-shipment document begins on a line of its own after the indent.
const QString kUsedToyMotor =
    U("85011010.00\r\n玩具用電動機\r\n監管代碼：  O\r\n\r\n*****所需文件*****\r\n檢驗檢疫：\r\n    \r\n") +
    U(kUsedMachinery) + U("\r\n\r\n海關：\r\n    自動進口許可證(新舊機電產品)、\r\n\r\n") + U(kSeparator);
const QString kUsedMicroMotor =
    U("85011010.90\r\n其他微電機\r\n監管代碼：  AO\r\n\r\n*****所需文件*****\r\n檢驗檢疫：\r\n"
      "    中國強制性認證證書#1、\r\n") +
    U(kUsedMachinery) +
    U("\r\n\r\n海關：\r\n    入境貨物通關單、自動進口許可證(新舊機電產品)、\r\n\r\n"
      "所屬目錄：\r\n強制性產品認證目錄、\r\n\r\n") +
    U(kSeparator);

TEST_F(AuditCodeTest, UsedMachineryNoteOnceForSeveralLines)
{
    Audit(U("85011010"), false);
    EXPECT_EQ(records.auditResult.reportText,
              Head(U("85011010"), false) + kUsedToyMotor + kUsedMicroMotor + U(kNote1) + U(kNote2));
    EXPECT_EQ(records.auditResult.reportColor, kTextColor);
    EXPECT_TRUE(records.auditResult.noteCcc);
    EXPECT_TRUE(records.auditResult.noteUsedMachinery);
    EXPECT_FALSE(records.auditResult.noteCccNotInspected);
}

TEST_F(AuditCodeTest, AllNotesInOrderAndProhibitionColoursTheWholeReport)
{
    Audit(U("850110"), false);
    const QString expected =
        Head(U("850110"), false) + kUsedToyMotor + kUsedMicroMotor +
        U("85011020.00\r\n舊電動機\r\n監管代碼：  6\r\n\r\n*****所需文件*****\r\n海關：\r\n    "
          "舊機電產品禁止進口、"
          "\r\n\r\n所屬目錄：\r\n禁止進口的舊機電產品目錄、\r\n\r\n") +
        U(kSeparator) +
        U("85011030.00\r\n無需法檢的電動機\r\n監管代碼：  O\r\n\r\n*****所需文件*****\r\n檢驗檢疫：\r\n    "
          "\r\n") +
        U(kUsedMachinery) +
        U("中國強制性認證證書#3、\r\n\r\n海關：\r\n    自動進口許可證(新舊機電產品)、\r\n\r\n所屬目錄：\r\n"
          "強制性產品認證目錄、\r\n\r\n") +
        U(kSeparator) + U(kNote1) + U(kNote2) + U(kNote3);
    EXPECT_EQ(records.auditResult.reportText, expected);
    EXPECT_EQ(records.auditResult.reportColor, kProhibitedColor);
}

TEST_F(AuditCodeTest, ReportColour)
{
    struct Case {
        const char* code;
        bool isNew;
        const char* trade;
        bool specialZone;
        std::uint32_t color;
    };
    const Case cases[] = {
        {"8501102000", false, "0110一般貿易", true, kProhibitedColor},
        {"8501102000", true, "0110一般貿易", true, kTextColor},
        {"0101210010", true, "0110一般貿易", true, kProhibitedColor},
        {"0101210010", true, "0110一般貿易", false, kTextColor},  // "9" does not apply there
        {"8471301000", true, "0110一般貿易", true, kTextColor},
    };
    for (const Case& c : cases) {
        records.auditResult.reportColor = 0x777777;
        engine.AuditCode(U(c.code), U(c.trade), c.isNew, true, c.specialZone, U("德國"));
        EXPECT_EQ(records.auditResult.reportColor, c.color) << c.code << (c.isNew ? " new" : " used");
    }
}

TEST_F(AuditCodeTest, DatabaseErrorLeavesNoReport)
{
    db.close();
    Audit(U("84713010"));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, kAppTitle);
    EXPECT_FALSE(desktop.messages[0].text.isEmpty());
    EXPECT_EQ(records.auditResult.reportText, QString());
    EXPECT_EQ(desktop.statusTexts, QStringList({U("正在審核，請稍候..."), U("Ready...")}));
}

using AuditBatchRowTest = AuditTest;

const char* const kBatchNotice =
    "您好！\r\n"
    "您此次操作是成批審核！您要以：0110一般貿易 貿易方式 進口 ！\r\n"
    "\r\n"
    "注意：\r\n"
    "\r\n"
    "輸入文件為D:\\報關\\input.xls\r\n"
    "\r\n"
    "請確保輸入文件中的商品編碼(HsCode)、單價(人民幣)Unitprice、數量Number 、製造地Country_of_Origin、"
    "新舊狀態Status按標準填寫\r\n"
    "填寫標準：商品編碼要求輸入準確的編碼，8位元或10位。單價要求幣制為人民幣\r\n"
    "製造地按實際製造地填寫，製造地的目的主要是為了計算稅款，製造地留空時程式按美國計算；填寫的製造地不在國別"
    "表中時，程式會以普通稅率計算。\r\n"
    "新舊狀態請輸入 新 或 舊 （或者 new 或 used）\r\n"
    "\r\n";

TEST_F(AuditBatchRowTest, Rows)
{
    struct Case {
        const char* code;
        QString gist;
        const char* description;
        const char* unit;
        bool notice;
    };
    const Case cases[] = {
        {"8471301", U("對不起！成批審核必需是準確的編碼！你的編碼不足8位元"), "", "", false},
        {"8471.3010 00", U("監管代碼：  A\r\n") + U(kTabletDocs), "平板電腦", "臺", true},
        {"84713090", U("監管代碼：  AO\r\n") + U(kPortableDocs), "其他便攜式自動數據處理設備", "臺", true},
        {"84713010", U("請輸入準確的商品編碼（包括子碼）"), "平板電腦", "臺", true},
        {"847130109",
         U("很抱歉！沒有找到您輸入的商品編碼！請檢查您輸入的商品編碼是否有誤！或者與軟體發展商聯繫！"), "",
         "", true},
        {"290110001", U("監管代碼：  \r\n直接進口商品\r\n\r\n"), "飽和無環烴", "千克", true},
    };
    records.batchOptions.inputFile = U("D:\\報關\\input.xls");
    for (const Case& c : cases) {
        records.batchRowResult = zytest::BatchRowResult{U("舊"), U("舊")};
        records.auditResult.reportText = U("舊報告");
        records.documentLists.notesText.clear();
        EXPECT_EQ(engine.AuditBatchRow(U(c.code), U("0110一般貿易"), true, true, true, U("德國")), c.gist)
            << c.code;
        EXPECT_EQ(records.batchRowResult.description, U(c.description)) << c.code;
        EXPECT_EQ(records.batchRowResult.unit, U(c.unit)) << c.code;
        EXPECT_EQ(records.auditResult.reportText, c.notice ? U(kBatchNotice) : U("舊報告")) << c.code;
    }
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(AuditBatchRowTest, NoticeCarriesTheNotesOfTheTaxStepAndTheDirection)
{
    records.batchOptions.inputFile = U("input.xls");
    records.documentLists.notesText = U("稅款備註。");
    const QString gist = engine.AuditBatchRow(U("8471301000"), QString(), true, false, true, U("德國"));
    EXPECT_EQ(records.auditResult.reportText,
              U(kBatchNotice)
                      .replace(U("0110一般貿易 貿易方式 進口"), U(" 貿易方式 出口"))
                      .replace(U("D:\\報關\\input.xls"), U("input.xls")) +
                  U("稅款備註。"));
    EXPECT_EQ(gist,
              U("監管代碼：  A\r\n*****所需文件*****\r\n檢驗檢疫：\r\n    中國強制性認證證書#1、\r\n\r\n"
                "海關：\r\n    入境貨物通關單、\r\n\r\n"
                "所屬目錄：\r\n強制性產品認證目錄、出入境檢驗檢疫機構實施檢驗檢疫的進出境商品目錄、\r\n\r\n"
                "注意事項：\r\n您沒有選擇貿易方式，系統默認以一般貿易審核\r\n"));
    EXPECT_EQ(records.documentLists.notesText, U("您沒有選擇貿易方式，系統默認以一般貿易審核"));
    EXPECT_TRUE(records.auditResult.noteCcc);
}

TEST_F(AuditBatchRowTest, DatabaseErrorGivesAnEmptyGist)
{
    db.close();
    records.auditResult.reportText = U("舊報告");
    EXPECT_EQ(engine.AuditBatchRow(U("8471301000"), U("0110一般貿易"), true, true, true, U("德國")),
              QString());
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, kAppTitle);
    EXPECT_EQ(records.auditResult.reportText, U("舊報告"));
}

}  // namespace
