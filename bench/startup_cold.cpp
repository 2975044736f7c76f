// Cold start of the program (spawned from the build, offscreen, in a fresh home each time): from
// the start of the process to its "Main window shown" line. Build in Release for the figures:
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLWICK_TESTS=OFF
//   cmake --build build-release --target startup_cold && ./build-release/bench/startup_cold
//
// Cases: a first start (new store, the sample session imported and selected) and a later start
// over a guest store of 5,000 runs and 50,000 laps. The update check goes to a closed loopback
// port. The program is ended with SIGTERM after each measurement (not timed).

#include "BenchSupport.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

// The name a later start finds its store under, in the data folder of its own home; the master
// copy stays in folder() as large.jyxdb.
QString const GUEST_STORE = QStringLiteral("E5-qjstore-guest.jyxdb");

// Created at the first call and deleted at exit, so the master store outlives every single home.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A guest store with 5,000 runs of 10 laps each.
QString largeStore()
{
    // The lambda runs at the first call only; later calls just return the path of the finished
    // file.
    static QString const fileName = [] {
        QString const name = folder().filePath(QStringLiteral("large.jyxdb"));
        // Called for its effect on the file: the inserts below need the tables drivers, runs and
        // laps, which no statement here creates.
        SqliteStore::getStore(name, nullptr, false);
        QString const connection = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(name);
            db.open();
            QSqlQuery query(db);
            // One transaction spans all inserts, 55,001 at full size (1 driver, 5,000 runs, 50,000
            // laps); otherwise SQLite would commit each one separately.
            query.exec(QStringLiteral("BEGIN"));
            query.exec(QStringLiteral("INSERT INTO drivers (name) VALUES ('Driver')"));
            QSqlQuery run(db);
            QSqlQuery lap(db);
            run.prepare(QStringLiteral("INSERT INTO runs (driverId, name, startTime) VALUES (1, ?, ?)"));
            lap.prepare(QStringLiteral("INSERT INTO laps (runId, lapTime) VALUES (?, ?)"));
            // Counting starts at 1 because r also serves as the runId of the laps, matching the
            // ids that a new table hands out in order.
            for (int r = 1; r <= bySize(5000, 200); ++r) {
                // Values bind by position, so their order must follow the question marks; after
                // exec() binding starts again at the first one.
                run.addBindValue(QStringLiteral("run %1").arg(r));
                run.addBindValue(qint64(r) * 3600000);
                run.exec();
                for (int l = 0; l < 10; ++l) {
                    lap.addBindValue(r);
                    lap.addBindValue(qint64(60000000000) + l * 1000000);
                    lap.exec();
                }
            }
            query.exec(QStringLiteral("COMMIT"));
            db.close();
        }
        // Qt wants no QSqlDatabase or QSqlQuery object left on a connection when it is removed,
        // hence the inner block around them.
        QSqlDatabase::removeDatabase(connection);
        return name;
    }();
    return fileName;
}

struct Home
{
    QTemporaryDir dir;

    // Must stay below the XDG_DATA_HOME that environment() sets, or the started program would not
    // look where prepare() puts the store.
    QString dataFolder() const { return dir.path() + QStringLiteral("/.local/share/Pellwick/Pellwick"); }

    void prepare(bool laterStart) const
    {
        QDir(dir.path()).mkpath(QStringLiteral(".config/Pellwick"));
        QDir(dir.path()).mkpath(QStringLiteral("tmp"));
        QDir().mkpath(dataFolder());
        // Written to disk at the latest when this object goes out of scope, so the file is
        // complete before coldStart() starts the process.
        QSettings settings(dir.path() + QStringLiteral("/.config/Pellwick/Pellwick.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("EDITION_5/JyxSettingsVersion"), 2);
        settings.setValue(QStringLiteral("EDITION_5/AgreedEulaVersion"), 1);
        settings.setValue(QStringLiteral("EDITION_5/UpdateService"), QStringLiteral("http://127.0.0.1:9"));
        if (laterStart) {
            settings.setValue(QStringLiteral("EDITION_5/FirstLaunch"), QDateTime::currentDateTime());
            settings.setValue(QStringLiteral("EDITION_5/Mode"), QStringLiteral("KartMode"));
            settings.setValue(QStringLiteral("EDITION_5/guest/SampleDataVersion"), 2);
            // Each home gets its own copy, so what one start writes never reaches the master or
            // the next iteration.
            QFile::copy(largeStore(), dataFolder() + QLatin1Char('/') + GUEST_STORE);
        }
    }

    // Starts from the inherited environment, so variables such as PATH still reach the program,
    // and replaces those that lead to the user's own folders.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), dir.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.path() + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        environment.insert(QStringLiteral("TMPDIR"), dir.path() + QStringLiteral("/tmp"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }
};

void coldStart(benchmark::State& state, bool laterStart)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before the process, so its folder is removed only after the QProcess object is
        // gone.
        Home home;
        home.prepare(laterStart);
        QProcess process;
        process.setProcessEnvironment(home.environment());
        process.setWorkingDirectory(home.dir.path());
        state.ResumeTiming();

        process.start(QStringLiteral(PELLWICK_PROGRAM), QStringList());
        QByteArray errors;
        // Output is collected across reads because the awaited line may arrive in pieces. No event
        // loop runs here, so the waiting call is also what lets QProcess notice output or an exit;
        // its 5 ms limit sets how finely the end is timed.
        while (!errors.contains("Main window shown") && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(5);
            errors += process.readAllStandardError();
        }

        state.PauseTiming();
        if (!errors.contains("Main window shown"))
            state.SkipWithError("the program ended before its window was shown");
        process.terminate();
        // The program has to be gone before its home folder is deleted at the end of the
        // iteration.
        process.waitForFinished(30000);
        state.ResumeTiming();
    }
}

void BM_ColdStartFirstStart(benchmark::State& state)
{
    coldStart(state, false);
}
// Real time counts because the work happens in another process, whose CPU time is not in this
// one's. The fixed count keeps the library from choosing its own number of starts.
BENCHMARK(BM_ColdStartFirstStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(5, 1));

void BM_ColdStartStoreOf5000Runs(benchmark::State& state)
{
    // Builds the master before the measuring loop; prepare() then only copies it.
    largeStore();
    coldStart(state, true);
}
BENCHMARK(BM_ColdStartStoreOf5000Runs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(5, 1));

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the benchmarks run, since QSqlDatabase needs an application object to load
    // its driver.
    QCoreApplication application(argc, argv);
    installLoggerChannelTables();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
