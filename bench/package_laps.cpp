// A package of one lap against a package of the whole session (File, Export Lap Data or Export
// Session Data, as Jyx file), for a 60-minute session as an AiM logger records it: 30 channels
// at 100 Hz (10.8 million samples, 173 MB of series), an out lap, 57 laps of about a minute and
// an in lap, in a store in memory.
//
//   ./build-rel/bench/package_laps --benchmark_repetitions=5
//
// Both packages carry every series of the session; the one lap's package adds a hidden lap in
// the place of each lap it does not carry, so its export should cost about what the whole
// session's does (goal: at most 1.2 times). Counters: fileMB, the package's size. Building the
// session is not timed; each export writes the file anew in a temporary folder.

#include "BenchSupport.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/package/JyxPackageWriter.h"

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

int const CHANNELS = bySize(30, 2);
constexpr qint64 STEP = 10 * TD_ONE_MSECOND; // 100 Hz
constexpr qint64 SESSION = 60 * TD_ONE_MINUTE;
constexpr int TIMED_LAPS = 57;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The session, built once for the process.
JyxReference<Run> const& session()
{
    static JyxReference<SqliteStore> store;
    static JyxReference<Run> run = [] {
        installLoggerChannelTables();
        store = SqliteStore::getStore(true);
        JyxReference<Run> const made = store->newRun();
        made->setParserType(PARSER_TYPE_AIM_CSV);
        made->setStartTime(QDateTime(QDate(2024, 6, 1), QTime(10, 42), Qt::UTC));
        int const samples = int(SESSION / STEP) + 1;
        for (int c = 0; c < CHANNELS; ++c) {
            JyxReference<Channel> const channel = store->newChannel();
            channel->setType(c == 0 ? Channel::TYPE_GPS_SPEED : Channel::TYPE_OTHER);
            channel->setDisplayName(QStringLiteral("Channel %1").arg(c));
            QVector<Measurement> values;
            values.reserve(samples);
            for (int i = 0; i < samples; ++i)
                values.append(Measurement(i * STEP, 50.0 + 40.0 * std::sin(i * 0.0021 + c)));
            made->newData(channel, false)->setRawValues(values);
        }
        // Out lap, 57 laps of 59 to 61 s in three sectors, and the in lap to the end.
        LapList const laps = made->newLaps(TIMED_LAPS + 2);
        qint64 used = 0;
        for (int i = 0; i < laps.size(); ++i) {
            qint64 time = i == 0 ? 95 * TD_ONE_SECOND : 59 * TD_ONE_SECOND + (i * 7919 % 2000) * TD_ONE_MSECOND;
            if (i == laps.size() - 1)
                time = SESSION - used;
            laps.at(i)->setSplitTimes({time / 3, time / 3, time - 2 * (time / 3)});
            laps.at(i)->setLapType(i == 0 ? Lap::OUT_LAP : i == laps.size() - 1 ? Lap::IN_LAP : Lap::NORMAL_LAP);
            used += time;
        }
        return made;
    }();
    return run;
}

void exportObjects(benchmark::State& state, QList<JyxReference<JyxExportableObject>> const& objects)
{
    QString const file = folder().filePath(QStringLiteral("export.jyx"));
    for (auto _ : state)
        JyxPackageWriter::writeFile(file, objects);
    state.counters["fileMB"] = double(QFileInfo(file).size()) / 1e6;
}

void ExportOneLap(benchmark::State& state)
{
    exportObjects(state, {JyxReference<JyxExportableObject>(session()->getLaps().at(30))});
}

void ExportWholeSession(benchmark::State& state)
{
    exportObjects(state, {JyxReference<JyxExportableObject>(session())});
}

} // namespace

BENCHMARK(ExportWholeSession)->Unit(benchmark::kMillisecond)->MinTime(bySize(2.0, 0.001));
BENCHMARK(ExportOneLap)->Unit(benchmark::kMillisecond)->MinTime(bySize(2.0, 0.001));

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
