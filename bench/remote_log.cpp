// The message handler's cost per warning with the remote log running and consent given, while the
// service cannot be reached: each warning is composed, spooled (until the spool bound) and passed
// on. The next handler discards, so the figure is the remote log's own.
//
//   ./build/bench/remote_log
//
// The spool file lives in a temporary folder.

#include "BenchSupport.h"

#include "diagnostics/PaperTrailLogger.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void discard(QtMsgType, QMessageLogContext const&, QString const&) {}

int const WARNINGS = bySize(10000, 500); // 500 in a smoke run

void BM_WarningThroughHandler(benchmark::State& state)
{
    QTemporaryDir folder;
    RemoteLogConfiguration configuration;
    configuration.host = QStringLiteral("127.0.0.1");
    configuration.port = 9; // nothing listens; no event loop runs during the measurement anyway
    configuration.folder = folder.path();
    configuration.consent = [] { return true; };
    PaperTrailLogger::setConfiguration(configuration);
    PaperTrailLogger::setNextHandler(&discard);
    PaperTrailLogger::start();
    QMessageLogContext const context("store/SqliteStore.cpp", 412, "void SqliteStore::open()", "default");
    QString const text = QStringLiteral("Could not read the channel's data: the blob is shorter than its header says");
    for (auto _ : state) {
        for (int i = 0; i < WARNINGS; ++i)
            PaperTrailLogger::messageHandler(QtWarningMsg, context, text);
        state.PauseTiming();
        QFile::remove(PaperTrailLogger::spoolFilePath());
        PaperTrailLogger::stop();
        PaperTrailLogger::setConfiguration(configuration);
        PaperTrailLogger::start();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * WARNINGS);
    PaperTrailLogger::stop();
}
BENCHMARK(BM_WarningThroughHandler)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
