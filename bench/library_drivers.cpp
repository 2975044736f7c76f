// The driver dialog over a large SQLite store.
//
//   ./build-rel/bench/library_drivers
//
// Store: 1,000 drivers and 20,000 runs (5 laps each) on 40 layouts, written with plain SQL; runs
// go round the drivers, so each driver has 20 runs. StoreQueries is the baseline: what the store
// answers for one driver (getRunCount, getLapCount, getRuns). SelectionChange: making another
// driver current in the dialog, which shows that driver's sessions, laps, tracks, icon and
// owner. Both walk the same drivers in the same order; the goal is SelectionChange at most twice
// StoreQueries.
//
// Runs offscreen, on settings and data in a temporary folder, never the user's.

#include "BenchSupport.h"
#include "StoreFiles.h"

#include "WidgetBenchMain.h"

#include "windows/library/DriverManagementDialog.h"
#include "windows/models/DriverModel.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "state/GlobalState.h"
#include "store/engine/SqliteStore.h"
#include "widgets/ListViews.h"

#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

int const DRIVERS = bySize(1000, 50);
int const RUNS = bySize(20000, 500);
int const LAPS_PER_RUN = 5;
int const LAYOUTS = 40;
// The drivers visited, spread over the list.
int const STEP = 37;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString makeStoreFile()
{
    return makeFilledStoreFile(folder().filePath(QStringLiteral("drivers.store")), [](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("INSERT INTO tracks (id, name) VALUES (1, 'Track')"));
        for (int i = 0; i < LAYOUTS; ++i)
            query.exec(
                QStringLiteral("INSERT INTO trackLayouts (trackId, name, normalizedName) VALUES (1, 'Layout %1', "
                               "'layout %1')")
                    .arg(i));
        QSqlQuery driver(db), run(db), lap(db);
        driver.prepare(QStringLiteral("INSERT INTO drivers (id, name, normalizedName) VALUES (?, ?, ?)"));
        for (int d = 1; d <= DRIVERS; ++d) {
            driver.addBindValue(d);
            driver.addBindValue(QStringLiteral("Driver %1").arg(d, 4, 10, QLatin1Char('0')));
            driver.addBindValue(QStringLiteral("driver %1").arg(d, 4, 10, QLatin1Char('0')));
            driver.exec();
        }
        run.prepare(QStringLiteral("INSERT INTO runs (id, name, startTime, trackLayoutId, driverId, parserType) "
                                   "VALUES (?, ?, ?, ?, ?, 15)"));
        lap.prepare(QStringLiteral("INSERT INTO laps (runId, splitTimes) VALUES (?, ?)"));
        for (int r = 1; r <= RUNS; ++r) {
            run.addBindValue(r);
            run.addBindValue(QStringLiteral("Run %1").arg(r));
            run.addBindValue(qint64(1600000000000LL) + qint64(r) * 60000);
            run.addBindValue(1 + (r * 7) % LAYOUTS);
            run.addBindValue(1 + r % DRIVERS);
            run.exec();
            for (int l = 0; l < LAPS_PER_RUN; ++l) {
                lap.addBindValue(r);
                lap.addBindValue(
                    SqliteStore::formatSplitTimes({qint64(60000000000LL + (r * 31 + l * 17) % 5000 * 1000000LL)}));
                lap.exec();
            }
        }
    });
}

JyxReference<SqliteStore> const& store()
{
    static JyxReference<SqliteStore> const opened = [] {
        installLoggerChannelTables();
        JyxReference<SqliteStore> s = SqliteStore::getStore(makeStoreFile(), nullptr, false);
        GlobalState::instance()->setStore(s);
        return s;
    }();
    return opened;
}

void StoreQueries(benchmark::State& bench)
{
    QList<DriverRef> const drivers = store()->getDrivers();
    int next = 0;
    int runs = 0;
    for (auto _ : bench) {
        next = (next + STEP) % drivers.size();
        DriverRef const& driver = drivers.at(next);
        runs = store()->getRunCount(driver);
        benchmark::DoNotOptimize(store()->getLapCount(driver));
        benchmark::DoNotOptimize(store()->getRuns(driver).size());
    }
    if (runs != RUNS / DRIVERS)
        bench.SkipWithError("unexpected run count");
}
BENCHMARK(StoreQueries)->Unit(benchmark::kMillisecond);

void SelectionChange(benchmark::State& bench)
{
    DriverModel model(StoreRef(store()), nullptr);
    DriverManagementDialog dialog(&model, StoreRef(store()), DriverRef(), true, nullptr);
    QAbstractItemModel* list = dialog.listModel();
    // The list is sorted by name, and the store lists the drivers by id, which is that order.
    QList<DriverRef> const drivers = store()->getDrivers();
    int next = 0;
    for (auto _ : bench) {
        next = (next + STEP) % drivers.size();
        dialog.form()->listView->setCurrentIndex(list->index(next, 0));
    }
    if (dialog.form()->listView->currentIndex().data(DriverModel::DriverRole).value<DriverRef>() != drivers.at(next))
        bench.SkipWithError("another driver is current");
}
BENCHMARK(SelectionChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickLibraryBench"));
}
