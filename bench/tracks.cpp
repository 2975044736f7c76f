// The track management window over a large SQLite store.
//
//   ./build-rel/bench/tracks
//
// Stores: 1,000 or 10,000 layouts (one track each, in ten countries) and 10,000 runs, on half of
// the layouts, written with plain SQL. GetRuns is the baseline: one Store::getRuns() of the same
// store. OpenWindow: from construction until the first row is selected, with "Only show tracks
// with recorded sessions" checked (the saved default), so that the sessions filter counts the
// runs of every layout. ToggleFilter: checking that filter in an open window.
// Goals: OpenWindow and ToggleFilter each at most 3 x GetRuns with 1,000 layouts, and at most 11
// times their own time with 1,000 when given 10,000 layouts.
//
// Runs offscreen, on settings and data in a temporary folder, never the user's.

#include "StoreFiles.h"
#include "WidgetBenchMain.h"

#include "windows/tracks/TrackManagementWindow.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "settings/JyxUserSettings.h"
#include "store/engine/SqliteStore.h"

#include <QAction>
#include <QListWidget>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

int const RUNS = 10000;
QLocale::Country const COUNTRIES[] = {QLocale::Belgium, QLocale::Germany, QLocale::France, QLocale::Italy,
                                      QLocale::Spain, QLocale::Netherlands, QLocale::Austria, QLocale::Sweden,
                                      QLocale::UnitedKingdom, QLocale::AnyCountry};

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString makeStoreFile(int layouts)
{
    return makeFilledStoreFile(folder().filePath(QStringLiteral("tracks%1.store").arg(layouts)), [&](QSqlDatabase& db) {
        QSqlQuery track(db), layout(db), run(db);
        track.prepare(QStringLiteral("INSERT INTO tracks (id, name, normalizedName, country) VALUES (?, ?, ?, ?)"));
        layout.prepare(QStringLiteral("INSERT INTO trackLayouts (id, trackId, name, normalizedName, type, "
                                      "startFinishReceiver, splitReceiver, magnetCount) VALUES (?, ?, ?, ?, 1, 2, 2, 1)"));
        for (int i = 1; i <= layouts; ++i) {
            QString const text = QStringLiteral("Circuit %1").arg((i * 7919) % layouts, 5, 10, QLatin1Char('0'));
            track.addBindValue(i);
            track.addBindValue(text);
            track.addBindValue(text.toLower());
            track.addBindValue(int(COUNTRIES[i % 10]));
            track.exec();
            layout.addBindValue(i);
            layout.addBindValue(i);
            layout.addBindValue(text);
            layout.addBindValue(text.toLower());
            layout.exec();
        }
        run.prepare(QStringLiteral("INSERT INTO runs (id, name, trackLayoutId, parserType) VALUES (?, ?, ?, 15)"));
        for (int r = 1; r <= RUNS; ++r) {
            run.addBindValue(r);
            run.addBindValue(QStringLiteral("Run %1").arg(r));
            run.addBindValue(1 + (r * 2) % layouts);
            run.exec();
        }
    });
}

JyxReference<Store> store(int layouts)
{
    static QMap<int, JyxReference<Store>> opened;
    if (!opened.contains(layouts)) {
        installLoggerChannelTables();
        opened.insert(layouts, SqliteStore::getStore(makeStoreFile(layouts), nullptr, false));
    }
    return opened.value(layouts);
}

void GetRuns(benchmark::State& bench)
{
    JyxReference<Store> const s = store(int(bench.range(0)));
    for (auto _ : bench) {
        RunList const runs = s->getRuns();
        bench.PauseTiming();
        if (runs.size() != RUNS)
            bench.SkipWithError("runs missing");
        s->clearCache();
        bench.ResumeTiming();
    }
}
BENCHMARK(GetRuns)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void OpenWindow(benchmark::State& bench)
{
    int const layouts = int(bench.range(0));
    JyxReference<Store> const s = store(layouts);
    JyxUserSettings::setShowOnlyUsedTracks(true);
    JyxUserSettings::setTrackCountryFilters({});
    for (auto _ : bench) {
        TrackManagementWindow window(s, false, JyxReference<TrackLayout>(), nullptr);
        QCoreApplication::processEvents();
        bench.PauseTiming();
        if (window.getWorkingCopies().size() != layouts)
            bench.SkipWithError("layouts missing");
        s->clearCache();
        bench.ResumeTiming();
    }
}
BENCHMARK(OpenWindow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void ToggleFilter(benchmark::State& bench)
{
    int const layouts = int(bench.range(0));
    JyxReference<Store> const s = store(layouts);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    JyxUserSettings::setTrackCountryFilters({});
    TrackManagementWindow window(s, false, JyxReference<TrackLayout>(), nullptr);
    QCoreApplication::processEvents();
    QAction* const filter = window.showTracksWithRunsAction();
    for (auto _ : bench) {
        filter->setChecked(true);
        bench.PauseTiming();
        filter->setChecked(false);
        s->clearCache();
        bench.ResumeTiming();
    }
}
BENCHMARK(ToggleFilter)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickTracksBench"));
}
