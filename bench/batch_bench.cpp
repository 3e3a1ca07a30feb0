// The batch audit of 10,000 input rows of distinct codes of the bundled tariff, with taxes:
// the whole run (the input read in a child process, every row audited and taxed, the output
// written, the progress and the events between rows) beside the same rows' bare engine calls
// (ComputeTax and AuditBatchRow alone); and the reading of the input in this process, in the
// child, and the writing of the output on their own.

#include "audit/audit_engine.h"
#include "batch/batch_audit.h"
#include "batch/batch_templates.h"
#include "core/recording_desktop.h"
#include "core/tariff_db.h"
#include "floor.h"
#include "tax/tax_engine.h"
#include "workbook/isolated_reader.h"
#include "workbook/workbook_reader.h"
#include "workbook/xls_writer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRows = 10000;

const QString kOrigins[] = {QStringLiteral("美國"),     QStringLiteral("日本"), QStringLiteral("德國"),
                            QStringLiteral("中國香港"), QStringLiteral("韓國"), QStringLiteral("柬埔寨")};
const QString kTrade = QStringLiteral("0110一般貿易");

struct Setup {
    QTemporaryDir dir;
    QString app = QStringLiteral(ZY_APP_DIR);
    zy::TariffConnection db;
    zy::QueryCursor categoryList;
    QString input;
    zy::Worksheet sheet;

    Setup()
    {
        if (!db.openFile(QDir(app).filePath(QStringLiteral("Ftzy41.zyt")))) {
            std::fprintf(stderr, "no bundled tariff in %s\n", ZY_APP_DIR);
            std::exit(1);
        }
        categoryList = db.query(QStringLiteral("select * from list8"));
        QString error;
        zy::WriteBatchTemplates(dir.path(), &error);
        zy::QueryCursor codes =
            db.query(QStringLiteral("select codehs, code_s from zy order by codehs, code_s"));
        sheet = {QStringLiteral("input"), zy::BatchInputColumns(), {}};
        for (int i = 0; i < kRows && !codes.atEnd(); ++i, codes.next()) {
            const QString code = codes.text(QStringLiteral("codehs")) + codes.text(QStringLiteral("code_s"));
            sheet.rows.push_back(
                {zy::WorkbookCell::fromNumber(i + 1), zy::WorkbookCell::fromText(code),
                 zy::WorkbookCell::fromText(kOrigins[i % 6]),
                 zy::WorkbookCell::fromText(i % 3 ? QStringLiteral("新") : QStringLiteral("舊")),
                 zy::WorkbookCell::fromNumber(1 + i % 50), zy::WorkbookCell::fromNumber(10.5 + i % 997)});
        }
        input = QDir(dir.path()).filePath(QStringLiteral("input10000.xls"));
        if (sheet.rows.size() != size_t(kRows) || !zy::WriteWorkbook(input, {sheet}, &error)) {
            std::fprintf(stderr, "cannot make the input: %s\n", error.toUtf8().constData());
            std::exit(1);
        }
    }
};

Setup& TheSetup()
{
    static Setup s;
    return s;
}

zy::IsolatedReadOptions Child()
{
    zy::IsolatedReadOptions o;
    o.tool = QDir(QStringLiteral(ZY_APP_DIR)).filePath(QStringLiteral("zytool"));
    return o;
}

void BM_BatchRun(benchmark::State& state)
{
    Setup& s = TheSetup();
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) {
        zy::Records records;
        zy::RecordingDesktop desktop;
        desktop.liveClock = true;  // the dated rules of today, as a user's run
        const zy::BatchOptions options = {s.input, kTrade, false, true, true, false};
        zy::BatchAudit run(s.db, records.displaySettings, desktop, s.categoryList, s.dir.path());
        run.hooks.askOptions = [&] { return options; };
        run.toolPath = Child().tool;
        int progress = 0;
        run.hooks.progress = [&](int, int) { ++progress; };
        run.RunBatchAudit();
        if (!desktop.messages.isEmpty()) {
            state.SkipWithError(desktop.messages.first().text.toUtf8().constData());
            return;
        }
        state.counters["events"] = desktop.processEventsCalls;
        state.counters["progress"] = progress;
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BatchRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EngineCallsAlone(benchmark::State& state)
{
    Setup& s = TheSetup();
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) {
        zy::RecordingDesktop desktop;
        desktop.liveClock = true;  // the dated rules of today, as a user's run
        zy::AuditEngine audit(s.db, s.categoryList);
        zy::TaxEngine tax(s.db, desktop);
        zy::AuditChoices choices;
        choices.tradeMode = kTrade;
        choices.specialZone = false;
        for (const auto& row : s.sheet.rows) {
            zy::TaxQuery q;
            q.code = row[1].text;
            q.quantity = row[4].number;
            q.unitValue = row[5].number;
            q.origin = row[2].text;
            const zy::TaxOutcome t = tax.ComputeTax(q);
            choices.isNew = row[3].text == QStringLiteral("新");
            choices.origin = row[2].text;
            benchmark::DoNotOptimize(audit.AuditBatchRow(row[1].text, choices, s.input, t.notesText()).gist);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_EngineCallsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadInputInProcess(benchmark::State& state)
{
    Setup& s = TheSetup();
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) {
        QString error;
        benchmark::DoNotOptimize(zy::ReadAnyWorksheet(s.input, QStringLiteral("input"), &error));
    }
}
BENCHMARK(BM_ReadInputInProcess)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ReadInputInChild(benchmark::State& state)
{
    Setup& s = TheSetup();
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) {
        QString error;
        if (!zy::ReadWorksheetIsolated(s.input, QStringLiteral("input"), Child(), &error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
    }
}
BENCHMARK(BM_ReadInputInChild)->Unit(benchmark::kMillisecond)->Iterations(10);

// The child alone, on a one-row workbook: starting the process and the program.
void BM_ChildStartOnly(benchmark::State& state)
{
    Setup& s = TheSetup();
    const QString small = QDir(s.dir.path()).filePath(QStringLiteral("one.xls"));
    QString error;
    zy::WriteWorkbook(small, {{QStringLiteral("input"), zy::BatchInputColumns(), {s.sheet.rows.front()}}},
                      &error);
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(zy::ReadWorksheetIsolated(small, QStringLiteral("input"), Child(), &error));
}
BENCHMARK(BM_ChildStartOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

// Writing the output of the whole run again (after BM_BatchRun has written it) in one go.
void BM_WriteOutput(benchmark::State& state)
{
    Setup& s = TheSetup();
    QString error;
    const std::optional<zy::Worksheet> out = zy::ReadWorksheet(
        QDir(s.dir.path()).filePath(QStringLiteral("output.xls")), QStringLiteral("output"), &error);
    if (!out || out->rows.size() != size_t(kRows)) {
        state.SkipWithError("run BM_BatchRun first");
        return;
    }
    const QString path = QDir(s.dir.path()).filePath(QStringLiteral("written.xls"));
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) benchmark::DoNotOptimize(zy::WriteWorkbook(path, {*out}, &error));
}
BENCHMARK(BM_WriteOutput)->Unit(benchmark::kMillisecond)->Iterations(5);

std::optional<zy::Worksheet> RunOutput(benchmark::State& state)
{
    Setup& s = TheSetup();
    QString error;
    std::optional<zy::Worksheet> out = zy::ReadWorksheet(
        QDir(s.dir.path()).filePath(QStringLiteral("output.xls")), QStringLiteral("output"), &error);
    if (!out || out->rows.size() != size_t(kRows)) {
        state.SkipWithError("run BM_BatchRun first");
        return std::nullopt;
    }
    return out;
}

// The same rows as the run writes them: each encoded as it comes, then one save.
void BM_SpoolOutput(benchmark::State& state)
{
    const std::optional<zy::Worksheet> out = RunOutput(state);
    if (!out) return;
    const QString path = QDir(TheSetup().dir.path()).filePath(QStringLiteral("spooled.xls"));
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) {
        zy::WorkbookSpool spool(out->name, out->columns);
        QString error;
        for (const auto& row : out->rows) spool.append(row, &error);
        benchmark::DoNotOptimize(spool.save(path, &error));
    }
}
BENCHMARK(BM_SpoolOutput)->Unit(benchmark::kMillisecond)->Iterations(5);

// One save of a spool that holds the run's rows: what each save during a run costs.
void BM_SpoolSaveOnly(benchmark::State& state)
{
    const std::optional<zy::Worksheet> out = RunOutput(state);
    if (!out) return;
    const QString path = QDir(TheSetup().dir.path()).filePath(QStringLiteral("spooled.xls"));
    zy::WorkbookSpool spool(out->name, out->columns);
    QString error;
    for (const auto& row : out->rows) spool.append(row, &error);
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) benchmark::DoNotOptimize(spool.save(path, &error));
}
BENCHMARK(BM_SpoolSaveOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    return zybench::RunWithApplication(argc, argv);
}
