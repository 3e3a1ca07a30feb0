#include "batch/batch_audit.h"

#include "audit/audit_engine.h"
#include "batch/batch_input_check.h"
#include "batch/batch_lock.h"
#include "batch/batch_templates.h"
#include "core/safe_file.h"
#include "core/text_util.h"
#include "tax/tax_engine.h"
#include "workbook/isolated_reader.h"
#include "workbook/workbook_reader.h"
#include "workbook/xls_writer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace zy {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kRunning = QStringLiteral("正在成批審核，請稍候... ");
const QString kReady = QStringLiteral("Ready...");
const QString kCancelled = QStringLiteral("用戶取消成批審核!");
const QString kStopped = QStringLiteral("成批審核因錯誤停止!");
const QString kDefaultOrigin = QStringLiteral("美國");
const QString kNote1 = QStringLiteral(
    "#1提示：此編碼屬於強制性認證目錄,請查閱該目錄的具體描述,如確屬於該目錄,"
    "進口辦理入境檢驗檢疫時需出示強制性認證證書"
    "或其複印件或免辦證明");
const QString kNote3 = QStringLiteral(
    "#3提示：此編碼屬于<強制性認證目錄>,請查閱該目錄的具體描述,如確屬于該目錄,"
    "進口辦理入境檢驗檢疫時需出示強制性認證"
    "證書或其復印件或<免辦證明>，但此商品并非法定檢驗，所以請準備好上述文件以備用！");

QString TextOf(const WorkbookCell& cell)
{
    switch (cell.type) {
        case WorkbookCell::Type::Text:
            return cell.text;
        case WorkbookCell::Type::Number:
            // Whole numbers (the usual item numbers) print the same either way, much faster.
            if (std::fabs(cell.number) < 1e15 && cell.number == std::trunc(cell.number))
                return QString::number(qint64(cell.number));
            return FormatNumber(cell.number);
        default:
            return {};
    }
}

const WorkbookCell& CellAt(const std::vector<WorkbookCell>& row, int column)
{
    static const WorkbookCell empty;
    return column >= 0 && size_t(column) < row.size() ? row[size_t(column)] : empty;
}

bool IsBlank(const WorkbookCell& cell)
{
    return cell.isEmpty() || (cell.type == WorkbookCell::Type::Text && cell.text.isEmpty());
}

// Rows in ascending order of No: empty cells first, then numbers (texts that are numbers
// count as numbers) in numeric order, then the other texts, letter case ignored; rows with
// the same No keep their order on the sheet.
struct NoKey {
    int rank = 0;
    double number = 0;
    QString text;

    static NoKey Of(const WorkbookCell& cell)
    {
        if (IsBlank(cell)) return {0, 0, {}};
        if (cell.type == WorkbookCell::Type::Number) return {1, cell.number, {}};
        if (const std::optional<double> n = FieldNumber(cell.text)) return {1, *n, {}};
        return {2, 0, cell.text};
    }
    bool operator<(const NoKey& o) const
    {
        if (rank != o.rank) return rank < o.rank;
        if (rank == 1) return number < o.number;
        return text.compare(o.text, Qt::CaseInsensitive) < 0;
    }
};

WorkbookCell NumberCell(double value)
{
    // The workbook holds no infinity; the text says what happened.
    return std::isfinite(value) ? WorkbookCell::fromNumber(value)
                                : WorkbookCell::fromText(FormatNumber(value));
}

// Restores the note flags of the run's rows around anything a window did between rows (a
// single audit clears them).
struct NoteFlags {
    bool ccc = false, usedMachinery = false, cccNotInspected = false;
    void take(const AuditResult& r)
    {
        ccc = r.noteCcc;
        usedMachinery = r.noteUsedMachinery;
        cccNotInspected = r.noteCccNotInspected;
    }
    void put(AuditResult& r) const
    {
        r.noteCcc = ccc;
        r.noteUsedMachinery = usedMachinery;
        r.noteCccNotInspected = cccNotInspected;
    }
};

}  // namespace

BatchAudit::BatchAudit(TariffConnection& db, Records& records, Desktop& desktop, QueryCursor& categoryList,
                       const QString& programFolder)
    : db_(db), records_(records), desktop_(desktop), categoryList_(categoryList), folder_(programFolder)
{
    if (!folder_.endsWith(QLatin1Char('/')) && !folder_.endsWith(QLatin1Char('\\')))
        folder_ += QLatin1Char('/');
}

bool BatchAudit::RunBatchAudit()
{
    if (running_) {
        desktop_.message(kAppTitle, kBatchBusy, MessageIcon::Information);
        return false;
    }
    running_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{running_};

    if (hooks.askOptions) hooks.askOptions();
    desktop_.setStatusText(kRunning);
    const BatchOptions options = records_.batchOptions;
    if (options.inputFile.isEmpty()) {
        if (hooks.showContext) hooks.showContext(kCancelled);
        desktop_.setStatusText(kReady);
        return false;
    }

    // One run per program folder, whichever program runs it.
    BatchRunLock folderLock;
    if (QString busy; !folderLock.acquire(folder_, &busy)) {
        desktop_.message(kAppTitle, busy, MessageIcon::Warning);
        desktop_.setStatusText(kReady);
        return false;
    }

    // Panel 2 no longer tells of an earlier run.
    if (hooks.showContext) hooks.showContext(QString());
    Failure failure;
    if (!ProcessRows(options, &failure)) {
        // Panel 1 keeps its text and the report box is left as it was; panel 2 tells why.
        if (hooks.showContext) hooks.showContext(kStopped);
        desktop_.message(kAppTitle, failure.description, MessageIcon::Critical);
        return false;
    }

    const QString output = folder_ + QStringLiteral("output.xls");
    if (options.viewResult) OpenInExcel(desktop_, output);

    AuditResult& result = records_.auditResult;
    if (result.noteCcc) result.reportText += kCrLf + kNote1;
    if (result.noteUsedMachinery)
        result.reportText += kCrLf + AuditEngine(db_, records_, desktop_, categoryList_).UsedMachineryNote();
    if (result.noteCccNotInspected) result.reportText += kCrLf + kNote3;
    if (hooks.showReport)
        hooks.showReport(result.reportText + kCrLf + QStringLiteral("成批審核完成！結果存放在") +
                             Shown(folder_) + QStringLiteral("OUTPUT.XLS文件中"),
                         result.reportColor);
    desktop_.setStatusText(kReady);
    return true;
}

void BatchAudit::letEventsIn()
{
    desktop_.processEvents();
    // A search or a single audit done meanwhile has said "Ready..."; the run goes on.
    desktop_.setStatusText(kRunning);
}

bool BatchAudit::ProcessRows(const BatchOptions& options, Failure* failure)
{
    auto fail = [&](const QString& description) {
        failure->description = description;
        return false;
    };

    const QString templatePath =
        folder_ + (options.simulateTax ? QStringLiteral("output.dat") : QStringLiteral("outputE.dat"));
    const QString output = folder_ + QStringLiteral("output.xls");

    if (const std::optional<QString> refused = CheckWriteTarget(output)) return fail(*refused);
    // "output.xls" open in a spreadsheet program: its lock file says so, and overwriting
    // the workbook under it would lose what the user sees or is editing.
    for (const QString& lock : {QStringLiteral(".~lock.output.xls#"), QStringLiteral("~$output.xls")}) {
        if (QFileInfo::exists(folder_ + lock))
            return fail(QStringLiteral("輸出檔案 '%1' 已被其他程式鎖定（正在開啟中），請先關閉它再成批審核。")
                            .arg(Shown(output)));
    }

    // 4. A fresh copy of the template, written whole under a temporary name.
    {
        QFile source(templatePath);
        if (!QFileInfo(templatePath).isFile() || !source.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("找不到範本檔案 '%1'。").arg(Shown(templatePath)));
        if (auto copyError = WriteFileSafely(output, source.readAll())) return fail(*copyError);
    }

    // 5. The input sheet (the user's file: in a child process), then the output sheet.
    QString error;
    std::optional<Worksheet> input;
    if (hooks.readInput) {
        input = hooks.readInput(options.inputFile, QStringLiteral("input"), &error);
    } else {
        IsolatedReadOptions isolated;
        isolated.tool = toolPath.isEmpty() ? ZytoolPath() : toolPath;
        isolated.timeoutMs = readTimeoutMs;
        isolated.memoryBytes = readMemoryBytes;
        isolated.whileWaiting = [this] { letEventsIn(); };
        input = ReadWorksheetIsolated(options.inputFile, QStringLiteral("input"), isolated, &error);
    }
    if (!input) return fail(error);
    const std::optional<std::vector<int>> in =
        FindColumns(*input,
                    {QStringLiteral("No"), QStringLiteral("HsCode"), QStringLiteral("Country_of_Origin"),
                     QStringLiteral("Status"), QStringLiteral("Number"), QStringLiteral("Unitprice")},
                    &error);
    if (!in) return fail(error);
    enum { kNo, kHsCode, kOrigin, kStatus, kNumber, kUnitprice };
    // Optional: the quantity in the second legal unit, for the consumption tax that needs it.
    const int quantity2Column = input->column(QStringLiteral("Quantity2"));

    // Rows whose every cell is empty are no items (a spreadsheet keeps formatted empty rows).
    std::vector<size_t> order;
    for (size_t i = 0; i < input->rows.size(); ++i)
        if (!std::all_of(input->rows[i].begin(), input->rows[i].end(), IsBlank)) order.push_back(i);
    // An input the output sheet cannot hold is refused before any row is audited.
    if (order.size() > size_t(kBatchMaxRows))
        return fail(
            QStringLiteral("活頁簿 '%1' 有 %2 列資料，超過輸出工作表能存的 %3 列；請分成幾個檔案再成批審核。")
                .arg(Shown(options.inputFile))
                .arg(order.size())
                .arg(kBatchMaxRows));

    // Formula cells without a result and cells a merged block leaves empty refuse the input.
    QStringList problems;
    std::vector<int> readColumns = *in;
    readColumns.push_back(quantity2Column);
    for (size_t i : order)
        problems += BatchRowProblems(
            *input, i, readColumns,
            {(*in)[kHsCode], (*in)[kOrigin], (*in)[kStatus], (*in)[kNumber], (*in)[kUnitprice]},
            options.inputFile);
    if (!problems.isEmpty()) return fail(BatchInputRefusal(problems));

    std::optional<Worksheet> sheet = ReadWorksheet(output, QStringLiteral("output"), &error);
    if (!sheet) return fail(error);
    QStringList outputColumns = BatchOutputColumns();
    if (!options.simulateTax) outputColumns = outputColumns.mid(0, kBatchOutputColumnsWithoutTax);
    const std::optional<std::vector<int>> out = FindColumns(*sheet, outputColumns, &error);
    if (!out) return fail(error);
    const size_t width = std::max<size_t>(size_t(sheet->columns.size()), 1);

    std::vector<NoKey> keys(input->rows.size());
    for (size_t i : order) keys[i] = NoKey::Of(CellAt(input->rows[i], (*in)[kNo]));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });

    // Rows are encoded into the output as they are done, not held; the rows already done are
    // written also when a later row stops the run.
    WorkbookSpool spool(sheet->name, sheet->columns);
    for (const std::vector<WorkbookCell>& row : sheet->rows)
        if (!spool.append(row, &error)) return fail(error);
    sheet.reset();
    auto save = [&]() -> QString {
        QString writeError;
        return spool.save(output, &writeError) ? QString() : writeError;
    };
    auto stop = [&](const QString& description) {
        const QString writeError = save();
        return fail(writeError.isEmpty() ? description : description + kCrLf + writeError);
    };

    AuditEngine audit(db_, records_, desktop_, categoryList_);
    TaxEngine tax(db_, records_, desktop_);
    DocumentLists& lists = records_.documentLists;

    // 6.
    NoteFlags notes;
    notes.put(records_.auditResult);

    const int total = int(order.size());
    if (hooks.progress) hooks.progress(0, total);
    QElapsedTimer sinceEvents, sinceSaved;
    int doneRows = 0;
    for (size_t index : order) {
        // 7.1 The row's values.
        const std::vector<WorkbookCell>& row = input->rows[index];
        const int sheetRow = int(index) + 2;  // the header is row 1
        const WorkbookCell& noCell = CellAt(row, (*in)[kNo]);
        const QString no = IsBlank(noCell) ? QStringLiteral(" ") : TextOf(noCell);
        const QString code = TextOf(CellAt(row, (*in)[kHsCode])).trimmed();
        QString origin = TextOf(CellAt(row, (*in)[kOrigin])).trimmed();
        if (origin.isEmpty()) origin = kDefaultOrigin;
        const QString status = TextOf(CellAt(row, (*in)[kStatus])).trimmed();
        double values[2] = {0, 0};
        const int numberColumns[2] = {kNumber, kUnitprice};
        for (int i = 0; i < 2; ++i) {
            const WorkbookCell& cell = CellAt(row, (*in)[numberColumns[i]]);
            if (cell.type == WorkbookCell::Type::Number) {
                values[i] = cell.number;
            } else if (cell.type == WorkbookCell::Type::Text && !cell.text.trimmed().isEmpty()) {
                const std::optional<double> n = FieldNumber(cell.text);
                if (!n)
                    return stop(QStringLiteral("活頁簿 '%1' 第 %2 列的 %3 欄不是數字：'%4'。")
                                    .arg(Shown(options.inputFile))
                                    .arg(sheetRow)
                                    .arg(input->columns[(*in)[numberColumns[i]]], cell.text));
                values[i] = *n;
            }
        }
        const double quantity = values[0];
        const double unitPrice = values[1];
        std::optional<double> quantity2;
        if (const WorkbookCell& cell = CellAt(row, quantity2Column); quantity2Column >= 0 && !IsBlank(cell)) {
            quantity2 = cell.type == WorkbookCell::Type::Number ? std::optional<double>(cell.number)
                                                                : FieldNumber(cell.text);
            const QString problem =
                !quantity2       ? QStringLiteral("活頁簿 '%1' 第 %2 列的 %3 欄不是數字：'%4'。")
                : *quantity2 < 0 ? QStringLiteral("活頁簿 '%1' 第 %2 列的 %3 欄不可為負數：'%4'。")
                                 : QString();
            if (!problem.isEmpty())
                return stop(problem.arg(Shown(options.inputFile))
                                .arg(sheetRow)
                                .arg(input->columns[quantity2Column], TextOf(cell)));
        }
        // 7.2
        const bool isNew = status.contains(QStringLiteral("新")) ||
                           status.contains(QLatin1String("new"), Qt::CaseInsensitive);

        // 7.3 Now and then, not after every row: repaint, take input, show the progress.
        if (!sinceEvents.isValid() || sinceEvents.elapsed() >= eventsEveryMs) {
            if (hooks.progress) hooks.progress(doneRows, total);
            letEventsIn();
            sinceEvents.start();
            notes.put(records_.auditResult);
        }

        // 7.4 to 7.6
        lists.notesText.clear();
        if (options.simulateTax)
            tax.ComputeTax(code, quantity, unitPrice, origin, options.importing, quantity2);
        const QString gist = audit.AuditBatchRow(code, options.tradeMode, isNew, options.importing,
                                                 options.specialZone, origin);
        notes.take(records_.auditResult);

        // 7.7
        std::vector<WorkbookCell> cells(width);
        const QString texts[kBatchOutputColumnsWithoutTax] = {
            no,
            code,
            records_.batchRowResult.description,
            gist,
            origin,
            isNew ? QStringLiteral("新") : QStringLiteral("舊"),
            records_.batchRowResult.unit,
            lists.notesText};
        for (int c = 0; c < kBatchOutputColumnsWithoutTax; ++c)
            cells[size_t((*out)[c])] = WorkbookCell::fromText(texts[c]);
        if (options.simulateTax) {
            const TaxResult& t = records_.taxResult;
            const double numbers[] = {RoundHalfEven(quantity * unitPrice, 0),
                                      t.dutyRate,
                                      t.vatRate,
                                      t.exciseRate,
                                      t.duty,
                                      t.vat,
                                      t.excise};
            for (int c = 0; c < 7; ++c)
                cells[size_t((*out)[kBatchOutputColumnsWithoutTax + c])] = NumberCell(numbers[c]);
            // An excise without its specific part says so instead of passing for the whole tax.
            if (tax.lastExcise().incomplete())
                cells[size_t((*out)[kBatchOutputColumnsWithoutTax + 6])] =
                    WorkbookCell::fromText(FormatNumber(t.excise) + tax.lastExcise().totalNote);
        }
        // A cell the workbook cannot hold stops the run here, naming the input cell to fix;
        // the rows before it are written.
        for (int c = 0; c < outputColumns.size(); ++c) {
            const QString problem = CellStorageProblem(cells[size_t((*out)[c])]);
            if (problem.isEmpty()) continue;
            const int source = c == 0 ? kNo : c == 1 ? kHsCode : c == 4 ? kOrigin : -1;
            const QString where = source >= 0 ? QStringLiteral("活頁簿 '%1' 第 %2 列的 %3 欄")
                                                    .arg(Shown(options.inputFile))
                                                    .arg(sheetRow)
                                                    .arg(input->columns[(*in)[source]])
                                              : QStringLiteral("活頁簿 '%1' 第 %2 列（輸出的 %3 欄）")
                                                    .arg(Shown(options.inputFile))
                                                    .arg(sheetRow)
                                                    .arg(outputColumns[c]);
            return stop(where + QStringLiteral("：") + problem + QStringLiteral("。"));
        }
        if (QString appendError; !spool.append(cells, &appendError)) return stop(appendError);
        ++doneRows;
        // Now and then the rows so far go to disk, so a run that is killed keeps them.
        if (!sinceSaved.isValid()) {
            sinceSaved.start();
        } else if (sinceSaved.elapsed() >= saveEveryMs) {
            const QString writeError = save();
            if (!writeError.isEmpty()) return fail(writeError);
            sinceSaved.start();
        }
    }
    if (hooks.progress) hooks.progress(doneRows, total);

    // 8.
    const QString writeError = save();
    if (!writeError.isEmpty()) return fail(writeError);
    return true;
}

void OpenInExcel(Desktop& desktop, const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        desktop.message(QString(), QStringLiteral("找不到檔案 '%1'。").arg(Shown(path)),
                        MessageIcon::Warning);
        return;
    }
    if (!desktop.openInSpreadsheet(path))
        desktop.message(
            kAppTitle,
            QStringLiteral("無法開啟 '%1'。").arg(Shown(path)) + kCrLf +
                QStringLiteral("請檢查是否正確安裝試算表程式（例如 LibreOffice Calc 或 Microsoft Excel）"),
            MessageIcon::Warning);
}

}  // namespace zy
