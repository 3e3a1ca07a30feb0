#pragma once
// The batch audit run: every row of the user's input workbook is audited (and taxed when
// asked) and written to "output.xls" in the program folder.

#include "core/desktop.h"
#include "core/engine_message.h"
#include "core/records.h"
#include "core/tariff_db.h"
#include "workbook/workbook.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace zy {

// Reads the named sheet of a workbook; nullopt with `error` set.
using SheetReader =
    std::function<std::optional<Worksheet>(const QString& path, const QString& sheet, QString* error)>;

// What the caller of the run supplies: the window, zytool or a test.
struct BatchRunHooks {
    // Step 1: the choices of the run (the options dialog); an empty input file: cancelled.
    std::function<BatchOptions()> askOptions;
    // Panel 2 of the main window's status bar.
    std::function<void(const QString& text)> showContext;
    // Rows done of rows to do: at the start, now and then while rows are processed, at the end.
    std::function<void(int done, int total)> progress;
    // The report box: its text and colour after the run.
    std::function<void(const QString& text, std::uint32_t color)> showReport;
    // What the report box shows before the run: the completion notice follows it when no row
    // builds the run's notice, and the run keeps its colour unless a row is prohibited. None: an
    // empty report in the settings' colour.
    std::function<AuditResult()> earlierReport;
    // The user's input workbook. None: read in a child process through `toolPath`.
    SheetReader readInput;
};

// What a completed run did, for its closing report and for zytool's exit status.
struct BatchCounts {
    QString output;  // the file written
    int rows = 0;    // data rows of the input
    int done = 0;    // audited and written
    int withRemarks = 0;
    QList<int> refusedRows;  // input sheet rows (the header is row 1), in the order done
    QList<int> bannedRows;   // rows that met a prohibition code
};

// The messages of the run that the windows and the tests share.
inline const QString kBatchBusy = QStringLiteral("成批審核正在進行，請等候這次審核完成。");
// Data rows an output sheet holds below its header.
inline constexpr int kBatchMaxRows = 65535;

class BatchAudit {
public:
    // `programFolder`: where the templates are and "output.xls" goes.
    // `display`: the report colour of the settings, read when a run ends.
    BatchAudit(TariffConnection& db, const DisplaySettings& display, Desktop& desktop,
               QueryCursor& categoryList, const QString& programFolder);

    BatchRunHooks hooks;
    // The zytool program that reads the input workbook in a child process; empty: the one
    // beside the running program.
    QString toolPath;
    // Limits of that child.
    int readTimeoutMs = 60000;
    qint64 readMemoryBytes = qint64(2) << 30;
    // While rows are processed the windows repaint and take input this often (not after every
    // row: that would cost more than the rows).
    int eventsEveryMs = 50;
    // The rows done so far are written to "output.xls" this often during a run.
    int saveEveryMs = 10000;

    // The whole run, from the options to the completion notice. A call while a run is processing
    // rows (from a window event handled between rows) shows kBatchBusy and returns. True when
    // the run completed (also an input without rows); false when it was cancelled or stopped.
    bool RunBatchAudit();

    // True from the start of a run (its options dialog) until the run has ended.
    bool running() const { return running_; }
    // The report of the last completed run without its completion notice, in its colour.
    const AuditResult& lastReport() const { return lastReport_; }
    // The counts of the last completed run.
    const BatchCounts& lastCounts() const { return lastCounts_; }

private:
    struct Failure {
        QString description;
    };
    struct Input;
    struct Summary;
    // Steps 4 to 8; false with `failure` set on an error (the message is the caller's).
    bool ProcessRows(const BatchOptions& options, Summary& summary, Failure* failure);
    // The user's input sheet, its columns found and its rows in order; nullopt with `failure` set.
    std::optional<Input> ReadInput(const BatchOptions& options, Failure* failure);
    // Pending window events between rows; the status bar keeps saying that the run goes on.
    void letEventsIn();

    TariffConnection& db_;
    const DisplaySettings& display_;
    Desktop& desktop_;
    QueryCursor& categoryList_;
    QString folder_;  // ends with a separator
    bool running_ = false;
    AuditResult lastReport_;
    BatchCounts lastCounts_;
};

// The closing report's lines after the completion notice: the counts and the first few refused
// and banned rows.
QString BatchCountsText(const BatchCounts& counts);

// Opens a workbook in the spreadsheet application; when none takes it, a message naming the
// file and asking to check the spreadsheet application.
void OpenInExcel(Desktop& desktop, const QString& path);

}  // namespace zy
