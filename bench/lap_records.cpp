// Small files of many lap records, made here from the record layouts and imported through the
// import driver as the import window imports them (the scratch store closed after each, untimed):
//
//   ./build/bench/lap_records --benchmark_repetitions=5
//
// PackageTenSessions: a compressed package (".jyx.gz", 800 KB) of 10 sessions of 16,384 laps
// each, as many as a session holds. PackageSurplusLaps: a compressed package (490 KB) of one
// session of 100,000 laps, whose laps past 16,384 add their time to the last one kept.
// PackageVersion1Surplus: a version-1 package (574 KB) of one session of 16,400 laps, refused.
// PackageOutLaps: a compressed package of one session of 16,384 laps, the first of two sectors and
// the others out laps of one, which the import lines up with it. DrkLapRecords: an AiM DRK file
// (1 MB) of 3,600 lap records of a second each, with one channel at 1 Hz through all of them. The
// laps of the packages last 1 to 10 s.
//
// Crafted packages, each under 1 MiB compressed:
// OutLapsManySectors (1.7 KB): one session whose first lap has 20,000 sectors of 30 s, then 16,383
// out laps of one sector of 200 ms. OutLapsAtTheBound: the same with a first lap of as many sectors
// as a lap record may have (SECTOR_BOUND). Version1OneTime (1 MB): a version-1 session of one lap
// whose record carries 32,000,000 samples of one channel, all at one time. Version1TwoLapsOneTime:
// two such laps of 15,000,000 samples. Version1LapsOfNoTime (35 KB): 200,000 version-1 lap
// records of no time, each with one sample of one channel 1 ms into the lap, then a lap of 1 s,
// in one session.
// Version1LapsOfNoTimeSessions: the same 200,000 records spread over 13 sessions, each session's
// within the laps a session holds.
// A real shape for comparison: RealShapedVersion1, a version-1 session of 30 laps of 60 s with 10
// channels at 100 Hz (1.8 million samples), whose laps carry the series; RealShapedCurrent, the
// same session in a current package, whose session record carries them (the baseline).
// Version1FourHoursAtOneKilohertz: the longest series of a real session, four hours of 320 laps of
// 45 s with one channel at 1 kHz (14.4 million samples, a 230 MB version-1 package).
// Counters: laps, the lap records of the file; fileKB, its size; gapMs, the longest time between
// two progress reports (or from the start to the first) in the last run, and gapFromPct the
// progress reported when it began; cancelMs, how long a cancel asked half-way through the import
// took to be honoured (0 when the import ended first); peakMiB, the process's peak of resident
// memory during the last import; imported, 1 when the file was imported and 0 when it was
// refused.

#include "BenchSupport.h"

#include "support_DrkImage.h"
#include "support_GzipFiles.h"
#include "support_LapPackage.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/ImportDriver.h"
#include "import/package/JyxPackageWriter.h"
#include "model/channels/Channel.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/Store.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteLap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

using pellwick::test::ChannelEntry;
using pellwick::test::LapEntry;
using pellwick::test::SeriesEntry;
using pellwick::test::SessionEntry;

int const FULL_LAPS = bySize(16384, 64);
int const SESSIONS = bySize(10, 2);
int const SURPLUS_LAPS = bySize(100000, 20000);
int const VERSION1_LAPS = bySize(16400, 16400);
int const DRK_LAPS = bySize(3600, 60);
constexpr int SECTOR_BOUND = SqliteLap::MAX_RECORD_SECTORS;
int const MANY_SECTORS = bySize(20000, 2000);
int const OUT_LAP_COUNT = bySize(16383, 63);
qint64 const ONE_TIME_SAMPLES = bySize(32000000, 10000);
qint64 const TWO_LAPS_SAMPLES = bySize(15000000, 5000);
int const NO_TIME_RECORDS = bySize(200000, 2000);
int const NO_TIME_SESSIONS = 13;
int const REAL_LAPS = bySize(30, 2);
int const REAL_CHANNELS = bySize(10, 2);
constexpr qint64 REAL_LAP_SECONDS = 60;
constexpr int REAL_HZ = 100;
int const LONG_LAPS = bySize(320, 3);
constexpr qint64 LONG_LAP_SECONDS = 45;
constexpr int LONG_HZ = 1000;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString path(QString const& name)
{
    return folder().filePath(name);
}

// Laps of 1 to 10 s, one split time each: 100,000 of them stay within the week a session holds.
QList<LapEntry> laps(int count, qint32 runId)
{
    QList<LapEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i)
        entries.append({runId, {TD_ONE_SECOND + (i * 7919 % 9000) * TD_ONE_MSECOND}});
    return entries;
}

// A version-1 lap record's series of one sample, to be written over and over in its place.
Measurement const MARKER(0x0123456789ABLL, 4242.125);

void writeFile(QString const& name, QByteArray const& bytes)
{
    if (name.endsWith(QLatin1String(".gz"))) {
        pellwick::test::writeGzipRepeating(path(name), bytes, QByteArray(), 0);
        return;
    }
    QFile file(path(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QString const TEN_SESSIONS = QStringLiteral("ten sessions.jyx.gz");
QString const SURPLUS = QStringLiteral("surplus.jyx.gz");
QString const VERSION1 = QStringLiteral("version 1.jyx");
QString const OUT_LAPS = QStringLiteral("out laps.jyx.gz");
QString const DRK = QStringLiteral("laps.drk");
QString const MANY_SECTORS_FILE = QStringLiteral("v39_outlaps_many_sectors.jyx.gz");
QString const AT_THE_BOUND = QStringLiteral("v39_outlaps_at_the_bound.jyx.gz");
QString const ONE_TIME = QStringLiteral("v1_big_1x32000000.jyx.gz");
QString const TWO_LAPS_ONE_TIME = QStringLiteral("v1_big_2x15000000.jyx.gz");
QString const NO_TIME = QStringLiteral("v1_zero_laps_200000_c1.jyx.gz");
QString const NO_TIME_SESSIONS_FILE = QStringLiteral("v1_zero_laps_200000_13_sessions.jyx.gz");
QString const REAL_VERSION1 = QStringLiteral("real version 1.jyx");
QString const REAL_CURRENT = QStringLiteral("real current.jyx");
QString const FOUR_HOURS = QStringLiteral("v1 four hours at 1 kHz.jyx");

// The channel of the crafted version-1 packages.
QList<ChannelEntry> const ONE_CHANNEL{{1, QStringLiteral("Other"), int(Channel::TYPE_OTHER)}};

// One session whose first lap has `sectors` sectors of 30 s, and OUT_LAP_COUNT out laps of 200 ms after
// it.
QByteArray outLapsPackage(int sectors)
{
    QList<LapEntry> laps{{1, QVector<qint64>(sectors, 30 * TD_ONE_SECOND).toList()}};
    for (int i = 0; i < OUT_LAP_COUNT; ++i)
        laps.append({1, {200 * TD_ONE_MSECOND}, false, Lap::OUT_LAP});
    return pellwick::test::lapPackage(39, laps, {{1, QStringLiteral("Out laps")}});
}

// Writes the pieces through zlib, each of its bytes repeated as often as it says, at its
// compression level; none is held whole.
struct Piece
{
    QByteArray bytes;
    qint64 repeats = 1;
    int level = 9;
};
void writeGzipPieces(QString const& name, QList<Piece> const& pieces)
{
    gzFile file = gzopen(QFile::encodeName(path(name)).constData(), "wb9");
    if (!file)
        return;
    int level = 9;
    for (Piece const& piece : pieces) {
        if (piece.level != level) {
            level = piece.level;
            gzsetparams(file, level, Z_DEFAULT_STRATEGY);
        }
        int const perBlock = std::max(1, (1 << 20) / std::max(1, piece.bytes.size()));
        QByteArray const block = piece.bytes.repeated(perBlock);
        for (qint64 left = piece.repeats; left > 0; left -= perBlock)
            gzwrite(file, block.constData(), unsigned(std::min<qint64>(left, perBlock) * piece.bytes.size()));
    }
    gzclose(file);
}

// A version-1 session of `laps` laps of 10 s, each of whose records carries `samples` samples of
// one channel at time 0 (value 0). Zeros compress a thousand times at the best level, past the
// 1,024 times an import inflates: 28 % of each series is written at the fastest level, which
// compresses them 229 times, so that the file takes about 1/520 of the bytes it inflates to.
void writeOneTimeLaps(QString const& name, int laps, qint64 samples)
{
    using namespace pellwick::test;
    LapEntry const lap{1, {10 * TD_ONE_SECOND}, false, Lap::NORMAL_LAP, {{1, {MARKER}}}};
    AroundSample const record = aroundSample(lapRecord(1, lap), MARKER);
    QByteArray const zero(16, '\0');
    qint64 const fast = samples * 28 / 100;
    QList<Piece> pieces{{lapPackageHead(1, {{1, QStringLiteral("Old")}}, ONE_CHANNEL) + countBytes(quint32(laps))}};
    for (int i = 0; i < laps; ++i)
        pieces << Piece{record.head + countBytes(quint32(samples))} << Piece{zero, fast, 1}
               << Piece{zero, samples - fast} << Piece{record.tail};
    writeGzipPieces(name, pieces);
}

// `records` version-1 lap records of no time, each with one sample of one channel 1 ms into the
// lap (each joins its session's series 1 ms after the sample before), spread over `sessions`
// sessions in turn, then one lap of 1 s of each session.
void writeNoTimeLaps(QString const& name, int records, int sessions)
{
    using namespace pellwick::test;
    QList<SessionEntry> entries;
    QByteArray unit;
    QByteArray last;
    for (int s = 1; s <= sessions; ++s) {
        entries.append({s, QStringLiteral("Session %1").arg(s)});
        unit += lapRecord(1, {s, {}, false, Lap::NORMAL_LAP, {{1, {Measurement(TD_ONE_MSECOND, 1.0)}}}});
        last += lapRecord(1, {s, {TD_ONE_SECOND}, false, Lap::NORMAL_LAP, {{1, {Measurement(0, 2.0)}}}});
    }
    QByteArray const head = lapPackageHead(1, entries, ONE_CHANNEL) + countBytes(quint32(records / sessions * sessions + sessions));
    writeGzipPieces(name, {{head}, {unit, records / sessions}, {last}});
}

// A version-1 session of LONG_LAPS laps of 45 s, three sectors each, with one channel at 1 kHz
// whose samples each lap record carries; written lap by lap.
void writeFourHours()
{
    using namespace pellwick::test;
    QFile file(path(FOUR_HOURS));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(lapPackageHead(1, {{1, QStringLiteral("Endurance")}}, ONE_CHANNEL) + countBytes(quint32(LONG_LAPS)));
    qint64 const lapTime = LONG_LAP_SECONDS * TD_ONE_SECOND;
    qint64 const step = TD_ONE_SECOND / LONG_HZ;
    for (int l = 0; l < LONG_LAPS; ++l) {
        SeriesEntry series{1, {}};
        series.samples.reserve(int(lapTime / step));
        for (qint64 t = 0; t < lapTime; t += step)
            series.samples.append(Measurement(t, std::sin(double(l * lapTime + t) / TD_ONE_SECOND) * 9.81));
        file.write(lapRecord(1, {1, {lapTime / 3, lapTime / 3, lapTime - 2 * (lapTime / 3)}, false, Lap::NORMAL_LAP,
            {series}}));
    }
}

// A session of REAL_LAPS laps of a minute, two sectors each, with REAL_CHANNELS channels at 100 Hz:
// in a version-1 package written from the record layouts (each lap record carries its samples) and
// in a current package written by the system's writer (the session record carries the series).
void writeRealShaped()
{
    using namespace pellwick::test;
    qint64 const step = TD_ONE_SECOND / REAL_HZ;
    qint64 const lapTime = REAL_LAP_SECONDS * TD_ONE_SECOND;
    auto value = [](qint64 t, int c) { return std::sin(double(t) / TD_ONE_SECOND + c) * 100.0; };

    QList<ChannelEntry> channels;
    QList<LapEntry> laps;
    for (int c = 1; c <= REAL_CHANNELS; ++c)
        channels.append({c, QStringLiteral("Channel %1").arg(c), int(Channel::TYPE_OTHER)});
    for (int l = 0; l < REAL_LAPS; ++l) {
        LapEntry lap{1, {lapTime / 2, lapTime / 2}};
        for (int c = 1; c <= REAL_CHANNELS; ++c) {
            SeriesEntry series{c, {}};
            for (qint64 t = 0; t < lapTime; t += step)
                series.samples.append(Measurement(t, value(l * lapTime + t, c)));
            lap.series.append(series);
        }
        laps.append(lap);
    }
    writeFile(REAL_VERSION1, lapPackage(1, laps, {{1, QStringLiteral("Old")}}, channels));

    JyxReference<Store> const store = SqliteStore::getStore(true);
    JyxReference<Run> const run = store->newRun();
    run->setName(QStringLiteral("Current"));
    run->setParserType(PARSER_TYPE_AIM_CSV);
    for (int c = 1; c <= REAL_CHANNELS; ++c) {
        JyxReference<Channel> const channel = store->newChannel();
        channel->setType(Channel::TYPE_OTHER);
        channel->setDisplayName(QStringLiteral("Channel %1").arg(c));
        QVector<Measurement> samples;
        for (qint64 t = 0; t < REAL_LAPS * lapTime; t += step)
            samples.append(Measurement(t, value(t, c)));
        run->newData(channel, false)->setRawValues(samples);
    }
    for (JyxReference<Lap> const& lap : run->newLaps(REAL_LAPS))
        lap->setSplitTimes({lapTime / 2, lapTime / 2});
    JyxPackageWriter::writeFile(path(REAL_CURRENT), {JyxReference<JyxExportableObject>(run)});
    store->close();
}

// The inputs, made once for the process.
void makeFiles()
{
    static bool const made = [] {
        installLoggerChannelTables();
        QList<SessionEntry> sessions;
        QList<LapEntry> entries;
        for (int s = 0; s < SESSIONS; ++s) {
            sessions.append({s + 1, QStringLiteral("Session %1").arg(s + 1)});
            entries += laps(FULL_LAPS, s + 1);
        }
        writeFile(TEN_SESSIONS, pellwick::test::lapPackage(39, entries, sessions));
        writeFile(SURPLUS, pellwick::test::lapPackage(39, laps(SURPLUS_LAPS, 1), {{1, QStringLiteral("Long")}}));
        writeFile(VERSION1, pellwick::test::lapPackage(1, laps(VERSION1_LAPS, 1), {{1, QStringLiteral("Old")}}));
        QList<LapEntry> outLaps = laps(FULL_LAPS, 1);
        outLaps.first().splits.append(TD_ONE_SECOND);
        for (int i = 1; i < outLaps.size(); ++i)
            outLaps[i].type = Lap::OUT_LAP;
        writeFile(OUT_LAPS, pellwick::test::lapPackage(39, outLaps, {{1, QStringLiteral("Out laps")}}));

        namespace drk = pellwick::test::drk;
        drk::Session session;
        drk::Channel rpm;
        rpm.name = "RPM";
        rpm.period = 0; // 1 s
        for (int i = 0; i <= DRK_LAPS; ++i)
            rpm.samples.append(qint16(4000 + i % 5000));
        session.channels = {rpm};
        for (int i = 0; i < DRK_LAPS; ++i)
            session.laps.append(drk::Lap{1000, i, 0, 0});
        writeFile(DRK, drk::drkImage(session));

        writeFile(MANY_SECTORS_FILE, outLapsPackage(MANY_SECTORS));
        writeFile(AT_THE_BOUND, outLapsPackage(SECTOR_BOUND));
        writeOneTimeLaps(ONE_TIME, 1, ONE_TIME_SAMPLES);
        writeOneTimeLaps(TWO_LAPS_ONE_TIME, 2, TWO_LAPS_SAMPLES);
        writeNoTimeLaps(NO_TIME, NO_TIME_RECORDS, 1);
        writeNoTimeLaps(NO_TIME_SESSIONS_FILE, NO_TIME_RECORDS, NO_TIME_SESSIONS);
        writeRealShaped();
        writeFourHours();
        return true;
    }();
    Q_UNUSED(made);
}

// Times the gaps between the reports of one import; asks it to stop at the first report from
// `cancelAt` ms on (none: never), and tells when.
class GapWatch : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void updateProgress(int progress, bool* cancel)
    {
        if (timer.elapsed() > longest) {
            longest = timer.elapsed();
            longestFrom = last;
        }
        last = progress;
        timer.restart();
        if (cancelAt >= 0 && whole.elapsed() >= cancelAt && cancel) {
            *cancel = true;
            cancelAt = -1;
        }
    }
    void start(qint64 cancelFrom = -1)
    {
        longest = 0;
        longestFrom = 0;
        last = 0;
        cancelAt = cancelFrom;
        timer.start();
        whole.start();
    }
    qint64 end()
    {
        if (timer.elapsed() > longest) {
            longest = timer.elapsed();
            longestFrom = last;
        }
        return longest;
    }

    QElapsedTimer timer;
    QElapsedTimer whole;
    qint64 longest = 0;
    // The progress (0 to 65536) reported before the longest gap.
    int longestFrom = 0;
    int last = 0;
    qint64 cancelAt = -1;
};

// One import of the file through the import driver, as the import window makes it: its scratch
// store, null when the file was refused or the import cancelled (`cancelled` then true).
JyxReference<Store> importOnce(QString const& file, GapWatch& watch, bool& cancelled)
{
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    cancelled = false;
    try {
        return ImportDriver().parseFile(
            file, sources, warnings, unmapped, JyxReference<Store>(), &watch, "updateProgress");
    } catch (DataException const&) {
    } catch (ParsingCancelledException const&) {
        cancelled = true;
    }
    return JyxReference<Store>();
}

void importFile(benchmark::State& state, QString const& name, int lapRecords)
{
    makeFiles();
    QString const file = path(name);
    readOnce(file);
    GapWatch watch;
    for (auto _ : state) {
        resetPeakResident();
        QElapsedTimer whole;
        whole.start();
        watch.start();
        bool cancelled = false;
        JyxReference<Store> store = importOnce(file, watch, cancelled);
        qint64 const took = whole.elapsed();
        state.counters["gapMs"] = double(watch.end());
        state.counters["gapFromPct"] = watch.longestFrom * 100.0 / 65536;
        state.counters["imported"] = store ? 1 : 0;
        state.counters["peakMiB"] = statusKiB("VmHWM:") / 1024.0;
        state.PauseTiming();
        if (store)
            store->close();
        store.clear();
        // Again, asked to stop half-way: how long from that moment until it has stopped.
        GapWatch cancelling;
        cancelling.start(took / 2);
        JyxReference<Store> const again = importOnce(file, cancelling, cancelled);
        state.counters["cancelMs"] = cancelled ? double(cancelling.whole.elapsed() - took / 2) : 0.0;
        if (again)
            again->close();
        state.ResumeTiming();
    }
    state.counters["laps"] = lapRecords;
    state.counters["fileKB"] = double(QFileInfo(file).size()) / 1000.0;
}

void PackageTenSessions(benchmark::State& state)
{
    importFile(state, TEN_SESSIONS, SESSIONS * FULL_LAPS);
}

void PackageSurplusLaps(benchmark::State& state)
{
    importFile(state, SURPLUS, SURPLUS_LAPS);
}

void PackageVersion1Surplus(benchmark::State& state)
{
    importFile(state, VERSION1, VERSION1_LAPS);
}

void PackageOutLaps(benchmark::State& state)
{
    importFile(state, OUT_LAPS, FULL_LAPS);
}

void DrkLapRecords(benchmark::State& state)
{
    importFile(state, DRK, DRK_LAPS);
}

void OutLapsManySectors(benchmark::State& state)
{
    importFile(state, MANY_SECTORS_FILE, OUT_LAP_COUNT + 1);
}

void OutLapsAtTheBound(benchmark::State& state)
{
    importFile(state, AT_THE_BOUND, OUT_LAP_COUNT + 1);
}

void Version1OneTime(benchmark::State& state)
{
    importFile(state, ONE_TIME, 1);
}

void Version1TwoLapsOneTime(benchmark::State& state)
{
    importFile(state, TWO_LAPS_ONE_TIME, 2);
}

void Version1LapsOfNoTime(benchmark::State& state)
{
    importFile(state, NO_TIME, NO_TIME_RECORDS + 1);
}

void Version1LapsOfNoTimeSessions(benchmark::State& state)
{
    importFile(state, NO_TIME_SESSIONS_FILE, NO_TIME_RECORDS / NO_TIME_SESSIONS * NO_TIME_SESSIONS + NO_TIME_SESSIONS);
}

void RealShapedVersion1(benchmark::State& state)
{
    importFile(state, REAL_VERSION1, REAL_LAPS);
}

void RealShapedCurrent(benchmark::State& state)
{
    importFile(state, REAL_CURRENT, REAL_LAPS);
}

void Version1FourHoursAtOneKilohertz(benchmark::State& state)
{
    importFile(state, FOUR_HOURS, LONG_LAPS);
}

} // namespace

BENCHMARK(PackageTenSessions)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PackageSurplusLaps)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PackageVersion1Surplus)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PackageOutLaps)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DrkLapRecords)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OutLapsManySectors)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OutLapsAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Version1OneTime)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Version1TwoLapsOneTime)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Version1LapsOfNoTime)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Version1LapsOfNoTimeSessions)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RealShapedCurrent)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RealShapedVersion1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Version1FourHoursAtOneKilohertz)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // The import's temporary folder (of a compressed file) in the inputs' folder, not in the home.
    qputenv("XDG_DATA_HOME", folder().path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "lap_records.moc"
