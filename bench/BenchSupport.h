#pragma once
// Helpers shared by the benchmark programs.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

#include <sys/resource.h>

// Smoke runs: with the tests, every benchmark program runs once at its smallest size
// (pellwick_add_benchmark, scripts/bench_smoke.py), so that a benchmark that no longer runs fails
// them. A program whose smallest registered size still takes long reads "--smoke" with
// takeSmokeFlag before benchmark::Initialize, and builds its inputs at the sizes bySize gives.
inline bool& smokeRunFlag()
{
    static bool smoke = false;
    return smoke;
}

// Takes "--smoke" out of the arguments and remembers it.
inline void takeSmokeFlag(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            smokeRunFlag() = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

// `measured` in a measuring run, `smoke` in a smoke run.
template <class T> T bySize(T measured, T smoke)
{
    return smokeRunFlag() ? smoke : measured;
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
