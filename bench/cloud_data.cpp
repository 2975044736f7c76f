// The cloud's channel-data message of 1,000,000 samples: decoding into a series against parsing
// the message alone (plain ParseFromArray, no arena, no conversion), and encoding.
//
// DecodeForRow/<shape>/<way>: the memory of decoding one message of 512 MiB (the largest a
// transfer accepts) for a data row. "peak/file": the message and the growth of this process's
// peak resident memory while it is decoded, over the message's size; "ms": the decode. Shape 0:
// the costliest message per byte there is (every time from 0 up, value 0: 6 to 7 bytes a
// sample); 1: a real-shaped one (a sample every 10 ms with its value, 18 to 19 bytes). Way 0: as the
// decoder thread did before, the series, then the row's encoding built from it; 1: the decoder
// thread (ProtobufParser with STORED_ENCODING), the encoding written as the message is read.

#include "BenchSupport.h"

#include "cloud/data/ChannelDataCodec.h"
#include "cloud/data/ProtobufParser.h"
#include "store/codecs/SqliteBlobCodecs.h"
#include "QuorvaneData.pb.h"

#include <QDateTime>
#include <QElapsedTimer>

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

qint64 const ROW_MESSAGE_BYTES = bySize<qint64>(ChannelDataCodec::MAX_MESSAGE_BYTES, 1 << 20);

// The message of a shape, made once (the other shape's is dropped first).
QByteArray const& rowMessage(int shape)
{
    static int made = -1;
    static QByteArray bytes;
    if (made == shape)
        return bytes;
    bytes = QByteArray();
    // The sub-category takes three bytes; a real-shaped sample at most 19 (a time of up to seven varint bytes).
    qint64 const samples
        = shape == 0 ? ChannelDataCodec::maxAscendingSamples(ROW_MESSAGE_BYTES - 3) : (ROW_MESSAGE_BYTES - 3) / 19;
    {
        QVector<Measurement> series;
        series.resize(int(samples));
        for (int i = 0; i < series.size(); ++i)
            series[i] = shape == 0 ? Measurement(i, 0.0) : Measurement(qint64(i) * 10000000, 40.0 + (i % 1000) * 0.125);
        bytes = ChannelDataCodec::measurementsToProtobuf(series, Channel::TYPE_SPEED, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    }
    made = shape;
    return bytes;
}

void BM_DecodeForRow(benchmark::State& state)
{
    QByteArray const& bytes = rowMessage(int(state.range(0)));
    bool const direct = state.range(1) != 0;
    double growth = 0;
    double ms = 0;
    int count = 0;
    for (auto _ : state) {
        resetPeakResident();
        double const resident = statusKiB("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        if (direct) {
            ProtobufParser parser(bytes, Channel::TYPE_SPEED, nullptr, ProtobufParser::STORED_ENCODING);
            QObject::connect(&parser, &ProtobufParser::encodingReady, [&count](QByteArray const&, int samples) { count = samples; });
            parser.start();
            parser.wait();
        } else {
            ChannelDataCodec::Decoded decoded = ChannelDataCodec::decode(bytes, Channel::TYPE_SPEED);
            QByteArray const encoded = SqliteBlobCodecs::formatMeasurements(decoded.measurements).toByteArray();
            count = decoded.measurements.size();
            decoded.measurements = QVector<Measurement>();
            benchmark::DoNotOptimize(encoded.constData());
        }
        ms = timer.nsecsElapsed() / 1e6;
        growth = (statusKiB("VmHWM:") - resident) * 1024.0;
    }
    if (count == 0)
        state.SkipWithError("The message was not decoded");
    state.counters["peak/file"] = (bytes.size() + growth) / bytes.size();
    state.counters["ms"] = ms;
    state.counters["wireBytes/sample"] = double(bytes.size()) / count;
}
BENCHMARK(BM_DecodeForRow)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
