// A batch run that cannot complete: it refuses what it cannot hold before auditing a row,
// keeps the rows it did, names the input cell to fix (a row the output cannot hold is refused alone), leaves
// a workbook that is open in a spreadsheet program alone, and zytool says so in its exit status.

#include "batch/batch_audit.h"
#include "batch/batch_templates.h"
#include "core/recording_desktop.h"
#include "support/engine_answers.h"
#include "support/test_support.h"
#include "support/workbook_support.h"
#include "workbook/workbook_reader.h"
#include "workbook/xls_writer.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>

using namespace zy;
using namespace zytest;
using zytest::TempFolder;

namespace {

const QStringList kColumns{
    QStringLiteral("No"),     QStringLiteral("HsCode"), QStringLiteral("Country_of_Origin"),
    QStringLiteral("Status"), QStringLiteral("Number"), QStringLiteral("Unitprice")};

std::vector<WorkbookCell> Row(int no, const QString& origin = QStringLiteral("美國"))
{
    return {WorkbookCell::fromNumber(no),   WorkbookCell::fromText(QStringLiteral("8471301000")),
            WorkbookCell::fromText(origin), WorkbookCell::fromText(QStringLiteral("新")),
            WorkbookCell::fromNumber(2),    WorkbookCell::fromNumber(100)};
}

// A run over the sheet `input` (handed over without a child process) in a folder of its own.
struct StopRun {
    TempFolder dir;
    TariffConnection db;
    QueryCursor categoryList;
    AnswerRecords records;
    RecordingDesktop desktop;
    BatchAudit run{db, records.displaySettings, desktop, categoryList, dir.path()};
    Worksheet input{QStringLiteral("input"), kColumns, {}};
    int rowsAudited = 0;

    StopRun()
    {
        QString error;
        EXPECT_TRUE(WriteBatchTemplates(dir.path(), &error)) << error.toStdString();
        EXPECT_TRUE(db.openFile(zytest::BundledDatabase()));
        categoryList = db.query(QStringLiteral("select * from list8"));
        records.batchOptions.inputFile = dir.file(QStringLiteral("in.xls"));
        records.batchOptions.tradeMode = QStringLiteral("0110一般貿易");
        records.batchOptions.importing = true;
        records.batchOptions.simulateTax = true;
        run.hooks.askOptions = [this] { return records.batchOptions; };
        run.hooks.readInput = [this](const QString&, const QString&, QString*) {
            return std::optional(input);
        };
        run.hooks.progress = [this](int done, int) { rowsAudited = std::max(rowsAudited, done); };
    }
    QString output() const { return dir.file(QStringLiteral("output.xls")); }
    QString shown(const QString& p) const { return QDir::toNativeSeparators(p); }
};

}  // namespace

TEST(BatchStop, AnInputLongerThanASheetIsRefusedBeforeAnyRow)
{
    StopRun r;
    for (int i = 1; i <= 70000; ++i) r.input.rows.push_back(Row(i));
    zytest::WriteBytes(r.output(), "the results of an earlier run");
    EXPECT_FALSE(r.run.RunBatchAudit());
    ASSERT_EQ(r.desktop.messages.size(), 1);
    EXPECT_EQ(r.desktop.messages[0].text,
              QStringLiteral(
                  "活頁簿 '%1' 有 70000 列資料，超過輸出工作表能存的 65535 列；請分成幾個檔案再成批審核。")
                  .arg(r.shown(r.records.batchOptions.inputFile)));
    EXPECT_EQ(r.rowsAudited, 0);
    // Refused before output.xls is touched: the earlier results stay.
    EXPECT_EQ(zytest::ReadBytes(r.output()), QByteArray("the results of an earlier run"));
}

TEST(BatchStop, ACellTheWorkbookCannotHoldKeepsTheRowsBeforeItAndNamesTheInputCell)
{
    StopRun r;
    for (int i = 1; i <= 200; ++i) r.input.rows.push_back(Row(i));
    r.input.rows.push_back(Row(201, QString(9000, QChar(u'國'))));
    r.input.rows.push_back(Row(202));
    // The row is refused, not the run: it is written with the message, the rows after it are done.
    EXPECT_TRUE(r.run.RunBatchAudit());
    EXPECT_TRUE(r.desktop.messages.isEmpty());
    const size_t gist = size_t(BatchOutputColumns().indexOf(QStringLiteral("Gist_and_Explain")));
    const size_t status = size_t(BatchOutputColumns().indexOf(QStringLiteral("RowStatus")));
    // Read back as FreeXL and xlrd read it: the header and the 202 rows.
    QString error;
    const std::optional<Worksheet> sheet = ReadWorksheet(r.output(), QStringLiteral("output"), &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    for (const zytest::Cells& cells : {zytest::Grid(*sheet), zytest::XlrdCells(r.output())}) {
        ASSERT_EQ(cells.size(), 203u);
        EXPECT_EQ(cells[0][0].text, QStringLiteral("No"));
        for (int i = 1; i <= 202; ++i) EXPECT_EQ(cells[size_t(i)][0].text, QString::number(i));
        // Row 201 of the items is line 202 of the sheet, below the header.
        const QString text = cells[201][gist].text;
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("活頁簿 '%1' 第 202 列的 Country_of_Origin 欄：文字有 9000 字")
                                .arg(r.shown(r.records.batchOptions.inputFile))))
            << text.toStdString();
        EXPECT_EQ(cells[201][status].text, QStringLiteral("refused"));
        // The origin cell it could not hold stays empty.
        EXPECT_TRUE(
            cells[201][size_t(BatchOutputColumns().indexOf(QStringLiteral("Country_of_Origin")))].isEmpty());
        EXPECT_NE(cells[202][status].text, QStringLiteral("refused"));
    }
}

TEST(BatchStop, OutputOpenInASpreadsheetProgramIsLeftAlone)
{
    for (const char* lock : {".~lock.output.xls#", "~$output.xls"}) {
        SCOPED_TRACE(lock);
        StopRun r;
        r.input.rows.push_back(Row(1));
        zytest::WriteBytes(r.output(), "the user's workbook");
        zytest::WriteBytes(r.dir.file(QString::fromUtf8(lock)), "locked");
        EXPECT_FALSE(r.run.RunBatchAudit());
        ASSERT_EQ(r.desktop.messages.size(), 1);
        EXPECT_EQ(r.desktop.messages[0].text,
                  QStringLiteral("輸出檔案 '%1' 已被其他程式鎖定（正在開啟中），請先關閉它再成批審核。")
                      .arg(r.shown(r.output())));
        EXPECT_EQ(zytest::ReadBytes(r.output()), "the user's workbook");
        EXPECT_EQ(r.rowsAudited, 0);
    }
}

TEST(BatchStop, ZytoolExitsWithOneWhenTheRunDidNotComplete)
{
    StopRun r;
    const QStringList global = {QStringLiteral("--folder"), r.dir.path(), QStringLiteral("--db"),
                                zytest::BundledDatabase()};
    struct Case {
        const char* what;
        std::function<void()> prepare;
        int exitCode;
    };
    const Case cases[] = {
        {"missing input", [] {}, 1},
        {"output locked",
         [&] {
             QString error;
             ASSERT_TRUE(WriteWorkbook(r.records.batchOptions.inputFile,
                                       {{QStringLiteral("input"), kColumns, {Row(1)}}}, &error));
             zytest::WriteBytes(r.dir.file(QStringLiteral(".~lock.output.xls#")), "locked");
         },
         1},
        {"completed", [&] { QFile::remove(r.dir.file(QStringLiteral(".~lock.output.xls#"))); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        QProcess p;
        p.start(QStringLiteral(ZYTOOL_PATH),
                global + QStringList{QStringLiteral("batch"), QStringLiteral("--input"),
                                     r.records.batchOptions.inputFile});
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), c.exitCode) << p.readAllStandardError().toStdString();
    }
}

TEST(BatchStop, InputColumnsInAnotherOrderStillNameTheCellToFix)
{
    // Every output column that echoes an input cell names a column of the input template.
    for (const BatchOutputColumn& c : BatchColumns())
        if (!c.echoes.isEmpty()) EXPECT_TRUE(BatchInputColumns().contains(c.echoes)) << c.name.toStdString();

    StopRun r;
    r.input.columns = {QStringLiteral("Remark"), QStringLiteral("No"),
                       QStringLiteral("HsCode"), QStringLiteral("Extra"),
                       QStringLiteral("Status"), QStringLiteral("Country_of_Origin"),
                       QStringLiteral("Number"), QStringLiteral("Unitprice")};
    const auto row = [](int no, const QString& origin) {
        return std::vector<WorkbookCell>{WorkbookCell::fromText(QStringLiteral("x")),
                                         WorkbookCell::fromNumber(no),
                                         WorkbookCell::fromText(QStringLiteral("8471301000")),
                                         WorkbookCell::fromText(QStringLiteral("y")),
                                         WorkbookCell::fromText(QStringLiteral("新")),
                                         WorkbookCell::fromText(origin),
                                         WorkbookCell::fromNumber(2),
                                         WorkbookCell::fromNumber(100)};
    };
    r.input.rows = {row(1, QStringLiteral("美國")), row(2, QString(9000, QChar(u'國')))};
    EXPECT_TRUE(r.run.RunBatchAudit());
    const zytest::Cells cells = zytest::XlrdCells(r.output());
    ASSERT_EQ(cells.size(), 3u);
    const QString text =
        cells[2][size_t(BatchOutputColumns().indexOf(QStringLiteral("Gist_and_Explain")))].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("活頁簿 '%1' 第 3 列的 Country_of_Origin 欄：文字有 9000 字")
                                    .arg(r.shown(r.records.batchOptions.inputFile))))
        << text.toStdString();
}

TEST(BatchStop, ARowWhoseTaxFailsSaysSoWithoutFiguresAndTheRunGoesOn)
{
    StopRun r;
    // Quantity and unit price each within the exact sums' range; their product is not.
    std::vector<WorkbookCell> overflowing = Row(2);
    overflowing[4] = WorkbookCell::fromNumber(1e17);
    overflowing[5] = WorkbookCell::fromNumber(1e17);
    std::vector<WorkbookCell> again = overflowing;
    again[0] = WorkbookCell::fromNumber(3);
    r.input.rows = {Row(1), overflowing, again, Row(4)};
    QStringList reports;
    r.run.hooks.showReport = [&](const QString& text, std::uint32_t) { reports << text; };
    EXPECT_TRUE(r.run.RunBatchAudit());
    // One message for the kind of fault, not a box per row.
    ASSERT_EQ(r.desktop.messages.size(), 1);
    EXPECT_EQ(r.desktop.messages[0].text, QStringLiteral("溢位"));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(
        reports[0].contains(QStringLiteral("有 2 列計稅出錯，沒有稅款數字，原因見其 Customs_Base 欄。")));

    const zytest::Cells cells = zytest::XlrdCells(r.output());
    ASSERT_EQ(cells.size(), 5u);
    const QStringList header = BatchOutputColumns();
    const int base = int(header.indexOf(QStringLiteral("Customs_Base")));
    for (size_t i : {size_t(2), size_t(3)}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i][size_t(base)], WorkbookCell::fromText(QStringLiteral("計稅出錯：溢位")));
        for (int c = base + 1; c <= int(header.indexOf(QStringLiteral("Excise"))); ++c)
            EXPECT_TRUE(cells[i][size_t(c)].isEmpty()) << c;
        // The audit part of the row is there.
        EXPECT_FALSE(cells[i][size_t(header.indexOf(QStringLiteral("Describe")))].isEmpty());
    }
    for (size_t i : {size_t(1), size_t(4)})
        EXPECT_EQ(cells[i][size_t(base)].type, WorkbookCell::Type::Number) << i;
}
