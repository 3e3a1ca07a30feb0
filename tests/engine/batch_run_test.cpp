// The batch audit run: rows in No order, each column's rules, the output read back with
// FreeXL, python3-xlrd and LibreOffice, the notes, cancel, the errors, the guard against a
// second run, and zytool batch.

#include "audit/audit_engine.h"
#include "batch/batch_audit.h"
#include "batch/batch_templates.h"
#include "core/controlled_goods.h"
#include "core/origin_resolver.h"
#include "core/recording_desktop.h"
#include "core/text_util.h"
#include "support/engine_answers.h"
#include "support/test_support.h"
#include "support/workbook_support.h"
#include "tax/tax_engine.h"
#include "workbook/workbook_reader.h"
#include "workbook/xls_writer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <functional>

using namespace zy;
using namespace zytest;
using zytest::Cells;
using zytest::TempFolder;

namespace {

WorkbookCell T(const char* s)
{
    return WorkbookCell::fromText(QString::fromUtf8(s));
}
WorkbookCell N(double v)
{
    return WorkbookCell::fromNumber(v);
}
WorkbookCell E()
{
    return {};
}
// A text as the workbook keeps it: an empty text is an empty cell.
WorkbookCell Txt(const QString& s)
{
    return s.isEmpty() ? E() : WorkbookCell::fromText(s);
}

const QString kRunning = QStringLiteral("正在成批審核，請稍候... ");
const QString kNote1Start = QStringLiteral("#1提示：");
const QString kNote2Start = QStringLiteral("#2提示：");
const QString kShortCode = QStringLiteral("對不起！成批審核必需是準確的編碼！你的編碼不足8位元");

// A desktop whose processEvents runs what the test wants (a window event between rows).
class BetweenRowsDesktop : public RecordingDesktop {
public:
    std::function<void()> onEvents;
    void processEvents() override
    {
        RecordingDesktop::processEvents();
        if (onEvents) onEvents();
    }
};

// One run in a folder of its own: the templates, the bundled tariff, a recording desktop.
struct Batch {
    TempFolder dir;
    TariffConnection db;
    QueryCursor categoryList;
    AnswerRecords records;
    BetweenRowsDesktop desktop;
    BatchAudit run{db, records.displaySettings, desktop, categoryList, dir.path()};
    BatchOptions options;
    QString shownReport;
    std::uint32_t shownColor = 0;
    int reports = 0;
    QString context;
    std::vector<std::pair<int, int>> progress;

    Batch()
    {
        QString error;
        EXPECT_TRUE(WriteBatchTemplates(dir.path(), &error)) << error.toStdString();
        EXPECT_TRUE(db.openFile(zytest::BundledDatabase())) << db.lastError().toStdString();
        categoryList = db.query(QStringLiteral("select * from list8"));
        run.hooks.earlierReport = [] {
            AuditResult earlier;
            earlier.reportText = QStringLiteral("earlier report");
            earlier.reportColor = 0x00336699;
            return earlier;
        };
        options.inputFile = dir.file(QStringLiteral("in.xls"));
        options.tradeMode = QStringLiteral("0110一般貿易");
        options.importing = true;
        options.specialZone = false;
        options.simulateTax = true;
        options.viewResult = false;
        run.toolPath = QStringLiteral(ZYTOOL_PATH);
        // The run's tax is judged on the desktop's day: today, as the expected rows are.
        desktop.clock = QDateTime::currentDateTime();
        run.hooks.askOptions = [this] { return options; };
        run.hooks.showReport = [this](const QString& text, std::uint32_t color) {
            shownReport = text;
            shownColor = color;
            ++reports;
        };
        run.hooks.showContext = [this](const QString& text) { context = text; };
        run.hooks.progress = [this](int done, int total) { progress.push_back({done, total}); };
    }

    QString output() const { return dir.file(QStringLiteral("output.xls")); }
    QString notice() const
    {
        return QStringLiteral("成批審核完成！結果存放在") +
               QDir::toNativeSeparators(dir.path() + QLatin1Char('/')) + QStringLiteral("output.xls文件中");
    }
};

// A row as the run must use it.
struct Used {
    const char* no;
    const char* code;
    const char* origin;
    bool isNew;
    double quantity;
    double price;
};

// The output sheet the run must write: every row through the engines themselves, in a
// records object of its own. Leaves that object's report text and note flags in `after`.
Cells Expected(Batch& b, const std::vector<Used>& rows, const BatchOptions& o, AuditResult* after = nullptr)
{
    AnswerRecords rec;
    rec.batchOptions = o;
    rec.auditResult.reportText = QStringLiteral("earlier report");
    rec.auditResult.reportColor = 0x00336699;
    RecordingDesktop quiet;
    AuditAnswers audit(b.db, rec, quiet, b.categoryList);
    TaxAnswers tax(b.db, rec, quiet);
    QStringList columns = BatchOutputColumns();
    if (!o.simulateTax) columns = BatchOutputColumns(false);
    Cells grid;
    std::vector<WorkbookCell> header;
    for (const QString& c : columns) header.push_back(WorkbookCell::fromText(c));
    grid.push_back(header);
    const std::uint32_t earlierColor = rec.auditResult.reportColor;
    bool anyBanned = false;
    for (const Used& u : rows) {
        const QString code = QString::fromUtf8(u.code);
        const QString origin = QString::fromUtf8(u.origin);
        rec.documentLists.notesText.clear();
        TaxOutcome taxed;
        if (o.simulateTax) taxed = tax.ComputeTax(code, u.quantity, u.price, origin, o.importing);
        // The tax remarks go to the row, not into the run's notice.
        rec.documentLists.notesText.clear();
        rec.auditResult.reportColor = earlierColor;
        const QString gist =
            audit.AuditBatchRow(code, o.tradeMode, u.isNew, o.importing, o.specialZone, origin);
        const bool found = !rec.batchRowResult.description.isEmpty();
        const bool banned = rec.auditResult.reportColor == kProhibitedColor;
        anyBanned |= banned;
        std::vector<WorkbookCell> row = {Txt(QString::fromUtf8(u.no)),
                                         Txt(code),
                                         Txt(rec.batchRowResult.description),
                                         Txt(gist),
                                         Txt(origin),
                                         Txt(u.isNew ? QStringLiteral("新") : QStringLiteral("舊")),
                                         Txt(rec.batchRowResult.unit),
                                         Txt(found ? rec.documentLists.notesText : taxed.notesText())};
        if (o.simulateTax) {
            const TaxResult& t = rec.taxResult;
            // A code not found has no figures, not zeros.
            for (double v : {taxed.amounts.customsValue.toDouble(), t.dutyRate, t.vatRate, t.exciseRate,
                             t.duty, t.vat, t.excise})
                row.push_back(found ? N(v) : E());
        }
        row.push_back(found ? N(ControlledEntryCount(b.db, CleanCode(code))) : E());
        row.push_back(Txt(taxed.allRemarks().join(QStringLiteral("\r\n"))));
        const QString used = ResolveOrigin(b.db, origin).country;
        row.push_back(used.isEmpty() ? E() : Txt(used));
        const bool check = !found || banned || !taxed.allRemarks().isEmpty();
        row.push_back(Txt(check ? QStringLiteral("check") : QStringLiteral("ok")));
        if (o.simulateTax) row.push_back(found ? N(taxed.remedyDuty) : E());
        grid.push_back(row);
    }
    rec.auditResult.reportColor = anyBanned ? kProhibitedColor : earlierColor;
    if (after) *after = rec.auditResult;
    EXPECT_TRUE(quiet.messages.isEmpty());
    return grid;
}

void ExpectSameCells(const Cells& expected, Cells actual, const std::string& where)
{
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (size_t r = 0; r < expected.size(); ++r) {
        actual[r].resize(std::max(actual[r].size(), expected[r].size()));
        ASSERT_EQ(actual[r].size(), expected[r].size()) << where << " row " << r;
        for (size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_TRUE(actual[r][c] == expected[r][c])
                << where << " row " << r << " column " << c << ": expected " << zytest::Show(expected[r][c])
                << ", read " << zytest::Show(actual[r][c]);
    }
}

Cells FreeXlCells(const QString& path)
{
    QString error;
    const std::optional<Worksheet> sheet = ReadWorksheet(path, QStringLiteral("output"), &error);
    EXPECT_TRUE(sheet) << error.toStdString();
    return sheet ? zytest::Grid(*sheet) : Cells();
}

void WriteInput(const QString& path, const QStringList& columns, const Cells& rows)
{
    QString error;
    ASSERT_TRUE(WriteWorkbook(path, {{QStringLiteral("input"), columns, rows}}, &error))
        << error.toStdString();
}

// Columns in an order of their own, and one the run does not read.
const QStringList kInputColumns{QStringLiteral("Status"),    QStringLiteral("HsCode"),
                                QStringLiteral("Remark"),    QStringLiteral("No"),
                                QStringLiteral("Unitprice"), QStringLiteral("Country_of_Origin"),
                                QStringLiteral("Number")};

// Status, HsCode, Remark, No, Unitprice, Country_of_Origin, Number; in sheet order.
Cells MixedRows()
{
    return {
        {T("新"), T("8471301000"), T("x"), T("10"), N(3500), T("美國"), N(10)},
        {T("new"), T("6403.9900 90"), E(), N(2), N(0.5), E(), N(3)},
        {T("NEW"), T(" 2204210000 "), E(), T("9"), N(0.5), T("法國"), N(5)},
        {E(), E(), E(), E(), E(), E(), E()},  // an empty row is no item
        {T("舊"), T("8471301"), T("seven"), E(), E(), T("日本"), E()},
        {T("used"), T("01012100"), E(), T("A-1"), N(100), T("美國"), N(1)},
        {T("U"), T("0101210010"), E(), N(1.5), N(1000), T("中國香港"), N(2)},
        {E(), T("3208901091"), E(), T("3"), N(250), T("德國"), T(" 12 ")},
        {T("second-hand"), T("4011100000"), E(), N(11), N(800), T("韓國"), N(4)},
        {T("舊"), T("9999999999"), E(), T("a-0"), N(1), T("美國"), N(1)},
        {T("Used"), T("8471301000"), E(), N(13), N(3000), T("美國"), N(1)},
    };
}

// The same rows in order of No: empty, 1.5, 2, 3, 9, 10, 11, 13, "a-0", "A-1".
const std::vector<Used> kMixedUsed = {
    {" ", "8471301", "日本", false, 0, 0},       {"1.5", "0101210010", "中國香港", false, 2, 1000},
    {"2", "6403.9900 90", "美國", true, 3, 0.5}, {"3", "3208901091", "德國", false, 12, 250},
    {"9", "2204210000", "法國", true, 5, 0.5},   {"10", "8471301000", "美國", true, 10, 3500},
    {"11", "4011100000", "韓國", false, 4, 800}, {"13", "8471301000", "美國", false, 1, 3000},
    {"a-0", "9999999999", "美國", false, 1, 1},  {"A-1", "01012100", "美國", false, 1, 100},
};

TEST(BatchRun, RowsInNoOrderReadBackByFreeXlXlrdAndLibreOffice)
{
    Batch b;
    b.options.specialZone = true;
    WriteInput(b.options.inputFile, kInputColumns, MixedRows());
    b.run.RunBatchAudit();
    ASSERT_TRUE(b.desktop.messages.isEmpty()) << b.desktop.messages.first().text.toStdString();

    AuditResult after;
    const Cells expected = Expected(b, kMixedUsed, b.options, &after);
    ExpectSameCells(expected, FreeXlCells(b.output()), "FreeXL");
    ExpectSameCells(expected, zytest::XlrdCells(b.output()), "xlrd");

    // The cases the rules name, spelled out.
    const Cells& out = expected;
    EXPECT_EQ(out[1][0], T(" "));  // empty No
    EXPECT_EQ(out[1][3], WorkbookCell::fromText(kShortCode));
    EXPECT_EQ(out[1][2], E());                        // Describe
    EXPECT_EQ(out[1][6], E());                        // Unit
    EXPECT_EQ(out[1][7], T("編碼不準確,無法計稅!"));  // Memo: the tax remark
    EXPECT_EQ(out[1][8], E());                        // a code too short: no figures
    EXPECT_EQ(out[3][4], T("美國"));                  // empty origin
    EXPECT_EQ(out[3][8], N(1.5));                     // 3 x 0.5, to the fen
    EXPECT_EQ(out[5][8], N(2.5));                     // 5 x 0.5
    EXPECT_EQ(out[5][1], T("2204210000"));            // trimmed
    EXPECT_EQ(out[4][8], N(3000));                    // a Number typed as text
    EXPECT_EQ(out[10][3], T("請輸入準確的商品編碼（包括子碼）"));
    EXPECT_TRUE(out[9][7].text.endsWith(QStringLiteral("編碼有誤")));
    QStringList statuses;
    for (size_t r = 1; r < out.size(); ++r) statuses << out[r][5].text;
    EXPECT_EQ(statuses.join(QString()), QStringLiteral("舊舊新舊新新舊舊舊舊"));

    // The notes once each, after the notice of the last row with a whole code.
    ASSERT_TRUE(after.noteCcc && after.noteUsedMachinery);
    const QString report = b.run.lastReport().reportText;
    EXPECT_EQ(report.count(kNote1Start), 1);
    EXPECT_EQ(report.count(kNote2Start), 1);
    EXPECT_TRUE(report.startsWith(after.reportText + QStringLiteral("\r\n#1提示：此編碼屬於強制性認證目錄")))
        << report.toStdString() << "\n----\n"
        << after.reportText.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("輸入文件為") + b.options.inputFile));
    EXPECT_EQ(b.reports, 1);
    EXPECT_EQ(b.shownReport,
              report + QStringLiteral("\r\n") + b.notice() +
                  QStringLiteral("\r\n共 10 列：完成 10 列，拒收 0 列，禁止類 %1 列，有備註 %2 列。")
                      .arg(b.run.lastCounts().bannedRows.size())
                      .arg(b.run.lastCounts().withRemarks));
    EXPECT_EQ(b.shownColor, after.reportColor);
    EXPECT_EQ(b.desktop.statusTexts.first(), kRunning);
    EXPECT_EQ(b.desktop.lastStatus(), QStringLiteral("Ready..."));
    ASSERT_FALSE(b.progress.empty());
    EXPECT_EQ(b.progress.front(), std::make_pair(0, 10));
    EXPECT_EQ(b.progress.back(), std::make_pair(10, 10));
    EXPECT_TRUE(b.desktop.openedSpreadsheets.isEmpty());

    // What a user opening the file in LibreOffice sees: the same texts and numbers.
    const std::vector<std::vector<QString>> csv =
        zytest::LibreOfficeCsv(b.output(), b.dir.file(QStringLiteral("lo")));
    ASSERT_EQ(csv.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r)
        for (size_t c = 0; c < expected[r].size(); ++c) {
            const WorkbookCell& want = expected[r][c];
            const QString got = c < csv[r].size() ? csv[r][c] : QString();
            if (want.type == WorkbookCell::Type::Number)
                EXPECT_EQ(got.toDouble(), want.number) << r << "," << c << " " << got.toStdString();
            else
                EXPECT_EQ(QString(got).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                          QString(want.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
                    << r << "," << c;
        }
}

TEST(BatchRun, XlsxInputGivesTheSameOutputAsXls)
{
    Batch b;
    Cells rows = MixedRows();
    WriteInput(b.options.inputFile, kInputColumns, rows);
    b.run.RunBatchAudit();
    const Cells fromXls = FreeXlCells(b.output());

    Cells sheet;
    std::vector<WorkbookCell> header;
    for (const QString& c : kInputColumns) header.push_back(WorkbookCell::fromText(c));
    sheet.push_back(header);
    sheet.insert(sheet.end(), rows.begin(), rows.end());
    b.options.inputFile = b.dir.file(QStringLiteral("in.xlsx"));
    zytest::WriteXlsx(b.options.inputFile,
                      {{QStringLiteral("Other"), {{T("x")}}, {}}, {QStringLiteral("INPUT"), sheet, {}}});
    b.run.RunBatchAudit();
    ASSERT_TRUE(b.desktop.messages.isEmpty()) << b.desktop.messages.first().text.toStdString();
    ExpectSameCells(fromXls, FreeXlCells(b.output()), "from .xlsx");
    EXPECT_EQ(b.reports, 2);
}

TEST(BatchRun, WithoutTaxTheShortTemplateAndItsColumnsOnly)
{
    Batch b;
    b.options.simulateTax = false;
    b.options.importing = false;
    b.options.tradeMode = QStringLiteral("自定方式");  // typed, not in the list
    WriteInput(b.options.inputFile, kInputColumns,
               {{T("新"), T("8471301000"), E(), N(1), N(3500), E(), N(10)},
                {T("舊"), T("0101210010"), E(), N(2), N(1000), T("越南"), N(2)}});
    b.run.RunBatchAudit();
    ASSERT_TRUE(b.desktop.messages.isEmpty()) << b.desktop.messages.first().text.toStdString();
    const Cells expected = Expected(
        b, {{"1", "8471301000", "美國", true, 10, 3500}, {"2", "0101210010", "越南", false, 2, 1000}},
        b.options);
    ASSERT_EQ(expected[0].size(), size_t(BatchOutputColumns(false).size()));
    ExpectSameCells(expected, FreeXlCells(b.output()), "FreeXL");
    ExpectSameCells(expected, zytest::XlrdCells(b.output()), "xlrd");
    EXPECT_TRUE(b.run.lastReport().reportText.contains(QStringLiteral("您要以：自定方式 貿易方式 出口 ！")));
}

TEST(BatchRun, InputWithoutRowsGivesAFreshTemplateAndTheNotice)
{
    Batch b;
    b.options.viewResult = true;
    zytest::WriteBytes(b.output(), "an older output");
    WriteInput(b.options.inputFile, kInputColumns, {});
    b.run.RunBatchAudit();
    EXPECT_TRUE(b.desktop.messages.isEmpty());
    EXPECT_EQ(zytest::ReadBytes(b.output()), zytest::ReadBytes(b.dir.file(QStringLiteral("output.dat"))));
    EXPECT_EQ(b.shownReport,
              QStringLiteral("earlier report\r\n") + b.notice() +
                  QStringLiteral("\r\n共 0 列：完成 0 列，拒收 0 列，禁止類 0 列，有備註 0 列。"));
    EXPECT_EQ(b.shownColor, 0x00336699u);  // the colour is not reset by the run
    EXPECT_EQ(b.desktop.openedSpreadsheets, QStringList{b.output()});
    EXPECT_EQ(b.progress.back(), std::make_pair(0, 0));
}

TEST(BatchRun, CancelledDialogEndsTheRunAtOnce)
{
    Batch b;
    b.options.inputFile.clear();
    b.run.RunBatchAudit();
    EXPECT_EQ(b.context, QStringLiteral("用戶取消成批審核!"));
    EXPECT_EQ(b.desktop.statusTexts, (QStringList{kRunning, QStringLiteral("Ready...")}));
    EXPECT_EQ(b.reports, 0);
    EXPECT_TRUE(b.desktop.messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(b.output()));
    EXPECT_FALSE(b.run.running());
}

TEST(BatchRun, EachBadInputGivesOneMessageAndKeepsWhatWasWritten)
{
    struct Case {
        const char* name;
        std::function<void(Batch&)> prepare;
        std::function<QString(Batch&)> message;
        // -1: output.xls is not a readable workbook (or not there); -2: the input is refused before
        // output.xls is touched, so the results of an earlier run stay byte for byte.
        int rowsKept;
    };
    auto shown = [](const QString& p) { return QDir::toNativeSeparators(p); };
    const Cells good = {{T("新"), T("8471301000"), E(), N(1), N(3500), E(), N(10)}};
    const Case cases[] = {
        {"missing input", [](Batch&) {},
         [&](Batch& b) { return QStringLiteral("找不到檔案 '%1'。").arg(shown(b.options.inputFile)); }, -2},
        {"a folder", [](Batch& b) { QDir().mkdir(b.options.inputFile); },
         [&](Batch& b) { return QStringLiteral("找不到檔案 '%1'。").arg(shown(b.options.inputFile)); }, -2},
        {"a text file named .xls",
         [](Batch& b) { zytest::WriteBytes(b.options.inputFile, "No,HsCode\r\n1,8471301000\r\n"); },
         [&](Batch& b) {
             return QStringLiteral("'%1' 不是 Excel 活頁簿（.xls 或 .xlsx）。")
                 .arg(shown(b.options.inputFile));
         },
         -2},
        {"an .xlsx without the input sheet",
         [](Batch& b) {
             b.options.inputFile = b.dir.file(QStringLiteral("in.xlsx"));
             zytest::WriteXlsx(b.options.inputFile, {{QStringLiteral("Sheet1"), {{T("No")}}, {}}});
         },
         [&](Batch& b) {
             return QStringLiteral("活頁簿 '%1' 中沒有名為 'input' 的工作表。")
                 .arg(shown(b.options.inputFile));
         },
         -2},
        {"a missing column",
         [&](Batch& b) {
             WriteInput(b.options.inputFile, kInputColumns.mid(1),
                        {{T("8471301000"), E(), N(1), N(3500), E(), N(10)}});
         },
         [](Batch&) { return QStringLiteral("工作表 'input' 中沒有名為 'Status' 的欄。"); }, -2},
        {"output.xls cannot be written",
         [&](Batch& b) {
             WriteInput(b.options.inputFile, kInputColumns, good);
             QDir().mkdir(b.output());  // as a file locked by another program
         },
         [&](Batch& b) {
             return QStringLiteral(
                        "'%1' 是資料夾，不是一般的檔案；程式只寫入一般的檔案，請移除或改名後再試。")
                 .arg(shown(b.output()));
         },
         -1},
        {"the template missing",
         [&](Batch& b) {
             WriteInput(b.options.inputFile, kInputColumns, good);
             QFile::remove(b.dir.file(QStringLiteral("output.dat")));
         },
         [&](Batch& b) {
             return QStringLiteral("找不到範本檔案 '%1'。")
                 .arg(shown(b.dir.file(QStringLiteral("output.dat"))));
         },
         -1},
        {"a template without Memo",
         [&](Batch& b) {
             WriteInput(b.options.inputFile, kInputColumns, good);
             QStringList columns = BatchOutputColumns();
             columns.removeAll(QStringLiteral("Memo"));
             QString error;
             ASSERT_TRUE(WriteWorkbook(b.dir.file(QStringLiteral("output.dat")),
                                       {{QStringLiteral("output"), columns, {}}}, &error));
         },
         [](Batch&) { return QStringLiteral("工作表 'output' 中沒有名為 'Memo' 的欄。"); }, 0},
    };
    const QByteArray earlier = "the results of an earlier run";
    for (const Case& c : cases) {
        Batch b;
        if (c.rowsKept == -2) zytest::WriteBytes(b.output(), earlier);
        c.prepare(b);
        const QString expected = c.message(b);
        b.run.RunBatchAudit();
        ASSERT_EQ(b.desktop.messages.size(), 1) << c.name;
        EXPECT_EQ(b.desktop.messages[0].title, kAppTitle) << c.name;
        EXPECT_EQ(b.desktop.messages[0].text.toStdString(), expected.toStdString()) << c.name;
        EXPECT_EQ(b.desktop.lastStatus(), QStringLiteral("Ready...")) << c.name;  // panel 1 no longer busy
        EXPECT_EQ(b.reports, 0) << c.name;  // the report box keeps its text
        EXPECT_FALSE(b.run.running()) << c.name;
        if (c.rowsKept == -2) EXPECT_EQ(zytest::ReadBytes(b.output()), earlier) << c.name;
        if (c.rowsKept >= 0) {
            QString error;
            const std::optional<Worksheet> out = ReadWorksheet(b.output(), QStringLiteral("output"), &error);
            ASSERT_TRUE(out) << c.name << " " << error.toStdString();
            EXPECT_EQ(out->rows.size(), size_t(c.rowsKept)) << c.name;
        }
    }
}

// A bad number refuses its row alone: the rows before it are those of a run without it, and the
// bad row says which cell to fix.
TEST(BatchRun, RowsBeforeABadNumberAreTheRowsOfAWholeRun)
{
    Batch whole;
    const Cells rows = {{T("新"), T("8471301000"), E(), N(1), N(3500), E(), N(10)},
                        {T("舊"), T("2204210000"), E(), N(2), N(45), T("法國"), N(7)}};
    WriteInput(whole.options.inputFile, kInputColumns, rows);
    whole.run.RunBatchAudit();

    Batch stopped;
    Cells more = rows;
    more.push_back({T("新"), T("6403990090"), E(), N(3), T("eighty"), E(), N(2)});
    more.push_back({T("新"), T("2204210000"), E(), N(4), N(45), E(), T("三雙")});
    WriteInput(stopped.options.inputFile, kInputColumns, more);
    EXPECT_TRUE(stopped.run.RunBatchAudit());
    EXPECT_TRUE(stopped.desktop.messages.isEmpty());
    for (const Cells& out : {FreeXlCells(stopped.output()), zytest::XlrdCells(stopped.output())}) {
        ASSERT_EQ(out.size(), 5u);
        ExpectSameCells(FreeXlCells(whole.output()), Cells(out.begin(), out.begin() + 3), "rows before");
        const size_t gist = size_t(BatchOutputColumns().indexOf(QStringLiteral("Gist_and_Explain")));
        const size_t status = size_t(BatchOutputColumns().indexOf(QStringLiteral("RowStatus")));
        EXPECT_EQ(out[3][gist].text, QStringLiteral("活頁簿 '%1' 第 4 列的 Unitprice 欄不是數字：'eighty'。")
                                         .arg(QDir::toNativeSeparators(stopped.options.inputFile)));
        EXPECT_EQ(out[4][gist].text, QStringLiteral("活頁簿 '%1' 第 5 列的 Number 欄不是數字：'三雙'。")
                                         .arg(QDir::toNativeSeparators(stopped.options.inputFile)));
        EXPECT_EQ(out[3][status].text, QStringLiteral("refused"));
        EXPECT_EQ(out[4][status].text, QStringLiteral("refused"));
    }
    EXPECT_EQ(stopped.run.lastCounts().refusedRows, (QList<int>{4, 5}));
}

// Saving as it goes: what a kill between two rows would leave is a workbook the readers open,
// holding the rows done before the last save, in the order of the finished output.
TEST(BatchRun, WhileRunningTheOutputHoldsTheRowsSavedSoFar)
{
    Batch b;
    b.run.eventsEveryMs = 0;  // events before every row
    b.run.saveEveryMs = 0;    // a save after every row but the first
    WriteInput(b.options.inputFile, kInputColumns, MixedRows());
    std::vector<QByteArray> leftByAKill;
    // Taken where the run lets events in before a row (the progress comes just before); the
    // child's read also lets events in, as often as its pace makes it, so that is not the cue.
    // The first progress is the total, told before the rows.
    const auto progress = b.run.hooks.progress;
    int told = 0;
    b.run.hooks.progress = [&](int done, int total) {
        if (progress) progress(done, total);
        if (told++ > 0 && done < total) leftByAKill.push_back(zytest::ReadBytes(b.output()));
    };
    b.run.RunBatchAudit();
    ASSERT_TRUE(b.desktop.messages.isEmpty()) << b.desktop.messages.first().text.toStdString();

    const Cells whole = FreeXlCells(b.output());
    ASSERT_EQ(whole.size(), 11u);
    ASSERT_EQ(leftByAKill.size(), 10u);
    for (size_t k = 0; k < leftByAKill.size(); ++k) {
        const QString path = b.dir.file(QStringLiteral("killed%1.xls").arg(k));
        zytest::WriteBytes(path, leftByAKill[k]);
        const Cells saved = FreeXlCells(path);
        // Before row k: rows 0 to k-1 done, all of them saved from the second row on.
        const size_t rows = k < 2 ? 0 : k;
        ExpectSameCells(Cells(whole.begin(), whole.begin() + 1 + qsizetype(rows)), saved,
                        "before row " + std::to_string(k));
    }
    ExpectSameCells(Cells(whole.begin(), whole.begin() + 10),
                    zytest::XlrdCells(b.dir.file(QStringLiteral("killed9.xls"))),
                    "xlrd, before the last row");
}

// The optional column Quantity2 reaches the excise; without it the cigarettes' class cannot be told and
// the cell says the excise was not computed.
TEST(BatchRun, SecondQuantityColumnReachesTheExcise)
{
    const QStringList columns = kInputColumns + QStringList{QStringLiteral("Quantity2")};
    const size_t excise = size_t(BatchOutputColumns().indexOf(QStringLiteral("Excise")));
    Batch b;
    WriteInput(b.options.inputFile, columns,
               {{T("新"), T("2402200000"), E(), N(1), N(500), T("美國"), N(100), N(200)},
                {T("新"), T("2402200000"), E(), N(2), N(500), T("美國"), N(100), E()},
                {T("新"), T("2710121000"), E(), N(3), N(6), T("美國"), N(1000), T(" 1400 ")}});
    b.run.RunBatchAudit();
    ASSERT_TRUE(b.desktop.messages.isEmpty()) << b.desktop.messages.first().text.toStdString();
    const Cells out = zytest::XlrdCells(b.output());
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1][excise], N(80909.09));  // 56 % plus 200 000 sticks at 0.003
    EXPECT_EQ(out[2][excise], T("0（未計算）"));
    EXPECT_EQ(out[3][excise], N(2128));  // 1400 litres at 1.52

    Batch bad;
    WriteInput(bad.options.inputFile, columns,
               {{T("新"), T("2402200000"), E(), N(1), N(500), E(), N(100), N(-5)}});
    EXPECT_TRUE(bad.run.RunBatchAudit());
    EXPECT_TRUE(bad.desktop.messages.isEmpty());
    const Cells refused = zytest::XlrdCells(bad.output());
    ASSERT_EQ(refused.size(), 2u);
    const size_t gist = size_t(BatchOutputColumns().indexOf(QStringLiteral("Gist_and_Explain")));
    EXPECT_TRUE(refused[1][gist].text.contains(QStringLiteral("Quantity2 欄不可為負數：'-5'")))
        << refused[1][gist].text.toStdString();
}

// Optional price terms: the unit price is then the terms' price in yuan, with the row's freight and
// insurance; an insurance not given on FOB or C&F is 3 per mille of price and freight, a 0 stays 0.
TEST(BatchRun, PriceTermsColumnsValueTheRow)
{
    const QStringList columns =
        kInputColumns +
        QStringList{QStringLiteral("Terms"), QStringLiteral("Freight"), QStringLiteral("Insurance")};
    const size_t base = size_t(BatchOutputColumns().indexOf(QStringLiteral("Customs_Base")));
    const size_t memo = size_t(BatchOutputColumns().indexOf(QStringLiteral("TaxMemo")));
    const size_t gist = size_t(BatchOutputColumns().indexOf(QStringLiteral("Gist_and_Explain")));
    Batch b;
    WriteInput(b.options.inputFile, columns,
               {{T("新"), T("8471301000"), E(), N(1), N(100), T("德國"), N(10), T("fob"), N(50), E()},
                {T("新"), T("8471301000"), E(), N(2), N(100), T("德國"), N(10), T("FOB"), N(50), N(0)},
                {T("新"), T("8471301000"), E(), N(3), N(100), T("德國"), N(10), T("C&F"), E(), E()},
                {T("新"), T("8471301000"), E(), N(4), N(100.5), T("德國"), N(10), E(), E(), E()},
                {T("新"), T("8471301000"), E(), N(5), N(100), T("德國"), N(10), T("EXW"), E(), E()}});
    ASSERT_TRUE(b.run.RunBatchAudit());
    const Cells out = zytest::XlrdCells(b.output());
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[1][base], N(1053.15));  // (1000 + 50) × 1.003
    EXPECT_TRUE(out[1][memo].text.contains(QStringLiteral("保險費未填，按貨價加運費的3‰計：3.15元")))
        << out[1][memo].text.toStdString();
    EXPECT_EQ(out[2][base], N(1050));
    EXPECT_EQ(out[3][base], N(1003));
    EXPECT_EQ(out[4][base], N(1005));  // no terms: the unit price is the value, to the fen
    EXPECT_TRUE(
        out[5][gist].text.contains(QStringLiteral("Terms 欄不是價格條件（CIF、FOB、C&F、C&I）：'EXW'")))
        << out[5][gist].text.toStdString();
}

TEST(BatchRun, SecondRunIsRefusedAndASingleAuditBetweenRowsLosesNoNote)
{
    Batch b;
    b.run.eventsEveryMs = 0;  // events before every row
    WriteInput(b.options.inputFile, kInputColumns,
               {{T("新"), T("3208901091"), E(), N(1), N(100), E(), N(1)},
                {T("新"), T("2204210000"), E(), N(2), N(45), E(), N(1)},
                {T("新"), T("6403990090"), E(), N(3), N(85.5), E(), N(1)}});
    int calls = 0;
    b.desktop.onEvents = [&] {
        ++calls;
        EXPECT_TRUE(b.run.running());
        if (calls == 2) {
            b.run.RunBatchAudit();  // the user clicks the batch button again
            // and audits a single code, which clears the note flags
            AuditAnswers(b.db, b.records, b.desktop, b.categoryList)
                .AuditCode(QStringLiteral("0101210010"), QStringLiteral("0110一般貿易"), true, true, false,
                           QStringLiteral("美國"));
        }
    };
    b.run.RunBatchAudit();
    EXPECT_GE(calls, 3);
    ASSERT_EQ(b.desktop.messages.size(), 1);
    EXPECT_EQ(b.desktop.messages[0].text, kBatchBusy);
    EXPECT_EQ(FreeXlCells(b.output()).size(), 4u);
    EXPECT_EQ(b.run.lastReport().reportText.count(kNote1Start), 1);
    EXPECT_EQ(b.reports, 1);
    EXPECT_FALSE(b.run.running());
}

TEST(BatchRun, OpenInExcel)
{
    TempFolder dir;
    const QString file = dir.file(QStringLiteral("output.xls"));
    RecordingDesktop missing;
    OpenInExcel(missing, file);
    ASSERT_EQ(missing.messages.size(), 1);
    EXPECT_EQ(missing.messages[0].title, QString());  // the default title
    EXPECT_EQ(missing.messages[0].text,
              QStringLiteral("找不到檔案 '%1'。").arg(QDir::toNativeSeparators(file)));
    EXPECT_TRUE(missing.openedSpreadsheets.isEmpty());

    zytest::WriteBytes(file, "x");
    RecordingDesktop opens;
    OpenInExcel(opens, file);
    EXPECT_TRUE(opens.messages.isEmpty());
    EXPECT_EQ(opens.openedSpreadsheets, QStringList{file});

    RecordingDesktop none;
    none.openSucceeds = false;
    OpenInExcel(none, file);
    ASSERT_EQ(none.messages.size(), 1);
    EXPECT_EQ(none.messages[0].title, kAppTitle);
    EXPECT_EQ(none.messages[0].text,
              QStringLiteral("無法開啟 '%1'。\r\n請檢查是否正確安裝試算表程式（例如 LibreOffice "
                             "Calc 或 Microsoft Excel）")
                  .arg(QDir::toNativeSeparators(file)));
}

struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

ToolRun Zytool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZYTOOL_PATH), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(ZytoolBatch, RunsIntoTheFoldersOutputAndPrintsTheNotice)
{
    Batch b;
    WriteInput(b.options.inputFile, kInputColumns,
               {{T("新"), T("8471301000"), E(), N(2), N(3500), E(), N(10)},
                {T("舊"), T("0101210010"), E(), N(1), N(1000), T("越南"), N(2)}});
    const QStringList global = {QStringLiteral("--folder"), b.dir.path(), QStringLiteral("--db"),
                                zytest::BundledDatabase()};
    const ToolRun r = Zytool(global + QStringList{QStringLiteral("batch"), QStringLiteral("--input"),
                                                  b.options.inputFile, QStringLiteral("--special-zone")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("\r\n") + b.notice() + QStringLiteral("\r\n共 2 列：完成 2 列")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.startsWith(
        QStringLiteral("您好！\r\n您此次操作是成批審核！您要以：0110一般貿易 貿易方式 進口 ！")));

    b.options.specialZone = true;
    const Cells expected = Expected(
        b, {{"1", "0101210010", "越南", false, 2, 1000}, {"2", "8471301000", "美國", true, 10, 3500}},
        b.options);
    ExpectSameCells(expected, FreeXlCells(b.output()), "zytool batch");

    const ToolRun noTax =
        Zytool(global + QStringList{QStringLiteral("batch"), QStringLiteral("--input"), b.options.inputFile,
                                    QStringLiteral("--no-tax"), QStringLiteral("--export"),
                                    QStringLiteral("--trade"), QStringLiteral("0200料件放棄")});
    EXPECT_EQ(noTax.exitCode, 0);
    EXPECT_TRUE(noTax.out.contains(QStringLiteral("您要以：0200料件放棄 貿易方式 出口 ！")));
    EXPECT_EQ(FreeXlCells(b.output())[0].size(), size_t(BatchOutputColumns(false).size()));

    const ToolRun missing = Zytool(global + QStringList{QStringLiteral("batch"), QStringLiteral("--input"),
                                                        b.dir.file(QStringLiteral("none.xls"))});
    EXPECT_EQ(missing.exitCode, 1);  // the run did not complete
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_EQ(missing.err, QStringLiteral("稅則通查助理工具2004: 找不到檔案 '%1'。\n")
                               .arg(QDir::toNativeSeparators(b.dir.file(QStringLiteral("none.xls")))));

    for (const QStringList& bad : {QStringList{QStringLiteral("batch")},
                                   QStringList{QStringLiteral("batch"), QStringLiteral("--input")},
                                   QStringList{QStringLiteral("batch"), QStringLiteral("--input"),
                                               QStringLiteral("a.xls"), QStringLiteral("extra")}}) {
        const ToolRun r2 = Zytool(global + bad);
        EXPECT_EQ(r2.exitCode, 2) << bad.join(' ').toStdString();
        EXPECT_TRUE(r2.err.contains(QStringLiteral("usage: batch --input FILE"))) << r2.err.toStdString();
    }
}

}  // namespace
