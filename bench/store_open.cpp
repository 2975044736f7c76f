// Opening stores: a new store file, a large existing store and scratch stores.
//
//   ./build/bench/store_open

#include "BenchSupport.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

// Drops Qt messages of every level, warnings included, so take the handler out of main when a
// setup statement needs debugging.
void noMessages(QtMsgType, QMessageLogContext const&, QString const&)
{
}

// Made on the first call and deleted with its files after main has returned; the benchmarks share
// it, so their file names must differ.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A store file with 2,000 runs, 40,000 laps and 80,000 data rows (synthetic, 256-byte series).
QString largeStore()
{
    // The lambda fills the file on the first call only. The benchmark library may call a benchmark
    // function several times while it settles the iteration count, and later calls just get the
    // name.
    static QString const fileName = [] {
        QString const name = folder().filePath(QStringLiteral("large.store"));
        // Called for the tables it leaves in the file, which the plain INSERTs below need.
        SqliteStore::getStore(name, nullptr, false);
        QString const connection = QUuid::createUuid().toString();
        {
            // The inner scope ends the handle and its queries before removeDatabase, which must
            // not find the connection still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(name);
            db.open();
            QSqlQuery query(db);
            // Without one transaction around them, SQLite would commit each of the roughly 122,000
            // inserts on its own.
            query.exec(QStringLiteral("BEGIN"));
            // Ids are left to SQLite: the rows below refer to channels 1 to 40, driver 1 and runs
            // 1 to 2,000, which holds because the file is new and ids count up from 1.
            for (int channel = 0; channel < 40; ++channel)
                query.exec(QStringLiteral("INSERT INTO channels (displayName, type) VALUES ('c%1', 2)").arg(channel));
            query.exec(QStringLiteral("INSERT INTO drivers (name) VALUES ('Driver')"));
            QSqlQuery run(db), lap(db), data(db);
            run.prepare(QStringLiteral("INSERT INTO runs (driverId, name, startTime) VALUES (1, ?, ?)"));
            lap.prepare(QStringLiteral("INSERT INTO laps (runId, lapTime) VALUES (?, 60000000000)"));
            data.prepare(QStringLiteral("INSERT INTO data (runId, channelId, data) VALUES (?, ?, ?)"));
            QByteArray const series(256, '\x2a');
            for (int r = 1, runs = bySize(2000, 50); r <= runs; ++r) { // 50 in a smoke run
                run.addBindValue(QStringLiteral("run %1").arg(r));
                run.addBindValue(qint64(r) * 1000);
                run.exec();
                for (int l = 0; l < 20; ++l) {
                    lap.addBindValue(r);
                    lap.exec();
                }
                for (int c = 1; c <= 40; ++c) {
                    data.addBindValue(r);
                    data.addBindValue(c);
                    data.addBindValue(series);
                    data.exec();
                }
            }
            query.exec(QStringLiteral("COMMIT"));
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return name;
    }();
    return fileName;
}

void BM_CreateNewStoreFile(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        QString const name = folder().filePath(QStringLiteral("new%1.store").arg(n++));
        benchmark::DoNotOptimize(SqliteStore::getStore(name, nullptr, false));
    }
}
BENCHMARK(BM_CreateNewStoreFile)->Unit(benchmark::kMillisecond);

void BM_OpenLargeStore(benchmark::State& state)
{
    // Fetched before the loop, so that building the file is not timed.
    QString const name = largeStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(SqliteStore::getStore(name, nullptr, false));
}
BENCHMARK(BM_OpenLargeStore)->Unit(benchmark::kMillisecond);

void BM_CreateScratchStoreInMemory(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SqliteStore::getStore(true));
}
BENCHMARK(BM_CreateScratchStoreInMemory)->Unit(benchmark::kMillisecond);

void BM_CreateScratchStoreInFile(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SqliteStore::getStore(false));
}
BENCHMARK(BM_CreateScratchStoreInFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt finds its SQL driver plugin through the application object, so this comes before any
    // benchmark opens a connection.
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(noMessages); // the "Loaded store" lines
    installLoggerChannelTables();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
