// The code query window on the bundled tariff: building the catalogue tree, and the code
// and name searches over the combined table and the classification table.

#include "codequery/catalog_tree.h"
#include "codequery/code_search.h"
#include "core/recording_desktop.h"
#include "floor.h"

#include <benchmark/benchmark.h>
#include <QDir>

#ifdef ZY_BENCH_GUI
#include "codequery/code_query_window_ui.h"

#include <QApplication>
#include <QTreeWidget>
#endif

namespace {

const QString kAppDir = QStringLiteral(ZY_APP_DIR);

void BM_CatalogTreeNodes(benchmark::State& state)
{
    zy::TariffConnection db;
    if (!db.open(kAppDir)) {
        state.SkipWithError("no bundled database");
        return;
    }
    size_t nodes = 0;
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) {
        zy::CatalogTree tree = zy::LoadCatalogTree(db);
        nodes = tree.nodes.size();
        benchmark::DoNotOptimize(tree);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_CatalogTreeNodes)->Unit(benchmark::kMillisecond);

#ifdef ZY_BENCH_GUI
// The whole tree as the window builds it: the nodes, then the tree widget.
void BM_CatalogTreeWidget(benchmark::State& state)
{
    zy::TariffConnection db;
    if (!db.open(kAppDir)) {
        state.SkipWithError("no bundled database");
        return;
    }
    QTreeWidget tree;
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) {
        zy::FillCatalogTree(&tree, zy::LoadCatalogTree(db));
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
    state.counters["top level"] = tree.topLevelItemCount();
}
BENCHMARK(BM_CatalogTreeWidget)->Unit(benchmark::kMillisecond);
#endif

// Two texts in turn, so that every search runs its query (a repeated one would not).
void Search(benchmark::State& state, zy::SearchTable table, const QString& a, const QString& b)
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
        zy::SearchCodes(grid, desktop, first ? a : b, table);
        first = !first;
        desktop.statusTexts.clear();
        desktop.messages.clear();
    }
    state.counters["rows"] = grid.rowCount();
}

void BM_NameSearchZy(benchmark::State& state)
{
    Search(state, zy::SearchTable::Zy, QStringLiteral("牛肉"), QStringLiteral("鋼鐵"));
}
BENCHMARK(BM_NameSearchZy)->Unit(benchmark::kMillisecond);

void BM_CodeSearchZy(benchmark::State& state)
{
    Search(state, zy::SearchTable::Zy, QStringLiteral("8471"), QStringLiteral("0101210010"));
}
BENCHMARK(BM_CodeSearchZy)->Unit(benchmark::kMillisecond);

// The widened search as a keystroke runs it (folding, everyday words, English, ranking),
// over all lines of the bundled tariff; each pair alternates so every search queries.
void BM_FoldedSearchSimplified(benchmark::State& state)
{
    Search(state, zy::SearchTable::Zy, QStringLiteral("笔记本电脑"), QStringLiteral("剃須刀"));
}
BENCHMARK(BM_FoldedSearchSimplified)->Unit(benchmark::kMillisecond);

void BM_FoldedSearchShort(benchmark::State& state)
{
    Search(state, zy::SearchTable::Zy, QStringLiteral("茶葉"), QStringLiteral("手机"));
}
BENCHMARK(BM_FoldedSearchShort)->Unit(benchmark::kMillisecond);

void BM_FoldedSearchOneCharacter(benchmark::State& state)
{
    Search(state, zy::SearchTable::Zy, QStringLiteral("机"), QStringLiteral("鋼"));
}
BENCHMARK(BM_FoldedSearchOneCharacter)->Unit(benchmark::kMillisecond);

void BM_EnglishSearch(benchmark::State& state)
{
    Search(state, zy::SearchTable::Zy, QStringLiteral("bicycle"), QStringLiteral("coffee"));
}
BENCHMARK(BM_EnglishSearch)->Unit(benchmark::kMillisecond);

void BM_EnglishSearchCommonWord(benchmark::State& state)
{
    Search(state, zy::SearchTable::Zy, QStringLiteral("parts"), QStringLiteral("machines"));
}
BENCHMARK(BM_EnglishSearchCommonWord)->Unit(benchmark::kMillisecond);

// Odd input: a wildcard that lists every line, and a 10,000-character text.
void BM_SearchOddInput(benchmark::State& state)
{
    Search(state, zy::SearchTable::Zy, QStringLiteral("%"), QString(10000, QChar(0x8336)));
}
BENCHMARK(BM_SearchOddInput)->Unit(benchmark::kMillisecond);

void BM_NameSearchClass1(benchmark::State& state)
{
    Search(state, zy::SearchTable::Class1, QStringLiteral("牛肉"), QStringLiteral("鋼鐵"));
}
BENCHMARK(BM_NameSearchClass1)->Unit(benchmark::kMillisecond);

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
