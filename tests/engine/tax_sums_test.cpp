// The sums customs makes, worked by hand from the law for the bundled tariff: the fen rounded half
// up, insurance not known, duties in the unit the tariff states, the cigarettes' class, the waiver
// and the export value.

#include "core/recording_desktop.h"
#include "support/engine_answers.h"
#include "support/test_support.h"
#include "tax/tax_engine.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace zy;
using zytest::AnswerRecords;
using zytest::TaxAnswers;

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

struct Worked {
    const char* what;
    const char* code;
    const char* terms;
    const char* price;
    const char* freight;
    const char* insurance;  // empty: not known
    const char* quantity;
    const char* quantity2;  // empty: not given
    const char* customsValue;
    const char* duty;
    const char* excise;
    const char* vat;
    const char* said = "";  // a sentence the notes must hold
    bool importing = true;
};

// The bundled tariff on a fixed day.
class TaxSums : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.openFile(zytest::BundledDatabase()));
        engine.setToday(QDate(2026, 12, 18));
    }
    TariffConnection db;
    AnswerRecords records;
    RecordingDesktop desktop;
    TaxAnswers engine{db, records, desktop};
};

TEST_F(TaxSums, WorkedCases)
{
    const Worked cases[] = {
        // VAT 13 %: 1116.5 → 145.145 and 1138.5 → 148.005, exact halves, go up.
        {"half fen up", "8471301000", "CIF", "1116.5", "", "", "1", "", "1116.5", "0", "0", "145.15"},
        {"half fen up again", "8471301000", "CIF", "1138.5", "", "", "1", "", "1138.5", "0", "0", "148.01"},
        // The customs value keeps its fen.
        {"fen kept", "8471301000", "CIF", "1000.49", "", "", "1", "", "1000.49", "0", "0", "130.06"},
        // Insurance not known: 3 ‰ of price and freight. C&F: 1000 × 1.003; FOB: (1000 + 50) × 1.003.
        {"C&F insurance", "8471301000", "C&F", "100", "", "", "10", "", "1003", "0", "0", "130.39",
         "保險費未填，按貨價加運費的3‰計：3元"},
        {"FOB insurance", "8471301000", "FOB", "100", "50", "", "10", "", "1053.15", "0", "0", "136.91",
         "保險費未填，按貨價加運費的3‰計：3.15元"},
        // An insurance given as 0 stays 0.
        {"FOB insurance 0", "8471301000", "FOB", "100", "50", "0", "10", "", "1050", "0", "0", "136.5"},
        // Film at 7.1 yuan per square metre: 5000 m², whatever the kilograms.
        {"film per m²", "3702410000", "CIF", "50", "", "", "1000", "5000", "50000", "35500", "0", "11115"},
        // Without the square metres the specific part is not computed, and not waived either.
        {"film without m²", "3702410000", "CIF", "50", "", "", "1000", "", "50000", "0", "0", "6500",
         "未輸入第二數量（平方米），從量關稅（每平方米7.1元）未計算"},
        // Cigarettes, 25 % duty, 200 thousand sticks = 1000 cartons. Cheap: (20 + 5 + 0.6) ÷ 0.64 = 40
        // a carton, class B: (20000 + 5000 + 600) ÷ 0.64 × 36 % + 600 = 15000.
        {"cheap cigarettes", "2402200000", "CIF", "100", "", "", "200", "200", "20000", "5000", "15000",
         "5200", "按乙類計"},
        // Dear: (50 + 12.5 + 0.6) ÷ 0.64 = 98.59, class A: 63100 ÷ 0.44 × 56 % + 600 = 80909.09.
        {"dear cigarettes", "2402200000", "CIF", "500", "", "", "100", "200", "50000", "12500", "80909.09",
         "18643.18", "按甲類計"},
        // Exactly 70 a carton: (35.36 + 8.84 + 0.6) ÷ 0.64 = 70, class A.
        {"cigarettes at 70", "2402200000", "CIF", "176.8", "", "", "200", "200", "35360", "8840", "57618.18",
         "13236.36", "價格70元，按甲類計"},
        // A duty of 50.00 is waived ("50元以下" includes 50); 50.01 is not. The VAT base keeps the
        // duty before the waiver, as the law leaves the point open.
        {"duty 50.00", "0402100000", "CIF", "500", "", "", "1", "", "500", "0", "0", "71.5"},
        {"duty 50.01", "0402100000", "CIF", "500.1", "", "", "1", "", "500.1", "50.01", "0", "71.51"},
        {"duty 49.99", "0402100000", "CIF", "499.9", "", "", "1", "", "499.9", "0", "0", "71.49"},
        // Export duty 40 %: the value 1000 holds it, 1000 ÷ 1.4 = 714.29, duty 285.72.
        {"export", "0506100000", "FOB", "1000", "", "", "1", "", "714.29", "285.72", "0", "0",
         "出口關稅不計入完稅價格", false},
    };
    for (const Worked& c : cases) {
        SCOPED_TRACE(c.what);
        TaxCalcInput in;
        in.importing = c.importing;
        in.terms = U(c.terms);
        in.price = U(c.price);
        in.freight = U(c.freight);
        in.insurance = U(c.insurance);
        in.quantity = U(c.quantity);
        in.quantity2 = U(c.quantity2);
        in.exchange = QStringLiteral("1");
        in.code = U(c.code);
        in.origin = U("德國");
        const TaxCalcOutcome out = engine.CalculateTax(in);
        ASSERT_TRUE(out.ok()) << out.error.toStdString();
        const TaxAmounts& a = out.tax.amounts;
        EXPECT_EQ(a.customsValue.toString().toStdString(), c.customsValue);
        EXPECT_EQ(a.duty.toString().toStdString(), c.duty);
        EXPECT_EQ(a.excise.toString().toStdString(), c.excise);
        EXPECT_EQ(a.vat.toString().toStdString(), c.vat);
        EXPECT_TRUE(out.tax.notesText().contains(U(c.said))) << out.tax.notesText().toStdString();
        EXPECT_TRUE(out.reportText.contains(QStringLiteral("    關稅完稅價格:") + U(c.customsValue)));
    }
    EXPECT_TRUE(desktop.messages.isEmpty());
}

// The source lost the general rate of a few lines: at the general rate the duty is not computed,
// and says so, rather than passing 0 for it. The MFN rate is there.
TEST_F(TaxSums, ALostGeneralRateIsNotComputed)
{
    const TaxOutcome general = engine.ComputeTax(U("0504002100"), 1000, 10, U("火星"), true);
    EXPECT_EQ(general.dutyNote, U("（未計算）"));
    EXPECT_EQ(general.vatNote, U("（基數不完整）"));
    EXPECT_TRUE(general.notesText().contains(U("本行普通稅率資料來源缺失，關稅未計算")))
        << general.notesText().toStdString();
    EXPECT_EQ(general.appliedRate, U("普通稅率（未能確定）"));
    const TaxOutcome mfn = engine.ComputeTax(U("0504002100"), 1000, 10, U("德國"), true);
    EXPECT_TRUE(mfn.dutyNote.isEmpty());
    EXPECT_EQ(mfn.amounts.duty.toString(), U("2000"));
}

struct ToolOutput {
    int exitCode = -1;
    QString out;
    QString err;
};

// zytool over the bundled database, on a fixed day.
ToolOutput RunZytool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZYTOOL_PATH),
            QStringList{QStringLiteral("--folder"), QFileInfo(zytest::BundledDatabase()).absolutePath()} +
                args + QStringList{QStringLiteral("--date"), QStringLiteral("2026-12-18")});
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The three sums a broker checks first, through the command line.
TEST(TaxSumsTool, ZytoolFilmInsuranceAndFen)
{
    const auto run = [](const QStringList& args) { return RunZytool(args); };
    const ToolOutput film = run({"calc", "3702410000", "--terms", "CIF", "--price", "50", "--quantity",
                                 "1000", "--quantity2", "5000", "--origin", "德國"});
    EXPECT_EQ(film.exitCode, 0) << film.err.toStdString();
    EXPECT_TRUE(film.out.contains(QStringLiteral("    關稅:35500\r\n"))) << film.out.toStdString();
    EXPECT_TRUE(film.out.contains(U("    適用稅率:最惠國稅率 每平方米7.1元"))) << film.out.toStdString();

    // A specific agreement rate is named with its unit.
    const ToolOutput korea = run(
        {"calc", "0207120000", "--terms", "CIF", "--price", "10", "--quantity", "1000", "--origin", "韓國"});
    EXPECT_TRUE(korea.out.contains(U("    適用稅率:中國—韓國自貿協定稅率 每千克0.2元\r\n")))
        << korea.out.toStdString();

    const ToolOutput cf = run(
        {"calc", "8471301000", "--terms", "C&F", "--price", "100", "--quantity", "10", "--origin", "德國"});
    EXPECT_TRUE(cf.out.contains(QStringLiteral("    關稅完稅價格:1003\r\n"))) << cf.out.toStdString();

    // In dollars at 7: the insurance is told in yuan, 3 dollars are 21 yuan.
    const ToolOutput dollars = run({"calc", "8471301000", "--terms", "C&F", "--price", "100", "--quantity",
                                    "10", "--exchange", "7", "--origin", "德國"});
    EXPECT_TRUE(dollars.out.contains(QStringLiteral("    關稅完稅價格:7021\r\n")))
        << dollars.out.toStdString();
    EXPECT_TRUE(dollars.out.contains(U("保險費未填，按貨價加運費的3‰計：21元"))) << dollars.out.toStdString();

    const ToolOutput fen = run(
        {"tax", "8471301000", "--quantity", "1", "--unit-value", "1000.49", "--origin", "德國", "--json"});
    EXPECT_TRUE(fen.out.contains(QStringLiteral("\"customsValue\": 1000.49,"))) << fen.out.toStdString();
}

}  // namespace
