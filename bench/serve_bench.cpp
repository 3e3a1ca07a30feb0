// zytool serve under load: clients on several threads, each with one kept-alive connection,
// ask GET /v1/tax for the same line for a few seconds; requests a second and latency
// percentiles, beside the engine's own ComputeTax for that line in this process.
// Everything talks to 127.0.0.1; each run is bounded in requests and time.

#include "core/recording_desktop.h"
#include "floor.h"
#include "json_answers.h"
#include "tax/tax_engine.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kSeconds = 4;                  // each load run
constexpr int kMaxRequestsPerClient = 100'000;  // and at most this many per client
const char* const kTarget = "/v1/tax/8471301000?quantity=1&unit-value=100&origin=%E6%97%A5%E6%9C%AC";

// zytool serve on a free port of 127.0.0.1 for the whole program.
class Service {
public:
    Service()
    {
        const QString app = QStringLiteral(ZY_APP_DIR);
        proc_.start(QDir(app).filePath(QStringLiteral("zytool")),
                    {QStringLiteral("--folder"), app, QStringLiteral("serve"), QStringLiteral("--listen"),
                     QStringLiteral("127.0.0.1:0")});
        if (!proc_.waitForStarted(10'000)) return;
        while (!proc_.canReadLine() && proc_.waitForReadyRead(10'000)) {
        }
        const QByteArray line = proc_.readLine().trimmed();
        port_ = line.contains("listening on") ? line.mid(line.lastIndexOf(':') + 1).toInt() : 0;
    }
    ~Service()
    {
        proc_.terminate();
        if (!proc_.waitForFinished(5'000)) proc_.kill();
        proc_.waitForFinished(5'000);
    }
    int port() const { return port_; }
    // Processor time the service has used so far, user and system, in microseconds.
    double cpuMicroseconds() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(proc_.processId()));
        if (!stat.open(QIODevice::ReadOnly)) return 0;
        const QByteArray text = stat.readAll();
        // The fields after the command name in parentheses; utime and stime are the 12th and 13th.
        const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (f.size() < 13) return 0;
        return (f.at(11).toDouble() + f.at(12).toDouble()) * 1e6 / double(sysconf(_SC_CLK_TCK));
    }

private:
    QProcess proc_;
    int port_ = 0;
};

Service& TheService()
{
    static Service service;
    return service;
}

// One kept-alive connection speaking just enough HTTP/1.1 for the answers of the service.
class Client {
public:
    explicit Client(int port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        request_ = std::string("GET ") + kTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }
    ~Client()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The body of one answer with status 200; empty on any failure.
    std::string ask()
    {
        if (fd_ < 0 ||
            ::send(fd_, request_.data(), request_.size(), MSG_NOSIGNAL) != ssize_t(request_.size()))
            return {};
        size_t headEnd;
        while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) return {};
        const bool ok = buffer_.compare(0, 13, "HTTP/1.1 200 ") == 0;
        const size_t at = buffer_.find("Content-Length: ");
        if (at == std::string::npos || at > headEnd) return {};
        const size_t length = std::stoul(buffer_.substr(at + 16, 12));
        while (buffer_.size() < headEnd + 4 + length)
            if (!fill()) return {};
        std::string body = buffer_.substr(headEnd + 4, length);
        buffer_.erase(0, headEnd + 4 + length);
        return ok ? body : std::string();
    }

private:
    bool fill()
    {
        char chunk[16384];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer_.append(chunk, size_t(n));
        return true;
    }

    int fd_ = -1;
    std::string request_;
    std::string buffer_;
};

double Percentile(std::vector<double>& sorted, double p)
{
    if (sorted.empty()) return 0;
    const size_t i = std::min(sorted.size() - 1, size_t(p / 100.0 * double(sorted.size())));
    return sorted[i];
}

void ServeTax(benchmark::State& state)
{
    const int port = TheService().port();
    if (port == 0) {
        state.SkipWithError("zytool serve did not start");
        return;
    }
    const int clients = int(state.range(0));
    std::string expected;
    {
        Client first(port);
        expected = first.ask();
    }
    if (expected.empty()) {
        state.SkipWithError("no answer from zytool serve");
        return;
    }
    // Every service thread opens its connection and reads the rate tables on its first answer.
    {
        std::vector<std::thread> warm;
        for (int c = 0; c < 8; ++c)
            warm.emplace_back([port] {
                Client client(port);
                for (int n = 0; n < 50; ++n) client.ask();
            });
        for (std::thread& t : warm) t.join();
    }
    for (auto _ : state) {
        std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
        std::atomic<long> wrong{0};
        const double cpuBefore = TheService().cpuMicroseconds();
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::duration<double>(kSeconds);
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                Client client(port);
                auto& mine = latencies[size_t(c)];
                mine.reserve(65536);
                for (int n = 0; n < kMaxRequestsPerClient; ++n) {
                    const auto t0 = std::chrono::steady_clock::now();
                    if (t0 >= deadline) break;
                    const std::string body = client.ask();
                    const auto t1 = std::chrono::steady_clock::now();
                    if (body != expected) {
                        ++wrong;
                        break;
                    }
                    mine.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
                }
            });
        }
        for (std::thread& t : threads) t.join();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::vector<double> all;
        for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
        std::sort(all.begin(), all.end());
        state.counters["requests"] = double(all.size());
        state.counters["per_second"] = double(all.size()) / seconds;
        state.counters["p50_us"] = Percentile(all, 50);
        state.counters["p90_us"] = Percentile(all, 90);
        state.counters["p99_us"] = Percentile(all, 99);
        state.counters["p999_us"] = Percentile(all, 99.9);
        state.counters["max_us"] = all.empty() ? 0 : all.back();
        state.counters["wrong"] = double(wrong.load());
        // The service's own processor time per answer: what two cores spend besides the clients.
        if (!all.empty())
            state.counters["server_cpu_us"] =
                (TheService().cpuMicroseconds() - cpuBefore) / double(all.size());
    }
}
BENCHMARK(ServeTax)->Arg(1)->Arg(4)->Arg(16)->Arg(50)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The engine alone: the same line's ComputeTax on a connection of this process.
void ComputeTaxAlone(benchmark::State& state)
{
    zy::TariffConnection db;
    if (!db.openFile(zybench::FloorDatabasePath())) {
        state.SkipWithError("no bundled database");
        return;
    }
    zy::RecordingDesktop desktop;
    zy::TaxEngine engine(db, desktop);
    zy::TaxQuery query;
    query.code = QStringLiteral("8471301000");
    query.quantity = 1;
    query.unitValue = 100;
    query.origin = QStringLiteral("日本");
    zybench::FloorMultiple floor(state);
    for (auto _ : state) benchmark::DoNotOptimize(engine.ComputeTax(query).result.vat);
}
BENCHMARK(ComputeTaxAlone)->Unit(benchmark::kMicrosecond);

// What a service thread does for one answer: fresh records, the engine, the JSON text.
void TaxAnswerAlone(benchmark::State& state)
{
    zytool::EngineContext ctx;
    ctx.dbPath = zybench::FloorDatabasePath();
    if (!ctx.db.openFile(ctx.dbPath)) {
        state.SkipWithError("no bundled database");
        return;
    }
    zytool::TaxParams p;
    p.code = QStringLiteral("8471301000");
    p.quantity = 1;
    p.unitValue = 100;
    p.origin = QStringLiteral("日本");
    zybench::FloorMultiple floor(state);
    for (auto _ : state) {
        ctx.reset();
        benchmark::DoNotOptimize(zytool::JsonText(zytool::TaxAnswer(ctx, p)));
    }
}
BENCHMARK(TaxAnswerAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return zybench::RunWithApplication(argc, argv);
}
