#pragma once
// Helpers shared by the benchmark programs.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/resource.h>

// Smoke runs: with the tests, every benchmark program runs once at its smallest size
// (pellwick_add_benchmark, scripts/bench_smoke.py, which sets PELLWICK_BENCH_SMOKE=1), so that a
// benchmark that no longer runs fails them. A program whose inputs take long to make or to read
// even at its smallest registered size builds them at the sizes bySize gives.
inline bool smokeRun()
{
    static bool const smoke = qEnvironmentVariableIntValue("PELLWICK_BENCH_SMOKE") != 0;
    return smoke;
}

// `measured` in a measuring run, `smoke` in a smoke run.
template <class T> T bySize(T measured, T smoke)
{
    return smokeRun() ? smoke : measured;
}

// Peak resident memory of this process so far, in MiB.
inline double maxRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Reads the whole file once, so that the timed runs find it in the page cache.
inline void readOnce(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray block(1 << 20, Qt::Uninitialized);
    while (file.read(block.data(), block.size()) > 0) {
    }
}

// The kernel's peak of resident memory of this process, reset to the present level.
inline void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A memory figure of this process in KiB from /proc/self/status ("VmRSS:", "VmHWM:", ...).
inline double statusKiB(char const* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray const& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}
