// The cloud's channel-data message of 1,000,000 samples: decoding into a series against parsing
// the message alone (plain ParseFromArray, no arena, no conversion), and encoding.

#include "BenchSupport.h"

#include "cloud/data/ChannelDataCodec.h"
#include "QuorvaneData.pb.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

namespace {

int const SAMPLES = bySize(1000000, 10000);

QVector<Measurement> makeSeries()
{
    QVector<Measurement> series;
    series.reserve(SAMPLES);
    for (int i = 0; i < SAMPLES; ++i)
        series.append(Measurement(qint64(i) * 10000000, 40.0 + (i % 1000) * 0.125));
    return series;
}

QByteArray const& message()
{
    static QByteArray const bytes = ChannelDataCodec::measurementsToProtobuf(
        makeSeries(), Channel::TYPE_SPEED, QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC));
    return bytes;
}

void BM_ParseFromArrayAlone(benchmark::State& state)
{
    QByteArray const& bytes = message();
    for (auto _ : state) {
        ChannelData data;
        bool const parsed = data.ParseFromArray(bytes.constData(), bytes.size());
        benchmark::DoNotOptimize(parsed);
        benchmark::DoNotOptimize(data.measurements_size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseFromArrayAlone)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state)
{
    QByteArray const& bytes = message();
    for (auto _ : state) {
        ChannelDataCodec::Decoded decoded = ChannelDataCodec::decode(bytes, Channel::TYPE_SPEED);
        benchmark::DoNotOptimize(decoded.measurements.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

void BM_Encode(benchmark::State& state)
{
    QVector<Measurement> const series = makeSeries();
    QDateTime const start = QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC);
    for (auto _ : state) {
        QByteArray bytes = ChannelDataCodec::measurementsToProtobuf(series, Channel::TYPE_SPEED, start);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
