#pragma once
// Helpers shared by the benchmark programs.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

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

// ---- Cold figures --------------------------------------------------------------------------
//
// A speed-up that only a second import in one process sees (memory the first import freed and
// the process kept, caches filled) is none for a user who imports once. A program with cold
// cases measures each one as that user meets it: once, first thing in a fresh process of its
// own. Run the program with
//
//   ./build/bench/<name> --cold=<runs>     (or --cold=<runs>:<case>,<case>... for some cases)
//
// and it starts itself again once per run and case (its inputs are made once and shared with
// the children through PELLWICK_BENCH_FOLDER), then prints per case the median, smallest and
// largest time, the CPU time of all the process's threads and of the commands it ran (median; a
// loaded machine's waits are not in it), and the resident memory before the work, at its peak and
// after it (medians, MiB).
// A case's `prepare` makes its inputs and is not timed; `run` is the work, timed; what the work
// keeps after it ends counts in "after". `finish`, when given, runs after the work, untimed and
// before "after" is taken: it closes what the work hands over (the store an import gives its
// caller).

struct ColdCase
{
    QByteArray name;
    std::function<void()> prepare;
    std::function<void()> run;
    std::function<void()> finish = {};
};

// The folder that the children share with the parent, or an empty string.
inline QString coldFolder()
{
    return qEnvironmentVariable("PELLWICK_BENCH_FOLDER");
}

namespace bench_cold_detail {

// CPU time so far of this process's threads and its finished children, in ms.
inline double cpuMs()
{
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    }
    return total;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace bench_cold_detail

// Call first in main, after the application object. In a child it runs its case and returns
// true (main then returns 0); with --cold=... it runs the children, prints the table and returns
// true; otherwise it returns false and the program goes on as a Google Benchmark program.
// `folder` is where the parent's inputs lie (handed to the children).
inline bool runColdCases(int argc, char** argv, QList<ColdCase> const& cases, QString const& folder)
{
    QByteArray const child = qgetenv("PELLWICK_BENCH_COLD_CASE");
    if (!child.isEmpty()) {
        for (ColdCase const& c : cases) {
            if (child != c.name)
                continue;
            if (c.prepare)
                c.prepare();
            resetPeakResident();
            double const before = statusKiB("VmRSS:") / 1024.0;
            double const cpuBefore = bench_cold_detail::cpuMs();
            QElapsedTimer timer;
            timer.start();
            c.run();
            double const ms = double(timer.nsecsElapsed()) / 1e6;
            double const cpu = bench_cold_detail::cpuMs() - cpuBefore;
            if (c.finish)
                c.finish();
            std::printf("cold %.3f %.1f %.1f %.1f %.3f\n", ms, before, statusKiB("VmHWM:") / 1024.0,
                statusKiB("VmRSS:") / 1024.0, cpu);
            std::fflush(stdout);
            return true;
        }
        std::fprintf(stderr, "no cold case %s\n", child.constData());
        std::exit(2);
    }
    QString request;
    for (int i = 1; i < argc; ++i) {
        QString const arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--cold=")))
            request = arg.mid(7);
    }
    if (request.isEmpty())
        return false;
    int const runs = std::max(1, request.section(QLatin1Char(':'), 0, 0).toInt());
    QStringList const only = request.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (ColdCase const& c : cases) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(c.name)))
            continue;
        if (c.prepare)
            c.prepare(); // the inputs, made once here for every child
    }
    std::printf("%-44s %5s %10s %10s %10s %10s %10s %10s %10s\n", "cold case (fresh process each run)", "runs",
        "median ms", "min ms", "max ms", "cpu ms", "before", "peak", "after");
    for (ColdCase const& c : cases) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(c.name)))
            continue;
        std::vector<double> ms, before, peak, after, cpu;
        for (int r = 0; r < runs; ++r) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("PELLWICK_BENCH_COLD_CASE"), QString::fromLatin1(c.name));
            environment.insert(QStringLiteral("PELLWICK_BENCH_FOLDER"), folder);
            process.setProcessEnvironment(environment);
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(QString::fromLocal8Bit(argv[0]), QStringList());
            process.waitForFinished(-1);
            QList<QByteArray> const fields = process.readAllStandardOutput().trimmed().split('\n').last().split(' ');
            if (process.exitCode() != 0 || fields.size() != 6 || fields.first() != "cold") {
                std::printf("%-44s failed\n", c.name.constData());
                break;
            }
            ms.push_back(fields.at(1).toDouble());
            before.push_back(fields.at(2).toDouble());
            peak.push_back(fields.at(3).toDouble());
            after.push_back(fields.at(4).toDouble());
            cpu.push_back(fields.at(5).toDouble());
        }
        if (ms.empty())
            continue;
        using bench_cold_detail::median;
        std::printf("%-44s %5d %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f\n", c.name.constData(),
            int(ms.size()), median(ms), *std::min_element(ms.begin(), ms.end()),
            *std::max_element(ms.begin(), ms.end()), median(cpu), median(before), median(peak), median(after));
    }
    return true;
}
