// The store-recovery backup copy against a plain file copy of the same store.
//
// BM_PlainCopy copies the file with QFile::copy. BM_BackupDialogCopy runs the recovery dialog's
// copy (in place, source kept) inside its modal loop, offscreen; its counter "longest_turn_ms" is
// the longest gap between two turns of the event loop during the copy, measured by a zero-delay
// timer: what the user feels as the dialog's slowest reaction. Run as
//   ./build/bench/store_backup [--benchmark_filter=...]    (store size: 500 MB)

#include "BenchSupport.h"
#include "WidgetBenchMain.h"

#include "windows/dialogs/StoreBackupDialog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

qint64 const STORE_SIZE = bySize(qint64(500) * 1024 * 1024, qint64(4) * 1024 * 1024);

struct StoreFile
{
    QTemporaryDir dir;
    QString name = QStringLiteral("E5-qjstore-guest.jyxdb");

    StoreFile()
    {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        QByteArray block(1024 * 1024, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(i * 31);
        for (qint64 written = 0; written < STORE_SIZE; written += block.size())
            file.write(block);
    }
};

StoreFile& store()
{
    static StoreFile file;
    return file;
}

void BM_PlainCopy(benchmark::State& state)
{
    StoreFile& file = store();
    QString const target = file.dir.filePath(QStringLiteral("plain.bak"));
    for (auto _ : state) {
        QFile::remove(target);
        QFile::copy(file.dir.filePath(file.name), target);
    }
    QFile::remove(target);
    state.SetBytesProcessed(state.iterations() * STORE_SIZE);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(bySize(3, 1));

void BM_BackupDialogCopy(benchmark::State& state)
{
    StoreFile& file = store();
    QString const backups = file.dir.filePath(QStringLiteral("backups"));
    QDir().mkpath(backups);
    QString const previous = QDir::currentPath();
    QDir::setCurrent(file.dir.path());
    qint64 longest = 0;
    for (auto _ : state) {
        QDir(backups).removeRecursively();
        QDir().mkpath(backups);
        StoreBackupDialog dialog(file.name, QString(), backups, QString(), QStringLiteral("copy.bak"), false, true);
        QElapsedTimer sinceLastTurn;
        sinceLastTurn.start();
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] { longest = std::max(longest, sinceLastTurn.restart()); });
        probe.start();
        dialog.exec();
        probe.stop();
        if (dialog.result() != StoreBackupDialog::Completed)
            state.SkipWithError("backup failed");
    }
    QDir::setCurrent(previous);
    QDir(backups).removeRecursively();
    state.SetBytesProcessed(state.iterations() * STORE_SIZE);
    state.counters["longest_turn_ms"] = double(longest);
}
BENCHMARK(BM_BackupDialogCopy)->Unit(benchmark::kMillisecond)->Iterations(bySize(3, 1));

} // namespace

// Qt 5.15's offscreen platform plugin never frees its screen; a benchmark is no leak check.
extern "C" char const* __asan_default_options()
{
    return "detect_leaks=0";
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PELLWICK_PAUSE_LEAK_CHECK();
    QApplication app(argc, argv);
    PELLWICK_RESUME_LEAK_CHECK();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
