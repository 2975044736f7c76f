// Lookups by time in a series of 1e6 samples: lowerBound/upperBound start with an
// interpolation guess and fall back to galloping and bisection, so even sampling costs a probe
// or two and no sampling costs more than O(log n). std::lower_bound is the plain-binary baseline.
//
//   ./build/bench/data_lookup
//
// items_per_second is lookups per second.

#include "BenchSupport.h"

#include "model/values/Measurement.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

int const N = bySize(1000000, 10000);
constexpr qint64 STEP = 10000000; // 100 Hz in nanoseconds

QVector<Measurement> evenSeries()
{
    QVector<Measurement> samples;
    samples.reserve(N);
    for (int i = 0; i < N; ++i)
        samples.append(Measurement(i * STEP, i));
    return samples;
}

// Jittered sampling: gaps between 0.2 and 1.8 steps.
QVector<Measurement> unevenSeries()
{
    std::mt19937_64 random(1);
    std::uniform_int_distribution<qint64> gap(STEP / 5, STEP * 9 / 5);
    QVector<Measurement> samples;
    samples.reserve(N);
    qint64 t = 0;
    for (int i = 0; i < N; ++i) {
        samples.append(Measurement(t, i));
        t += gap(random);
    }
    return samples;
}

// Bursts: 1000 samples 1 ns apart every 10 minutes, where an interpolation guess is far off
// and a pure interpolation walk would step through up to ~n samples.
QVector<Measurement> burstSeries()
{
    QVector<Measurement> samples;
    samples.reserve(N);
    for (int i = 0; i < N; ++i)
        samples.append(Measurement(qint64(i / 1000) * 600000000000LL + i % 1000, i));
    return samples;
}

std::vector<qint64> queries(QVector<Measurement> const& samples)
{
    std::mt19937_64 random(2);
    std::uniform_int_distribution<qint64> time(samples.constFirst().time, samples.constLast().time);
    std::vector<qint64> result(4096);
    for (qint64& t : result)
        t = time(random);
    return result;
}

template <QVector<Measurement> (*Make)()> void lowerBoundLookups(benchmark::State& state)
{
    QVector<Measurement> const samples = Make();
    std::vector<qint64> const times = queries(samples);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lowerBoundIndex(samples, times[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}

template <QVector<Measurement> (*Make)()> void upperBoundLookups(benchmark::State& state)
{
    QVector<Measurement> const samples = Make();
    std::vector<qint64> const times = queries(samples);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(upperBoundIndex(samples, times[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}

template <QVector<Measurement> (*Make)()> void binarySearchBaseline(benchmark::State& state)
{
    QVector<Measurement> const samples = Make();
    std::vector<qint64> const times = queries(samples);
    std::size_t i = 0;
    for (auto _ : state) {
        qint64 const t = times[i++ & 4095];
        benchmark::DoNotOptimize(std::lower_bound(
            samples.cbegin(), samples.cend(), t, [](Measurement const& m, qint64 value) { return m.time < value; }));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK_TEMPLATE(lowerBoundLookups, evenSeries)->Name("lowerBound/even");
BENCHMARK_TEMPLATE(lowerBoundLookups, unevenSeries)->Name("lowerBound/uneven");
BENCHMARK_TEMPLATE(lowerBoundLookups, burstSeries)->Name("lowerBound/bursts");
BENCHMARK_TEMPLATE(upperBoundLookups, evenSeries)->Name("upperBound/even");
BENCHMARK_TEMPLATE(upperBoundLookups, unevenSeries)->Name("upperBound/uneven");
BENCHMARK_TEMPLATE(binarySearchBaseline, evenSeries)->Name("std::lower_bound/even");
BENCHMARK_TEMPLATE(binarySearchBaseline, unevenSeries)->Name("std::lower_bound/uneven");
BENCHMARK_TEMPLATE(binarySearchBaseline, burstSeries)->Name("std::lower_bound/bursts");

BENCHMARK_MAIN();
