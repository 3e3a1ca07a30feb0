// The export rebate query on the bundled tariff: by name, by code, both, and the window
// filling its grid with a large result.

#include "core/recording_desktop.h"
#include "rebate/rebate_query.h"

#include <benchmark/benchmark.h>
#include <QDir>

#ifdef ZY_BENCH_GUI
#include "core/app_context.h"
#include "floor.h"
#include "rebate/rebate_window_ui.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#endif

namespace {

const QString kAppDir = QStringLiteral(ZY_APP_DIR);

struct Boxes {
    QString code;
    QString name;
};

// Two queries in turn, so that every round runs one (a repeated query would not).
void Query(benchmark::State& state, const Boxes& a, const Boxes& b)
{
    zy::BoundQueryGrid grid;
    if (!grid.openFile(QDir(kAppDir).filePath(QStringLiteral("Ftzy41.zyt")))) {
        state.SkipWithError("no bundled database");
        return;
    }
    zy::RecordingDesktop desktop;
    bool first = true;
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) {
        const Boxes& q = first ? a : b;
        zy::RunRebateQuery(grid, desktop, q.code, q.name);
        first = !first;
        desktop.messages.clear();
    }
    state.counters["rows"] = grid.rowCount();
}

void BM_RebateByName(benchmark::State& state)
{
    Query(state, {{}, QStringLiteral("鋼鐵")}, {{}, QStringLiteral("電腦")});
}
BENCHMARK(BM_RebateByName)->Unit(benchmark::kMillisecond);

void BM_RebateByCode(benchmark::State& state)
{
    Query(state, {QStringLiteral("8471"), {}}, {QStringLiteral("72.08"), {}});
}
BENCHMARK(BM_RebateByCode)->Unit(benchmark::kMillisecond);

void BM_RebateByCodeAndName(benchmark::State& state)
{
    Query(state, {QStringLiteral("72"), QStringLiteral("鋼鐵")},
          {QStringLiteral("84"), QStringLiteral("機")});
}
BENCHMARK(BM_RebateByCodeAndName)->Unit(benchmark::kMillisecond);

// The largest results a one-digit code gives.
void BM_RebateOneDigitCode(benchmark::State& state)
{
    Query(state, {QStringLiteral("8"), {}}, {QStringLiteral("2"), {}});
}
BENCHMARK(BM_RebateOneDigitCode)->Unit(benchmark::kMillisecond);

#ifdef ZY_BENCH_GUI
// The window's query with its columns, on the largest results.
void BM_RebateWindowOneDigitCode(benchmark::State& state)
{
    QTemporaryDir folder;  // the settings file of the column widths
    if (!QFile::copy(QDir(kAppDir).filePath(QStringLiteral("Ftzy41.zyt")),
                     folder.filePath(QStringLiteral("Ftzy41.zyt")))) {
        state.SkipWithError("no bundled database");
        return;
    }
    zy::AppContext app;
    zy::RecordingDesktop desktop;
    app.programFolder = folder.path() + QLatin1Char('/');
    app.desktop = &desktop;
    zy::FrmTs window(app);
    window.load();
    window.show();
    bool first = true;
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) {
        window.txtHs()->setText(first ? QStringLiteral("8") : QStringLiteral("2"));
        window.runRebateQuery();
        QApplication::processEvents();
        first = !first;
    }
    state.counters["rows"] = window.gridSource()->rowCount();
}
BENCHMARK(BM_RebateWindowOneDigitCode)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv)
{
#ifdef ZY_BENCH_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
