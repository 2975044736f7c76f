// The sync cycle over large stores.
//
//   QT_QPA_PLATFORM=offscreen ./build-rel/bench/cloud_sync
//
// OfflineCycle: the offline half of a cycle, the client-state builder and both dirty-flag passes,
// each through the event loop as in the program. Stores of 1,000, 2,500 and 5,000 runs with 40
// data rows each and no cloud ids yet (the first build gives every run and data row one).
// Counters: the longest and the mean step of each stage in ms of this thread's CPU time ("build",
// "first", "final"; measured between the step signals, so an event-loop turn is included), the
// steps taken, the rows described and the CPU time per row.
//
// The whole cycle of QjStore against the tests' fake cloud on loopback HTTPS, answering after 0 or
// 20 ms (second argument), in wall time:
// ApplySessions: a fresh client receives 1,000 sessions of 20 laps in one reply ("cycleMs"),
// against creating the same runs and laps directly in one transaction of a new store
// ("directMs"). Goal: "ratio" at most 3.
// IdleCycle: a cycle over the 5,000-run store once everything in it is known to the service (the
// reply is empty) ("cycleMs"), against the passes of OfflineCycle on that same store right after
// it ("offlineMs"). Goal: "ratio" at most 1.5.

#include "BenchSupport.h"
#include "FakeQuorvaneService.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneJson.h"
#include "cloud/sync/QjStore.h"
#include "cloud/sync/DirtyFlagSetter.h"
#include "cloud/sync/SyncStateBuilder.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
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
#include <memory>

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
        // The channel data went to the service before: it has a row version, and a cycle does not
        // upload it again.
        query.exec(QStringLiteral("INSERT INTO dataProperties (objectId, key, property) SELECT id, 17, 'AAAAAAAAB9E=' FROM data"));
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

struct OfflinePasses
{
    PassTimes build, first, final;
    int rows = 0;
};

// The client-state builder and both dirty-flag passes on the store, as a cycle runs them.
OfflinePasses runOfflinePasses(JyxReference<SqliteStore> const& store, QString const& user)
{
    OfflinePasses passes;
    SyncStateBuilder builder(store, &Quorvane::generateObjectId, WithProperties::CLOUD_ID, WithProperties::ROW_VERSION,
        WithProperties::OWNER_ID, user);
    passes.build = runPass(&builder, &SyncStateBuilder::syncObjectsAdded, &SyncStateBuilder::syncStateBuilt);
    passes.rows = builder.getSyncObjects().size();

    DirtyFlagSetter firstPass(nullptr, store, WithDirtyFlag::ANY, WithDirtyFlag::PROCESSING, false);
    firstPass.setSnapshot(builder.getDirtyFlagSnapshot());
    passes.first = runPass(&firstPass, &DirtyFlagSetter::settingUpdated, &DirtyFlagSetter::settingComplete);

    DirtyFlagSetter finalPass(nullptr, store, WithDirtyFlag::PROCESSING, WithDirtyFlag::CLEAN, false);
    passes.final = runPass(&finalPass, &DirtyFlagSetter::settingUpdated, &DirtyFlagSetter::settingComplete);
    return passes;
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

        OfflinePasses const passes = runOfflinePasses(store, QStringLiteral("user"));
        build = passes.build;
        first = passes.first;
        final = passes.final;
        rows = passes.rows;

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

std::unique_ptr<pellwick::test::FakeQuorvaneService> s_cloud;

// The client signed in to the fake cloud, which answers the client state with the answer after
// the delay.
bool serve(QByteArray const& answer, int delayMs)
{
    using Server = pellwick::test::LoopbackHttpsServer;
    if (!s_cloud) {
        s_cloud = std::make_unique<pellwick::test::FakeQuorvaneService>();
        s_cloud->acceptRefreshToken(QStringLiteral("bench-refresh-token"));
        Quorvane::Auth& client = Quorvane::Auth::instance();
        client.setConfiguration(s_cloud->configuration());
        client.environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
        QEventLoop loop;
        QObject::connect(&client, &Quorvane::Auth::authenticated, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        client.login(QStringLiteral("bench-refresh-token"));
        loop.exec();
    }
    s_cloud->server().clearLog();
    s_cloud->handleApi("POST", QStringLiteral("synchro"), [answer, delayMs](Server::Request const&) {
        Server::Response response(200, answer);
        response.delayMs = delayMs;
        return response;
    });
    return !Quorvane::Auth::instance().idToken().isEmpty();
}

// One whole cycle of the store, in wall ms; negative when it did not succeed.
double timedCycle(QjStore& store)
{
    QEventLoop loop;
    SyncResult result = SYNC_RESULT_NONE;
    bool done = false;
    QSet<QjStore::SyncFailReason> reasons;
    QObject::connect(&store, &QjStore::syncingComplete, &loop, [&](SyncResult r, QSet<QjStore::SyncFailReason> const& why) {
        result = r;
        reasons = why;
        done = true;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    store.sync();
    if (!done)
        loop.exec();
    double const ms = double(timer.nsecsElapsed()) / 1e6;
    if (result == SYNC_RESULT_SUCCESS)
        return ms;
    // What went wrong, with the end of the sync log, for the report.
    QStringList why;
    for (QjStore::SyncFailReason const reason : reasons)
        why << QString::number(int(reason));
    fprintf(stderr, "cycle ended with result %d, reasons %s\n", int(result), qPrintable(why.join(QLatin1Char(','))));
    QDir const logs(QDir::currentPath());
    for (QString const& name : logs.entryList({QStringLiteral("SyncLog*.log")}, QDir::Files, QDir::Time)) {
        QFile log(logs.filePath(name));
        if (log.open(QIODevice::ReadOnly)) {
            QList<QByteArray> const lines = log.readAll().split('\n');
            for (int i = std::max(0, int(lines.size()) - 40); i < lines.size(); ++i)
                fprintf(stderr, "  %s\n", lines.at(i).constData());
        }
        break;
    }
    return -1;
}

int const LAPS_PER_SESSION = 20;

QList<Quorvane::Session> sessionRecords(int count)
{
    QList<Quorvane::Session> sessions;
    QDateTime const start = QDateTime::fromMSecsSinceEpoch(1600000000000LL, Qt::UTC);
    for (int i = 0; i < count; ++i) {
        Quorvane::Session session;
        session.id = Quorvane::generateObjectId();
        session.name = QStringLiteral("Session %1").arg(i);
        session.start = start.addSecs(3600 * i);
        session.rowVersion = QStringLiteral("AAAAAAAAB9E=");
        for (int l = 0; l < LAPS_PER_SESSION; ++l) {
            Quorvane::Lap lap;
            lap.durationNs = qint64(60000 + 37 * l + i) * 1000000;
            lap.duration = double(lap.durationNs) / 1e6;
            lap.order = l;
            session.laps.append(lap);
        }
        sessions.append(session);
    }
    return sessions;
}

void BM_ApplySessions(benchmark::State& state)
{
    int const count = int(state.range(0));
    QList<Quorvane::Session> const sessions = sessionRecords(count);
    QJsonArray diffs;
    for (Quorvane::Session const& session : sessions) {
        diffs.append(QJsonObject{{QStringLiteral("op"), QStringLiteral("add")}, {QStringLiteral("type"), QStringLiteral("session")},
            {QStringLiteral("id"), session.id}, {QStringLiteral("entity"), Quorvane::createJsonSession(session, false)}});
    }
    if (!serve(QJsonDocument(diffs).toJson(QJsonDocument::Compact), int(state.range(1)))) {
        state.SkipWithError("not signed in to the fake cloud");
        return;
    }
    static int s_user = 0;
    double cycleMs = 0, directMs = 0;
    for (auto _ : state) {
        ++s_user;
        {
            JyxReference<QjStore> store = QjStore::getStore(QStringLiteral("apply-%1").arg(s_user), QStringLiteral("h"), nullptr);
            cycleMs = timedCycle(*store);
            if (cycleMs < 0 || store->getRuns().size() != count) {
                state.SkipWithError("the cycle did not apply the sessions");
                return;
            }
            store->close();
        }
        // The same runs and laps made directly, in one transaction of a new store.
        JyxReference<SqliteStore> direct = SqliteStore::getStore(folder().filePath(QStringLiteral("direct-%1.jyxdb").arg(s_user)), nullptr, true);
        QElapsedTimer timer;
        timer.start();
        direct->beginTransaction(QStringLiteral("direct"), 1);
        for (Quorvane::Session const& session : sessions) {
            JyxReference<Run> const run = direct->newRun();
            run->setName(session.name);
            run->setStartTime(session.start);
            LapList const laps = run->newLaps(session.laps.size());
            for (int l = 0; l < laps.size(); ++l)
                laps.at(l)->setSplitTimes({session.laps.at(l).durationNs});
        }
        direct->commit(QStringLiteral("direct"), 1);
        directMs = double(timer.nsecsElapsed()) / 1e6;
        direct->close();
        state.SetIterationTime(cycleMs / 1000.0);
    }
    state.counters["cycleMs"] = cycleMs;
    state.counters["directMs"] = directMs;
    state.counters["ratio"] = directMs > 0 ? cycleMs / directMs : 0;
    state.counters["requests"] = s_cloud->server().log().size();
}
BENCHMARK(BM_ApplySessions)
    ->Args({bySize(1000, 100), 0})
    ->Args({bySize(1000, 100), 20})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_IdleCycle(benchmark::State& state)
{
    int const runs = int(state.range(0));
    if (!serve(QByteArrayLiteral("[]"), int(state.range(1)))) {
        state.SkipWithError("not signed in to the fake cloud");
        return;
    }
    static int s_user = 0;
    double cycleMs = 0, offlineMs = 0;
    for (auto _ : state) {
        QString const user = QStringLiteral("idle-%1").arg(++s_user);
        QFile::copy(templateStore(runs), QjStore::getStoreName(user));
        JyxReference<QjStore> store = QjStore::getStore(user, QStringLiteral("h"), nullptr);
        // The first cycle gives every row its cloud id and finds the service agreeing: afterwards
        // the store is as the service knows it.
        if (timedCycle(*store) < 0) {
            state.SkipWithError("the first cycle failed");
            return;
        }
        cycleMs = timedCycle(*store);
        if (cycleMs < 0) {
            state.SkipWithError("the idle cycle failed");
            return;
        }
        JyxReference<SqliteStore> const inner = store->getInnerStore().dynamicCast<SqliteStore>();
        QElapsedTimer timer;
        timer.start();
        runOfflinePasses(inner, user);
        offlineMs = double(timer.nsecsElapsed()) / 1e6;
        store->close();
        state.SetIterationTime(cycleMs / 1000.0);
    }
    state.counters["cycleMs"] = cycleMs;
    state.counters["offlineMs"] = offlineMs;
    state.counters["ratio"] = offlineMs > 0 ? cycleMs / offlineMs : 0;
}
BENCHMARK(BM_IdleCycle)
    ->Args({bySize(5000, 100), 0})
    ->Args({bySize(5000, 100), 20})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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
        s_cloud.reset();
    } catch (StoreException const& e) {
        fprintf(stderr, "%s (%s)\n", qPrintable(e.getMessage()), qPrintable(e.getDetail()));
        return 1;
    }
    return 0;
}
