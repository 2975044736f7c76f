// The AiM CSV parse on large exports:
//
//   ./build/bench/csv
//   ./build/bench/csv --cold=5     (the real-shaped parses, their floors and `wc -l`, each first
//                                   in a fresh process, 5 runs; see BenchSupport.h)
//
// A parse "from a trimmed heap" below hands the freed heap back inside one process; --cold is
// the figure a user meets: the program's first import, nothing cached or kept but what the
// program's start did (its store opened, StoreEngineStart).
//
// AimCsv100MB: a generated 100 MB export of 150 columns (time running on through the session,
// beacon markers every 60 s, 10 channels of the AiM table and 138 columns no table knows,
// offered for manual mapping and read from the file only when asked for) parsed into the
// in-memory SQLite scratch store (its creation included), with WcL100MB, `wc -l` on the same
// file in the same run, for comparison (its own CPU time in the counter wcCpuMs, as the
// benchmark's CPU column counts this process only). The counters: rssGrowthMiB, how much the
// largest resident size grew during the parses, and samplesMiB, the size of the samples stored
// (16 bytes each).
//
// AimCsv100MBStoringOnly: the floor under AimCsv100MB, the same series stored the same way
// without reading any text: a scratch store with one run (in a temporary file, as the parse of a
// file this large makes it), each mapped series filled into a fresh buffer and stored with one
// write.
//
// AimCsv100MBUnmappedColumn: one unmapped column of the parsed file read when asked for, as when
// the user maps it.
//
// AimCsv20kRows80Columns: an export of 20,000 rows by 80 columns.
//
// Real-shaped exports, as the maker's software writes them: every cell quoted, most columns
// channels of the AiM table (GPS, accelerations, engine, temperatures), the time running on,
// a beacon marker every 66.1 s. AimCsvQuoted20Hz30Columns (20 Hz, 30 columns, 27 of them in
// the table) and AimCsvQuoted100Hz80Columns (100 Hz, 80 columns, 60 in the table), each about
// 100 MB (first argument 0) and with half its rows (1), parsed from a trimmed heap (second
// argument 0, as a program's first import) or from the heap the parse before freed (1); beside
// WcLQuoted..., `wc -l` on the same files. Counters: secondsPerCell (time per cell of the file)
// and rssGrowthPerSamples (peak resident growth against the samples stored), and minorFaults, the
// page faults of a parse (first writes to fresh memory: one per page of 4 KB, or of 2 MB where
// huge pages are given). A parse from a trimmed heap also starts without the large blocks an
// earlier parse kept (LargeBlock::releaseKept). AimCsvBare20Hz30Columns
// is the 20 Hz export without quotes; AimCsvQuoted...StoringOnly stores the export's series as
// the parse does without reading text, AimCsvQuoted...TokenizeOnly reads the text as the parse
// does (lines, cells, numbers) without storing anything; FreshMemory160MiB first-touches as much memory as those
// samples take, which on some machines (virtual ones that back memory lazily) is most of the
// cost. AimCsvQuoted20Hz30ColumnsInMemoryStore parses the full 20 Hz export into an in-memory
// store, as every parse did before large files went to a store file; AimCsvQuoted...OneThread
// reads the data rows on the parsing thread alone, as every parse did before the rows of large
// files were read in stretches on threads of their own. At the end the program prints the
// goals' ratios from the medians of all iterations: parse / `wc -l` (in real time, and in the
// parsing thread's CPU time against `wc -l`'s, which a loaded machine's waits do not swell; the
// rows read on other threads are not in it, the CPU time of all the process's threads is given
// beside it), storing only and reading only / `wc -l`, the in-memory store against the store
// file, the rows read on one thread against in stretches, and twice the rows / half.
//
// The files are written to a temporary folder at the start and read from the page cache; one
// untimed parse of the small export comes first. A smoke run writes files of 100 kB (the 20k-row
// export 500 rows) and first-touches 8 MiB.

#include "BenchSupport.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/csv/AIMCSVParser.h"
#include "import/csv/CSVCells.h"
#include "import/csv/GenericCSVParser.h"

#include "model/platform/LargeBuffers.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteData.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <malloc.h>

namespace {

// The files' folder: a temporary one, or the parent's in a cold run's child (see coldCases).
QString folder()
{
    static QTemporaryDir dir;
    return coldFolder().isEmpty() ? dir.path() : coldFolder();
}

QString folderPath(QString const& name)
{
    return folder() + QLatin1Char('/') + name;
}

char const* const KNOWN[] = {"RPM", "Speed", "Water Temp", "Throttle", "Gear", "Oil Pressure", "GPS_Latitude",
    "GPS_Longitude", "GPS_Heading", "Brake"};

// Writes an export of about `size` bytes (or `rows` rows) with `columns` columns, 20 rows a second.
QString makeExport(QString const& name, qint64 size, int rows, int columns)
{
    QString const path = folderPath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray head = "Format,AiM CSV File,,,,\nSession,Bench,,,,\nRacer,Driver,,,,\n"
                      "Date,\"Saturday, April 25, 2026\",,,\nTime,2:58 PM,,,,\nSample Rate,20,,,,\n";
    // A marker a minute, all of them inside the recording (its length estimated from a row's).
    qint64 const rowBytes = 2 * columns + 4 * (columns - 2) + 12;
    qint64 const estimatedRows = rows > 0 ? rows : size / rowBytes;
    head += "\"Beacon Markers\"";
    for (int lap = 1; lap * 60 < estimatedRows / 20; ++lap)
        head += ",\"" + QByteArray::number(lap * 60) + "\"";
    head += "\n,,,,,\nTime,Distance";
    QByteArray units = "s,m";
    for (int c = 2; c < columns; ++c) {
        int const k = c - 2;
        head += ',';
        head += k < 10 ? QByteArray(KNOWN[k]) : "Channel " + QByteArray::number(k);
        units += k < 10 ? ",#" : ",V";
    }
    head += '\n' + units + "\n,,,,,\n";
    file.write(head);
    QByteArray block;
    qint64 written = head.size();
    for (int row = 0;; ++row) {
        if ((rows > 0 && row >= rows) || (rows <= 0 && written >= size))
            break;
        block += QByteArray::number(row * 0.05, 'f', 3);
        block += ',';
        block += QByteArray::number(row * 1.7, 'f', 1);
        for (int c = 2; c < columns; ++c) {
            block += ',';
            block += QByteArray::number((row * 31 + c * 17) % 10000 / 10.0, 'f', 1);
        }
        block += '\n';
        if (block.size() > (1 << 20)) {
            written += file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return path;
}

QString const& export100MB()
{
    static QString const path = makeExport("aim100.csv", bySize(qint64(100) * 1000 * 1000, qint64(100) * 1000), 0, 150);
    return path;
}

QString const& export20k()
{
    static QString const path = makeExport("aim20k.csv", 0, bySize(20000, 500), 80);
    return path;
}

// Real-shaped exports, as the maker's analysis software writes them: every cell quoted, most
// columns channels of the AiM table, the time running on through the session, a beacon marker
// every lap. One column of the file: its header, unit, and how its values look (a value swinging
// between `low` and `high` over `period` rows, written with `places` decimals).
struct RealColumn
{
    char const* name;
    char const* unit;
    double low;
    double high;
    int period;
    int places;
};

// The time column comes first; the rest in the order an export lists them. Names the AiM table
// does not know (slope, gyro, accuracies, radius, a user's own sensors) are offered for manual
// mapping.
RealColumn const REAL_COLUMNS[] = {
    {"GPS Speed", "km/h", 40.0, 260.0, 900, 1},
    {"GPS Nsat", "#", 9.0, 14.0, 5000, 0},
    {"GPS LatAcc", "g", -1.4, 1.4, 130, 2},
    {"GPS LonAcc", "g", -1.2, 0.9, 170, 2},
    {"GPS Slope", "deg", -3.0, 3.0, 700, 1},
    {"GPS Heading", "deg", 0.0, 359.9, 1300, 1},
    {"GPS Gyro", "deg/s", -60.0, 60.0, 210, 1},
    {"GPS Altitude", "m", 98.0, 131.0, 1300, 1},
    {"GPS PosAccuracy", "mm", 400.0, 2500.0, 3000, 0},
    {"GPS Latitude", "deg", 50.4301, 50.4412, 1300, 7},
    {"GPS Longitude", "deg", 5.9608, 5.9789, 1300, 7},
    {"Distance", "m", 0.0, 7004.0, 1300, 1},
    {"Internal Battery", "V", 12.1, 12.9, 9000, 2},
    {"Logger Temperature", "C", 31.0, 44.0, 20000, 1},
    {"RPM", "rpm", 3900.0, 13900.0, 260, 0},
    {"Speed", "km/h", 38.0, 262.0, 900, 1},
    {"Gear", "gear", 1.0, 6.0, 400, 0},
    {"TPS", "%", 0.0, 100.0, 230, 1},
    {"Water Temp", "C", 78.0, 96.0, 15000, 1},
    {"Oil_Temp", "C", 88.0, 112.0, 17000, 1},
    {"Brake_Pressure", "bar", 0.0, 42.0, 310, 2},
    {"Steering", "deg", -35.0, 35.0, 280, 1},
    {"LateralAcc", "g", -1.5, 1.5, 130, 3},
    {"InlineAcc", "g", -1.3, 1.0, 170, 3},
    {"VerticalAcc", "g", 0.6, 1.4, 60, 3},
    {"GyroX", "deg/s", -40.0, 40.0, 90, 1},
    {"GyroY", "deg/s", -30.0, 30.0, 110, 1},
    {"GyroZ", "deg/s", -70.0, 70.0, 150, 1},
    {"Lambda", "lambda", 0.82, 1.05, 240, 3},
    {"Oil Pressure", "bar", 1.2, 5.8, 260, 2},
    {"Exhaust Temp", "C", 380.0, 790.0, 800, 0},
    {"Airbox_Temp", "C", 24.0, 39.0, 9000, 1},
    {"Fuel_Pressure", "bar", 2.9, 3.1, 500, 2},
    {"Boost", "bar", -0.6, 1.2, 260, 2},
    {"LF T", "mm", 10.0, 95.0, 70, 1},
    {"RF T", "mm", 10.0, 95.0, 75, 1},
    {"LR T", "mm", 10.0, 120.0, 80, 1},
    {"RR T", "mm", 10.0, 120.0, 85, 1},
    {"AccelerometerX", "g", -1.5, 1.5, 130, 3},
    {"AccelerometerY", "g", -1.3, 1.0, 170, 3},
    {"AccelerometerZ", "g", 0.6, 1.4, 60, 3},
    {"YawRate", "deg/s", -70.0, 70.0, 150, 1},
    {"RollRate", "deg/s", -40.0, 40.0, 90, 1},
    {"PitchRate", "deg/s", -30.0, 30.0, 110, 1},
    {"Wheelspeed_FL", "km/h", 38.0, 262.0, 900, 1},
    {"Wheelspeed_FR", "km/h", 38.0, 262.0, 901, 1},
    {"Wheelspeed_RL", "km/h", 38.0, 265.0, 902, 1},
    {"Wheelspeed_RR", "km/h", 38.0, 265.0, 903, 1},
    {"Front_Brake_Pr", "bar", 0.0, 42.0, 310, 2},
    {"Rear_Brake_Pre", "bar", 0.0, 12.0, 320, 2},
    {"AFR", "afr", 11.8, 15.2, 240, 2},
    {"Clutch_Pos", "%", 0.0, 100.0, 1200, 1},
    {"Mass_Air_Flow", "g/s", 4.0, 180.0, 260, 1},
    {"SteeringWheelSpd", "deg/s", -300.0, 300.0, 280, 1},
    {"Baro_Pres", "mbar", 1003.0, 1006.0, 30000, 1},
    {"External Voltage", "V", 13.1, 14.2, 7000, 2},
    {"Throttle_Pos", "%", 0.0, 100.0, 231, 1},
    {"Coolant_Temp_01", "C", 78.0, 96.0, 15001, 1},
    {"IAT", "C", 24.0, 39.0, 9001, 1},
    {"Manifold_Press", "mbar", 300.0, 2100.0, 260, 0},
    {"GPS_Speed", "km/h", 40.0, 260.0, 899, 1},
    {"Lambda_Temp", "C", 650.0, 790.0, 5000, 0},
    {"GPS SpdAccuracy", "km/h", 0.1, 1.9, 3100, 1},
    {"GPS Radius", "m", 8.0, 9999.0, 1300, 0},
    {"Fork Pot", "mm", 0.0, 120.0, 75, 1},
    {"Shock Pot", "mm", 0.0, 60.0, 85, 1},
    {"Rear Wheel", "km/h", 38.0, 262.0, 902, 1},
    {"Front Wheel", "km/h", 38.0, 262.0, 901, 1},
    {"Shift Cut", "", 0.0, 1.0, 400, 0},
    {"Lean Angle", "deg", -58.0, 58.0, 280, 1},
    {"Ign Advance", "deg", 8.0, 42.0, 260, 1},
    {"Injector PW", "ms", 1.1, 9.8, 260, 2},
    {"Fuel Level", "l", 2.0, 17.0, 40000, 1},
    {"Brake Lever", "bar", 0.0, 40.0, 310, 1},
    {"Rear Brake", "bar", 0.0, 9.0, 320, 1},
    {"Traction Slip", "%", 0.0, 14.0, 230, 1},
    {"Wheelie Ctl", "", 0.0, 3.0, 600, 0},
    {"Launch Ctl", "", 0.0, 1.0, 9000, 0},
    {"Map Select", "", 1.0, 4.0, 40000, 0},
};
constexpr int REAL_COLUMN_COUNT = int(sizeof REAL_COLUMNS / sizeof REAL_COLUMNS[0]);

// Appends `value` written with `places` decimals, as the export writes it.
void appendFixed(QByteArray& out, double value, int places)
{
    static double const SCALE[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 1e5, 1e6, 1e7};
    long long scaled = std::llround(value * SCALE[places]);
    if (scaled < 0) {
        out += '-';
        scaled = -scaled;
    }
    char digits[32];
    int count = 0;
    do {
        digits[count++] = char('0' + scaled % 10);
        scaled /= 10;
    } while (scaled > 0 || count <= places);
    for (int i = count - 1; i >= 0; --i) {
        out += digits[i];
        if (i == places && places > 0)
            out += '.';
    }
}

// Writes a real-shaped export of `rows` rows at `rate` rows a second with the time column and
// the first `columns - 1` of REAL_COLUMNS, every cell quoted (or none, for the quoted/unquoted
// comparison), a lap every 66.1 s.
void writeRealExport(QString const& path, int rows, int rate, int columns, bool quoted)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || columns - 1 > REAL_COLUMN_COUNT)
        std::abort();
    QByteArray const q = quoted ? "\"" : "";
    auto line = [&q](std::initializer_list<QByteArray> cells) {
        QByteArray out;
        for (QByteArray const& cell : cells) {
            if (!out.isEmpty())
                out += ',';
            out += q + cell + q;
        }
        return out + '\n';
    };
    double const lap = 66.1;
    double const seconds = double(rows) / rate;
    QByteArray markers;
    for (int n = 1; n * lap < seconds; ++n) {
        markers += ',' + q;
        appendFixed(markers, n * lap, 3);
        markers += q;
    }
    QByteArray head = line({"Format", "AiM CSV File"}) + line({"Session", "Bench"}) + line({"Vehicle", "Bike"})
        + line({"Racer", "Driver"}) + line({"Championship", ""}) + line({"Comment", ""})
        + (quoted ? line({"Date", "Saturday, April 25, 2026"}) : "Date,\"Saturday, April 25, 2026\"\n")
        + line({"Time", "2:58 PM"})
        + line({"Sample Rate", QByteArray::number(rate)}) + line({"Duration", QByteArray::number(seconds, 'f', 3)})
        + line({"Segment", "Session"});
    head += q + "Beacon Markers" + q + markers + '\n';
    head += '\n';
    QByteArray names = q + "Time" + q;
    QByteArray units = q + "s" + q;
    for (int c = 0; c < columns - 1; ++c) {
        names += ',' + q + REAL_COLUMNS[c].name + q;
        units += ',' + q + REAL_COLUMNS[c].unit + q;
    }
    head += names + '\n' + units + "\n\n";
    file.write(head);
    QByteArray block;
    double const step = 1.0 / rate;
    for (int row = 0; row < rows; ++row) {
        block += q;
        appendFixed(block, row * step, 3);
        block += q;
        for (int c = 0; c < columns - 1; ++c) {
            RealColumn const& column = REAL_COLUMNS[c];
            // A smooth swing with a little noise, as sensors give.
            double const phase = 2.0 * M_PI * double(row % column.period) / column.period;
            double const noise = double((row * 2654435761u + unsigned(c) * 40503u) % 1000) / 1000.0 - 0.5;
            double const value
                = column.low + (column.high - column.low) * (0.5 + 0.48 * std::sin(phase) + 0.02 * noise);
            block += ',' + q;
            appendFixed(block, value, column.places);
            block += q;
        }
        block += '\n';
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
}

// A real-shaped export: its path, rows and cells.
struct RealExport
{
    QString path;
    int rows;
    int columns;
};

// The bytes of one row of the export, from a short sample of it.
qint64 realRowBytes(int rate, int columns)
{
    QString const path = folderPath(QStringLiteral("sample.csv"));
    writeRealExport(path, 2000, rate, columns, true);
    QFile file(path);
    qint64 const headless = QFile(path).size();
    writeRealExport(path, 1000, rate, columns, true);
    qint64 const bytes = (headless - QFile(path).size()) / 1000;
    QFile::remove(path);
    return bytes;
}

// The real-shaped export of `columns` columns at `rate` Hz, about `megabytes` MB (or half the
// rows of that, `half`), written once.
RealExport const& realExport(int rate, int columns, bool half, bool quoted = true)
{
    static QMap<QString, RealExport> exports;
    QString const name = QStringLiteral("real_%1Hz_%2col%3%4.csv")
                             .arg(rate)
                             .arg(columns)
                             .arg(half ? "_half" : "")
                             .arg(quoted ? "" : "_bare");
    auto it = exports.find(name);
    if (it == exports.end()) {
        int rows = int(bySize(qint64(100) * 1000 * 1000, qint64(100) * 1000) / realRowBytes(rate, columns));
        if (half)
            rows /= 2;
        RealExport made{folderPath(name), rows, columns};
        // A cold run's child reads the file its parent wrote.
        if (coldFolder().isEmpty() || !QFile::exists(made.path))
            writeRealExport(made.path, rows, rate, columns, quoted);
        it = exports.insert(name, made);
    }
    return *it;
}

// The AiM parser that builds its run in memory whatever the file's size, as every CSV parse
// did before large files went to a store file.
class InMemoryStoreParser : public AIMCSVParser
{
protected:
    qint64 fileStoreThreshold() const override { return std::numeric_limits<qint64>::max(); }
};

// Page faults of this process so far that needed no read from the disk: first writes to fresh
// pages above all (a fault per page of 4 KB, or per huge page of 2 MB).
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// CPU time so far, in ms, of this process's threads (RUSAGE_SELF) or of its finished children
// (RUSAGE_CHILDREN).
double usageCpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

double processCpuMs()
{
    return usageCpuMs(RUSAGE_SELF);
}

// CPU time of the calling thread, in ms.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// The AiM parser that reads the data rows on the parsing thread alone, as every parse did
// before large files were read in stretches on threads of their own.
class OneThreadParser : public AIMCSVParser
{
protected:
    int dataChunks(qint64) const override { return 1; }
};

// How a parse builds its run: as the program does, in an in-memory store, or reading on one thread.
enum class ParseKind
{
    Program,
    InMemoryStore,
    OneThread,
};

// The scratch store of one parse of the file, as the import hands it over (open).
JyxReference<Store> importOnce(QString const& path)
{
    AIMCSVParser const parser;
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    return parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
}

// Parses the file and returns the number of samples stored. The count (which reads the stored
// series back) is taken with the timing paused, and only for a benchmark's `state`: without one
// (a cold case, timed whole) nothing is read back and 0 is returned. `parsed` is called first,
// when the parse ends.
qint64 parseOnce(QString const& path, benchmark::State* state = nullptr, std::function<void()> const& parsed = {},
    ParseKind kind = ParseKind::Program)
{
    InMemoryStoreParser const inMemory;
    OneThreadParser const oneThread;
    AIMCSVParser const program;
    AIMCSVParser const& parser
        = kind == ParseKind::InMemoryStore ? inMemory : kind == ParseKind::OneThread ? oneThread : program;
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store = parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
    if (parsed)
        parsed();
    qint64 samples = 0;
    if (state) {
        state->PauseTiming();
        for (auto it = unmapped.begin(); it != unmapped.end(); ++it) {
            for (JyxReference<Channel> const& channel : it.key()->getChannelsWithData())
                samples += it.key()->getData(channel, false)->getRawValues().size();
        }
        state->ResumeTiming();
    }
    store->close();
    return samples;
}

// One parse of a small export first, so that the timed parses do not carry what the process
// does once (the store engine's set-up), as a program that imports has done it at its start.
void warmUp()
{
    static bool const done = [] {
        parseOnce(export20k());
        return true;
    }();
    (void)done;
}

void AimCsv100MB(benchmark::State& state)
{
    QString const& path = export100MB();
    warmUp();
    readOnce(path);
    double const before = maxRssMiB();
    qint64 samples = 0;
    for (auto _ : state)
        samples = parseOnce(path, &state);
    state.counters["rssGrowthMiB"] = maxRssMiB() - before;
    state.counters["samplesMiB"] = samples * 16.0 / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(AimCsv100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

// The series one parse of the file stores, by channel type.
struct ParsedSeries
{
    QList<QPair<Channel::Type, QVector<Measurement>>> mapped;
};

ParsedSeries readSeries(QString const& path)
{
    ParsedSeries parsed;
    AIMCSVParser const parser;
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store = parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
    for (auto it = unmapped.begin(); it != unmapped.end(); ++it) {
        for (JyxReference<Channel> const& channel : it.key()->getChannelsWithData())
            parsed.mapped.append({channel->getType(), it.key()->getData(channel, false)->getRawValues()});
    }
    store->close();
    return parsed;
}

ParsedSeries const& parsedSeries()
{
    static ParsedSeries const series = readSeries(export100MB());
    return series;
}

qint64 storeOnce(ParsedSeries const& parsed)
{
    JyxReference<Store> const store = SqliteStore::getStore(false);
    JyxReference<Run> const run = store->newRun();
    qint64 samples = 0;
    for (auto const& series : parsed.mapped) {
        JyxReference<Channel> channel = store->getChannelByType(series.first);
        if (!channel)
            channel = store->createChannel(series.first);
        QVector<Measurement> values;
        reserveLargeBuffer(values, series.second.size());
        for (Measurement const& sample : series.second)
            values.append(sample);
        run->newData(channel, false)->setRawValues(values);
    }
    for (JyxReference<Channel> const& channel : run->getChannelsWithData())
        samples += run->getData(channel, false)->getRawValues().size();
    store->close();
    return samples;
}

void AimCsv100MBStoringOnly(benchmark::State& state)
{
    ParsedSeries const& parsed = parsedSeries();
    qint64 samples = 0;
    for (auto _ : state)
        samples = storeOnce(parsed);
    state.counters["samplesMiB"] = samples * 16.0 / (1024.0 * 1024.0);
}
BENCHMARK(AimCsv100MBStoringOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

void AimCsv100MBUnmappedColumn(benchmark::State& state)
{
    QString const& path = export100MB();
    readOnce(path);
    AIMCSVParser const parser;
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store = parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
    ParserSrcChannelInfo const info = unmapped.first().channels.value(QStringLiteral("Channel 70"));
    qint64 samples = 0;
    for (auto _ : state)
        samples = info.samples().size();
    state.counters["samplesMiB"] = samples * 16.0 / (1024.0 * 1024.0);
    store->close();
}
BENCHMARK(AimCsv100MBUnmappedColumn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

double childCpuMs()
{
    return usageCpuMs(RUSAGE_CHILDREN);
}

void WcL100MB(benchmark::State& state)
{
    QString const& path = export100MB();
    readOnce(path);
    QByteArray const command = "wc -l '" + path.toUtf8() + "' > /dev/null";
    double const before = childCpuMs();
    for (auto _ : state) {
        if (std::system(command.constData()) != 0)
            state.SkipWithError("wc failed");
    }
    state.counters["wcCpuMs"] = (childCpuMs() - before) / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(WcL100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

// Resident memory of this process now, and its peak since the last resetPeakRss(), in MiB.
double currentRssMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (QByteArray const& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

double peakRssMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (QByteArray const& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

// Starts a new peak at the resident size, so that a parse's growth is measured from what it
// finds, whatever ran before it; first returns the freed heap to the system when asked.
void resetPeakRss(bool trim)
{
    if (trim) {
        malloc_trim(0);
        LargeBlock::releaseKept();
    }
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The time of every iteration of each case so far (all repetitions), in ms, for the ratios of
// their medians at the end.
QMap<QString, std::vector<double>>& iterationTimes()
{
    static QMap<QString, std::vector<double>> map;
    return map;
}

void recordTimes(QString const& name, std::vector<double> const& times)
{
    std::vector<double>& all = iterationTimes()[name];
    all.insert(all.end(), times.begin(), times.end());
}

QMap<QString, double> medians()
{
    QMap<QString, double> result;
    for (auto it = iterationTimes().begin(); it != iterationTimes().end(); ++it) {
        std::vector<double> times = it.value();
        if (times.empty())
            continue;
        std::sort(times.begin(), times.end());
        result.insert(it.key(), times[times.size() / 2]);
    }
    return result;
}

// The real-shaped exports: Rate Hz, Columns columns, the full file (about 100 MB, first
// argument 0) or half its rows (1). Each parse starts from the memory the process holds (second
// argument 0: freed heap handed back to the system first, as in a program's first import) or
// from the heap the previous parse freed (1, as in a program that imported before). Per cell of
// the file: the time (secondsPerCell); the peak resident memory the parse adds against the
// samples it stores (rssGrowthPerSamples, from the first start only). `kind`: the run built in
// memory whatever the file's size, or the rows read on the parsing thread alone.
void realParse(benchmark::State& state, int rate, int columns, bool quoted, ParseKind kind = ParseKind::Program)
{
    bool const half = state.range(0) != 0;
    bool const warm = state.range(1) != 0;
    RealExport const& file = realExport(rate, columns, half, quoted);
    warmUp();
    readOnce(file.path);
    qint64 samples = 0;
    double growth = 0.0;
    std::vector<double> times;
    std::vector<double> cpuTimes;
    std::vector<double> processCpuTimes;
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakRss(!warm);
        double const before = currentRssMiB();
        QElapsedTimer timer;
        timer.start();
        double const cpuBefore = threadCpuMs();
        double const processCpuBefore = processCpuMs();
        long const faultsBefore = minorFaults();
        state.ResumeTiming();
        samples = parseOnce(
            file.path, &state,
            [&] {
                times.push_back(double(timer.nsecsElapsed()) / 1e6);
                cpuTimes.push_back(threadCpuMs() - cpuBefore);
                processCpuTimes.push_back(processCpuMs() - processCpuBefore);
                faults += minorFaults() - faultsBefore;
                growth = std::max(growth, peakRssMiB() - before);
            },
            kind);
    }
    double const samplesMiB = samples * 16.0 / (1024.0 * 1024.0);
    state.counters["samplesMiB"] = samplesMiB;
    if (!warm) {
        state.counters["rssGrowthMiB"] = growth;
        state.counters["rssGrowthPerSamples"] = samplesMiB > 0 ? growth / samplesMiB : 0.0;
    }
    state.counters["fileMB"] = QFile(file.path).size() / 1e6;
    state.counters["minorFaults"] = double(faults) / double(state.iterations());
    state.counters["secondsPerCell"] = benchmark::Counter(double(file.rows) * file.columns,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(state.iterations() * QFile(file.path).size());
    if (quoted) {
        QString const name = QStringLiteral("parse %1Hz%2 %3 %4%5")
                                 .arg(rate)
                                 .arg(columns)
                                 .arg(half ? "half" : "full")
                                 .arg(warm ? "warm" : "cold")
                                 .arg(kind == ParseKind::InMemoryStore ? " memory"
                                         : kind == ParseKind::OneThread ? " one thread"
                                                                        : "");
        recordTimes(name, times);
        recordTimes(QStringLiteral("cpu ") + name, cpuTimes);
        recordTimes(QStringLiteral("process cpu ") + name, processCpuTimes);
    }
}

void wcReal(benchmark::State& state, int rate, int columns)
{
    bool const half = state.range(0) != 0;
    QString const& path = realExport(rate, columns, half).path;
    readOnce(path);
    QByteArray const command = "wc -l '" + path.toUtf8() + "' > /dev/null";
    double const before = childCpuMs();
    std::vector<double> times;
    std::vector<double> cpuTimes;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        double const cpuBefore = childCpuMs();
        if (std::system(command.constData()) != 0)
            state.SkipWithError("wc failed");
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpuTimes.push_back(childCpuMs() - cpuBefore);
    }
    state.counters["wcCpuMs"] = (childCpuMs() - before) / double(state.iterations());
    QString const name = QStringLiteral("wc %1Hz%2 %3").arg(rate).arg(columns).arg(half ? "half" : "full");
    recordTimes(name, times);
    recordTimes(QStringLiteral("cpu ") + name, cpuTimes);
}

void AimCsvQuoted20Hz30Columns(benchmark::State& state)
{
    realParse(state, 20, 30, true);
}
BENCHMARK(AimCsvQuoted20Hz30Columns)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bySize(3, 1));

// AimCsvQuoted20Hz30Columns/0 with the run built in memory, as every parse did before files
// from GenericCSVParser::FILE_STORE_THRESHOLD bytes on went to a store file.
void AimCsvQuoted20Hz30ColumnsInMemoryStore(benchmark::State& state)
{
    realParse(state, 20, 30, true, ParseKind::InMemoryStore);
}
BENCHMARK(AimCsvQuoted20Hz30ColumnsInMemoryStore)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bySize(3, 1));

// AimCsvQuoted20Hz30Columns/0 with the data rows read on the parsing thread alone.
void AimCsvQuoted20Hz30ColumnsOneThread(benchmark::State& state)
{
    realParse(state, 20, 30, true, ParseKind::OneThread);
}
BENCHMARK(AimCsvQuoted20Hz30ColumnsOneThread)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bySize(3, 1));

void WcLQuoted20Hz30Columns(benchmark::State& state)
{
    wcReal(state, 20, 30);
}
BENCHMARK(WcLQuoted20Hz30Columns)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

// The same export with no cell quoted: what the quotes cost.
void AimCsvBare20Hz30Columns(benchmark::State& state)
{
    realParse(state, 20, 30, false);
}
BENCHMARK(AimCsvBare20Hz30Columns)->Args({0, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

// Stores the series as the parse stores them: a scratch store with one run (in a temporary file,
// as the parse of a file of this size makes it), each series encoded
// into one buffer reused for every series and written with one statement. Returns the samples;
// `stored` is called when the last series is stored, before the store closes (or, with `keep`,
// is handed over there open).
qint64 storeEncodedOnce(
    ParsedSeries const& parsed, std::function<void()> const& stored = {}, JyxReference<Store>* keep = nullptr)
{
    JyxReference<Store> const store = SqliteStore::getStore(false);
    JyxReference<Run> const run = store->newRun();
    qint64 samples = 0;
    QByteArray encoded;
    for (auto const& series : parsed.mapped) {
        JyxReference<Channel> channel = store->getChannelByType(series.first);
        if (!channel)
            channel = store->createChannel(series.first);
        JyxReference<Data> const data = run->newData(channel, false);
        int const header = SqliteData::MEASUREMENTS_HEADER_BYTES;
        int const bytes = header + series.second.size() * int(sizeof(Measurement));
        if (encoded.capacity() < bytes) {
            encoded = QByteArray();
            encoded.reserve(bytes);
            adviseHugePages(encoded.constData(), size_t(bytes));
        }
        encoded.resize(bytes);
        std::memcpy(encoded.data() + header, series.second.constData(), size_t(bytes - header));
        dynamic_cast<SqliteData&>(*data).setEncodedValues(
            encoded, series.second.size(), nullptr, QDateTime::currentDateTime());
        samples += series.second.size();
    }
    if (stored)
        stored();
    if (keep)
        *keep = store;
    else
        store->close();
    return samples;
}

// The floor under AimCsvQuoted20Hz30Columns/0/0 and AimCsvQuoted100Hz80Columns/0/0: the same series
// stored the same way without reading any text, from the same starting memory.
void realStoreOnly(benchmark::State& state, int rate, int columns)
{
    ParsedSeries const parsed = readSeries(realExport(rate, columns, false).path);
    qint64 samples = 0;
    double growth = 0.0;
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakRss(true);
        double const before = currentRssMiB();
        QElapsedTimer timer;
        timer.start();
        state.ResumeTiming();
        samples = storeEncodedOnce(parsed, [&] { times.push_back(double(timer.nsecsElapsed()) / 1e6); });
        growth = std::max(growth, peakRssMiB() - before);
    }
    state.counters["rssGrowthMiB"] = growth;
    state.counters["samplesMiB"] = samples * 16.0 / (1024.0 * 1024.0);
    recordTimes(QStringLiteral("store %1Hz%2").arg(rate).arg(columns), times);
}

void AimCsvQuoted20Hz30ColumnsStoringOnly(benchmark::State& state)
{
    realStoreOnly(state, 20, 30);
}
BENCHMARK(AimCsvQuoted20Hz30ColumnsStoringOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

void AimCsvQuoted100Hz80ColumnsStoringOnly(benchmark::State& state)
{
    realStoreOnly(state, 100, 80);
}
BENCHMARK(AimCsvQuoted100Hz80ColumnsStoringOnly)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bySize(3, 1));

// The reading of the text alone under AimCsvQuoted20Hz30Columns/0 and AimCsvQuoted100Hz80Columns/0:
// every line read, split into its cells and each cell's number read, as the parse does it, with
// nothing stored.
void realTokenize(benchmark::State& state, int rate, int columns)
{
    RealExport const& file = realExport(rate, columns, false);
    readOnce(file.path);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QFile input(file.path);
        if (!input.open(QIODevice::ReadOnly))
            std::abort();
        GenericCSVParser::LineReader reader(&input, nullptr);
        CSVCells cells;
        char const* line = nullptr;
        int length = 0;
        double sum = 0.0;
        qint64 numbers = 0;
        while (reader.readLine(line, length)) {
            cells.split(line, length);
            if (cells.blank())
                continue;
            for (size_t i = 0; i < cells.size(); ++i) {
                double value;
                if (GenericCSVParser::parseNumber(cells[i].begin, cells[i].end, value)) {
                    sum += value;
                    ++numbers;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(numbers);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["secondsPerCell"] = benchmark::Counter(double(file.rows) * file.columns,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(state.iterations() * QFile(file.path).size());
    recordTimes(QStringLiteral("tokenize %1Hz%2").arg(rate).arg(columns), times);
}

void AimCsvQuoted20Hz30ColumnsTokenizeOnly(benchmark::State& state)
{
    realTokenize(state, 20, 30);
}
BENCHMARK(AimCsvQuoted20Hz30ColumnsTokenizeOnly)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bySize(3, 1));

void AimCsvQuoted100Hz80ColumnsTokenizeOnly(benchmark::State& state)
{
    realTokenize(state, 100, 80);
}
BENCHMARK(AimCsvQuoted100Hz80ColumnsTokenizeOnly)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bySize(3, 1));

void AimCsvQuoted100Hz80Columns(benchmark::State& state)
{
    realParse(state, 100, 80, true);
}
BENCHMARK(AimCsvQuoted100Hz80Columns)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bySize(3, 1));

void AimCsvQuoted100Hz80ColumnsOneThread(benchmark::State& state)
{
    realParse(state, 100, 80, true, ParseKind::OneThread);
}
BENCHMARK(AimCsvQuoted100Hz80ColumnsOneThread)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bySize(3, 1));

void WcLQuoted100Hz80Columns(benchmark::State& state)
{
    wcReal(state, 100, 80);
}
BENCHMARK(WcLQuoted100Hz80Columns)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

// What memory the process has not held before costs here: 160 MiB (about the samples the full
// 20 Hz export stores) allocated, written once and freed, starting from a trimmed heap.
void FreshMemory160MiB(benchmark::State& state)
{
    size_t const bytes = size_t(bySize(160, 8)) << 20;
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<char[]> block(new char[bytes]);
        std::memset(block.get(), 1, bytes);
        benchmark::DoNotOptimize(block.get());
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    recordTimes(QStringLiteral("fresh"), times);
}
BENCHMARK(FreshMemory160MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

// The goals of the real-shaped exports, from the medians of this run: the parse against `wc -l`
// on the same file, and the full file against half its rows.
void printRatios()
{
    QMap<QString, double> const m = medians();
    for (char const* shape : {"20Hz30", "100Hz80"}) {
        QString const wc = QStringLiteral("wc %1 full").arg(shape);
        QString const wcCpu = QStringLiteral("cpu ") + wc;
        for (char const* start : {"cold", "warm"}) {
            QString const full = QStringLiteral("parse %1 full %2").arg(shape, start);
            if (m.contains(full) && m.contains(wc))
                std::printf("%s columns, %s: parse / wc -l = %.1f\n", shape, start, m.value(full) / m.value(wc));
            // The parsing thread's CPU time against that of `wc -l`: what a loaded machine's
            // waits leave out.
            if (m.contains(QStringLiteral("cpu ") + full) && m.value(wcCpu) > 0) {
                std::printf("%s columns, %s: parse / wc -l in CPU time = %.1f\n", shape, start,
                    m.value(QStringLiteral("cpu ") + full) / m.value(wcCpu));
            }
            QString const memory = full + QStringLiteral(" memory");
            if (m.contains(memory) && m.contains(full)) {
                std::printf("%s columns, %s: parse into a memory store / into a store file = %.2f\n", shape, start,
                    m.value(memory) / m.value(full));
            }
            QString const oneThread = full + QStringLiteral(" one thread");
            if (m.contains(oneThread) && m.contains(wc)) {
                std::printf("%s columns, %s: rows read on one thread: parse / wc -l = %.1f, in CPU time = %.1f\n",
                    shape, start, m.value(oneThread) / m.value(wc),
                    m.value(wcCpu) > 0 ? m.value(QStringLiteral("cpu ") + oneThread) / m.value(wcCpu) : 0.0);
                if (m.contains(full))
                    std::printf("%s columns, %s: rows read on one thread / in stretches = %.2f\n", shape, start,
                        m.value(oneThread) / m.value(full));
            }
            QString const processCpu = QStringLiteral("process cpu ") + full;
            if (m.contains(processCpu) && m.value(wcCpu) > 0) {
                std::printf("%s columns, %s: parse / wc -l in the CPU time of all its threads = %.1f\n", shape, start,
                    m.value(processCpu) / m.value(wcCpu));
            }
        }
        for (char const* floor : {"store", "tokenize"}) {
            QString const name = QStringLiteral("%1 %2").arg(floor, shape);
            if (m.contains(name) && m.contains(wc))
                std::printf("%s columns: %s only / wc -l = %.1f\n", shape, floor, m.value(name) / m.value(wc));
        }
        QString const full = QStringLiteral("parse %1 full cold").arg(shape);
        QString const half = QStringLiteral("parse %1 half cold").arg(shape);
        if (m.contains(full) && m.contains(half))
            std::printf("%s columns: twice the rows / half = %.2f\n", shape, m.value(full) / m.value(half));
    }
    QString const fresh = QStringLiteral("fresh");
    QString const wc = QStringLiteral("wc 20Hz30 full");
    if (m.contains(fresh) && m.contains(wc))
        std::printf("first touch of 160 MiB / wc -l = %.1f\n", m.value(fresh) / m.value(wc));
}

void AimCsv20kRows80Columns(benchmark::State& state)
{
    QString const& path = export20k();
    warmUp();
    readOnce(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(parseOnce(path, &state));
}
BENCHMARK(AimCsv20kRows80Columns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

// What the program has done before a user's first import: opened its store (which loads the
// database driver and builds the schema every store is checked against, once per process). A
// store is opened and closed here, and the memory freed handed back.
void startProgram()
{
    SqliteStore::getStore(true)->close();
    releaseFreedMemory();
}

// The cold cases (--cold=<runs>, see BenchSupport.h): the first parse of each real-shaped export
// in a fresh process that has done what the program does at its start (startProgram), timed
// until the import hands over its store (as a peer's read is timed until its table is in hand;
// the store is closed after, untimed), beside its floor (storing the same series, in a fresh
// process too, timed alike) and `wc -l` of the same file; and StoreEngineStart, what the
// program's start does once (startProgram's first store).
QList<ColdCase> coldCases()
{
    QList<ColdCase> cases;
    cases.append({"StoreEngineStart", {}, [] { SqliteStore::getStore(true)->close(); }});
    auto const held = std::make_shared<JyxReference<Store>>();
    auto const closeHeld = [held] {
        (*held)->close();
        *held = JyxReference<Store>();
    };
    for (auto const& shape : {std::pair<int, int>{20, 30}, std::pair<int, int>{100, 80}}) {
        int const rate = shape.first;
        int const columns = shape.second;
        QByteArray const name = "Quoted" + QByteArray::number(rate) + "Hz" + QByteArray::number(columns) + "Columns";
        auto const prepare = [=] { readOnce(realExport(rate, columns, false).path); };
        cases.append({"AimCsv" + name,
            [=] {
                prepare();
                startProgram();
            },
            [=] { *held = importOnce(realExport(rate, columns, false).path); }, closeHeld});
        auto const series = std::make_shared<ParsedSeries>();
        cases.append({"AimCsv" + name + "StoringOnly",
            [=] {
                prepare();
                *series = readSeries(realExport(rate, columns, false).path);
            },
            [=] { storeEncodedOnce(*series, {}, held.get()); }, closeHeld});
        cases.append({"WcL" + name, prepare, [=] {
                          QByteArray const command = "wc -l '" + realExport(rate, columns, false).path.toUtf8() + "' > /dev/null";
                          if (std::system(command.constData()) != 0)
                              std::abort();
                      }});
    }
    return cases;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    installLoggerChannelTables();
    if (runColdCases(argc, argv, coldCases(), folder()))
        return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    benchmark::Shutdown();
    return 0;
}
