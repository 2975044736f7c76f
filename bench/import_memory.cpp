// What an import holds at its peak and how steadily it reports, on files in the shapes of real
// recordings and on crafted ones, each imported through the import driver as the import window
// imports them (no user store), its scratch store closed after it:
//
//   ./build/bench/import_memory --benchmark_filter=<name>     (one name per process)
//
// One name per process: the peak is the process's, and memory an earlier import freed and the
// process kept would hide a later one's growth. The inputs are made on first use in the folder
// PELLWICK_IMPORT_MEMORY_FOLDER (kept for later runs) or in a temporary one.
//
// DrkHour, DrkFourHours: a car logger's 60 channels at 100 Hz for an hour (21.6 M samples) and
// four hours (86.4 M) with its 10 Hz GPK companion. DrkOneKilohertz: one speed channel at 1 kHz
// for four hours (14.4 M samples, the longest series a real recording has). DrkCrafted60M: one
// channel, "GPS Speed", of 60,000,000 samples at 10 ms, all 0 (a crafted file just under the
// samples a series holds). DrkCrafted60MTwoGiB: the same with the memory check told that 2 GiB
// are available. CsvHour, CsvHourGz: the hour as an AiM CSV export with its GPS columns, plain
// and gzipped. DrkOneKilohertzCancel, DrkCrafted60MCancel: those imports cancelled in the write of
// their long series. CsvCrafted60M: an AiM CSV export of 60,000,000 rows of one channel at 10 ms.
//
// Counters: peakMiB, how far the resident size rose above where it stood before the import;
// perSample, that in bytes a sample of the file; anonMiB, how far the process's own memory (its
// resident size without the pages of files it maps) rose, looked at every 2 ms; gapMs, the longest time between two progress
// reports (or from the start to the first, or from the last to the end); stillMs, the longest
// time the reported value did not rise; stillFrom, the share of the bar (0 to 1) it stood at
// then; reports, the reports made; refused, 1 when the import was refused; series, the series
// the imported run holds. The ...Cancel runs ask for a Cancel once the bar has stood still for
// 300 ms (in the write of the long series): cancelled, 1 when the import ended with the cancel;
// askedAtMs, when it was asked; cancelMs, the time from the ask to the import's end.

#include "BenchSupport.h"

#include "support_DrkImage.h"
#include "support_RecordingShapes.h"

#include "import/channels/AIMChannels.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/ImportDriver.h"
#include "model/foundation/Exception.h"
#include "model/platform/AvailableMemory.h"
#include "model/entities/Run.h"
#include "model/storage/Store.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

namespace drk = pellwick::test::drk;
namespace shapes = pellwick::test::shapes;

namespace {

constexpr int RATE = 100;
constexpr int CHANNELS = 60;
qint64 const CRAFTED_SAMPLES = bySize(qint64(60000000), qint64(600000));
int const HOUR_MINUTES = bySize(60, 2);
int const FOUR_HOURS_MINUTES = bySize(240, 4);

QString folderPath()
{
    static QString const path = [] {
        QString const given = qEnvironmentVariable("PELLWICK_IMPORT_MEMORY_FOLDER");
        if (!given.isEmpty()) {
            QDir().mkpath(given);
            return given;
        }
        static QTemporaryDir temporary;
        return temporary.path();
    }();
    return path;
}

QString inputPath(QString const& name)
{
    return QDir(folderPath()).filePath(name);
}

// The first name of every AiM channel stored as read (no time, distance or GPS), then sensors
// that no table knows: `count` in all.
QList<QByteArray> loggerChannelNames(int count)
{
    QList<QByteArray> names;
    for (AIMChannels::ChannelRow const& row : AIMChannels::channelRows()) {
        int const id = int(row.id);
        if (names.size() == count || row.names.isEmpty() || row.type == Channel::TYPE_NONE
            || row.type == Channel::TYPE_TIME || row.type == Channel::TYPE_DISTANCE
            || row.type == Channel::TYPE_GPS_DISTANCE || id == 7 || id == 8 || (id >= 14 && id <= 17))
            continue;
        names.append(row.names.first().toUtf8());
    }
    while (names.size() < count)
        names.append("Sensor " + QByteArray::number(names.size()));
    return names;
}

// A lap of 92 s as a logger sees it, with noise; the car stands for three minutes in lap 18.
bool standing(qint64 k, int rate)
{
    qint64 const from = qint64(17 * 92 + 30) * rate;
    return k >= from && k < from + qint64(180) * rate;
}

qint16 loggerValue(int c, qint64 k, int rate, quint32& noise)
{
    noise = noise * 1664525u + 1013904223u;
    if (standing(k, rate))
        return qint16(c < 6 ? 1000 + int(noise >> 29) : 0);
    double const lap = double(k % (qint64(92) * rate)) / (92.0 * rate);
    double const jitter = double(int(noise >> 27) - 16);
    return qint16(std::lround(1000.0 + 800.0 * std::sin(2.0 * M_PI * (3 + c % 5) * lap + c) + jitter));
}

// Where the car is at second s of the session: a loop of 92 s around a circuit.
void position(double seconds, double& latitude, double& longitude, double& speed)
{
    double const angle = 2.0 * M_PI * std::fmod(seconds, 92.0) / 92.0;
    latitude = 50.3356 + 0.004 * std::sin(angle);
    longitude = 6.9475 + 0.006 * std::cos(angle);
    speed = 120.0 + 60.0 * std::sin(3 * angle);
}

bool writeAll(QFile& file, QByteArray const& bytes)
{
    return file.write(bytes) == bytes.size();
}

// A DRK file of the logger's channels at `rate` for `minutes` in the shape of a real recording
// (the car standing three minutes in lap 18), with a 10 Hz GPK companion when `gps`.
void writeLoggerDrk(QString const& path, QList<QByteArray> const& names, int rate, int minutes, bool gps)
{
    if (QFileInfo::exists(path))
        return;
    shapes::Recording shape;
    shape.rate = rate;
    shape.seconds = qint64(minutes) * 60;
    shape.standingFrom = 17 * 92 + 30;
    shape.standingSeconds = 180;
    shape.constant = names.size() / 6;
    shape.held = names.size() / 3;
    shape.moving = names.size() - shape.constant - shape.held;
    if (!shapes::writeDrk(path + ".part", shape, names))
        std::abort();
    if (gps) {
        drk::Reference const reference{50.3356, 6.9475, 600.0};
        QList<drk::GpsPoint> points;
        for (int i = 0; i < minutes * 60 * 10; ++i) {
            double latitude, longitude, speed;
            position(i / 10.0, latitude, longitude, speed);
            if (standing(i / 10, 1))
                speed = 0;
            double const angle = 2.0 * M_PI * std::fmod(i / 10.0, 92.0) / 92.0;
            points.append(drk::GpsPoint{latitude, longitude, 600.0, quint32(i * 100), speed / 3.6 * std::cos(angle),
                speed / 3.6 * std::sin(angle), 0.0});
        }
        QString gpkPath = path;
        gpkPath.replace(QLatin1String(".drk"), QLatin1String(".gpk"));
        QFile gpk(gpkPath);
        if (!gpk.open(QIODevice::WriteOnly) || !writeAll(gpk, drk::gpkImage(reference, points)))
            std::abort();
    }
    QFile::rename(path + ".part", path);
}

// One channel of `samples` zeros at 10 ms: the records, then the samples.
void writeCraftedDrk(QString const& path, QByteArray const& name, qint64 samples)
{
    if (QFileInfo::exists(path))
        return;
    drk::Session session;
    drk::Channel channel;
    channel.name = name;
    channel.countGiven = true;
    channel.count = qint32(samples);
    session.channels.append(channel);
    session.laps.append(drk::Lap{60000, 0, 0, 0});
    QFile file(path + ".part");
    if (!file.open(QIODevice::WriteOnly) || !writeAll(file, drk::drkImage(session)))
        std::abort();
    QByteArray const zeros(1 << 20, '\0');
    for (qint64 left = samples * 2; left > 0; left -= zeros.size()) {
        if (!writeAll(file, zeros.left(int(std::min<qint64>(left, zeros.size())))))
            std::abort();
    }
    file.close();
    QFile::rename(path + ".part", path);
}

// A count of hundredths or thousandths written with its decimals.
void appendFixed(QByteArray& text, qint64 count, int decimals)
{
    if (count < 0) {
        text += '-';
        count = -count;
    }
    qint64 unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    text += QByteArray::number(count / unit);
    text += '.';
    text += QByteArray::number(count % unit).rightJustified(decimals, '0');
}

// Writes the block of text made so far once it holds a MB.
void writeWhenFull(QFile& file, QByteArray& block)
{
    if (block.size() <= (1 << 20))
        return;
    if (!writeAll(file, block))
        std::abort();
    block.clear();
}

// Writes the rest of the text and gives the file its name (`path`): it is whole.
void finishText(QFile& file, QByteArray const& block, QString const& path)
{
    if (!writeAll(file, block))
        std::abort();
    file.close();
    QFile::rename(path + ".part", path);
}

// The hour as an AiM CSV export: the time, the GPS columns, then the logger's channels a tenth
// of their counts.
void writeCsvHour(QString const& path, int minutes)
{
    if (QFileInfo::exists(path))
        return;
    QList<QByteArray> const names = loggerChannelNames(CHANNELS - 4);
    QFile file(path + ".part");
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray block = "\"Format\",\"AiM CSV File\"\n\"Sample Rate\",\"100\"\n\n\"Time\",\"GPS Latitude\",\"GPS "
                       "Longitude\",\"GPS Speed\",\"GPS Nsat\"";
    for (QByteArray const& name : names)
        block += ",\"" + name + "\"";
    block += "\n\"s\",\"deg\",\"deg\",\"km/h\",\"#\"" + QByteArray(",\"\"").repeated(names.size()) + "\n\n";
    quint32 noise = 1;
    qint64 const samples = qint64(minutes) * 60 * RATE;
    for (qint64 k = 0; k < samples; ++k) {
        double const seconds = double(k) / RATE;
        double latitude, longitude, speed;
        position(standing(k, RATE) ? 17 * 92 + 30 : seconds, latitude, longitude, speed);
        if (standing(k, RATE))
            speed = 0;
        appendFixed(block, k, 2);
        block += ',';
        appendFixed(block, std::llround(latitude * 1e6), 6);
        block += ',';
        appendFixed(block, std::llround(longitude * 1e6), 6);
        block += ',';
        appendFixed(block, std::llround(speed * 10), 1);
        block += ",12";
        for (int c = 0; c < names.size(); ++c) {
            block += ',';
            appendFixed(block, loggerValue(c, k, RATE, noise), 1);
        }
        block += '\n';
        writeWhenFull(file, block);
    }
    finishText(file, block, path);
}

// An AiM CSV export of `rows` rows of one channel at 10 ms, every value 0.
void writeCraftedCsv(QString const& path, qint64 rows)
{
    if (QFileInfo::exists(path))
        return;
    QFile file(path + ".part");
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray block = "\"Format\",\"AiM CSV File\"\n\"Sample Rate\",\"100\"\n\n\"Time\",\"GPS Speed\"\n\"s\",\"km/h\"\n\n";
    for (qint64 k = 0; k < rows; ++k) {
        appendFixed(block, k, 2);
        block += ",0\n";
        writeWhenFull(file, block);
    }
    finishText(file, block, path);
}

void gzipOnce(QString const& source, QString const& target)
{
    if (!QFileInfo::exists(target) && !shapes::gzipFile(source, target, 6))
        std::abort();
}

// Watches the reports of one import.
class ReportWatch : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void updateProgressBar(int value, bool* cancel)
    {
        qint64 const now = m_timer.elapsed();
        // A Cancel asked once the bar has stood still for cancelStillMs: in the middle of a step
        // that reports no share of its own (the write of a long series).
        if (cancelStillMs > 0 && askedAt < 0 && value > 0 && value == m_value && now - m_risenAt >= cancelStillMs) {
            *cancel = true;
            askedAt = now;
        }
        ++reports;
        gapMs = std::max(gapMs, now - m_lastReport);
        m_lastReport = now;
        if (trace)
            std::fprintf(stderr, "%6lld ms %5.1f %%\n", now, value * 100.0 / 65536);
        if (value > m_value) {
            close(now);
            m_value = value;
            m_risenAt = now;
        }
    }
    void start()
    {
        m_timer.start();
        m_lastReport = 0;
        m_risenAt = 0;
        m_value = -1;
        askedAt = -1;
        cancelMs = -1;
    }
    void seeAnon(double mib)
    {
        double seen = anonPeakMiB.load();
        while (mib > seen && !anonPeakMiB.compare_exchange_weak(seen, mib)) {
        }
    }
    void end()
    {
        qint64 const now = m_timer.elapsed();
        if (askedAt >= 0)
            cancelMs = now - askedAt;
        gapMs = std::max(gapMs, now - m_lastReport);
        close(now);
    }

    bool trace = qEnvironmentVariableIntValue("PELLWICK_IMPORT_MEMORY_TRACE") != 0;
    int reports = 0;
    std::atomic<double> anonPeakMiB{0};
    qint64 gapMs = 0;
    qint64 stillMs = 0;
    qint64 cancelStillMs = 0;
    qint64 askedAt = -1;
    qint64 cancelMs = -1;
    double stillFrom = 0;

private:
    void close(qint64 now)
    {
        if (now - m_risenAt > stillMs) {
            stillMs = now - m_risenAt;
            stillFrom = std::max(0, m_value) / 65536.0;
        }
    }

    QElapsedTimer m_timer;
    qint64 m_lastReport = 0;
    qint64 m_risenAt = 0;
    int m_value = -1;
};

// `cancelStillMs` > 0: the import is cancelled once the bar has stood still that long.
void import(benchmark::State& state, QString const& path, qint64 samples, qint64 availableBytes = -2,
    qint64 cancelStillMs = 0)
{
    installLoggerChannelTables();
    readOnce(path);
    std::unique_ptr<AvailableMemoryOverride> memory;
    if (availableBytes > -2)
        memory.reset(new AvailableMemoryOverride(availableBytes));
    ReportWatch watch;
    watch.cancelStillMs = cancelStillMs;
    bool cancelled = false;
    // The user's store, as the import window passes it: the runs' GPS quality is judged for it.
    JyxReference<Store> const user = SqliteStore::getStore(true);
    bool refused = false;
    double peak = 0;
    double anonPeak = 0;
    int series = 0;
    for (auto _ : state) {
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
        double const before = statusKiB("VmRSS:");
        double const anonBefore = statusKiB("RssAnon:") / 1024.0;
        resetPeakResident();
        // The process's own memory (no pages of files it maps) has no peak of its own: it is
        // looked at every few milliseconds on a thread while the import runs.
        std::atomic<bool> importing{true};
        std::thread sampler([&] {
            while (importing.load()) {
                watch.seeAnon(statusKiB("RssAnon:") / 1024.0);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        watch.start();
        JyxReference<Store> store;
        try {
            store = ImportDriver().parseFile(
                path, sources, warnings, unmapped, user, &watch, "updateProgressBar");
        } catch (DataException const& e) {
            refused = true;
            std::fprintf(stderr, "refused: %s\n", qPrintable(e.getMessage()));
        } catch (ParsingCancelledException const&) {
            cancelled = true;
        }
        watch.end();
        importing.store(false);
        sampler.join();
        peak = (statusKiB("VmHWM:") - before) / 1024.0;
        anonPeak = std::max(watch.anonPeakMiB.load(), statusKiB("RssAnon:") / 1024.0) - anonBefore;
        state.PauseTiming();
        if (store && !store->getRunsOfAllParsers().isEmpty())
            series = store->getRunsOfAllParsers().first()->getChannelsWithData().size();
        unmapped.clear();
        if (store)
            store->close();
        state.ResumeTiming();
    }
    state.counters["peakMiB"] = peak;
    state.counters["perSample"] = peak * 1048576.0 / double(samples);
    state.counters["anonMiB"] = anonPeak;
    state.counters["gapMs"] = double(watch.gapMs);
    state.counters["stillMs"] = double(watch.stillMs);
    state.counters["stillFrom"] = watch.stillFrom;
    state.counters["reports"] = watch.reports;
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["series"] = series;
    if (cancelStillMs > 0) {
        state.counters["cancelled"] = cancelled ? 1 : 0;
        state.counters["askedAtMs"] = double(watch.askedAt);
        state.counters["cancelMs"] = double(watch.cancelMs);
    }
}

void DrkHour(benchmark::State& state)
{
    QString const path = inputPath(QStringLiteral("hour.drk"));
    writeLoggerDrk(path, loggerChannelNames(CHANNELS), RATE, HOUR_MINUTES, true);
    import(state, path, qint64(CHANNELS) * HOUR_MINUTES * 60 * RATE);
}

void DrkFourHours(benchmark::State& state)
{
    QString const path = inputPath(QStringLiteral("four hours.drk"));
    writeLoggerDrk(path, loggerChannelNames(CHANNELS), RATE, FOUR_HOURS_MINUTES, true);
    import(state, path, qint64(CHANNELS) * FOUR_HOURS_MINUTES * 60 * RATE);
}

// A Cancel asked 300 ms into the first stretch where the bar stands still.
constexpr qint64 CANCEL_STILL_MS = 300;

void importOneKilohertz(benchmark::State& state, qint64 cancelStillMs)
{
    QString const path = inputPath(QStringLiteral("one kilohertz.drk"));
    writeLoggerDrk(path, {"Speed"}, 1000, FOUR_HOURS_MINUTES, true);
    import(state, path, qint64(FOUR_HOURS_MINUTES) * 60 * 1000, -2, cancelStillMs);
}

void importCraftedDrk(benchmark::State& state, qint64 availableBytes, qint64 cancelStillMs)
{
    QString const path = inputPath(QStringLiteral("crafted.drk"));
    writeCraftedDrk(path, "GPS Speed", CRAFTED_SAMPLES);
    import(state, path, CRAFTED_SAMPLES, availableBytes, cancelStillMs);
}

void DrkOneKilohertz(benchmark::State& state)
{
    importOneKilohertz(state, 0);
}

void DrkCrafted60M(benchmark::State& state)
{
    importCraftedDrk(state, -2, 0);
}

void DrkCrafted60MTwoGiB(benchmark::State& state)
{
    importCraftedDrk(state, bySize(qint64(2) << 30, qint64(20) << 20), 0);
}

void DrkOneKilohertzCancel(benchmark::State& state)
{
    importOneKilohertz(state, CANCEL_STILL_MS);
}

void DrkCrafted60MCancel(benchmark::State& state)
{
    importCraftedDrk(state, -2, CANCEL_STILL_MS);
}

void CsvHour(benchmark::State& state)
{
    QString const path = inputPath(QStringLiteral("hour.csv"));
    writeCsvHour(path, HOUR_MINUTES);
    import(state, path, qint64(CHANNELS) * HOUR_MINUTES * 60 * RATE);
}

void CsvHourGz(benchmark::State& state)
{
    QString const plain = inputPath(QStringLiteral("hour.csv"));
    writeCsvHour(plain, HOUR_MINUTES);
    QString const path = inputPath(QStringLiteral("hour gz.csv.gz"));
    gzipOnce(plain, path);
    import(state, path, qint64(CHANNELS) * HOUR_MINUTES * 60 * RATE);
}

void CsvCrafted60M(benchmark::State& state)
{
    QString const path = inputPath(QStringLiteral("crafted.csv"));
    writeCraftedCsv(path, CRAFTED_SAMPLES);
    import(state, path, CRAFTED_SAMPLES);
}

} // namespace

BENCHMARK(DrkHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(DrkFourHours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(DrkOneKilohertz)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(DrkCrafted60M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(DrkCrafted60MTwoGiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(DrkOneKilohertzCancel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(DrkCrafted60MCancel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(CsvHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(CsvHourGz)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(CsvCrafted60M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    // The import's temporary folder (of a compressed file) beside the inputs, not in the home.
    qputenv("XDG_DATA_HOME", folderPath().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "import_memory.moc"
