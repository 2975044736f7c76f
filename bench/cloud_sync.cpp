// The offline half of a sync cycle over a large store: the client-state builder and both
// dirty-flag passes, each through the event loop as in the program.
//
//   ./build/bench/cloud_sync
//
// Stores of 1,000, 2,500 and 5,000 runs with 40 data rows each and no cloud ids yet (the first build
// gives every run and data row one). Counters: the longest and the mean step of each stage in
// ms of this thread's CPU time ("build", "first", "final"; measured between the step signals, so
// an event-loop turn is included), the steps taken, the rows described and the CPU time per row.

#include "BenchSupport.h"

#include "cloud/client/QuorvaneIds.h"
#include "cloud/sync/DirtyFlagSetter.h"
#include "cloud/sync/SyncStateBuilder.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

void noMessages(QtMsgType, QMessageLogContext const&, QString const&)
{
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

int const DATA_PER_RUN = 40;

// A store file of the run count, written once with plain SQL.
QString templateStore(int runs)
{
    QString const name = folder().filePath(QStringLiteral("template-%1.jyxdb").arg(runs));
    if (QFile::exists(name))
        return name;
    SqliteStore::getStore(name, nullptr, true);
    QString const connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(name);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("BEGIN"));
        for (int c = 1; c <= DATA_PER_RUN; ++c)
            query.exec(QStringLiteral("INSERT INTO channels (displayName, type) VALUES ('c%1', 2)").arg(c));
        QSqlQuery run(db), data(db);
        run.prepare(QStringLiteral("INSERT INTO runs (id, name, parserType, updatedOn) VALUES (?, ?, 15, ?)"));
        data.prepare(QStringLiteral("INSERT INTO data (runId, channelId, data) VALUES (?, ?, ?)"));
        QVariant const blob = SqliteStore::formatMeasurements({Measurement(0, 1.0), Measurement(10000000, 2.0)});
        for (int r = 1; r <= runs; ++r) {
            run.addBindValue(r);
            run.addBindValue(QStringLiteral("Run %1").arg(r));
            run.addBindValue(qint64(1600000000000LL) + r);
            run.exec();
            for (int c = 1; c <= DATA_PER_RUN; ++c) {
                data.addBindValue(r);
                data.addBindValue(c);
                data.addBindValue(blob);
                data.exec();
            }
        }
        query.exec(QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return name;
}

// CPU time of this thread in ns: on a shared machine, wall time mostly measures the others.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct PassTimes
{
    double longestMs = 0; // thread CPU time of the longest step
    double meanMs = 0;
    int steps = 0;
};

// Runs a pass to its end signal, timing the CPU time between two step signals.
template <class Pass, class StepSignal, class EndSignal>
PassTimes runPass(Pass* pass, StepSignal stepSignal, EndSignal endSignal)
{
    QEventLoop loop;
    qint64 start = threadCpuNs();
    qint64 const first = start;
    qint64 longest = 0;
    int steps = 0;
    QObject::connect(pass, stepSignal, &loop, [&] {
        qint64 const now = threadCpuNs();
        longest = std::max(longest, now - start);
        start = now;
        ++steps;
    });
    QObject::connect(pass, endSignal, &loop, &QEventLoop::quit);
    QTimer::singleShot(0, pass, &Pass::run);
    loop.exec();
    PassTimes times;
    times.longestMs = double(longest) / 1e6;
    times.steps = steps;
    times.meanMs = steps ? double(threadCpuNs() - first) / 1e6 / steps : 0;
    return times;
}

void BM_OfflineCycle(benchmark::State& state)
{
    int const runs = int(state.range(0));
    QString const source = templateStore(runs);
    PassTimes build, first, final;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QString const copy = folder().filePath(QStringLiteral("cycle.jyxdb"));
        QFile::remove(copy);
        QFile::copy(source, copy);
        JyxReference<SqliteStore> store = SqliteStore::getStore(copy, nullptr, true);
        state.ResumeTiming();

        SyncStateBuilder builder(store, &Quorvane::generateObjectId, WithProperties::CLOUD_ID,
            WithProperties::ROW_VERSION, WithProperties::OWNER_ID, QStringLiteral("user"));
        build = runPass(&builder, &SyncStateBuilder::syncObjectsAdded, &SyncStateBuilder::syncStateBuilt);
        rows = builder.getSyncObjects().size();

        DirtyFlagSetter firstPass(nullptr, store, WithDirtyFlag::ANY, WithDirtyFlag::PROCESSING, false);
        firstPass.setSnapshot(builder.getDirtyFlagSnapshot());
        first = runPass(&firstPass, &DirtyFlagSetter::settingUpdated, &DirtyFlagSetter::settingComplete);

        DirtyFlagSetter finalPass(nullptr, store, WithDirtyFlag::PROCESSING, WithDirtyFlag::CLEAN, false);
        final = runPass(&finalPass, &DirtyFlagSetter::settingUpdated, &DirtyFlagSetter::settingComplete);

        state.PauseTiming();
        store->close();
        store = nullptr;
        state.ResumeTiming();
    }
    state.counters["buildMaxMs"] = build.longestMs;
    state.counters["buildMeanMs"] = build.meanMs;
    state.counters["firstMaxMs"] = first.longestMs;
    state.counters["firstMeanMs"] = first.meanMs;
    state.counters["finalMaxMs"] = final.longestMs;
    state.counters["finalMeanMs"] = final.meanMs;
    state.counters["buildSteps"] = build.steps;
    state.counters["passSteps"] = first.steps;
    state.counters["rows"] = rows;
    // CPU per described row: flat when the cycle grows linearly with the store.
    state.counters["cpuUsPerRow"] = rows ? (build.meanMs * build.steps + first.meanMs * first.steps + final.meanMs * final.steps) * 1000.0 / rows : 0;
}
BENCHMARK(BM_OfflineCycle)->Arg(bySize(1000, 100))->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(noMessages);
    installLoggerChannelTables();
    // "SyncStateSent.json" and the sync log go to the temporary folder.
    QDir::setCurrent(folder().path());
    benchmark::Initialize(&argc, argv);
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (StoreException const& e) {
        fprintf(stderr, "%s (%s)\n", qPrintable(e.getMessage()), qPrintable(e.getDetail()));
        return 1;
    }
    return 0;
}
