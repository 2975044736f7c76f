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

#include <algorithm>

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
// The messages out of order are smaller: the old way holds the series four times over.
qint64 const OUT_OF_ORDER_BYTES = bySize<qint64>(128 << 20, 1 << 20);

// The message of a shape, made once (the other shape's is dropped first): 0 the costliest per
// byte in ascending time, 1 real-shaped, 2 the costliest per byte out of order (every entry time
// 1, four bytes each), 3 real-shaped with every thousandth pair of samples swapped.
QByteArray const& rowMessage(int shape)
{
    static int made = -1;
    static QByteArray bytes;
    if (made == shape)
        return bytes;
    bytes = QByteArray();
    if (shape == 2) {
        qint64 const samples = (OUT_OF_ORDER_BYTES - 3) / 4;
        bytes = QByteArray::fromHex("08D40F");
        bytes.reserve(int(3 + 4 * samples));
        for (qint64 i = 0; i < samples; ++i)
            bytes.append("\x1A\x02\x08\x01", 4);
        made = shape;
        return bytes;
    }
    // The sub-category takes three bytes; a real-shaped sample at most 19 (a time of up to seven varint bytes).
    qint64 const messageBytes = shape == 3 ? OUT_OF_ORDER_BYTES : ROW_MESSAGE_BYTES;
    qint64 const samples = shape == 0 ? ChannelDataCodec::maxAscendingSamples(messageBytes - 3) : (messageBytes - 3) / 19;
    {
        QVector<Measurement> series;
        series.resize(int(samples));
        for (int i = 0; i < series.size(); ++i)
            series[i] = shape == 0 ? Measurement(i, 0.0) : Measurement(qint64(i) * 10000000, 40.0 + (i % 1000) * 0.125);
        if (shape == 3) {
            for (int i = 0; i + 1 < series.size(); i += 1000)
                std::swap(series[i].time, series[i + 1].time);
        }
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
            // The old way: the decoder thread's samples, held by the download batch while the row
            // sorts a copy of them into a vector of their full size and encodes the samples kept.
            ChannelDataCodec::Decoded decoded = ChannelDataCodec::decode(bytes, Channel::TYPE_SPEED);
            QVector<Measurement> kept = decoded.measurements;
            if (std::adjacent_find(kept.cbegin(), kept.cend(), [](Measurement const& a, Measurement const& b) {
                    return a.time >= b.time;
                }) != kept.cend()) {
                QVector<Measurement> sorted = decoded.measurements;
                std::sort(sorted.begin(), sorted.end());
                kept = QVector<Measurement>();
                kept.reserve(sorted.size());
                for (Measurement const& m : qAsConst(sorted)) {
                    if (kept.isEmpty() || kept.constLast().time != m.time)
                        kept.append(m);
                }
            }
            QByteArray const encoded = SqliteBlobCodecs::formatMeasurements(kept).toByteArray();
            count = kept.size();
            kept = QVector<Measurement>();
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
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
