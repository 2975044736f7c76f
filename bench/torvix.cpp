// The Torvix container reader on recordings shaped like a long session: 100 samples a second of
// 40 values (RPM, speeds, temperatures, pressures, accelerations, pedals, GPS and a few inputs
// without a channel; 84 bytes a record, 29 MB an hour), a lap a minute in three sectors timed by
// sector records.
//
//   ./build-rel/bench/torvix
//
// ParseTorvix/<minutes>: the registered parser's parseFile into its in-memory SQLite scratch store.
// StreamPass/<minutes>: the baseline: one JyxDataStream pass over the same file, every 16-bit word
// of the data block read through the stream (as a stream-fed reader would read the values).
// Goals: ParseTorvix/60 within 4 x StreamPass/60; ParseTorvix/120 within 2.2 x ParseTorvix/60.

#include "BenchSupport.h"

#include "support_TorvixFiles.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/Parser.h"
#include "import/framework/ParserRegistry.h"
#include "model/foundation/JyxDataStream.h"
#include "model/storage/Store.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace pellwick::test::torvix;

namespace {

constexpr int RATE = 100;
constexpr int SECTORS_PER_LAP = 3;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Position and channel code of every channel of the header but the GPS block.
struct Position
{
    int position;
    quint8 code;
};
Position const POSITIONS[] = {{1, 41}, {2, 46}, {3, 51}, {4, 58}, {13, 71}, {14, 79}, {5, 91}, {11, 92}, {6, 200},
    {7, 200}, {8, 200}, {9, 48}, {27, 48}, {17, 48}, {18, 48}, {10, 142}, {12, 161}, {15, 161}, {19, 162}, {20, 141},
    {21, 116}, {22, 204}, {23, 201}, {24, 203}, {28, 47}, {29, 200}, {30, 200}, {31, 200}, {16, 203},
    // Inputs whose values have no channel.
    {25, 200}, {26, 131}, {35, 42}, {36, 42}, {37, 42}, {38, 42}, {39, 42}, {40, 42}};

// Writes the container once per length; returns its path.
QString makeContainer(int minutes)
{
    QString const path = folder().filePath(QString("run%1.jyxtvx").arg(minutes));
    if (QFile::exists(path))
        return path;
    Header header(Header::BRENLOW);
    header.period(1).trigger(1, SECTORS_PER_LAP).layoutName("Genk").driverName("Ann");
    for (Position const& p : POSITIONS)
        header.channel(p.position, p.code);
    header.channel(63, 171);

    int const records = bySize(minutes, 1) * 60 * RATE; // a minute in a smoke run
    int const perSector = 60 * RATE / SECTORS_PER_LAP;
    QByteArray record = header.bytes;
    record.reserve(records * 84 + records / perSector * 7 + 306);
    QByteArray sectors;
    int lap = 1;
    int split = 1;
    for (int k = 0; k < records; ++k) {
        // Ports in ascending order, as the logger writes them; the GPS block last.
        for (int port = 1; port <= 40; ++port) {
            if (port > 31 && port < 35)
                continue;
            record += le16(quint16((k * 7 + port * 131) % 60000));
        }
        double const angle = k * 0.0001;
        record += le32(quint32(qint32(50335600 + 2000 * std::sin(angle))));
        record += le32(quint32(qint32(6947500 + 3000 * std::cos(angle))));
        record += le16(quint16(3000 + k % 50));
        if ((k + 1) % perSector == 0) {
            record += lapMarker(quint32(sectors.size()));
            sectors += sectorRecord(quint8(lap), quint8(split), 20000);
            if (++split > SECTORS_PER_LAP) {
                split = 1;
                ++lap;
            }
        }
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(container(record, &sectors));
    return path;
}

Parser const* torvixParser()
{
    for (Parser const* parser : getRegisteredParsers()) {
        if (parser->getType() == PARSER_TYPE_TORVIX)
            return parser;
    }
    return nullptr;
}

void ParseTorvix(benchmark::State& state)
{
    QString const path = makeContainer(int(state.range(0)));
    readOnce(path);
    for (auto _ : state) {
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
        JyxReference<Store> const store
            = torvixParser()->parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
        store->close();
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(ParseTorvix)->Arg(60)->Arg(120)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bySize(3.0, 1e-9));

void StreamPass(benchmark::State& state)
{
    QString const path = makeContainer(int(state.range(0)));
    readOnce(path);
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        JyxDataStream stream(&file);
        stream.setByteOrder(QDataStream::LittleEndian);
        QString magic;
        qint32 size = 0;
        stream >> magic >> size;
        stream.skipRawData(size);
        stream >> magic >> size;
        quint64 sum = 0;
        quint16 word = 0;
        for (qint32 i = 0; i < size / 2; ++i) {
            stream >> word;
            sum += word;
        }
        stream.checkStatus();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(StreamPass)->Arg(60)->Arg(120)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bySize(3.0, 1e-9));

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    installLoggerChannelTables();
    // The first SQLite store of a process checks its schema against the upgrade chain's (seconds):
    // outside the measured runs.
    SqliteStore::getStore(true)->close();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
