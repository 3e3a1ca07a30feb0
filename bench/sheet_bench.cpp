// The commodity sheet on the bundled tariff: one ten-digit line, and a heading with several
// lines, read and turned into text.

#include "core/recording_desktop.h"
#include "floor.h"
#include "sheet/commodity_sheet.h"

#include <benchmark/benchmark.h>

namespace {

const QString kAppDir = QStringLiteral(ZY_APP_DIR);

void BM_CommoditySheet(benchmark::State& state, const char* code)
{
    zy::TariffConnection db;
    if (!db.open(kAppDir)) {
        state.SkipWithError("no bundled database");
        return;
    }
    zy::RecordingDesktop desktop;
    size_t lines = 0;
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) {
        const auto sheet = zy::SheetEngine(db, desktop).ReadCommoditySheet(QString::fromLatin1(code));
        if (!sheet) {
            state.SkipWithError("code not found");
            return;
        }
        lines = sheet->lines.size();
        benchmark::DoNotOptimize(zy::CommoditySheetText(*sheet));
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK_CAPTURE(BM_CommoditySheet, line_8471301000, "8471301000")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CommoditySheet, heading_52010000, "52010000")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
