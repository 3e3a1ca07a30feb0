// The batch over rows as brokers' workbooks hold them: codes that lost their leading zero, dotted
// codes, bad cells refused for their row alone, an eight-digit code whose lines tax differently,
// a code not found, a prohibited row; the output read back with FreeXL and python3-xlrd, the
// closing report's counts, and zytool's exit status.

#include "batch/batch_audit.h"
#include "batch/batch_templates.h"
#include "support/batch_support.h"
#include "support/test_support.h"
#include "support/workbook_support.h"
#include "workbook/workbook_reader.h"
#include "workbook/xls_writer.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

using namespace zy;
using zytest::Cells;

namespace {

WorkbookCell T(const QString& s)
{
    return WorkbookCell::fromText(s);
}
WorkbookCell T(const char* s)
{
    return T(QString::fromUtf8(s));
}
WorkbookCell N(double v)
{
    return WorkbookCell::fromNumber(v);
}
WorkbookCell E()
{
    return {};
}

const QStringList kColumns = {
    QStringLiteral("No"),        QStringLiteral("HsCode"),   QStringLiteral("Country_of_Origin"),
    QStringLiteral("Status"),    QStringLiteral("Number"),   QStringLiteral("Unitprice"),
    QStringLiteral("Quantity2"), QStringLiteral("DeclDate"), QStringLiteral("Company")};

// One input row and what its output row must show.
struct Case {
    const char* what;
    std::vector<WorkbookCell> input;  // the columns of kColumns
    QString code;                     // the HsCode column; "*": as the cell's number prints
    const char* status;               // RowStatus
    const char* gist;                 // in Gist_and_Explain
    const char* memo;                 // in TaxMemo; after "!": not in it
    bool taxed;                       // tax figures in the cells
};

const QString kLong(40000, QLatin1Char('x'));

std::vector<Case> Cases()
{
    return {
        {"9 digits lost their zero",
         {N(1), N(302130000), T("挪威"), T("新"), N(10), N(80), E(), E(), E()},
         "0302130000",
         "check",
         "監管代碼",
         "已補回首位的 0",
         true},
        {"7 digits lost their zero",
         {N(2), N(1019000), E(), T("新"), N(1), N(5000), E(), E(), E()},
         "01019000",
         "check",
         "",
         "HsCode 是數字 1019000",
         true},
        {"dotted code",
         {N(3), T(" 8471.30.10.00 "), E(), T("新"), N(2), N(3500), E(), E(), E()},
         "8471.30.10.00",
         "",
         "監管代碼",
         "",
         true},
        {"a number turned text",
         {N(4), T("8471301000.0"), E(), T("新"), N(2), N(3500), E(), E(), E()},
         "8471301000",
         "",
         "監管代碼",
         "",
         true},
        {"negative second quantity",
         {N(5), T("8471301000"), E(), T("新"), N(2), N(3500), N(-5), E(), E()},
         "8471301000",
         "refused",
         "Quantity2 欄不可為負數：'-5'",
         "",
         false},
        {"eight digits, lines of different rates",
         {N(6), T("10019900"), T("澳大利亞"), T("新"), N(1000), N(2), E(), E(), E()},
         "10019900",
         "check",
         "請輸入準確的商品編碼（包括子碼）",
         "稅率不同",
         false},
        {"a prohibited line",
         {N(7), T("0501000000"), T("日本"), T("新"), N(1), N(900), E(), E(), E()},
         "0501000000",
         "check",
         "監管代碼",
         "",
         true},
        {"code 1e15",
         {N(8), N(1e15), E(), T("新"), N(1), N(1), E(), E(), E()},
         "*",
         "refused",
         "HsCode 欄不是商品編碼",
         "",
         false},
        {"negative code",
         {N(9), N(-302130000), E(), T("新"), N(1), N(1), E(), E(), E()},
         "-302130000",
         "refused",
         "HsCode 欄不是商品編碼",
         "",
         false},
        {"fractional code",
         {N(10), N(30213000.5), E(), T("新"), N(1), N(1), E(), E(), E()},
         "30213000.5",
         "refused",
         "HsCode 欄不是商品編碼",
         "",
         false},
        {"error value",
         {N(11), T("#N/A"), E(), T("新"), N(1), N(1), E(), E(), E()},
         "#N/A",
         "refused",
         "HsCode 欄不是商品編碼：'#N/A'",
         "",
         false},
        {"40,000 characters of code",
         {N(12), T(kLong), E(), T("新"), N(1), N(1), E(), E(), E()},
         "",
         "refused",
         "HsCode 欄不是商品編碼：有 40000 個字元",
         "",
         false},
        {"40,000 characters of origin",
         {N(13), T("8471301000"), T(kLong), T("新"), N(1), N(1), E(), E(), E()},
         "8471301000",
         "refused",
         "Country_of_Origin 欄",
         "",
         false},
        {"no date",
         {N(14), T("8471301000"), E(), T("新"), N(1), N(1), E(), T("2026-13-01"), E()},
         "8471301000",
         "refused",
         "DeclDate 欄不是日期",
         "",
         false},
        // The rates of the declaration day: the additional duty on US goods of 2025, not before.
        {"a text date and a company",
         {N(15), T("8471301000"), T("美國"), T("新"), N(10), N(1000), E(), T("2026-01-15"),
          T("某某電子有限公司")},
         "8471301000",
         "check",
         "監管代碼",
         "加徵關稅10%（稅委會公告2025年第10號）",
         true},
        {"code not found",
         {N(16), T("9999999999"), E(), T("新"), N(1), N(100), E(), E(), E()},
         "9999999999",
         "check",
         "很抱歉！沒有找到",
         "",
         false},
        {"negative quantity",
         {N(17), T("8471301000"), E(), T("新"), N(-3), N(1), E(), E(), E()},
         "8471301000",
         "refused",
         "Number 欄不可為負數：'-3'",
         "",
         false},
        {"a date cell of 2017",
         {N(18), T("8471301000"), T("美國"), T("新"), N(10), N(1000), E(), N(42736), E()},
         "8471301000",
         "",
         "監管代碼",
         "!加徵",
         true},
    };
}

size_t Column(const char* name)
{
    const qsizetype at = BatchOutputColumns().indexOf(QLatin1String(name));
    EXPECT_GE(at, 0) << name;
    return size_t(at);
}

QString Text(const WorkbookCell& cell)
{
    return cell.type == WorkbookCell::Type::Text ? cell.text : QString();
}

void CheckOutput(const Cells& out, const std::vector<Case>& cases, const std::string& reader)
{
    ASSERT_EQ(out.size(), cases.size() + 1) << reader;
    const size_t code = Column("HsCode"), gist = Column("Gist_and_Explain"), memo = Column("TaxMemo"),
                 status = Column("RowStatus"), base = Column("Customs_Base");
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::vector<WorkbookCell>& row = out[i + 1];
        SCOPED_TRACE(reader + ": " + c.what);
        if (c.code != QLatin1String("*")) EXPECT_EQ(Text(row[code]), c.code);
        EXPECT_TRUE(Text(row[gist]).contains(QString::fromUtf8(c.gist))) << Text(row[gist]).toStdString();
        // A memo text after "!" must not be there.
        const QString wanted = QString::fromUtf8(c.memo);
        if (wanted.startsWith(QLatin1Char('!')))
            EXPECT_FALSE(Text(row[memo]).contains(wanted.mid(1))) << Text(row[memo]).toStdString();
        else
            EXPECT_TRUE(Text(row[memo]).contains(wanted)) << Text(row[memo]).toStdString();
        if (*c.status)
            EXPECT_EQ(Text(row[status]), QString::fromUtf8(c.status));
        else
            EXPECT_NE(Text(row[status]), QStringLiteral("refused"));
        // No figure at all, not a 0 that a column total would add.
        for (size_t t = base; t < base + 7; ++t) EXPECT_EQ(row[t].isEmpty(), !c.taxed) << "tax column " << t;
        if (!c.taxed) EXPECT_TRUE(row[base + 4].isEmpty());
    }
}

TEST(BatchRows, EachRowAsItsCellsAllowXlsAndXlsx)
{
    for (const bool xlsx : {false, true}) {
        SCOPED_TRACE(xlsx ? ".xlsx" : ".xls");
        // An .xls cell holds at most 32,767 characters: the 40,000-character rows are .xlsx only.
        std::vector<Case> cases;
        for (const Case& c : Cases())
            if (xlsx || std::none_of(c.input.begin(), c.input.end(),
                                     [](const WorkbookCell& cell) { return cell.text.size() > 32767; }))
                cases.push_back(c);
        Cells rows;
        QList<int> refused;
        for (size_t i = 0; i < cases.size(); ++i) {
            rows.push_back(cases[i].input);
            if (QLatin1String(cases[i].status) == QLatin1String("refused")) refused << int(i) + 2;
        }
        const int total = int(cases.size()), done = total - int(refused.size());
        zytest::TempFolder inputs;
        const QString input = inputs.file(xlsx ? QStringLiteral("in.xlsx") : QStringLiteral("in.xls"));
        if (xlsx) {
            Cells withHeader = rows;
            std::vector<WorkbookCell> header;
            for (const QString& name : kColumns) header.push_back(T(name));
            withHeader.insert(withHeader.begin(), header);
            zytest::WriteXlsx(input, {{QStringLiteral("input"), withHeader, {}}});
        } else {
            QString error;
            ASSERT_TRUE(WriteWorkbook(input, {{QStringLiteral("input"), kColumns, rows}}, &error))
                << error.toStdString();
        }
        zytest::FolderBatchRun r(input);
        r.options.specialZone = true;
        std::uint32_t color = 0;
        r.run.hooks.showReport = [&](const QString& text, std::uint32_t c) {
            r.report = text;
            color = c;
        };
        ASSERT_TRUE(r.run.RunBatchAudit()) << r.desktop.messages.value(0).text.toStdString();
        EXPECT_TRUE(r.desktop.messages.isEmpty()) << r.desktop.messages.first().text.toStdString();

        QString error;
        const std::optional<Worksheet> written = ReadWorksheet(r.output(), QStringLiteral("output"), &error);
        ASSERT_TRUE(written) << error.toStdString();
        CheckOutput(zytest::Grid(*written), cases, "FreeXL");
        CheckOutput(zytest::XlrdCells(r.output()), cases, "xlrd");

        // The closing report: the file as it is spelt, the counts, the rows named by input row.
        const BatchCounts& counts = r.run.lastCounts();
        EXPECT_EQ(counts.rows, total);
        EXPECT_EQ(counts.done, done);
        EXPECT_EQ(counts.refusedRows, refused);
        EXPECT_EQ(counts.bannedRows, QList<int>{8});
        EXPECT_TRUE(r.report.contains(
            QStringLiteral("output.xls文件中\r\n共 %1 列：完成 %2 列，拒收 %3 列，禁止類 1 列")
                .arg(total)
                .arg(done)
                .arg(refused.size())))
            << r.report.toStdString();
        EXPECT_TRUE(r.report.contains(QStringLiteral("拒收的列（輸入工作表的列號）：6、9、10、11、12……")));
        EXPECT_TRUE(r.report.contains(QStringLiteral("禁止類的列（輸入工作表的列號）：8。")));
        EXPECT_FALSE(r.report.contains(QStringLiteral("OUTPUT.XLS")));
        EXPECT_EQ(color, kProhibitedColor);
    }
}

// A broker's 50 rows through zytool: the numeric code found, row 26's bad quantity refused alone,
// the ambiguous eight-digit code without figures, and the exit status says a row was refused.
TEST(BatchRows, ZytoolExitsOneNamingTheRefusedRows)
{
    Cells rows;
    for (int no = 1; no <= 50; ++no) {
        WorkbookCell code = T("8471301000");
        if (no == 1) code = N(302130000);
        if (no == 3) code = T("10019900");
        rows.push_back({N(no), code, E(), T("新"), N(1), N(100), no == 26 ? N(-2) : E(), E(), E()});
    }
    zytest::FolderBatchRun r;
    QString error;
    ASSERT_TRUE(WriteWorkbook(r.options.inputFile, {{QStringLiteral("input"), kColumns, rows}}, &error));
    QProcess tool;
    tool.start(QStringLiteral(ZYTOOL_PATH),
               {QStringLiteral("--folder"), r.dir.path(), QStringLiteral("--db"), zytest::BundledDatabase(),
                QStringLiteral("batch"), QStringLiteral("--input"), r.options.inputFile});
    ASSERT_TRUE(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_EQ(tool.exitCode(), 1) << tool.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("拒收的列（輸入工作表的列號）：27；"))) << out.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("1 列被拒收，沒有審核。\r\n"))) << out.toStdString();

    const Cells cells = zytest::XlrdCells(r.output());
    ASSERT_EQ(cells.size(), 51u);
    const size_t status = Column("RowStatus"), describe = Column("Describe"), duty = Column("Customs");
    EXPECT_EQ(Text(cells[1][Column("HsCode")]), QStringLiteral("0302130000"));
    EXPECT_FALSE(Text(cells[1][describe]).isEmpty());
    EXPECT_TRUE(cells[3][duty].isEmpty());
    EXPECT_EQ(Text(cells[26][status]), QStringLiteral("refused"));
    EXPECT_TRUE(
        Text(cells[26][Column("Gist_and_Explain")]).contains(QStringLiteral("Quantity2 欄不可為負數")));
    EXPECT_NE(Text(cells[27][status]), QStringLiteral("refused"));
    EXPECT_FALSE(cells[27][duty].isEmpty());
}

}  // namespace
