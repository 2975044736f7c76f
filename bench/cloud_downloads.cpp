// The download step of the sync cycle: a fresh client pulls the channel data of the service's
// sessions from the tests' fake cloud on loopback HTTPS.
//
//   QT_QPA_PLATFORM=offscreen ./build-rel/bench/cloud_downloads
//
// PullRuns/<runs>/<ms>/<keep-alive>: one cycle of a new user's store against a service holding
// <runs> sessions of 40 channels with 36,000 samples each, the fake answering every request after
// <ms> ms and, with keep-alive 1, keeping connections open between requests as an HTTP/1.1
// service does (0: a new connection per request). The fake runs in a child process (this program
// with --serve), so that its buffers do not count.
// Counters:
// - "cycleMs": the cycle, wall time; "plainMs": the same files fetched with plain GETs right
//   after (per file the storage token and the blob, 20 files at a time, the bytes dropped);
//   "ratio" = cycleMs / plainMs, goal at most 1.5.
// - "peak/blob": the growth of this process's peak resident memory during the cycle, in blobs
//   (one channel's message), goal at most 25.
// - "passMs": the longest event this thread handled while the cycle was downloading (the label
//   names its receiver and event type); "writeMs": writing one such series into a new data object
//   of a user's store alone, its commit included (best of 5); "pass/write" goal at most 2.
//   "passCpuMs", "writeCpuMs" and "cpuPass/write": the same as this thread's processor time, which
//   the other work of a busy machine does not lengthen. "busyCpuMs": all of this thread's
//   processor time while the cycle was downloading, the passes added up. "afterMs", "afterCpuMs":
//   the longest event from the end of the downloads to the end of the cycle (work handed on by the
//   last download step shows there).
// - With PELLWICK_PASSES set in the environment, each cycle also writes the ten longest passes of
//   this thread to stderr, by wall time and by processor time, with the page faults each took.
// - "logMiB": the size of the store's write-ahead log ("-wal") when the cycle ends; the writes
//   wait now and then for it to be copied into the file, so that it does not grow with the
//   number of runs.

#include "BenchSupport.h"
#include "FakeQuorvaneService.h"
#include "ServedCommands.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneJson.h"
#include "cloud/data/ChannelDataCodec.h"
#include "cloud/sync/QjStore.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "model/channels/Channel.h"
#include "model/entities/Run.h"
#include "model/platform/JyxNetworkAccessManager.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <functional>
#include <memory>


namespace {

using pellwick::test::FakeQuorvaneService;

int const MAX_IN_FLIGHT = 20;

int channelCount()
{
    return bySize(40, 4);
}

int sampleCount()
{
    return bySize(36000, 2000);
}

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Minor and major page faults of this thread so far.
long threadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

void noMessages(QtMsgType, QMessageLogContext const&, QString const&)
{
}

void runUntil(std::function<bool()> const& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
}

// Channel types with a cloud sub-category of their own, as many as the runs carry.
QList<Channel::Type> channelTypes()
{
    QList<Channel::Type> types;
    for (int i = 1; i < Channel::TYPE_COUNT && types.size() < channelCount(); ++i) {
        auto const type = static_cast<Channel::Type>(i);
        int const id = Channel::getQuorvaneIdByType(type);
        if (Channel::isValidType(i) && id != 2000 && Channel::getTypeByQuorvaneId(id) == type)
            types.append(type);
    }
    return types;
}

// A channel of a 10 Hz logger over an hour: smooth values, times on a 100 ms grid.
QVector<Measurement> series(int channel)
{
    QVector<Measurement> values;
    values.reserve(sampleCount());
    for (int i = 0; i < sampleCount(); ++i)
        values.append(Measurement(qint64(i) * 100000000, 50.0 + 30.0 * std::sin(i * 0.01 + channel) + channel));
    return values;
}

QByteArray blobOf(Channel::Type type, int channel)
{
    return ChannelDataCodec::measurementsToProtobuf(series(channel), type, QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
}

// The fake cloud, in this program started with "--serve <runs> <ms> <keep-alive>": it holds the
// runs' sessions and files, writes its root on a line, then answers "files" with the ids of the
// files on one line; it ends at the end of its input.
int serve(int runs, int delayMs, bool keepAlive)
{
    FakeQuorvaneService cloud;
    cloud.server().setKeepAlive(keepAlive);
    cloud.acceptRefreshToken(QStringLiteral("refresh"));
    QList<Channel::Type> const types = channelTypes();
    QList<QByteArray> blobs;
    for (int c = 0; c < types.size(); ++c)
        blobs.append(blobOf(types.at(c), c));
    QJsonArray diffs;
    QStringList ids;
    for (int r = 0; r < runs; ++r) {
        Quorvane::Session session;
        session.id = Quorvane::generateObjectId();
        session.name = QStringLiteral("Run %1").arg(r);
        session.durationNs = qint64(3600) * 1000000000;
        session.start = QDateTime::fromMSecsSinceEpoch(1700000000000 + r * 3600000LL, Qt::UTC);
        Quorvane::Lap lap;
        lap.durationNs = session.durationNs;
        session.laps = {lap};
        diffs.append(QJsonObject{{QStringLiteral("op"), QStringLiteral("add")}, {QStringLiteral("type"), QStringLiteral("session")},
            {QStringLiteral("id"), session.id}, {QStringLiteral("entity"), Quorvane::createJsonSession(session, false)}});
        for (int c = 0; c < types.size(); ++c)
            ids.append(cloud.storeSessionFile(session.id, 2000, Channel::getQuorvaneIdByType(types.at(c)), blobs.at(c)));
    }
    cloud.syncAnswer = QJsonDocument(diffs).toJson(QJsonDocument::Compact);
    cloud.answerDelayMs = delayMs;

    return serveCommands(cloud.root().toUtf8(), [&](QByteArray const& command) {
        return command == "files" ? ids.join(QLatin1Char(' ')).toUtf8() : QByteArray();
    });
}

// The longest event handled on the main thread while the cycle downloads, and after that until
// the cycle's end.
class TimingApplication : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if ((!measuring && !measuringRest) || QThread::currentThread() != thread())
            return QCoreApplication::notify(receiver, event);
        // Taken before: the event may delete its receiver.
        char const* const className = m_depth == 0 ? receiver->metaObject()->className() : nullptr;
        QEvent::Type const type = event->type();
        bool const rest = !measuring;
        qint64 cpuStart = 0;
        long faultsStart = 0;
        if (m_depth++ == 0) {
            faultsStart = listPasses ? threadFaults() : 0;
            cpuStart = threadCpuNs();
            m_pass.start();
        }
        bool const result = QCoreApplication::notify(receiver, event);
        if (--m_depth == 0) {
            qint64 const wallNs = m_pass.nsecsElapsed();
            qint64 const cpuNs = threadCpuNs() - cpuStart;
            Longest& longest = rest ? restOfCycle : downloading;
            if (wallNs > longest.wallNs) {
                longest.wallNs = wallNs;
                longest.what = QStringLiteral("%1, event %2").arg(QString::fromLatin1(className)).arg(int(type));
            }
            longest.cpuNs = std::max(longest.cpuNs, cpuNs);
            longest.totalCpuNs += cpuNs;
            if (listPasses && std::max(wallNs, cpuNs) >= 500000) {
                passes.append(Pass{wallNs, cpuNs, threadFaults() - faultsStart, rest,
                    QStringLiteral("%1, event %2").arg(QString::fromLatin1(className)).arg(int(type))});
            }
        }
        return result;
    }

    // The longest pass, as wall time (with its receiver and event type) and as this thread's
    // processor time, which a busy machine's other work does not lengthen.
    struct Longest
    {
        qint64 wallNs = 0;
        qint64 cpuNs = 0;
        qint64 totalCpuNs = 0; // of every pass
        QString what;
    };

    // Set while the cycle downloads, then while the rest of the cycle runs.
    bool measuring = false;
    bool measuringRest = false;
    Longest downloading;
    Longest restOfCycle;

    // Every pass of at least 0.5 ms, kept when PELLWICK_PASSES is set.
    struct Pass
    {
        qint64 wallNs;
        qint64 cpuNs;
        long faults;
        bool rest;
        QString what;
    };
    bool const listPasses = qEnvironmentVariableIsSet("PELLWICK_PASSES");
    QVector<Pass> passes;

    void writeLongestPasses()
    {
        for (bool const byCpu : {false, true}) {
            std::sort(passes.begin(), passes.end(), [byCpu](Pass const& a, Pass const& b) {
                return byCpu ? a.cpuNs > b.cpuNs : a.wallNs > b.wallNs;
            });
            fprintf(stderr, "Longest passes by %s (wall ms, cpu ms, faults):\n", byCpu ? "processor time" : "wall time");
            for (int i = 0; i < std::min(10, int(passes.size())); ++i) {
                Pass const& pass = passes.at(i);
                fprintf(stderr, "  %8.3f %8.3f %5ld %s %s\n", pass.wallNs / 1e6, pass.cpuNs / 1e6, pass.faults,
                    pass.rest ? "after " : "during", qPrintable(pass.what));
            }
        }
        passes.clear();
    }

private:
    int m_depth = 0;
    QElapsedTimer m_pass;
};

TimingApplication* timing()
{
    return static_cast<TimingApplication*>(QCoreApplication::instance());
}

// The child process that serves, and this process's client logged in to it.
struct Cloud
{
    Cloud(int runs, int delayMs, bool keepAlive)
        : server({QString::number(runs), QString::number(delayMs), QString::number(keepAlive ? 1 : 0)}, 600000)
    {
        root = QString::fromUtf8(server.answer());
        Quorvane::Auth& auth = Quorvane::Auth::instance();
        auth.setConfiguration(FakeQuorvaneService::configuration(root));
        auth.environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
        bool authenticated = false;
        QMetaObject::Connection const done
            = QObject::connect(&auth, &Quorvane::Auth::authenticated, [&authenticated] { authenticated = true; });
        auth.login(QStringLiteral("refresh"));
        runUntil([&] { return authenticated; });
        QObject::disconnect(done);
        server.write("files\n");
        for (QByteArray const& id : server.answer().split(' '))
            fileIds.append(QString::fromUtf8(id));
    }

    ~Cloud()
    {
        // The client logs out before the server goes.
        Quorvane::Auth::instance().logout();
    }

    QNetworkRequest request(QUrl const& url, bool bearer) const
    {
        QNetworkRequest request(url);
        if (bearer)
            request.setRawHeader("Authorization", "Bearer " + Quorvane::Auth::instance().idToken().toLatin1());
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(tls.caCertificates() + pellwick::test::LoopbackHttpsServer::trustedCas());
        request.setSslConfiguration(tls);
        return request;
    }

    // Every file with plain GETs, 20 at a time: the storage token, then the blob.
    qint64 plainFetch()
    {
        int next = 0;
        int running = 0;
        qint64 bytes = 0;
        std::function<void()> start = [&] {
            while (running < MAX_IN_FLIGHT && next < fileIds.size()) {
                QString const id = fileIds.at(next++);
                ++running;
                QNetworkReply* token = getNetwork()->get(request(QUrl(root + QStringLiteral("/api/storagesecurity/") + id), true));
                QObject::connect(token, &QNetworkReply::finished, [&, token] {
                    token->deleteLater();
                    QJsonObject const answer = QJsonDocument::fromJson(token->readAll()).object();
                    QUrl const url(answer.value(QStringLiteral("blobUrl")).toString() + answer.value(QStringLiteral("sasToken")).toString());
                    QNetworkReply* blob = getNetwork()->get(request(url, false));
                    QObject::connect(blob, &QNetworkReply::readyRead, [&, blob] { bytes += blob->readAll().size(); });
                    QObject::connect(blob, &QNetworkReply::finished, [&, blob] {
                        bytes += blob->readAll().size();
                        blob->deleteLater();
                        --running;
                        start();
                    });
                });
            }
        };
        start();
        runUntil([&] { return running == 0 && next == fileIds.size(); });
        return bytes;
    }

    ServingProcess server;
    QString root;
    QStringList fileIds;
};

// Writing one series into a new data object of a store, alone: the best of 5, in ns, as wall time
// and as this thread's processor time.
struct WriteTimes
{
    qint64 wallNs = std::numeric_limits<qint64>::max();
    qint64 cpuNs = std::numeric_limits<qint64>::max();
};

WriteTimes writeOneSeries(QString const& folder)
{
    JyxReference<Store> const store = SqliteStore::getStore(QDir(folder).filePath(QStringLiteral("write.jyxdb")), nullptr, true);
    JyxReference<Run> const run = store->newRun();
    QList<Channel::Type> const types = channelTypes();
    QVector<Measurement> const values = series(0);
    WriteTimes best;
    for (int i = 0; i < 5; ++i) {
        JyxReference<Data> const data = run->newData(store->getChannelByType(types.at(i % types.size())), false);
        QElapsedTimer timer;
        qint64 const cpu = threadCpuNs();
        timer.start();
        data->setRawValues(values);
        best.wallNs = std::min(best.wallNs, timer.nsecsElapsed());
        best.cpuNs = std::min(best.cpuNs, threadCpuNs() - cpu);
    }
    store->close();
    return best;
}

void BM_PullRuns(benchmark::State& state)
{
    int const runs = int(state.range(0));
    int const delayMs = int(state.range(1));
    Cloud cloud(runs, delayMs, state.range(2) != 0);
    QTemporaryDir folder;
    QString const previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    double const blobBytes = blobOf(channelTypes().first(), 0).size();
    int user = 0;
    double cycleMs = 0;
    double plainMs = 0;
    double peak = 0;
    TimingApplication::Longest downloading;
    TimingApplication::Longest rest;
    double logMiB = 0;
    bool failed = false;
    for (auto _ : state) {
        JyxReference<QjStore> store = QjStore::getStore(QStringLiteral("pull%1").arg(++user), QStringLiteral("h"), nullptr);
        SyncResult result = SYNC_RESULT_NONE;
        bool complete = false;
        QObject::connect(store.data(), &QjStore::syncingComplete, [&](SyncResult r) {
            result = r;
            complete = true;
        });
        QObject::connect(store.data(), &QjStore::downloadingSyncStateChanged, [](QjStore::SyncState s) {
            timing()->measuring = s != QjStore::SYNC_STATE_DOWNLOADING_FINISHED;
            timing()->measuringRest = !timing()->measuring;
        });
        timing()->downloading = TimingApplication::Longest();
        timing()->restOfCycle = TimingApplication::Longest();
        resetPeakResident();
        double const resident = statusKiB("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        store->sync();
        runUntil([&] { return complete; });
        cycleMs = timer.nsecsElapsed() / 1e6;
        peak = (statusKiB("VmHWM:") - resident) * 1024.0;
        timing()->measuring = false;
        timing()->measuringRest = false;
        downloading = timing()->downloading;
        rest = timing()->restOfCycle;
        if (timing()->listPasses)
            timing()->writeLongestPasses();
        state.SetLabel(("longest pass: " + downloading.what + "; after: " + rest.what).toStdString());
        failed = result != SYNC_RESULT_SUCCESS || store->getRuns().size() != runs;
        logMiB = QFileInfo(QjStore::getStoreName(QStringLiteral("pull%1").arg(user)) + QStringLiteral("-wal")).size() / 1048576.0;
        store = nullptr;
        QFile::remove(QjStore::getStoreName(QStringLiteral("pull%1").arg(user)));

        timer.restart();
        cloud.plainFetch();
        plainMs = timer.nsecsElapsed() / 1e6;
    }
    if (failed)
        state.SkipWithError("The cycle did not bring every run");
    WriteTimes const write = writeOneSeries(folder.path());
    QDir::setCurrent(previous);
    state.counters["cycleMs"] = cycleMs;
    state.counters["plainMs"] = plainMs;
    state.counters["ratio"] = cycleMs / plainMs;
    state.counters["peak/blob"] = peak / blobBytes;
    state.counters["passMs"] = downloading.wallNs / 1e6;
    state.counters["writeMs"] = write.wallNs / 1e6;
    state.counters["pass/write"] = double(downloading.wallNs) / double(write.wallNs);
    state.counters["passCpuMs"] = downloading.cpuNs / 1e6;
    state.counters["writeCpuMs"] = write.cpuNs / 1e6;
    state.counters["cpuPass/write"] = double(downloading.cpuNs) / double(write.cpuNs);
    state.counters["busyCpuMs"] = downloading.totalCpuNs / 1e6;
    state.counters["afterMs"] = rest.wallNs / 1e6;
    state.counters["afterCpuMs"] = rest.cpuNs / 1e6;
    state.counters["logMiB"] = logMiB;
}

BENCHMARK(BM_PullRuns)
    ->Args({10, 0, 0})
    ->Args({10, 0, 1})
    ->Args({10, 20, 0})
    ->Args({10, 20, 1})
    ->Args({100, 0, 1})
    ->Args({100, 20, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The client's settings, stores and sync log go to a folder of their own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    TimingApplication application(argc, argv);
    QDir::setCurrent(home.path());
    qInstallMessageHandler(noMessages);
    if (argc > 4 && qstrcmp(argv[1], "--serve") == 0)
        return serve(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]) != 0);
    installLoggerChannelTables();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
