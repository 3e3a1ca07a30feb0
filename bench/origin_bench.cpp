// ResolveOrigin on the bundled tariff, once the file's country index is built: a list name, an
// alias, a code, a part of one name, an unknown text and a text of 10,000 characters; and the
// first call on a freshly opened file, which builds the index.

#include "core/origin_resolver.h"
#include "floor.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

QString Text(int which)
{
    switch (which) {
        case 0:
            return QString::fromUtf8("澳大利亞");
        case 1:
            return QString::fromUtf8("澳洲");
        case 2:
            return QStringLiteral("AUS");
        case 3:
            return QString::fromUtf8("尼泊");
        case 4:
            return QString::fromUtf8("火星");
        default:
            return QString(10000, QChar(0x6FB3));
    }
}

void BM_ResolveOrigin(benchmark::State& state)
{
    zy::TariffConnection db;
    if (!db.openFile(zybench::FloorDatabasePath())) {
        state.SkipWithError("no bundled tariff");
        return;
    }
    const QString text = Text(static_cast<int>(state.range(0)));
    zy::ResolveOrigin(db, text);
    zybench::FloorMultiple floor(state);
    for (auto _ : state) benchmark::DoNotOptimize(zy::ResolveOrigin(db, text));
}
// 0 name, 1 alias, 2 code, 3 part of one name, 4 unknown, 5 10,000 characters
BENCHMARK(BM_ResolveOrigin)->DenseRange(0, 5)->ArgName("text");

void BM_ResolveOriginFirstCall(benchmark::State& state)
{
    zybench::FloorMultiple floor(state);
    for (auto _ : state) {
        zy::TariffConnection db;
        if (!db.openFile(zybench::FloorDatabasePath())) {
            state.SkipWithError("no bundled tariff");
            return;
        }
        benchmark::DoNotOptimize(zy::ResolveOrigin(db, QString::fromUtf8("澳洲")));
    }
}
BENCHMARK(BM_ResolveOriginFirstCall)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
