// Input cells the batch must not take for empty: formula cells of .xls and .xlsx give the results
// the file keeps (as python3-xlrd and LibreOffice read them); a formula without a result and a
// required cell a merged block leaves empty refuse the input, naming the cell.

#include "batch/batch_audit.h"
#include "batch/batch_input_check.h"
#include "batch/batch_templates.h"
#include "core/recording_desktop.h"
#include "support/batch_support.h"
#include "support/test_support.h"
#include "support/workbook_support.h"
#include "workbook/isolated_reader.h"
#include "workbook/workbook_reader.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace zy;
using zytest::TempFolder;

namespace {

// Cells as a spreadsheet program writes them: inline texts, formulas with their cached results.
QByteArray Str(const char* ref, const char* text)
{
    return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
QByteArray Num(const char* ref, const char* value)
{
    return QByteArray("<c r=\"") + ref + "\"><v>" + value + "</v></c>";
}
QByteArray Formula(const char* ref, const char* type, const char* formula, const char* cached)
{
    QByteArray c = QByteArray("<c r=\"") + ref + "\"" + (*type ? QByteArray(" t=\"") + type + "\"" : "") +
                   "><f>" + formula + "</f>";
    if (cached) c += QByteArray("<v>") + cached + "</v>";
    return c + "</c>";
}
QByteArray Header()
{
    return "<row r=\"1\">" + Str("A1", "No") + Str("B1", "HsCode") + Str("C1", "Country_of_Origin") +
           Str("D1", "Status") + Str("E1", "Number") + Str("F1", "Unitprice") + "</row>";
}

void WriteSheet(const QString& path, const QByteArray& rows, const QByteArray& merges = {})
{
    QByteArray data = "<sheetData>" + Header() + rows + "</sheetData>";
    if (!merges.isEmpty()) data += "<mergeCells>" + merges + "</mergeCells>";
    zytest::WriteXlsx(path, {{QStringLiteral("input"), {}, data}});
}

using CellsRun = zytest::FolderBatchRun;

}  // namespace

// A sheet saved by LibreOffice with a text formula and number formulas: our reading, xlrd's and
// LibreOffice's agree, and the batch audits and taxes the row with the results.
TEST(BatchInputCells, FormulaCellsGiveTheirResultsInXlsAndXlsx)
{
    TempFolder dir;
    const QString xlsx = dir.file(QStringLiteral("formulas.xlsx"));
    WriteSheet(xlsx, "<row r=\"2\">" + Num("A2", "1") +
                         Formula("B2", "str", "\"8471\"&amp;\"301000\"", "8471301000") + Str("C2", "日本") +
                         Str("D2", "新") + Formula("E2", "", "5*2", "10") +
                         Formula("F2", "", "40+60", "100") + "</row>");
    const QString xls =
        zytest::LibreOfficeConvert(xlsx, QStringLiteral("xls"), dir.file(QStringLiteral("lo")));

    const zytest::Cells expected = {
        {WorkbookCell::fromText("No"), WorkbookCell::fromText("HsCode"),
         WorkbookCell::fromText("Country_of_Origin"), WorkbookCell::fromText("Status"),
         WorkbookCell::fromText("Number"), WorkbookCell::fromText("Unitprice")},
        {WorkbookCell::fromNumber(1), WorkbookCell::fromText("8471301000"), WorkbookCell::fromText("日本"),
         WorkbookCell::fromText("新"), WorkbookCell::fromNumber(10), WorkbookCell::fromNumber(100)}};
    // xlrd and LibreOffice read the saved file so.
    EXPECT_EQ(zytest::XlrdCells(xls), expected);
    const auto csv = zytest::LibreOfficeCsv(xls, dir.file(QStringLiteral("csv")));
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv[1], (std::vector<QString>{"1", "8471301000", "日本", "新", "10", "100"}));

    for (const QString& path : {xls, xlsx}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        const std::optional<Worksheet> sheet = ReadAnyWorksheet(path, QStringLiteral("input"), &error);
        ASSERT_TRUE(sheet) << error.toStdString();
        EXPECT_EQ(zytest::Grid(*sheet), expected);

        CellsRun r(path);
        ASSERT_TRUE(r.run.RunBatchAudit()) << r.desktop.messages.value(0).text.toStdString();
        const std::optional<Worksheet> out = ReadWorksheet(r.output(), QStringLiteral("output"), &error);
        ASSERT_TRUE(out && out->rows.size() == 1) << error.toStdString();
        const auto& row = out->rows[0];
        EXPECT_EQ(row[size_t(out->column(QStringLiteral("HsCode")))].text, QStringLiteral("8471301000"));
        EXPECT_FALSE(row[size_t(out->column(QStringLiteral("Describe")))].text.isEmpty());
        EXPECT_EQ(row[size_t(out->column(QStringLiteral("Customs_Base")))], WorkbookCell::fromNumber(1000));
        EXPECT_GT(row[size_t(out->column(QStringLiteral("Value_Added_Tax")))].number, 0);
    }
}

// Cells the run cannot take: each refuses its row, written with a message naming the file, the
// row, the column and the cell; the other rows are done.
TEST(BatchInputCells, FormulaWithoutResultAndMergedRequiredCellsAreRefused)
{
    struct Case {
        const char* what;
        QByteArray rows;
        QByteArray merges;
        bool viaLibreOffice;   // the .xlsx saved again as .xls by LibreOffice
        QStringList problems;  // after "活頁簿 '<file>' "
    };
    const QByteArray good2 = "<row r=\"2\">" + Num("A2", "1") + Str("B2", "8471301000") + Str("C2", "日本") +
                             Str("D2", "新") + Num("E2", "2") + Num("F2", "100") + "</row>";
    const QByteArray errorRow = "<row r=\"2\">" + Num("A2", "1") + Str("B2", "8471301000") +
                                Str("C2", "日本") + Str("D2", "新") + Formula("E2", "e", "1/0", "#DIV/0!") +
                                Num("F2", "100") + "</row>";
    const QByteArray uncalculated =
        "<row r=\"2\">" + Num("A2", "1") + Formula("B2", "str", "\"8471\"&amp;\"301000\"", nullptr) +
        Str("C2", "日本") + Str("D2", "新") + Num("E2", "2") + Num("F2", "100") + "</row>";
    // HsCode and Number merged down over row 3: row 3 would have no code and quantity 0.
    const QByteArray mergedRows = "<row r=\"2\">" + Num("A2", "1") + Str("B2", "8471301000") +
                                  Str("C2", "日本") + Str("D2", "新") + Num("E2", "2") + Num("F2", "100") +
                                  "</row><row r=\"3\">" + Num("A3", "2") + Str("C3", "日本") +
                                  Str("D3", "新") + Num("F3", "100") + "</row>";
    const QByteArray merges = "<mergeCell ref=\"B2:B3\"/><mergeCell ref=\"E2:E3\"/>";
    // A merged No (a group label) harms nothing.
    const QByteArray mergedNo = good2 + "<row r=\"3\">" + Str("B3", "8471301000") + Str("C3", "日本") +
                                Str("D3", "新") + Num("E3", "2") + Num("F3", "100") + "</row>";

    const QStringList mergedProblems = {
        QStringLiteral(
            "第 3 列的 HsCode 欄（儲存格 B3）在合併儲存格 B2:B3 之中，是空的；請取消合併並在每一列填上值。"),
        QStringLiteral(
            "第 3 列的 Number 欄（儲存格 E3）在合併儲存格 E2:E3 之中，是空的；請取消合併並在每一列填上值。")};
    const Case cases[] = {
        {"formula never calculated, .xlsx",
         uncalculated,
         {},
         false,
         {QStringLiteral("第 2 列的 HsCode 欄（儲存格 "
                         "B2）是公式，檔案中沒有它的計算結果；請在試算表程式中重新計算並存檔。")}},
        {"merged required cells, .xlsx", mergedRows, merges, false, mergedProblems},
        {"merged required cells, .xls", mergedRows, merges, true, mergedProblems},
        {"merged No, .xls", mergedNo, "<mergeCell ref=\"A2:A3\"/>", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        QString input = dir.file(QStringLiteral("in.xlsx"));
        WriteSheet(input, c.rows, c.merges);
        if (c.viaLibreOffice)
            input = zytest::LibreOfficeConvert(input, QStringLiteral("xls"), dir.file("lo"));
        CellsRun r(input);
        EXPECT_TRUE(r.run.RunBatchAudit()) << r.desktop.messages.value(0).text.toStdString();
        EXPECT_TRUE(r.desktop.messages.isEmpty());
        QStringList named;
        for (const QString& p : c.problems)
            named << QStringLiteral("活頁簿 '%1' ").arg(QDir::toNativeSeparators(input)) + p;
        const zytest::Cells out = zytest::XlrdCells(r.output());
        const QStringList header = BatchOutputColumns();
        const size_t gist = size_t(header.indexOf(QStringLiteral("Gist_and_Explain")));
        const size_t status = size_t(header.indexOf(QStringLiteral("RowStatus")));
        QStringList refused;
        for (size_t i = 1; i < out.size(); ++i)
            if (out[i][status].text == QLatin1String("refused")) refused << out[i][gist].text;
        EXPECT_EQ(refused, named.isEmpty() ? QStringList() : QStringList{named.join(QStringLiteral("\r\n"))});
        EXPECT_EQ(r.run.lastCounts().done, int(out.size()) - 1 - int(refused.size()));
    }

    // An error result is a value the file holds, shown as the spreadsheet shows it (xlrd too): in
    // a Number cell it is no number, and the row says so naming the cell.
    for (bool viaLibreOffice : {false, true}) {
        SCOPED_TRACE(viaLibreOffice ? ".xls" : ".xlsx");
        TempFolder dir;
        QString input = dir.file(QStringLiteral("in.xlsx"));
        WriteSheet(input, errorRow);
        if (viaLibreOffice) input = zytest::LibreOfficeConvert(input, QStringLiteral("xls"), dir.file("lo"));
        CellsRun r(input);
        EXPECT_TRUE(r.run.RunBatchAudit());
        EXPECT_TRUE(r.desktop.messages.isEmpty());
        const zytest::Cells out = zytest::XlrdCells(r.output());
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[1][size_t(BatchOutputColumns().indexOf(QStringLiteral("Gist_and_Explain")))].text,
                  QStringLiteral("活頁簿 '%1' 第 2 列的 Number 欄不是數字：'#DIV/0!'。")
                      .arg(QDir::toNativeSeparators(input)));
    }
}

TEST(BatchInputCells, CellNames)
{
    const struct {
        int row, column;
        const char* name;
    } cases[] = {{0, 0, "A1"}, {1, 4, "E2"}, {9, 25, "Z10"}, {0, 26, "AA1"}, {65535, 255, "IV65536"}};
    for (const auto& c : cases) EXPECT_EQ(CellName(c.row, c.column), QString::fromLatin1(c.name));
}
