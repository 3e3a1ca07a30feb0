// The batch audit of the largest input an .xls sheet holds: 65,535 rows (the codes of the
// bundled tariff in turn), with taxes, from the child's read to the written output. Its
// processor time, the resident memory it leaves and its peak are reported beside the floor.

#include "batch/batch_audit.h"
#include "batch/batch_templates.h"
#include "core/recording_desktop.h"
#include "core/tariff_db.h"
#include "floor.h"
#include "workbook/xls_writer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRows = 65535;

const QString kOrigins[] = {QStringLiteral("美國"),     QStringLiteral("日本"), QStringLiteral("德國"),
                            QStringLiteral("中國香港"), QStringLiteral("韓國"), QStringLiteral("柬埔寨")};

// A figure of /proc/self/status in kilobytes: "VmRSS" (resident now) or "VmHWM" (the peak);
// 0 where there is none.
double StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toDouble();
    return 0;
}

double ResidentKb()
{
    return StatusKb("VmRSS");
}

// Starts the peak over from the resident size now (Linux: "5" to clear_refs).
void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

void BM_BatchRunLargest(benchmark::State& state)
{
    QTemporaryDir dir;
    zy::TariffConnection db;
    if (!db.openFile(QDir(QStringLiteral(ZY_APP_DIR)).filePath(QStringLiteral("Ftzy41.zyt")))) {
        state.SkipWithError("no bundled tariff");
        return;
    }
    zy::QueryCursor categoryList = db.query(QStringLiteral("select * from list8"));
    QString error;
    zy::WriteBatchTemplates(dir.path(), &error);
    const QString input = QDir(dir.path()).filePath(QStringLiteral("input65535.xls"));
    {
        zy::QueryCursor codes =
            db.query(QStringLiteral("select codehs, code_s from zy order by codehs, code_s"));
        zy::Worksheet sheet{QStringLiteral("input"), zy::BatchInputColumns(), {}};
        for (int i = 0; i < kRows; ++i, codes.next()) {
            if (codes.atEnd()) codes.first();
            const QString code = codes.text(QStringLiteral("codehs")) + codes.text(QStringLiteral("code_s"));
            sheet.rows.push_back(
                {zy::WorkbookCell::fromNumber(i + 1), zy::WorkbookCell::fromText(code),
                 zy::WorkbookCell::fromText(kOrigins[i % 6]),
                 zy::WorkbookCell::fromText(i % 3 ? QStringLiteral("新") : QStringLiteral("舊")),
                 zy::WorkbookCell::fromNumber(1 + i % 50), zy::WorkbookCell::fromNumber(10.5 + i % 997)});
        }
        if (!zy::WriteWorkbook(input, {sheet}, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
    }
    const double before = ResidentKb();
    ResetPeak();
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) {
        zy::Records records;
        zy::RecordingDesktop desktop;
        desktop.liveClock = true;  // the dated rules of today, as a user's run
        const zy::BatchOptions options = {input, QStringLiteral("0110一般貿易"), false, true, true, false};
        zy::BatchAudit run(db, records.displaySettings, desktop, categoryList, dir.path());
        run.hooks.askOptions = [&] { return options; };
        run.toolPath = QDir(QStringLiteral(ZY_APP_DIR)).filePath(QStringLiteral("zytool"));
        run.RunBatchAudit();
        if (!desktop.messages.isEmpty()) {
            state.SkipWithError(desktop.messages.first().text.toUtf8().constData());
            return;
        }
    }
    state.counters["rss_growth_kb"] = ResidentKb() - before;
    state.counters["rss_peak_growth_kb"] = StatusKb("VmHWM") - before;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BatchRunLargest)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return zybench::RunWithApplication(argc, argv);
}
