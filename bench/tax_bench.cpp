// ComputeTax for a line without rate families and for a line with three, beside the bare
// SQLite lookups the same computation needs: the country row, the zy row and one row per
// family. Runs on the bundled tariff, or on the test fixture when there is none.

#include "core/recording_desktop.h"
#include "core/tariff_build.h"
#include "floor.h"
#include "tax/tax_engine.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

struct Line {
    const char* code;  // ten digits
    const char* origin;
    // The family lookups: table, key column, prefix match (otherwise equality).
    struct Lookup {
        const char* table;
        const char* key;
        bool prefix;
    };
    std::vector<Lookup> families;
};

struct Tariff {
    QString folder;
    Line lines[3];
};

// The bundled tariff: a plain line from the United States; a Cambodian line with the
// temporary rate, the special preferential rate and the ASEAN rate; an American line with the
// temporary rate and the compound duty (both matched by the code's prefix).
const Line kBundled[3] = {
    {"0101210010", "美國", {}},
    {"0106121100",
     "柬埔寨",
     {{"temptax", "codehs", true}, {"tehui", "code", false}, {"dmOTHER", "code", false}}},
    {"4001210000", "美國", {{"temptax", "codehs", true}, {"doubletax", "codehs", true}}},
};
// The fixture: temporary, specific and compound duties on one line; from Japan (general
// rates) without the temporary rate.
const Line kFixture[3] = {
    {"0101000000", "美國", {}},
    {"0909000000",
     "美國",
     {{"temptax", "codehs", true}, {"numbertax", "codehs", true}, {"doubletax", "codehs", true}}},
    {"0909000000", "日本", {{"numbertax", "codehs", true}, {"doubletax", "codehs", true}}},
};

const Tariff& TheTariff()
{
    static QTemporaryDir temp;
    static const Tariff tariff = [] {
        const QString bundled = QStringLiteral(ZY_APP_DIR);
        if (QFileInfo(QDir(bundled).filePath(QStringLiteral("Ftzy41.zyt"))).isFile())
            return Tariff{bundled, {kBundled[0], kBundled[1], kBundled[2]}};
        const QString fixture =
            QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../tests/fixtures/tax"));
        zy::BuildTariffDatabase(fixture, QDir(temp.path()).filePath(QStringLiteral("Ftzy41.zyt")));
        return Tariff{temp.path(), {kFixture[0], kFixture[1], kFixture[2]}};
    }();
    return tariff;
}

void ComputeTax(benchmark::State& state)
{
    const Tariff& tariff = TheTariff();
    const Line& line = tariff.lines[state.range(0)];
    zy::TariffConnection db;
    if (!db.open(tariff.folder)) {
        state.SkipWithError("no tariff database");
        return;
    }
    zy::RecordingDesktop desktop;
    desktop.liveClock = true;  // the dated rules of today, as a user's run
    zy::TaxEngine engine(db, desktop);
    zy::TaxQuery query;
    query.code = QString::fromUtf8(line.code);
    query.origin = QString::fromUtf8(line.origin);
    query.quantity = 10;
    query.unitValue = 1000;
    zy::TaxOutcome outcome;
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) {
        outcome = engine.ComputeTax(query);
        benchmark::DoNotOptimize(outcome.result.vat);
    }
    if (outcome.failed()) state.SkipWithError("the engine reported a message");
    state.SetLabel(outcome.notesText().toStdString());
}

// A first row read column by column, as the engine needs it.
double ReadFirstRow(SQLite::Statement& stmt)
{
    double sum = 0;
    if (stmt.executeStep())
        for (int c = 0; c < stmt.getColumnCount(); ++c) sum += stmt.getColumn(c).getDouble();
    stmt.reset();
    return sum;
}

void BareLookups(benchmark::State& state)
{
    const Tariff& tariff = TheTariff();
    const Line& line = tariff.lines[state.range(0)];
    SQLite::Database db(QDir(tariff.folder).filePath(QStringLiteral("Ftzy41.zyt")).toStdString(),
                        SQLite::OPEN_READONLY);
    SQLite::Statement country(db, "select high from country1 where namech like ? limit 1");
    SQLite::Statement zy(db,
                         "select LOW_RATE, high_rate, tax_rate, reg_rate, addmark, out_rate from zy "
                         "where codehs = ? and code_s = ? limit 2");
    std::vector<std::unique_ptr<SQLite::Statement>> families;
    for (const Line::Lookup& f : line.families)
        families.push_back(std::make_unique<SQLite::Statement>(
            db, std::string("select * from ") + f.table + " where " + f.key +
                    (f.prefix ? " like ? limit 1" : " = ? limit 1")));
    const std::string code = line.code;
    const std::string likeOrigin = std::string("%") + line.origin + "%";
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) {
        country.bind(1, likeOrigin);
        benchmark::DoNotOptimize(ReadFirstRow(country));
        zy.bind(1, code.substr(0, 8));
        zy.bind(2, code.substr(8));
        benchmark::DoNotOptimize(ReadFirstRow(zy));
        for (size_t i = 0; i < families.size(); ++i) {
            families[i]->bind(1, line.families[i].prefix ? code + "%" : code);
            benchmark::DoNotOptimize(ReadFirstRow(*families[i]));
        }
    }
}

}  // namespace

BENCHMARK(ComputeTax)->DenseRange(0, 2)->ArgName("families3")->Unit(benchmark::kMicrosecond);
BENCHMARK(BareLookups)->DenseRange(0, 2)->ArgName("families3")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
