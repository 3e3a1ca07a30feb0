#pragma once
// The floor every figure is read against: one indexed lookup of a zy row by its ten-digit
// code in bare SQLite (prepared statement, database opened immutable, every column read by
// its type), measured in the same run as the figure. A benchmark that creates a
// `zybench::FloorMultiple` at its start reports "floor_us" (the floor of this run) and
// "x_floor" (its own wall time per iteration as a multiple of that floor) beside its time.
// Including this header registers the floor itself, the same lookup with the database
// opened the default way, and the lookup through the access layer, so that every program's
// output shows them next to its own figures.

#include "core/tariff_db.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace zybench {

inline QString FloorDatabasePath()
{
    return QDir(QStringLiteral(ZY_APP_DIR)).filePath(QStringLiteral("Ftzy41.zyt"));
}

// A bare connection: immutable (no file lock, no cache check per statement) or the default
// read-only open.
class BareDb {
public:
    explicit BareDb(bool immutable)
    {
        const QString path = FloorDatabasePath();
        int rc;
        if (immutable) {
            const QByteArray uri = QUrl::fromLocalFile(QDir(path).absolutePath()).toEncoded() +
                                   QByteArrayLiteral("?immutable=1");
            rc = sqlite3_open_v2(uri.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        } else {
            rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
        }
        if (rc != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~BareDb() { sqlite3_close(db_); }
    BareDb(const BareDb&) = delete;
    BareDb& operator=(const BareDb&) = delete;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Ten-digit codes spread over the tariff, the same for every lookup benchmark.
inline const std::vector<std::pair<std::string, std::string>>& FloorCodes()
{
    static const std::vector<std::pair<std::string, std::string>> codes = [] {
        std::vector<std::pair<std::string, std::string>> v;
        BareDb db(false);
        sqlite3_stmt* s = nullptr;
        if (db.handle() &&
            sqlite3_prepare_v2(
                db.handle(),
                "select codehs, code_s from zy where code_s is not null and rowid % 17 = 0 limit 512", -1, &s,
                nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW)
                v.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                               reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        }
        sqlite3_finalize(s);
        return v;
    }();
    return codes;
}

// One lookup of a zy row in bare SQLite, every column read by its type.
class BareZyLookup {
public:
    explicit BareZyLookup(sqlite3* db)
    {
        if (db)
            sqlite3_prepare_v2(db, "select * from zy where codehs = ? and code_s = ?", -1, &stmt_, nullptr);
    }
    ~BareZyLookup() { sqlite3_finalize(stmt_); }
    BareZyLookup(const BareZyLookup&) = delete;
    BareZyLookup& operator=(const BareZyLookup&) = delete;
    bool ok() const { return stmt_ != nullptr; }

    // Bytes of text plus the numbers read, so that nothing is optimised away.
    double run(const std::pair<std::string, std::string>& code)
    {
        sqlite3_bind_text(stmt_, 1, code.first.data(), int(code.first.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt_, 2, code.second.data(), int(code.second.size()), SQLITE_STATIC);
        double sum = 0;
        while (sqlite3_step(stmt_) == SQLITE_ROW) {
            const int n = sqlite3_column_count(stmt_);
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(stmt_, c)) {
                    case SQLITE_NULL:
                        break;
                    case SQLITE_TEXT:
                        benchmark::DoNotOptimize(sqlite3_column_text(stmt_, c));
                        sum += sqlite3_column_bytes(stmt_, c);
                        break;
                    default:
                        sum += sqlite3_column_double(stmt_, c);
                }
            }
        }
        sqlite3_reset(stmt_);
        return sum;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Wall and processor time (this process) in microseconds.
struct Clock {
    double wall = 0, cpu = 0;
    static Clock now()
    {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        const std::chrono::duration<double, std::micro> wall =
            std::chrono::steady_clock::now().time_since_epoch();
        return {wall.count(), ts.tv_sec * 1e6 + ts.tv_nsec / 1e3};
    }
    Clock operator-(const Clock& o) const { return {wall - o.wall, cpu - o.cpu}; }
};

// The floor of this run in microseconds, wall and processor time: the best of a few rounds of
// lookups over all the codes (measured once, on first use).
inline Clock FloorMicros()
{
    static const Clock floor = [] {
        BareDb db(true);
        BareZyLookup lookup(db.handle());
        const auto& codes = FloorCodes();
        if (!lookup.ok() || codes.empty()) {
            std::fprintf(stderr, "floor: no bundled database\n");
            return Clock{};
        }
        std::vector<double> wall, cpu;
        for (int round = 0; round < 15; ++round) {
            const Clock start = Clock::now();
            int n = 0;
            for (int pass = 0; pass < 8; ++pass)
                for (const auto& code : codes) {
                    benchmark::DoNotOptimize(lookup.run(code));
                    ++n;
                }
            const Clock spent = Clock::now() - start;
            wall.push_back(spent.wall / n);
            cpu.push_back(spent.cpu / n);
        }
        // The quickest round: on a busy machine the others measure the neighbours too.
        return Clock{*std::min_element(wall.begin(), wall.end()), *std::min_element(cpu.begin(), cpu.end())};
    }();
    return floor;
}

// Reports the benchmark's time per iteration as a multiple of the floor: wall time (what a
// user waits, children included) and this process's processor time (steadier on a busy machine).
class FloorMultiple {
public:
    explicit FloorMultiple(benchmark::State& state) : state_(state), floor_(FloorMicros()) {}
    ~FloorMultiple()
    {
        const Clock spent = Clock::now() - start_;
        if (state_.iterations() == 0 || floor_.wall <= 0 || floor_.cpu <= 0) return;
        const double n = double(state_.iterations());
        state_.counters["floor_us"] = floor_.wall;
        state_.counters["x_floor"] = spent.wall / n / floor_.wall;
        state_.counters["floor_cpu_us"] = floor_.cpu;
        state_.counters["x_floor_cpu"] = spent.cpu / n / floor_.cpu;
    }
    FloorMultiple(const FloorMultiple&) = delete;
    FloorMultiple& operator=(const FloorMultiple&) = delete;

private:
    benchmark::State& state_;
    Clock floor_;
    Clock start_ = Clock::now();
};

inline void BareLookup(benchmark::State& state, bool immutable)
{
    BareDb db(immutable);
    BareZyLookup lookup(db.handle());
    const auto& codes = FloorCodes();
    if (!lookup.ok() || codes.empty()) {
        state.SkipWithError("no bundled database");
        return;
    }
    FloorMultiple floor(state);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(lookup.run(codes[i++ % codes.size()]));
}

// The same lookup through the access layer, the way the engines write it.
inline void AccessLayerLookup(benchmark::State& state)
{
    zy::TariffConnection db;
    const auto& codes = FloorCodes();
    if (!db.openFile(FloorDatabasePath()) || codes.empty()) {
        state.SkipWithError("no bundled database");
        return;
    }
    std::vector<std::pair<QString, QString>> qcodes;
    for (const auto& c : codes)
        qcodes.emplace_back(QString::fromStdString(c.first), QString::fromStdString(c.second));
    const QString sql = QStringLiteral("select * from zy where codehs = ? and code_s = ? order by rowid");
    FloorMultiple floor(state);
    size_t i = 0;
    for (auto _ : state) {
        const auto& code = qcodes[i++ % qcodes.size()];
        const zy::QueryCursor row = db.query(sql, {code.first, code.second});
        benchmark::DoNotOptimize(row.text(QStringLiteral("control_ma")));
        benchmark::DoNotOptimize(row.number(QStringLiteral("low_rate")));
    }
}

// Registered by every program that includes this header, ahead of its own benchmarks.
inline const bool kFloorRegistered = [] {
    benchmark::RegisterBenchmark("Floor/bareLookup_immutable", BareLookup, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Floor/bareLookup_default", BareLookup, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Floor/accessLayerLookup", AccessLayerLookup)->Unit(benchmark::kMicrosecond);
    return true;
}();

// main() of a benchmark that starts child processes (QProcess wants an application object).
inline int RunWithApplication(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace zybench
