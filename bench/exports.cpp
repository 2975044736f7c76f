// The exports of a whole run: 20 channels recorded at 100 Hz, laps of 90 s; 10, 20 and 40 laps
// (15, 30 and 60 minutes). Each export writes into a stream that counts and drops the bytes, so
// only the writers' own time and memory are measured.
//
//   ./build/bench/exports
//   ./build/bench/exports --benchmark_filter='Raw/40'   (one export per process for its peak memory)
//
// ToCharsBaseline writes rows of the same shape (leading cells and 20 values) with std::to_chars
// into a buffer: the floor the text exports are measured against, row for row.
//
// Counters: rows (lines written), ns_per_row, and peak_rss_MB, the process's peak resident size
// so far (it includes the recorded run, about 115 MB at 40 laps). Time per row should stay the
// same from 10 to 40 laps: every writer is linear in the rows it writes.

#include "BenchSupport.h"

#include "model/channels/Channel.h"
#include "model/values/Data.h"
#include "model/values/Interpolation.h"
#include "model/entities/Lap.h"
#include "model/storage/MemoryStore.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"

#include <benchmark/benchmark.h>

#include <QIODevice>
#include <QTextStream>


#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include <map>
#include <memory>

namespace {

constexpr int CHANNELS = 20;
constexpr qint64 SAMPLE_STEP = 10 * TD_ONE_MSECOND; // 100 Hz
constexpr qint64 LAP_TIME = 90 * TD_ONE_SECOND;

// A device that keeps nothing: it counts bytes and line ends.
class CountingSink : public QIODevice
{
public:
    qint64 bytes = 0;
    qint64 lines = 0;

    CountingSink() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(char const* data, qint64 size) override
    {
        bytes += size;
        for (qint64 i = 0; i < size; ++i)
            lines += data[i] == '\n';
        return size;
    }
};

struct RecordedRun
{
    JyxReference<MemoryStore> store{new MemoryStore};
    JyxReference<Run> run;
    ChannelList channels;

    explicit RecordedRun(int laps)
    {
        run = store->newRun();
        run->setName(QStringLiteral("Benchmark"));
        run->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
        LapList const newLaps = run->newLaps(laps);
        for (JyxReference<Lap> const& lap : newLaps)
            lap->setSplitTimes({LAP_TIME / 3, LAP_TIME / 3, LAP_TIME - 2 * (LAP_TIME / 3)});
        Channel::Type const types[]
            = {Channel::TYPE_LATITUDE, Channel::TYPE_LONGITUDE, Channel::TYPE_ALTITUDE, Channel::TYPE_SPEED,
                Channel::TYPE_GPS_SPEED, Channel::TYPE_RPM, Channel::TYPE_GEAR, Channel::TYPE_THROTTLE_POSITION,
                Channel::TYPE_LONGITUDINAL_ACCELERATION, Channel::TYPE_LATERAL_ACCELERATION, Channel::TYPE_HEADING};
        qint64 const end = laps * LAP_TIME;
        double const none = std::numeric_limits<double>::quiet_NaN();
        for (int c = 0; c < CHANNELS; ++c) {
            JyxReference<Channel> const channel = store->newChannel();
            channel->setDisplayName(QStringLiteral("Channel %1").arg(c));
            channel->setType(c < int(sizeof(types) / sizeof(types[0])) ? types[c] : Channel::TYPE_TEMPERATURE);
            channel->setInterpolationMethod(InterpolationMethod::s_averagingMethod);
            channel->setDisplayBounds({none, none});
            QVector<Measurement> samples;
            samples.reserve(int(end / SAMPLE_STEP) + 1);
            for (qint64 t = 0; t <= end; t += SAMPLE_STEP)
                samples.append({t, 50.0 + 10.0 * std::sin(double(t) * 1e-9 * (0.1 + c * 0.01))});
            JyxReference<Data> const data = run->newData(channel, false);
            data->beginAddingMeasurements();
            data->addMeasurements(samples);
            data->finishAddingMeasurements();
            channels.append(channel);
        }
    }
};

// A smoke run records one lap whatever the size.
RecordedRun& recordedRun(int laps)
{
    laps = bySize(laps, 1);
    static std::map<int, std::unique_ptr<RecordedRun>> s_runs;
    std::unique_ptr<RecordedRun>& run = s_runs[laps];
    if (!run)
        run.reset(new RecordedRun(laps));
    return *run;
}

template <class Export> void runExport(benchmark::State& state, Export const& write)
{
    RecordedRun& recorded = recordedRun(int(state.range(0)));
    qint64 rows = 0;
    for (auto _ : state) {
        CountingSink sink;
        QTextStream stream(&sink);
        stream.setCodec("UTF-8");
        stream.setRealNumberNotation(QTextStream::FixedNotation);
        stream.setLocale(QLocale::c());
        write(stream, recorded);
        stream.flush();
        rows = sink.lines;
        benchmark::DoNotOptimize(sink.bytes);
    }
    state.counters["rows"] = double(rows);
    state.counters["ns_per_row"] = benchmark::Counter(
        double(rows) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_MB"] = maxRssMiB();
    state.SetComplexityN(rows);
}

void Raw(benchmark::State& state)
{
    runExport(state,
        [](QTextStream& s, RecordedRun& r) { r.run->exportRawDataToStream(s, r.channels, QStringLiteral("\t"), 0); });
}

void Grid20Hz(benchmark::State& state)
{
    runExport(state,
        [](QTextStream& s, RecordedRun& r) { r.run->exportRawDataToStream(s, r.channels, QStringLiteral(","), 20); });
}

void DashWare(benchmark::State& state)
{
    runExport(state, [](QTextStream& s, RecordedRun& r) { r.run->exportDashwareToStream(s, r.channels); });
}

void RaceRender(benchmark::State& state)
{
    runExport(state, [](QTextStream& s, RecordedRun& r) { r.run->exportRaceRenderToStream(s, r.channels, 0); });
}

// The floor the text exports are compared with: one row per sample time of the run, the same
// leading cells and 20 values per row, formatted with std::to_chars into a buffer that goes to the
// same kind of device in 16 KB pieces. No lookup, no interpolation, no text stream.
void ToCharsBaseline(benchmark::State& state)
{
    RecordedRun& recorded = recordedRun(int(state.range(0)));
    QVector<QVector<Measurement>> series;
    for (JyxReference<Channel> const& channel : recorded.channels)
        series.append(recorded.run->getData(channel, false)->getRawValues());
    std::string const leading = "2024-05-01\t10:00:00\t1\t";
    qint64 rows = 0;
    for (auto _ : state) {
        CountingSink sink;
        std::vector<char> buffer;
        buffer.reserve(20000);
        int const count = series.first().size();
        for (int i = 0; i < count; ++i) {
            buffer.insert(buffer.end(), leading.begin(), leading.end());
            char cell[64];
            qint64 const time = series.first()[i].time;
            char* end = std::to_chars(cell, cell + sizeof cell, time).ptr;
            buffer.insert(buffer.end(), cell, end);
            buffer.push_back('\t');
            end = std::to_chars(cell, cell + sizeof cell, time % LAP_TIME).ptr;
            buffer.insert(buffer.end(), cell, end);
            for (QVector<Measurement> const& samples : qAsConst(series)) {
                buffer.push_back('\t');
                end = std::to_chars(cell, cell + sizeof cell, samples[i].value, std::chars_format::fixed, 6).ptr;
                buffer.insert(buffer.end(), cell, end);
            }
            buffer.push_back('\n');
            if (buffer.size() >= 16384) {
                sink.write(buffer.data(), qint64(buffer.size()));
                buffer.clear();
            }
        }
        sink.write(buffer.data(), qint64(buffer.size()));
        rows = sink.lines;
        benchmark::DoNotOptimize(sink.bytes);
    }
    state.counters["rows"] = double(rows);
    state.counters["ns_per_row"] = benchmark::Counter(
        double(rows) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Kml(benchmark::State& state)
{
    runExport(state, [](QTextStream& s, RecordedRun& r) { r.run->exportKMLPlacemarksToStream(s, r.channels); });
}

} // namespace

BENCHMARK(Raw)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(Grid20Hz)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(DashWare)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(RaceRender)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(ToCharsBaseline)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(Kml)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
