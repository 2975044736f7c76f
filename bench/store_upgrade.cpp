// Upgrading old store files: the whole chain from version 24 (per-lap series) and from version 52
// (many data rows) to the newest version, and the heavy single steps 25->26 (lap series merged
// into run series), 53->54 (creation times), 56->57 (rebuild with integer time stamps) and 65->66
// (channel ids into properties). Each size is measured twice over, so that the time per row can
// be compared. Every iteration upgrades a fresh copy of a synthetic store file built once; the
// files lie in a temporary folder (the largest, 200 runs of lap series, needs about 8 GB there).
//
//   ./build/bench/store_upgrade

#include "BenchSupport.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "model/values/Measurement.h"
#include "store/codecs/SqliteBlobCodecs.h"
#include "store/schema/UpgradeSteps.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

void noMessages(QtMsgType, QMessageLogContext const&, QString const&)
{
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A connection on a store file, opened as the store opens its files; closed when the holder goes.
class Connection
{
public:
    explicit Connection(QString const& fileName)
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(fileName);
        db.open();
        for (char const* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA synchronous = NORMAL",
                 "PRAGMA journal_mode = PERSIST", "PRAGMA locking_mode = EXCLUSIVE"})
            db.exec(QLatin1String(pragma));
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value TEXT)"));
    }
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

void upgrade(QSqlDatabase db, int version)
{
    UpgradeFunctions::upgradeToVersion(db, db.databaseName(), version, nullptr);
}

// A store file at `version`, filled by `fill` at `fillVersion`; built once per key.
QString storeFile(QString const& key, int fillVersion, std::function<void(QSqlDatabase&)> const& fill, int version)
{
    static QMap<QString, QString> files;
    auto const found = files.constFind(key);
    if (found != files.constEnd())
        return *found;
    QString const fileName = folder().filePath(key + QStringLiteral(".store"));
    {
        Connection connection(fileName);
        QSqlDatabase db = connection.db();
        upgrade(db, fillVersion);
        db.transaction();
        fill(db);
        db.commit();
        upgrade(db, version);
    }
    files.insert(key, fileName);
    return fileName;
}

int const CHANNELS = 30;
int const LAPS = 20;
int const SAMPLES = 1000;

// Version 24: runs of 20 laps of 60 s, 30 channels (one Distance, the others Speed), one series
// of 1,000 samples per lap and channel.
void fillLapSeries(QSqlDatabase& db, int runs)
{
    QSqlQuery query(db);
    for (int c = 1; c <= CHANNELS; ++c)
        query.exec(QStringLiteral("INSERT INTO channels (id, type, displayName) VALUES (%1, %2, 'c%1')")
                       .arg(c)
                       .arg(c == 1 ? 1 : 2));
    QVector<Measurement> samples;
    for (int i = 0; i < SAMPLES; ++i)
        samples << Measurement(qint64(i) * 59000000, i * 0.8);
    QVariant const blob = SqliteBlobCodecs::formatMeasurements(samples);
    QVariant const splits = SqliteBlobCodecs::formatSplitTimes({20000000000LL, 20000000000LL, 20000000000LL});
    QSqlQuery run(db), lap(db), data(db);
    run.prepare(QStringLiteral("INSERT INTO runs (id) VALUES (?)"));
    lap.prepare(QStringLiteral("INSERT INTO laps (id, runId, splitTimes) VALUES (?, ?, ?)"));
    data.prepare(QStringLiteral("INSERT INTO data (lapId, channelId, data) VALUES (?, ?, ?)"));
    int lapId = 0;
    for (int r = 1; r <= runs; ++r) {
        run.addBindValue(r);
        run.exec();
        for (int l = 0; l < LAPS; ++l) {
            ++lapId;
            lap.addBindValue(lapId);
            lap.addBindValue(r);
            lap.addBindValue(splits);
            lap.exec();
            for (int c = 1; c <= CHANNELS; ++c) {
                data.addBindValue(lapId);
                data.addBindValue(c);
                data.addBindValue(blob);
                data.exec();
            }
        }
    }
}

// Version 52: runs of 100 data rows each (64-byte series), 100 channels with logger ids.
void fillDataRows(QSqlDatabase& db, int rows)
{
    QSqlQuery query(db);
    for (int c = 1; c <= 100; ++c)
        query.exec(QStringLiteral("INSERT INTO channels (id, type, displayName, peChannelId) VALUES (%1, %2, 'c%1', "
                                  "%3)")
                       .arg(c)
                       .arg(c % 60)
                       .arg(c <= 40 ? QString::number(c) : QStringLiteral("NULL")));
    QByteArray const blob(64, '\x2a');
    QSqlQuery run(db), data(db);
    run.prepare(QStringLiteral("INSERT INTO runs (id, startTime) VALUES (?, ?)"));
    data.prepare(QStringLiteral("INSERT INTO data (runId, channelId, data) VALUES (?, ?, ?)"));
    for (int r = 1; r <= rows / 100; ++r) {
        run.addBindValue(r);
        run.addBindValue(qint64(r) * 1000);
        run.exec();
        for (int c = 1; c <= 100; ++c) {
            data.addBindValue(r);
            data.addBindValue(c);
            data.addBindValue(blob);
            data.exec();
        }
    }
}

// Upgrades a fresh copy of the file to the target version, timing only the upgrade.
void timeUpgrade(benchmark::State& state, QString const& templateFile, int target)
{
    QString const work = folder().filePath(QStringLiteral("work.store"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(work);
        QFile::copy(templateFile, work);
        {
            Connection connection(work);
            state.ResumeTiming();
            upgrade(connection.db(), target);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

QString lapSeriesStore(int runs, int version)
{
    return storeFile(
        QStringLiteral("laps%1_v%2").arg(runs).arg(version), 24, [runs](QSqlDatabase& db) { fillLapSeries(db, runs); },
        version);
}

QString dataRowStore(int rows, int version)
{
    return storeFile(
        QStringLiteral("rows%1_v%2").arg(rows).arg(version), 52, [rows](QSqlDatabase& db) { fillDataRows(db, rows); },
        version);
}

void BM_UpgradeLapSeriesStoreFrom24(benchmark::State& state)
{
    int const runs = int(state.range(0));
    timeUpgrade(state, lapSeriesStore(runs, 24), 95);
    state.counters["series"] = runs * CHANNELS * LAPS;
}

void BM_MergeLapSeries25To26(benchmark::State& state)
{
    int const runs = int(state.range(0));
    timeUpgrade(state, lapSeriesStore(runs, 25), 26);
    state.counters["series"] = runs * CHANNELS * LAPS;
}

void BM_UpgradeDataRowStoreFrom52(benchmark::State& state)
{
    timeUpgrade(state, dataRowStore(int(state.range(0)), 52), 95);
}

void BM_CreationTimes53To54(benchmark::State& state)
{
    timeUpgrade(state, dataRowStore(int(state.range(0)), 53), 54);
}

void BM_IntegerTimeStampRebuild56To57(benchmark::State& state)
{
    timeUpgrade(state, dataRowStore(int(state.range(0)), 56), 57);
}

void BM_ChannelIdProperties65To66(benchmark::State& state)
{
    timeUpgrade(state, dataRowStore(int(state.range(0)), 65), 66);
}

// For comparison: the creation times written in batches chosen by LIMIT and OFFSET, the way
// older releases did it (every batch skips all rows before it).
void BM_CreationTimesByOffsetForComparison(benchmark::State& state)
{
    int const rows = int(state.range(0));
    QString const templateFile = dataRowStore(rows, 54);
    QString const work = folder().filePath(QStringLiteral("work.store"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(work);
        QFile::copy(templateFile, work);
        {
            Connection connection(work);
            QSqlDatabase db = connection.db();
            db.transaction();
            state.ResumeTiming();
            for (int offset = 0; offset < rows; offset += 50) {
                QSqlQuery query(db);
                query.prepare(QStringLiteral("UPDATE data SET createdOn = ? WHERE id IN (SELECT id FROM data ORDER BY "
                                             "id LIMIT 50 OFFSET %1)")
                                  .arg(offset));
                query.addBindValue(qint64(1));
                query.exec();
            }
            state.PauseTiming();
            db.commit();
        }
        state.ResumeTiming();
    }
}

// The sizes measured twice over: runs of lap series and data rows (a smoke run: 1 run, 1,000 rows).
int const LAP_SERIES_RUNS = bySize(10, 1);
int const DATA_ROWS = bySize(100000, 1000);

BENCHMARK(BM_UpgradeLapSeriesStoreFrom24)
    ->Arg(LAP_SERIES_RUNS)
    ->Arg(2 * LAP_SERIES_RUNS)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bySize(2, 1));
// The full size: 200 runs, 120,000 series, about 2 GB of samples (minutes; filter it out when in a hurry).
BENCHMARK(BM_UpgradeLapSeriesStoreFrom24)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MergeLapSeries25To26)
    ->Arg(LAP_SERIES_RUNS)
    ->Arg(2 * LAP_SERIES_RUNS)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bySize(2, 1));
BENCHMARK(BM_MergeLapSeries25To26)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UpgradeDataRowStoreFrom52)->Arg(DATA_ROWS)->Arg(2 * DATA_ROWS)->Unit(benchmark::kMillisecond)->Iterations(bySize(2, 1));
BENCHMARK(BM_CreationTimes53To54)->Arg(DATA_ROWS)->Arg(2 * DATA_ROWS)->Unit(benchmark::kMillisecond)->Iterations(bySize(2, 1));
BENCHMARK(BM_IntegerTimeStampRebuild56To57)
    ->Arg(DATA_ROWS)
    ->Arg(2 * DATA_ROWS)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bySize(2, 1));
BENCHMARK(BM_ChannelIdProperties65To66)
    ->Arg(DATA_ROWS)
    ->Arg(2 * DATA_ROWS)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bySize(2, 1));
BENCHMARK(BM_CreationTimesByOffsetForComparison)
    ->Arg(DATA_ROWS)
    ->Arg(2 * DATA_ROWS)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(noMessages);
    installLoggerChannelTables();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
