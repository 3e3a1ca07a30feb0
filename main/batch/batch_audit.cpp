#include "batch/batch_audit.h"

#include "audit/audit_engine.h"
#include "batch/batch_input_check.h"
#include "batch/batch_lock.h"
#include "batch/batch_templates.h"
#include "core/controlled_goods.h"
#include "core/origin_resolver.h"
#include "core/safe_file.h"
#include "core/tariff_lines.h"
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
#include <limits>
#include <map>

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

// The input columns the run reads, by name; the optional ones may be absent.
enum InputColumn {
    kNo,
    kHsCode,
    kOrigin,
    kStatus,
    kNumber,
    kUnitprice,
    kQuantity2,
    kDeclDate,
    kCompany,
    kTerms,
    kFreight,
    kInsurance,
    kInputColumns
};
const char* const kInputNames[kInputColumns] = {"No",      "HsCode",    "Country_of_Origin", "Status",
                                                "Number",  "Unitprice", "Quantity2",         "DeclDate",
                                                "Company", "Terms",     "Freight",           "Insurance"};
constexpr int kRequiredInputColumns = kQuantity2;

// One input row as the run reads it.
struct RowValues {
    int sheetRow = 0;  // on the input sheet; the header is row 1
    QString no;
    QString code;
    QString origin;
    bool isNew = false;
    double quantity = 0;
    double unitPrice = 0;
    std::optional<double> quantity2;
    QDate declarationDate;  // invalid: today
    QString company;
    // Price terms of the row (Terms, Freight, Insurance, in yuan); without terms the unit price is the
    // customs value of one unit. Insurance absent: not known.
    QString terms;
    double freight = 0;
    std::optional<double> insurance;
    QString shownCode;    // the HsCode column of the output
    QStringList remarks;  // what reading the row changed, for its memo
    QString refusal;      // why the row cannot be done; empty: it can
};

// A code cell can hold no more than a code and its dots; longer text is no code.
constexpr int kMaxCodeText = 64;

// Spreadsheet error values that a formula left in a text cell.
bool IsErrorValue(const QString& text)
{
    return text.startsWith(QLatin1Char('#')) &&
           (text.endsWith(QLatin1Char('!')) || text.endsWith(QLatin1Char('?')) ||
            text == QLatin1String("#N/A"));
}

// The HsCode cell: the code to look up (in `v.code`) and the one to show, or the refusal. A
// spreadsheet that took a code for a number dropped its leading zero: seven digits were an
// eight-digit code, nine a ten-digit one.
QString ReadCode(const WorkbookCell& cell, RowValues& v)
{
    if (cell.type == WorkbookCell::Type::Number) {
        const double n = cell.number;
        if (!(n >= 0) || n != std::trunc(n) || n >= 1e10)
            return QStringLiteral("不是商品編碼：'%1'。").arg(FormatNumber(n));
        QString digits = QString::number(qint64(n));
        if (digits.size() == 7 || digits.size() == 9) {
            const QString restored = QLatin1Char('0') + digits;
            v.remarks
                << QStringLiteral("HsCode 是數字 %1，已補回首位的 0，按 %2 審核。").arg(digits, restored);
            digits = restored;
        }
        v.code = v.shownCode = digits;
        return {};
    }
    QString text = TextOf(cell).trimmed();
    if (text.size() > kMaxCodeText) return QStringLiteral("不是商品編碼：有 %1 個字元。").arg(text.size());
    if (IsErrorValue(text)) return QStringLiteral("不是商品編碼：'%1'。").arg(text);
    // A number turned into text keeps its ".0".
    if (text.endsWith(QLatin1String(".0"))) {
        const QString head = CleanCode(text.chopped(2));
        if (!head.isEmpty() && std::all_of(head.begin(), head.end(), [](QChar c) { return c.isDigit(); }))
            text.chop(2);
    }
    v.shownCode = text;
    v.code = CleanCode(text);
    return {};
}

// A declaration date: a date cell (a day number of the 1900 date system) or a text YYYY-MM-DD.
std::optional<QDate> ReadDate(const WorkbookCell& cell)
{
    if (cell.type == WorkbookCell::Type::Number) {
        // 1 is 1900-01-01; the epoch allows for the leap day the 1900 system counts in error.
        if (!(cell.number >= 61 && cell.number < 2958466)) return std::nullopt;
        return QDate(1899, 12, 30).addDays(qint64(std::floor(cell.number)));
    }
    const QDate day = QDate::fromString(TextOf(cell).trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) return std::nullopt;
    return day;
}

// What the run found for one row.
struct RowOutcome {
    BatchRowAudit audit;
    std::optional<TaxOutcome> tax;
    QString memo;
    std::optional<int> controlledEntries;  // for a row whose code the audit found
    QString originUsed;
    QStringList remarks;     // the row's memo: its input's and its taxes' remarks
    bool noFigures = false;  // the tax cells stay empty
    bool banned = false;     // a prohibition code met
};

QString RowStatusOf(const RowValues& in, const RowOutcome& r)
{
    if (!in.refusal.isEmpty()) return QStringLiteral("refused");
    const bool check =
        !r.audit.found || r.noFigures || r.banned || !r.remarks.isEmpty() || (r.tax && r.tax->failed());
    return check ? QStringLiteral("check") : QStringLiteral("ok");
}

WorkbookCell TaxCell(const RowOutcome& r, BatchValue value)
{
    const TaxOutcome& t = *r.tax;
    // A computation that failed gives no figure: the first tax cell says why, the others stay empty.
    if (t.failed()) {
        if (value != BatchValue::CustomsBase) return {};
        return WorkbookCell::fromText(QStringLiteral("計稅出錯：") + t.messages.first().text);
    }
    // No figure for a code the tariff does not settle: an empty cell adds nothing to a column total.
    if (r.noFigures) return {};
    switch (value) {
        case BatchValue::CustomsBase:
            return NumberCell(t.amounts.customsValue.toDouble());
        case BatchValue::DutyRate:
            return NumberCell(t.result.dutyRate);
        case BatchValue::VatRate:
            return NumberCell(t.result.vatRate);
        case BatchValue::ExciseRate:
            return NumberCell(t.result.exciseRate);
        case BatchValue::Duty:
            // A duty without its specific part says so instead of passing for the whole duty.
            if (!t.dutyNote.isEmpty())
                return WorkbookCell::fromText(FormatNumber(t.result.duty) + t.dutyNote);
            return NumberCell(t.result.duty);
        case BatchValue::Vat:
            // The VAT base holds the duty and the excise: without a part of them the VAT is short as well.
            if (!t.dutyNote.isEmpty()) return WorkbookCell::fromText(FormatNumber(t.result.vat) + t.dutyNote);
            if (t.excise.incomplete())
                return WorkbookCell::fromText(FormatNumber(t.result.vat) + t.excise.totalNote);
            return NumberCell(t.result.vat);
        case BatchValue::Excise:
            // An excise without its specific part says so instead of passing for the whole tax.
            if (t.excise.incomplete())
                return WorkbookCell::fromText(FormatNumber(t.result.excise) + t.excise.totalNote);
            return NumberCell(t.result.excise);
        case BatchValue::RemedyDuty:
            return NumberCell(t.remedyDuty);
        default:
            return {};
    }
}

WorkbookCell CellOf(const RowValues& in, const RowOutcome& r, BatchValue value)
{
    switch (value) {
        case BatchValue::No:
            return WorkbookCell::fromText(in.no);
        case BatchValue::HsCode:
            return WorkbookCell::fromText(in.shownCode);
        case BatchValue::Describe:
            return WorkbookCell::fromText(r.audit.description);
        case BatchValue::Gist:
            return WorkbookCell::fromText(r.audit.gist);
        case BatchValue::Origin:
            return WorkbookCell::fromText(in.origin);
        case BatchValue::Status:
            return WorkbookCell::fromText(in.isNew ? QStringLiteral("新") : QStringLiteral("舊"));
        case BatchValue::Unit:
            return WorkbookCell::fromText(r.audit.unit);
        case BatchValue::Memo:
            return WorkbookCell::fromText(r.memo);
        case BatchValue::ControlledEntries:
            return r.controlledEntries ? WorkbookCell::fromNumber(*r.controlledEntries) : WorkbookCell();
        case BatchValue::OriginUsed:
            return r.originUsed.isEmpty() ? WorkbookCell() : WorkbookCell::fromText(r.originUsed);
        case BatchValue::RowMemo:
            return WorkbookCell::fromText(r.remarks.join(QStringLiteral("\r\n")));
        case BatchValue::RowStatus:
            return WorkbookCell::fromText(RowStatusOf(in, r));
        default:
            return r.tax ? TaxCell(r, value) : WorkbookCell();
    }
}

}  // namespace

struct BatchAudit::Input {
    Worksheet sheet;
    int columns[kInputColumns];  // -1: absent
    std::vector<size_t> order;   // the rows to do, in the order of No
};

// What the rows leave for the completion notice.
struct BatchAudit::Summary {
    QString notice;  // of the last row that built one
    AuditResult flags;
    EngineMessages rowMessages;  // faults of single rows, each once
    int taxFaults = 0;
    BatchCounts counts;
};

BatchAudit::BatchAudit(TariffConnection& db, const DisplaySettings& display, Desktop& desktop,
                       QueryCursor& categoryList, const QString& programFolder)
    : db_(db), display_(display), desktop_(desktop), categoryList_(categoryList), folder_(programFolder)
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

    if (!hooks.askOptions) return false;
    const BatchOptions options = hooks.askOptions();
    desktop_.setStatusText(kRunning);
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
    Summary summary;
    summary.flags.reportColor = display_.text.color;
    if (hooks.earlierReport) {
        const AuditResult earlier = hooks.earlierReport();
        summary.notice = earlier.reportText;
        summary.flags.reportColor = earlier.reportColor;
    }
    if (!ProcessRows(options, summary, &failure)) {
        // The report box is left as it was; panel 1 is no longer busy and panel 2 tells why.
        if (hooks.showContext) hooks.showContext(kStopped);
        desktop_.setStatusText(kReady);
        desktop_.message(kAppTitle, failure.description, MessageIcon::Critical);
        return false;
    }

    const QString output = folder_ + QStringLiteral("output.xls");
    if (options.viewResult) OpenInExcel(desktop_, output);

    // Faults of single rows: each kind once, not a box per row.
    ShowMessages(desktop_, summary.rowMessages);
    QString report = summary.notice;
    if (summary.flags.noteCcc) report += kCrLf + kNote1;
    if (summary.flags.noteUsedMachinery)
        report += kCrLf + AuditEngine(db_, categoryList_).UsedMachineryNote();
    if (summary.flags.noteCccNotInspected) report += kCrLf + kNote3;
    if (summary.taxFaults > 0)
        report += kCrLf + QStringLiteral("有 %1 列計稅出錯，沒有稅款數字，原因見其 Customs_Base 欄。")
                              .arg(summary.taxFaults);
    lastReport_ = summary.flags;
    lastReport_.reportText = report;
    lastCounts_ = summary.counts;
    // The file by its own name: a disk that tells letter case apart has no "OUTPUT.XLS".
    if (hooks.showReport)
        hooks.showReport(report + kCrLf + QStringLiteral("成批審核完成！結果存放在") + Shown(folder_) +
                             QFileInfo(output).fileName() + QStringLiteral("文件中") + kCrLf +
                             BatchCountsText(summary.counts),
                         summary.flags.reportColor);
    desktop_.setStatusText(kReady);
    return true;
}

void BatchAudit::letEventsIn()
{
    desktop_.processEvents();
    // A search or a single audit done meanwhile has said "Ready..."; the run goes on.
    desktop_.setStatusText(kRunning);
}

std::optional<BatchAudit::Input> BatchAudit::ReadInput(const BatchOptions& options, Failure* failure)
{
    auto fail = [&](const QString& description) -> std::optional<Input> {
        failure->description = description;
        return std::nullopt;
    };
    // The user's file: in a child process.
    QString error;
    std::optional<Worksheet> sheet;
    if (hooks.readInput) {
        sheet = hooks.readInput(options.inputFile, QStringLiteral("input"), &error);
    } else {
        IsolatedReadOptions isolated;
        isolated.tool = toolPath.isEmpty() ? ZytoolPath() : toolPath;
        isolated.timeoutMs = readTimeoutMs;
        isolated.memoryBytes = readMemoryBytes;
        isolated.whileWaiting = [this] { letEventsIn(); };
        sheet = ReadWorksheetIsolated(options.inputFile, QStringLiteral("input"), isolated, &error);
    }
    if (!sheet) return fail(error);
    QStringList required;
    for (int c = 0; c < kRequiredInputColumns; ++c) required << QLatin1String(kInputNames[c]);
    const std::optional<std::vector<int>> found = FindColumns(*sheet, required, &error);
    if (!found) return fail(error);

    Input input;
    input.sheet = std::move(*sheet);
    for (int c = 0; c < kInputColumns; ++c)
        input.columns[c] = c < kRequiredInputColumns ? (*found)[size_t(c)]
                                                     : input.sheet.column(QLatin1String(kInputNames[c]));
    // Rows whose every cell is empty are no items (a spreadsheet keeps formatted empty rows).
    const auto& rows = input.sheet.rows;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!std::all_of(rows[i].begin(), rows[i].end(), IsBlank)) input.order.push_back(i);
    // An input the output sheet cannot hold is refused before any row is audited.
    if (input.order.size() > size_t(kBatchMaxRows))
        return fail(
            QStringLiteral("活頁簿 '%1' 有 %2 列資料，超過輸出工作表能存的 %3 列；請分成幾個檔案再成批審核。")
                .arg(Shown(options.inputFile))
                .arg(input.order.size())
                .arg(kBatchMaxRows));
    std::vector<NoKey> keys(rows.size());
    for (size_t i : input.order) keys[i] = NoKey::Of(CellAt(rows[i], input.columns[kNo]));
    std::stable_sort(input.order.begin(), input.order.end(),
                     [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    return input;
}

bool BatchAudit::ProcessRows(const BatchOptions& options, Summary& summary, Failure* failure)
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

    // 5. The input first: a run refused for its input leaves the previous results as they are.
    std::optional<Input> input = ReadInput(options, failure);
    if (!input) return false;
    const auto inputWhere = [&](int sheetRow, const QString& column) {
        return QStringLiteral("活頁簿 '%1' 第 %2 列的 %3 欄")
            .arg(Shown(options.inputFile))
            .arg(sheetRow)
            .arg(column);
    };
    const auto inputColumnName = [&](InputColumn c) { return input->sheet.columns[input->columns[c]]; };

    // 4. The output sheet from its template.
    QString error;
    QByteArray templateBytes;
    {
        QFile source(templatePath);
        if (!QFileInfo(templatePath).isFile() || !source.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("找不到範本檔案 '%1'。").arg(Shown(templatePath)));
        templateBytes = source.readAll();
    }
    if (auto copyError = WriteFileSafely(output, templateBytes)) return fail(*copyError);
    std::optional<Worksheet> sheet = ReadWorksheet(output, QStringLiteral("output"), &error);
    if (!sheet) return fail(error);
    // The columns of the run and where the sheet has them; an optional one it lacks is left out.
    std::vector<const BatchOutputColumn*> columns;
    QStringList required;
    for (const BatchOutputColumn& c : BatchColumns()) {
        if (c.taxed && !options.simulateTax) continue;
        if (c.optional && sheet->column(c.name) < 0) continue;
        columns.push_back(&c);
        required << c.name;
    }
    const std::optional<std::vector<int>> out = FindColumns(*sheet, required, &error);
    if (!out) return fail(error);
    const size_t width = std::max<size_t>(size_t(sheet->columns.size()), 1);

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

    AuditEngine audit(db_, categoryList_);
    TaxEngine tax(db_, desktop_);
    AuditChoices choices;
    choices.tradeMode = options.tradeMode;
    choices.importing = options.importing;
    choices.specialZone = options.specialZone;

    // Formula cells without a result and cells a merged block leaves empty refuse their row.
    const std::vector<int> readColumns(std::begin(input->columns), std::end(input->columns));
    const std::vector<int> mustHave = {input->columns[kHsCode], input->columns[kOrigin],
                                       input->columns[kStatus], input->columns[kNumber],
                                       input->columns[kUnitprice]};

    // 7.1 The row's values; a problem is the row's refusal, with the cell to fix.
    const auto readRow = [&](size_t index, RowValues& v) -> QString {
        const std::vector<WorkbookCell>& row = input->sheet.rows[index];
        v.sheetRow = int(index) + 2;
        const WorkbookCell& noCell = CellAt(row, input->columns[kNo]);
        v.no = IsBlank(noCell) ? QStringLiteral(" ") : TextOf(noCell);
        const WorkbookCell& codeCell = CellAt(row, input->columns[kHsCode]);
        v.shownCode = TextOf(codeCell).trimmed();
        v.origin = TextOf(CellAt(row, input->columns[kOrigin])).trimmed();
        if (v.origin.isEmpty()) v.origin = kDefaultOrigin;
        const QString status = TextOf(CellAt(row, input->columns[kStatus])).trimmed();
        // 7.2
        v.isNew = status.contains(QStringLiteral("新")) ||
                  status.contains(QLatin1String("new"), Qt::CaseInsensitive);
        if (const QStringList problems =
                BatchRowProblems(input->sheet, index, readColumns, mustHave, options.inputFile);
            !problems.isEmpty())
            return problems.join(kCrLf);
        if (const QString problem = ReadCode(codeCell, v); !problem.isEmpty())
            return inputWhere(v.sheetRow, inputColumnName(kHsCode)) + problem;
        for (const InputColumn c : {kNumber, kUnitprice}) {
            const WorkbookCell& cell = CellAt(row, input->columns[c]);
            double value = 0;
            if (cell.type == WorkbookCell::Type::Number) {
                value = cell.number;
            } else if (cell.type == WorkbookCell::Type::Text && !cell.text.trimmed().isEmpty()) {
                const std::optional<double> n = FieldNumber(cell.text);
                if (!n)
                    return inputWhere(v.sheetRow, inputColumnName(c)) +
                           QStringLiteral("不是數字：'%1'。").arg(cell.text.left(kMaxCodeText));
                value = *n;
            }
            if (value < 0)
                return inputWhere(v.sheetRow, inputColumnName(c)) +
                       QStringLiteral("不可為負數：'%1'。").arg(FormatNumber(value));
            (c == kNumber ? v.quantity : v.unitPrice) = value;
        }
        // Optional: the quantity in the second legal unit, for the consumption tax that needs it.
        if (const WorkbookCell& cell = CellAt(row, input->columns[kQuantity2]);
            input->columns[kQuantity2] >= 0 && !IsBlank(cell)) {
            v.quantity2 = cell.type == WorkbookCell::Type::Number ? std::optional<double>(cell.number)
                                                                  : FieldNumber(cell.text);
            if (!v.quantity2 || *v.quantity2 < 0)
                return inputWhere(v.sheetRow, inputColumnName(kQuantity2)) +
                       (!v.quantity2 ? QStringLiteral("不是數字：'%1'。")
                                     : QStringLiteral("不可為負數：'%1'。"))
                           .arg(TextOf(cell).left(kMaxCodeText));
        }
        // Optional: the day of the declaration, for the rates of that day.
        if (const WorkbookCell& cell = CellAt(row, input->columns[kDeclDate]);
            input->columns[kDeclDate] >= 0 && !IsBlank(cell)) {
            const std::optional<QDate> day = ReadDate(cell);
            if (!day)
                return inputWhere(v.sheetRow, inputColumnName(kDeclDate)) +
                       QStringLiteral("不是日期（請填日期或 YYYY-MM-DD）：'%1'。")
                           .arg(TextOf(cell).left(kMaxCodeText));
            v.declarationDate = *day;
        }
        // Optional: the producer or exporter, for the trade remedies that name companies.
        if (input->columns[kCompany] >= 0)
            v.company = TextOf(CellAt(row, input->columns[kCompany])).trimmed();
        // Optional: the price terms, and their freight and insurance for the row's goods.
        if (input->columns[kTerms] >= 0)
            v.terms = TextOf(CellAt(row, input->columns[kTerms])).trimmed().toUpper();
        if (!v.terms.isEmpty()) {
            if (!QStringList{"CIF", "FOB", "C&F", "C&I"}.contains(v.terms))
                return inputWhere(v.sheetRow, inputColumnName(kTerms)) +
                       QStringLiteral("不是價格條件（CIF、FOB、C&F、C&I）：'%1'。")
                           .arg(TextOf(CellAt(row, input->columns[kTerms])).left(kMaxCodeText));
            for (const InputColumn c : {kFreight, kInsurance}) {
                const WorkbookCell& cell = CellAt(row, input->columns[c]);
                if (input->columns[c] < 0 || IsBlank(cell)) continue;
                const std::optional<double> n = cell.type == WorkbookCell::Type::Number
                                                    ? std::optional<double>(cell.number)
                                                    : FieldNumber(cell.text);
                if (!n || *n < 0)
                    return inputWhere(v.sheetRow, inputColumnName(c)) +
                           (!n ? QStringLiteral("不是數字：'%1'。") : QStringLiteral("不可為負數：'%1'。"))
                               .arg(TextOf(cell).left(kMaxCodeText));
                if (c == kFreight)
                    v.freight = *n;
                else
                    v.insurance = *n;
            }
        }
        return {};
    };

    // An eight-digit code taxes as its first ten-digit line; when its lines tax differently the
    // figure would pass for settled. Asked once per eight-digit code.
    std::map<QString, bool> differs;
    const auto ratesDiffer = [&](const TaxQuery& asked) {
        if (asked.code.size() != 8) return false;
        const QString key =
            QStringList{asked.code, asked.origin, asked.declarationDate.toString(Qt::ISODate), asked.company,
                        asked.importing ? QStringLiteral("i") : QStringLiteral("e")}
                .join(QChar(0));
        if (const auto known = differs.find(key); known != differs.end()) return known->second;
        bool result = false;
        QueryCursor lines;
        try {
            lines = FindTariffLines(db_, asked.code, LineMatch::Heading8, QStringLiteral("codehs, code_s"));
        } catch (const DbError&) {
            return false;  // the row's own computation has met and told the fault
        }
        std::optional<TaxResult> first;
        for (; !lines.atEnd() && !result; lines.next()) {
            TaxQuery q = asked;
            q.code = lines.text(QStringLiteral("codehs")) + lines.text(QStringLiteral("code_s"));
            const TaxOutcome t = tax.ComputeTax(q);
            if (!first)
                first = t.result;
            else
                result = t.result.dutyRate != first->dutyRate || t.result.vatRate != first->vatRate ||
                         t.result.exciseRate != first->exciseRate || t.result.duty != first->duty ||
                         t.result.vat != first->vat || t.result.excise != first->excise;
        }
        differs[key] = result;
        return result;
    };

    // 7.4 to 7.6 The row's tax and audit.
    const auto doRow = [&](const RowValues& v) {
        RowOutcome r;
        QString taxNotes;
        r.remarks = v.remarks;
        if (options.simulateTax) {
            TaxQuery q;
            q.code = v.code;
            q.quantity = v.quantity;
            q.quantity2 = v.quantity2;
            q.unitValue = v.unitPrice;
            q.origin = v.origin;
            q.importing = options.importing;
            q.declarationDate = v.declarationDate;
            q.company = v.company;
            if (!v.terms.isEmpty()) {
                // The row's value from its terms, exactly; amounts past the exact range are the engine's
                // to refuse.
                const std::optional<Decimal> price = Decimal::fromDouble(v.unitPrice);
                const std::optional<Decimal> quantity = Decimal::fromDouble(v.quantity);
                const std::optional<Decimal> freight = Decimal::fromDouble(v.freight);
                const std::optional<Decimal> insurance =
                    v.insurance ? Decimal::fromDouble(*v.insurance) : std::optional<Decimal>(Decimal());
                if (price && quantity && freight && insurance) {
                    try {
                        const TermsValue terms =
                            ValueFromTerms(options.importing, v.terms, *price, *quantity, *freight,
                                           v.insurance ? insurance : std::nullopt, Decimal(1));
                        q.value = terms.value;
                        q.insuranceAssumed = terms.insuranceAssumed;
                        if (!quantity->isZero()) q.unitValue = (terms.value / *quantity).toDouble();
                    } catch (const DecimalError&) {
                        q.unitValue = std::numeric_limits<double>::infinity();  // refused by the engine
                    }
                }
            }
            r.tax = tax.ComputeTax(q);
            taxNotes = r.tax->notesText();
            r.remarks += r.tax->allRemarks();
            if (r.tax->excise.incomplete()) r.remarks << QStringLiteral("消費稅未含從量部分，增值稅亦然。");
            if (!r.tax->computed) r.noFigures = true;
            if (r.tax->computed && !r.tax->failed() && ratesDiffer(q)) {
                r.noFigures = true;
                r.remarks << QStringLiteral("此8位編碼下各10位子目的稅率不同，未計稅；請填寫10位編碼。");
            }
        }
        choices.isNew = v.isNew;
        choices.origin = v.origin;
        // The tax remarks are in the row's memo; the run's notice would carry the last row's.
        r.audit = audit.AuditBatchRow(v.code, choices, options.inputFile, QString());
        // The documents' remarks; a row whose documents were not reached keeps its tax remarks.
        r.memo = r.audit.documentsListed ? r.audit.documents.notesText : taxNotes;
        if (r.audit.found)
            r.controlledEntries = ControlledEntryCount(db_, CleanCode(v.code));
        else if (r.tax)
            r.noFigures = true;
        r.banned = r.audit.flags.reportColor == kProhibitedColor;
        try {
            r.originUsed = ResolveOrigin(db_, v.origin).country;
        } catch (const DbError&) {
            // The tax and the audit already told the fault of the country list.
        }
        return r;
    };

    QString failedAppend;  // the output cannot take more: the run stops
    // 7.7 The row's cells, from the column table; a cell the workbook cannot hold names the input
    // cell to fix.
    const auto writeRow = [&](const RowValues& v, const RowOutcome& r) -> QString {
        std::vector<WorkbookCell> cells(width);
        for (size_t c = 0; c < columns.size(); ++c) {
            WorkbookCell& cell = cells[size_t((*out)[c])];
            cell = CellOf(v, r, columns[c]->value);
            const QString problem = CellStorageProblem(cell);
            if (problem.isEmpty()) continue;
            const int source = columns[c]->echoes.isEmpty() ? -1 : input->sheet.column(columns[c]->echoes);
            const QString where = source >= 0 ? inputWhere(v.sheetRow, input->sheet.columns[source])
                                              : QStringLiteral("活頁簿 '%1' 第 %2 列（輸出的 %3 欄）")
                                                    .arg(Shown(options.inputFile))
                                                    .arg(v.sheetRow)
                                                    .arg(columns[c]->name);
            return where + QStringLiteral("：") + problem + QStringLiteral("。");
        }
        QString appendError;
        if (!spool.append(cells, &appendError)) failedAppend = appendError;
        return {};
    };
    // A refused row: what it was read as and why it was not done; a cell the workbook cannot hold
    // stays empty (the message names it).
    const auto writeRefused = [&](const RowValues& v) {
        RowOutcome r;
        r.audit.gist = v.refusal;
        std::vector<WorkbookCell> cells(width);
        for (size_t c = 0; c < columns.size(); ++c) {
            WorkbookCell cell = CellOf(v, r, columns[c]->value);
            if (CellStorageProblem(cell).isEmpty()) cells[size_t((*out)[c])] = cell;
        }
        QString appendError;
        if (!spool.append(cells, &appendError)) failedAppend = appendError;
    };

    const int total = int(input->order.size());
    if (hooks.progress) hooks.progress(0, total);
    QElapsedTimer sinceEvents, sinceSaved;
    int doneRows = 0;
    BatchCounts& counts = summary.counts;
    counts.output = output;
    counts.rows = total;
    for (size_t index : input->order) {
        RowValues values;
        values.refusal = readRow(index, values);

        // 7.3 Now and then, not after every row: repaint, take input, show the progress.
        if (!sinceEvents.isValid() || sinceEvents.elapsed() >= eventsEveryMs) {
            if (hooks.progress) hooks.progress(doneRows, total);
            letEventsIn();
            sinceEvents.start();
        }

        if (values.refusal.isEmpty()) {
            const RowOutcome r = doRow(values);
            EngineMessages messages = r.audit.messages;
            if (r.tax && r.tax->failed()) messages << r.tax->messages;
            for (const EngineMessage& m : messages)
                if (!summary.rowMessages.contains(m)) summary.rowMessages << m;
            // A row the output cannot hold is refused: its notes and colour do not count.
            values.refusal = writeRow(values, r);
            if (values.refusal.isEmpty()) {
                if (r.audit.noticeBuilt) summary.notice = r.audit.notice;
                summary.flags.noteCcc |= r.audit.flags.noteCcc;
                summary.flags.noteUsedMachinery |= r.audit.flags.noteUsedMachinery;
                summary.flags.noteCccNotInspected |= r.audit.flags.noteCccNotInspected;
                if (r.banned) {
                    summary.flags.reportColor = kProhibitedColor;
                    counts.bannedRows << values.sheetRow;
                }
                if (r.tax && r.tax->failed()) ++summary.taxFaults;
                ++counts.done;
                if (!r.remarks.isEmpty()) ++counts.withRemarks;
            }
        }
        if (!values.refusal.isEmpty()) {
            writeRefused(values);
            counts.refusedRows << values.sheetRow;
        }
        if (!failedAppend.isEmpty()) return stop(failedAppend);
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

QString BatchCountsText(const BatchCounts& counts)
{
    const auto firstFew = [](const QList<int>& rows) {
        constexpr int kShown = 5;
        QStringList shown;
        for (int i = 0; i < rows.size() && i < kShown; ++i) shown << QString::number(rows[i]);
        return shown.join(QStringLiteral("、")) + (rows.size() > kShown ? QStringLiteral("……") : QString());
    };
    QString text = QStringLiteral("共 %1 列：完成 %2 列，拒收 %3 列，禁止類 %4 列，有備註 %5 列。")
                       .arg(counts.rows)
                       .arg(counts.done)
                       .arg(counts.refusedRows.size())
                       .arg(counts.bannedRows.size())
                       .arg(counts.withRemarks);
    if (!counts.refusedRows.isEmpty())
        text += kCrLf + QStringLiteral("拒收的列（輸入工作表的列號）：") + firstFew(counts.refusedRows) +
                QStringLiteral("；原因見其 Gist_and_Explain 欄。");
    if (!counts.bannedRows.isEmpty())
        text += kCrLf + QStringLiteral("禁止類的列（輸入工作表的列號）：") + firstFew(counts.bannedRows) +
                QStringLiteral("。");
    return text;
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
