// AuditCode on the bundled tariff, beside the bare SQLite lookups the same audit runs:
// the zy lookup, then the trade mode row, the wood-packaging country and the country
// notices, which all lines of one report share ("once"), or again for every line ("perLine":
// what the audit would cost if the lines did not share them).

#include "audit/audit_engine.h"
#include "core/recording_desktop.h"
#include "floor.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>

#include <string>

namespace {

const QString kFolder = QStringLiteral(ZY_APP_DIR);

struct Form {
    const char* code;
    const char* sql;
    int params;  // heading, sub-code
};
// One ten-digit line, an eight-digit heading with six sub-codes, a four-digit heading of 50 lines.
const Form kForms[] = {
    {"8471301000", "select * from zy where codehs = ? and code_s = ?", 2},
    {"84135020", "select * from zy where codehs = ?", 1},
    {"8479", "select * from zy where codehs like ?", 1},
};

void AuditCode(benchmark::State& state)
{
    const Form& form = kForms[state.range(0)];
    zy::TariffConnection db;
    if (!db.open(kFolder)) {
        state.SkipWithError("no bundled database");
        return;
    }
    zy::RecordingDesktop desktop;
    zy::QueryCursor categoryList = db.query(QStringLiteral("select * from list8"));
    zy::AuditEngine engine(db, categoryList);
    const QString code = QString::fromLatin1(form.code);
    const zy::AuditChoices choices;  // 0110一般貿易, new, import, special zone, 美國
    zy::AuditReport report;
    zybench::FloorMultiple floorMultiple(state);
    for (auto _ : state) {
        report = zy::AuditAndTell(engine, desktop, code, choices, 0);
        benchmark::DoNotOptimize(report.reportText.data());
        desktop.statusTexts.clear();
    }
    if (!desktop.messages.isEmpty()) state.SkipWithError("the audit reported a message");
    state.counters["lines"] = static_cast<double>(report.reportText.count(QStringLiteral(":)")));
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int i, const std::string& v)
    {
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    // Steps through every row, reading each column as text; returns the value of `column` in the first row.
    std::string run(int column = -1, int* rows = nullptr)
    {
        std::string first;
        int n = 0;
        while (sqlite3_step(stmt_) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt_); ++c) {
                const unsigned char* t = sqlite3_column_text(stmt_, c);
                if (n == 0 && c == column && t) first = reinterpret_cast<const char*>(t);
            }
            ++n;
        }
        sqlite3_reset(stmt_);
        if (rows) *rows = n;
        return first;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

void BareLookups(benchmark::State& state, bool perLine)
{
    const Form& form = kForms[state.range(0)];
    sqlite3* db = nullptr;
    const std::string path = QDir(kFolder).filePath(QStringLiteral("Ftzy41.zyt")).toStdString();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("no bundled database");
        return;
    }
    {
        Statement zy(db, form.sql);
        Statement dzb(db, "select import, export from dzb where code = ? and area = ?");
        Statement ciqlice(db, "select co from Ciqlice where co = ?");
        Statement origin8(db, "select code, txt from origin8 where co like ?");
        const std::string code = form.code;
        const std::string country = "美國";
        zybench::FloorMultiple floorMultiple(state);
        for (auto _ : state) {
            if (form.params == 2) {
                zy.bind(1, code.substr(0, 8));
                zy.bind(2, code.substr(8));
            } else {
                zy.bind(1, code.size() < 8 ? code + "%" : code);
            }
            int lines = 0;
            zy.run(-1, &lines);
            for (int i = 0; i < (perLine ? lines : 1); ++i) {
                dzb.bind(1, "0110");
                dzb.bind(2, "1");
                benchmark::DoNotOptimize(dzb.run(0));
                ciqlice.bind(1, country);
                benchmark::DoNotOptimize(ciqlice.run(0));
                origin8.bind(1, "%" + country + "%");
                benchmark::DoNotOptimize(origin8.run(0));
            }
        }
    }
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(AuditCode)->DenseRange(0, 2)->ArgName("form")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BareLookups, once, false)->DenseRange(0, 2)->ArgName("form")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BareLookups, perLine, true)
    ->DenseRange(0, 2)
    ->ArgName("form")
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
