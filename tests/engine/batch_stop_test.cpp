// A batch run that cannot complete: it refuses what it cannot hold before auditing a row,
// keeps the rows it did, names the input cell to fix, leaves a workbook that is open in a
// spreadsheet program alone, and zytool says so in its exit status.

#include "batch/batch_audit.h"
#include "batch/batch_templates.h"
#include "workbook/workbook_reader.h"
#include "workbook/xls_writer.h"
#include "core/recording_desktop.h"
#include "support/test_support.h"
#include "support/workbook_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>

using namespace zy;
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
    Records records;
    RecordingDesktop desktop;
    BatchAudit run{db, records, desktop, categoryList, dir.path()};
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
    EXPECT_FALSE(r.run.RunBatchAudit());
    ASSERT_EQ(r.desktop.messages.size(), 1);
    EXPECT_EQ(r.desktop.messages[0].text,
              QStringLiteral(
                  "活頁簿 '%1' 有 70000 列資料，超過輸出工作表能存的 65535 列；請分成幾個檔案再成批審核。")
                  .arg(r.shown(r.records.batchOptions.inputFile)));
    EXPECT_EQ(r.rowsAudited, 0);
    QString error;
    const std::optional<Worksheet> out = ReadWorksheet(r.output(), QStringLiteral("output"), &error);
    ASSERT_TRUE(out) << error.toStdString();
    EXPECT_TRUE(out->rows.empty());
}

TEST(BatchStop, ACellTheWorkbookCannotHoldKeepsTheRowsBeforeItAndNamesTheInputCell)
{
    StopRun r;
    for (int i = 1; i <= 200; ++i) r.input.rows.push_back(Row(i));
    r.input.rows.push_back(Row(201, QString(9000, QChar(u'國'))));
    r.input.rows.push_back(Row(202));
    EXPECT_FALSE(r.run.RunBatchAudit());
    ASSERT_EQ(r.desktop.messages.size(), 1);
    const QString text = r.desktop.messages[0].text;
    // Row 201 of the items is line 202 of the sheet, below the header.
    EXPECT_TRUE(text.startsWith(QStringLiteral("活頁簿 '%1' 第 202 列的 Country_of_Origin 欄：文字有 9000 字")
                                    .arg(r.shown(r.records.batchOptions.inputFile))))
        << text.toStdString();
    // Read back as FreeXL and xlrd read it: the header and the 200 rows before the stop.
    QString error;
    const std::optional<Worksheet> sheet = ReadWorksheet(r.output(), QStringLiteral("output"), &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    for (const zytest::Cells& cells : {zytest::Grid(*sheet), zytest::XlrdCells(r.output())}) {
        ASSERT_EQ(cells.size(), 201u);
        EXPECT_EQ(cells[0][0].text, QStringLiteral("No"));
        for (int i = 1; i <= 200; ++i) EXPECT_EQ(cells[size_t(i)][0].text, QString::number(i));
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
