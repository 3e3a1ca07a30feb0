#include "core/recording_desktop.h"
#include "core/tariff_db.h"
#include "core/text_util.h"
#include "support/engine_answers.h"
#include "support/test_support.h"
#include "tax/tax_engine.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>

using namespace zy;
using namespace zytest;

namespace {

TEST(FieldNumber, ReadsWhatAUserTypes)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"12.5", 12.5},
        {" 3 ", 3},
        {".5", 0.5},
        {"-2", -2},
        {"+7", 7},
        {"1e3", 1000},
        {"1,000", 1000},
        {"0", 0},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"abc", std::nullopt},
        {"12a", std::nullopt},
        {"1,5", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e400", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FieldNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Price 100, quantity 10, freight 50, insurance 10, exchange 8.27, evaluated left to right.
TEST(UnitValueFromTerms, EightRowsAndNothingElse)
{
    struct Case {
        bool importing;
        const char* terms;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {true, "CIF", 100 * 8.27, "827"},
        {true, "FOB", (10.0 * 100 + 50 + 10) * 8.27 / 10, "876.62"},
        {true, "C&F", (10.0 * 100 + 10) * 8.27 / 10, "835.27"},
        {true, "C&I", (10.0 * 100 + 50) * 8.27 / 10, "868.35"},
        {false, "FOB", 100 * 8.27, "827"},
        {false, "CIF", (10.0 * 100 - 50 - 10) * 8.27 / 10, "777.38"},
        {false, "C&I", (10.0 * 100 - 10) * 8.27 / 10, "818.73"},
        {false, "C&F", (10.0 * 100 - 50) * 8.27 / 10, "785.65"},
        {true, "cif", 0, "0"},
        {true, "", 0, "0"},
        {true, "CIF ", 0, "0"},
        {false, "EXW", 0, "0"},
    };
    for (const Case& c : cases) {
        const double v = UnitValueFromTerms(c.importing, QString::fromUtf8(c.terms), 100, 10, 50, 10, 8.27);
        EXPECT_EQ(v, c.value) << c.terms;
        EXPECT_EQ(FormatNumber(v).toStdString(), c.text) << c.terms;
    }
    // A quantity of 0 in a formula that divides by it; the direct rows do not divide.
    EXPECT_THROW(UnitValueFromTerms(true, QStringLiteral("FOB"), 100, 0, 50, 10, 8.27), TaxError);
    EXPECT_EQ(UnitValueFromTerms(true, QStringLiteral("CIF"), 100, 0, 50, 10, 8.27), 100 * 8.27);
    EXPECT_THROW(UnitValueFromTerms(true, QStringLiteral("CIF"), 1e300, 1, 0, 0, 1e300), TaxError);
}

class CalculateTaxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zytest::BuildFixture(QStringLiteral("tax"), dir.path());
        ASSERT_TRUE(db.open(dir.path()));
    }

    static TaxCalcInput Input(bool importing, const char* terms, const char* price, const char* quantity,
                              const char* code, const char* freight = "", const char* insurance = "",
                              const char* exchange = "1")
    {
        TaxCalcInput in;
        in.importing = importing;
        in.terms = QString::fromUtf8(terms);
        in.price = QString::fromUtf8(price);
        in.quantity = QString::fromUtf8(quantity);
        in.code = QString::fromUtf8(code);
        in.freight = QString::fromUtf8(freight);
        in.insurance = QString::fromUtf8(insurance);
        in.exchange = QString::fromUtf8(exchange);
        in.origin = QStringLiteral("美國");
        return in;
    }

    zytest::TempFolder dir;
    TariffConnection db;
    AnswerRecords records;
    RecordingDesktop desktop;
    TaxAnswers engine{db, records, desktop};
};

TEST_F(CalculateTaxTest, ReportTexts)
{
    struct Case {
        TaxCalcInput input;
        const char* report;
        const char* message;
    };
    const Case cases[] = {
        // The worked example; CIF reads neither freight nor insurance, so empty boxes do. After the
        // calculator's lines: the rate applied and the total.
        {Input(true, "CIF", "1000", "10", "01010000"),
         "    您模擬計算稅款。    方向： 進口\r\n    關稅稅率:10\r\n    增值稅稅率:17\r\n    "
         "消費稅稅率:5\r\n\r\n"
         "    關稅完稅價格:10000\r\n    關稅:1000\r\n    增值稅:1968.42\r\n    消費稅:578.95\r\n"
         "\r\n    適用稅率:最惠國稅率 10%\r\n    稅款合計:3547.37",
         ""},
        // (1000 + 50 + 10) × 8.27 = 8766.20, kept to the fen; excise (8766.2 + 876.62) ÷ 0.95 × 5 % =
        // 507.5168 → 507.52; VAT 10150.34 × 17 % = 1725.5578 → 1725.56.
        {Input(true, "FOB", "100", "10", "01010000", "50", "10", "8.27"),
         "    您模擬計算稅款。    方向： 進口\r\n    關稅稅率:10\r\n    增值稅稅率:17\r\n    "
         "消費稅稅率:5\r\n\r\n"
         "    關稅完稅價格:8766.2\r\n    關稅:876.62\r\n    增值稅:1725.56\r\n    消費稅:507.52\r\n"
         "\r\n    適用稅率:最惠國稅率 10%\r\n    稅款合計:3109.7",
         ""},
        // An export shows the commodity's VAT and excise rates but no amounts. The export duty is no
        // part of the value: 1000 ÷ 1.05 = 952.38, duty 47.62, waived.
        {Input(false, "FOB", "100", "10", "14140000"),
         "    您模擬計算稅款。    方向： 出口\r\n    關稅稅率:5\r\n    增值稅稅率:17\r\n    "
         "消費稅稅率:5\r\n\r\n"
         "    關稅完稅價格:952.38\r\n    關稅:0\r\n    增值稅:0\r\n    消費稅:0\r\n"
         "出口計稅出口暫定稅率關稅額小於50元,免關稅。出口關稅不計入完稅價格：完稅價格＝離岸價格1000÷（1＋5%"
         "）。"
         "免徵額度按人民幣50元計（原關稅條例的額度；關稅法下國務院規定的額度未能確認，請核對）。\r\n    "
         "適用稅率:出口暫定稅率 5%\r\n    稅款合計:0",
         ""},
        // Terms other than the four: unit value 0.
        {Input(true, "cif", "1000", "10", "01010000"),
         "    您模擬計算稅款。    方向： 進口\r\n    關稅稅率:10\r\n    增值稅稅率:17\r\n    "
         "消費稅稅率:5\r\n\r\n"
         "    關稅完稅價格:0\r\n    關稅:0\r\n    增值稅:0\r\n    消費稅:0\r\n關稅額小於50元,免關稅"
         "\r\n    適用稅率:最惠國稅率 10%\r\n    稅款合計:0",
         ""},
        // The customs value stays to the fen (it went to the even whole yuan, 2); a VAT of 0.43 is waived.
        {Input(true, "CIF", "2.5", "1", "12120000"),
         "    您模擬計算稅款。    方向： 進口\r\n    關稅稅率:0\r\n    增值稅稅率:17\r\n    "
         "消費稅稅率:0\r\n\r\n"
         "    關稅完稅價格:2.5\r\n    關稅:0\r\n    增值稅:0\r\n    消費稅:0\r\n"
         "關稅額小於50元,"
         "免關稅。進口環節增值稅額在50元以下，免徵。免徵額度按人民幣50元計（原關稅條例的額度；關稅法下國務院"
         "規定的額度未能確認，請核對）。"
         "\r\n    適用稅率:最惠國稅率 0%\r\n    稅款合計:0",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        desktop.messages.clear();
        desktop.statusTexts.clear();
        records.documentLists.notesText = QStringLiteral("上次的說明");
        const TaxCalcOutcome out = engine.CalculateTax(c.input);
        EXPECT_TRUE(out.ok()) << out.error.toStdString();
        EXPECT_EQ(out.reportText.toStdString(), c.report);
        EXPECT_EQ(desktop.statusTexts,
                  QStringList({QStringLiteral("正在計稅，請稍候..."), QStringLiteral("Ready...")}));
        QStringList messages;
        for (const RecordedMessage& m : desktop.messages) messages << m.text;
        EXPECT_EQ(messages, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
    }
}

// A field that does not convert, or a division by a quantity of 0: the caller reports the
// error, nothing is computed and the status stays at the first text.
TEST_F(CalculateTaxTest, RunTimeErrorsOfTheCalculatorItself)
{
    struct Case {
        TaxCalcInput input;
        const char* error;
    };
    const Case cases[] = {
        {Input(true, "CIF", "abc", "10", "01010000"), "類型不符：「abc」不是數字"},
        {Input(true, "CIF", "1000", "", "01010000"), "類型不符：「」不是數字"},
        {Input(true, "FOB", "100", "10", "01010000", "", "10"), "類型不符：「」不是數字"},
        {Input(false, "CIF", "100", "10", "01010000", "50", "x"), "類型不符：「x」不是數字"},
        {Input(true, "FOB", "100", "0", "01010000", "50", "10"), "除數為零"},
        // Beyond the exact sums' range a field is refused with its message; a product past it overflows.
        {Input(true, "CIF", "1e300", "1e300", "01010000"), "請輸入單價！"},
        {Input(true, "CIF", "1e17", "1e17", "01010000"), "溢位"},
        // The engine's own arithmetic fault (a consumption tax rate of 100) is one too: no report.
        {Input(true, "CIF", "100", "1", "16160000"), "除數為零"},
        // A negative amount gets its field's message.
        {Input(true, "CIF", "-100", "1", "01010000"), "請輸入單價！"},
        {Input(true, "CIF", "100", "-1", "01010000"), "請輸入數量！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        desktop.statusTexts.clear();
        records.documentLists.notesText = QStringLiteral("上次的說明");
        records.taxResult = TaxResult{1, 2, 3, 4, 5, 6};
        const TaxCalcOutcome out = engine.CalculateTax(c.input);
        EXPECT_FALSE(out.ok());
        EXPECT_EQ(out.error.toStdString(), c.error);
        EXPECT_EQ(desktop.statusTexts,
                  QStringList({QStringLiteral("正在計稅，請稍候..."), QStringLiteral("Ready...")}));
        EXPECT_EQ(records.documentLists.notesText, QStringLiteral("上次的說明"));
        EXPECT_EQ(records.taxResult.vatRate, 5);
    }
}

struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

ToolRun RunZytool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZYTOOL_PATH), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(ZytoolTax, TaxAndCalcOverAFixtureFolder)
{
    zytest::TempFolder dir;
    zytest::BuildFixture(QStringLiteral("tax"), dir.path());
    const QStringList folder = {QStringLiteral("--folder"), dir.path()};

    ToolRun r = RunZytool(folder + QStringList{"tax", "08080000", "--quantity", "10", "--unit-value", "1000",
                                               "--origin", "柬埔寨"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(),
              "duty: 400\nvat: 1768\nexcise: 0\ndutyRate: 4\nvatRate: 17\nexciseRate: 0\n"
              "customsValue: 10000\nappliedRate: 中國—東盟自貿協定稅率 4%\n"
              "notesText: 特惠稅率中國—東盟自貿協定稅率\n");

    r = RunZytool(folder +
                  QStringList{"tax", "16160000", "--quantity", "1", "--unit-value", "100", "--json"});
    // Stopped by an arithmetic fault: no figures, and a status that says so.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object(), QJsonDocument::fromJson(R"({"notesText":"",
                  "messages":[{"title":"稅則通查助理工具2004","text":"除數為零"}]})")
                                                                    .object());
    EXPECT_EQ(r.err.toStdString(), "稅則通查助理工具2004: 除數為零\n");

    r = RunZytool(folder +
                  QStringList{"tax", "14140000", "--quantity", "10", "--unit-value", "1000", "--export"});
    EXPECT_EQ(
        r.out.toStdString(),
        "duty: 476.19\nvat: 0\nexcise: 0\ndutyRate: 5\nvatRate: 17\nexciseRate: 5\n"
        "customsValue: 9523.81\nappliedRate: 出口暫定稅率 5%\n"
        "notesText: 出口計稅出口暫定稅率。出口關稅不計入完稅價格：完稅價格＝離岸價格10000÷（1＋5%）。\n");

    // Defaults: freight 0, insurance not known, exchange 1, origin 美國.
    r = RunZytool(folder +
                  QStringList{"calc", "01010000", "--terms", "CIF", "--price", "1000", "--quantity", "10"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(),
              "    您模擬計算稅款。    方向： 進口\r\n    關稅稅率:10\r\n    增值稅稅率:17\r\n    "
              "消費稅稅率:5\r\n\r\n"
              "    關稅完稅價格:10000\r\n    關稅:1000\r\n    增值稅:1968.42\r\n    消費稅:578.95\r\n"
              "\r\n    適用稅率:最惠國稅率 10%\r\n    稅款合計:3547.37");

    r = RunZytool(folder + QStringList{"calc", "01010000", "--terms", "FOB", "--price", "100", "--quantity",
                                       "10", "--freight", "50", "--insurance", "10", "--exchange", "8.27",
                                       "--export", "--origin", "日本"});
    EXPECT_EQ(r.out.toStdString(),
              "    您模擬計算稅款。    方向： 出口\r\n    關稅稅率:0\r\n    增值稅稅率:17\r\n    "
              "消費稅稅率:5\r\n\r\n"
              "    關稅完稅價格:8270\r\n    關稅:0\r\n    增值稅:0\r\n    "
              "消費稅:0\r\n出口計稅關稅額小於50元,免關稅\r\n    適用稅率:出口稅率 0%\r\n    稅款合計:0");

    r = RunZytool(folder +
                  QStringList{"calc", "01010000", "--terms", "CIF", "--price", "1000", "--quantity", "x"});
    EXPECT_EQ(r.exitCode, 1);  // the calculation did not run
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err.toStdString(), "稅則通查助理工具2004: 類型不符：「x」不是數字\n");

    const QStringList bad[] = {
        {"tax", "01010000", "--unit-value", "1"},
        {"tax", "01010000", "--quantity", "q", "--unit-value", "1"},
        {"calc", "01010000", "--price", "1", "--quantity", "1"},
        {"calc", "--terms", "CIF", "--price", "1", "--quantity", "1"},
        {"tax", "01010000", "--quantity", "1", "--quantity2", "-1", "--unit-value", "1"},
        {"calc", "01010000", "--terms", "CIF", "--price", "1", "--quantity", "1", "--quantity2", "x"},
        {"tax", "01010000", "--quantity", "1", "--unit-value", "1", "--date", "2026-02-30"},
        {"tax", "01010000", "--quantity", "1", "--unit-value", "1", "--date", "20260301"},
        {"calc", "01010000", "--terms", "CIF", "--price", "1", "--quantity", "1", "--date", ""},
    };
    for (const QStringList& args : bad)
        EXPECT_EQ(RunZytool(folder + args).exitCode, 2) << args.join(' ').toStdString();

    // Amounts the law cannot tax: the field's message, no figures, status 1.
    r = RunZytool(folder + QStringList{"tax", "01010000", "--quantity", "-5", "--unit-value", "100"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err.toStdString(), "稅則通查助理工具2004: 請輸入數量！\n");
    r = RunZytool(folder +
                  QStringList{"tax", "01010000", "--quantity", "1", "--unit-value", "1e308", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QJsonDocument::fromJson(r.out.toUtf8()).object().contains(QStringLiteral("duty")));
    // The declaration date given is the one used, and the answer says so.
    r = RunZytool(folder + QStringList{"tax", "01010000", "--quantity", "1", "--unit-value", "100", "--date",
                                       "2026-03-01", "--json"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(
        QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("declarationDate")).toString(),
        QStringLiteral("2026-03-01"));
}

}  // namespace
