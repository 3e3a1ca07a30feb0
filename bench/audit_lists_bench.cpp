// The lists of the audit window on the bundled tariff: reading the whole code list at
// start-up, and the prefix search that runs on every keystroke in the code box (a prefix
// found near the start, near the end, and one that no code has).

#include "core/audit_lists.h"
#include "floor.h"

#include <benchmark/benchmark.h>

namespace {

const QString kFolder = QStringLiteral(ZY_APP_DIR);

void LoadCodeList(benchmark::State& state)
{
    zy::TariffConnection db;
    if (!db.open(kFolder)) {
        state.SkipWithError("no bundled database");
        return;
    }
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) {
        QStringList codes = zy::LoadCodeList(db);
        benchmark::DoNotOptimize(codes);
        state.counters["codes"] = static_cast<double>(codes.size());
    }
}
BENCHMARK(LoadCodeList)->Unit(benchmark::kMillisecond);

void FindCodePrefix(benchmark::State& state)
{
    zy::TariffConnection db;
    if (!db.open(kFolder)) {
        state.SkipWithError("no bundled database");
        return;
    }
    const QStringList codes = zy::LoadCodeList(db);
    const char* prefixes[] = {"0101", "9706", "9999"};
    const QString prefix = QLatin1String(prefixes[state.range(0)]);
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) benchmark::DoNotOptimize(zy::FindCodePrefix(codes, prefix));
}
BENCHMARK(FindCodePrefix)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
