// Start-up: the program (its test driver build, which ends itself once its windows are up)
// from process start to its end, beside a bare Qt window doing the same, both offscreen.
// The program runs in a scratch copy of the program folder, with a fresh home.

#include "floor.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct Scratch {
    QTemporaryDir dir;
    QString program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    Scratch()
    {
        const QDir built(QStringLiteral(ZY_APP_DIR));
        QDir(dir.path()).mkpath(QStringLiteral("app"));
        QDir(dir.path()).mkpath(QStringLiteral("home"));
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QDir app(dir.filePath(QStringLiteral("app")));
        for (const QString& name : built.entryList(QDir::Files))
            if (!name.endsWith(QLatin1String("_bench")) && name != QLatin1String("zy2004"))
                QFile::copy(built.filePath(name), app.filePath(name));
        QFile::copy(QStringLiteral(ZY_RESTORE_DRIVER), app.filePath(QStringLiteral("zy2004")));
        program = app.filePath(QStringLiteral("zy2004"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        // No request file: the driver notes its start and ends the way a user ends it.
        env.insert(QStringLiteral("ZY2004_TEST_RESTORE"), dir.filePath(QStringLiteral("no-request")));
    }
};

void RunOnce(benchmark::State& state, const QString& program, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(program);
    p.start();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        state.SkipWithError("the program did not start and end cleanly");
}

void BM_BareQtWindow(benchmark::State& state)
{
    zybench::FloorMultiple floor(state);
    Scratch scratch;
    for (auto _ : state) RunOnce(state, QStringLiteral(ZY_BARE_WINDOW), scratch.env);
}
BENCHMARK(BM_BareQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ProgramStartToEnd(benchmark::State& state)
{
    zybench::FloorMultiple floor(state);
    Scratch scratch;
    RunOnce(state, scratch.program, scratch.env);  // the first start fills the folder
    for (auto _ : state) RunOnce(state, scratch.program, scratch.env);
}
BENCHMARK(BM_ProgramStartToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    return zybench::RunWithApplication(argc, argv);
}
