// The first upload of a store's runs by the sync cycle.
//
//   QT_QPA_PLATFORM=offscreen ./build-rel/bench/cloud_uploads
//
// FirstUpload/<runs>/<delay>/<keep-alive>: a store of 10 or 100 runs of 40 channels x 36,000
// samples (an hour at 10 Hz each), never synced, makes its first cycle against the tests' fake
// cloud on loopback HTTPS, which answers every request after 0 or 20 ms and asks for every
// session; with keep-alive 1 the fake keeps connections open between requests as an HTTP/1.1
// service does, with 0 it closes each after its answer (a new TLS handshake per request). The cycle
// sends each session, then each channel's data (storage token, blob, file record), one request
// at a time. Baseline, in the same run: plain PUTs of the same blobs, one after the other, to
// the same server with the same delay.
// Counters: "cycleMs" (the whole cycle, wall time), "putMs" (the plain PUTs), "timeRatio"
// (goal at most 1.5); "sameRequestsMs", the cycle's requests per blob (a small POST, the PUT, a
// small POST) made plainly, and "engineRatio", the cycle over them: what the sync engine adds;
// "connections", the connections the cycle opened; "payloadMB" (the encoded channel data) and
// "wireRatio", the bytes of every HTTP request of the cycle (request lines, headers and bodies;
// TLS framing not counted) over the payload (goal at most 1.1); "requests"; "peakMB", the peak
// resident memory of the process when the cycle ended (the store's template made before it
// included).

#include "BenchSupport.h"
#include "FakeQuorvaneService.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/data/ChannelDataCodec.h"
#include "cloud/sync/QjStore.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "model/entities/Run.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Data.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using pellwick::test::FakeQuorvaneService;
using pellwick::test::LoopbackHttpsServer;

void noMessages(QtMsgType, QMessageLogContext const&, QString const&)
{
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

int channelsPerRun()
{
    return bySize(40, 2);
}

int samplesPerSeries()
{
    return bySize(36000, 500);
}

QDateTime const START = QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC);

// Channel types that travel to the service, as many as the runs have channels.
QList<Channel::Type> const& channelTypes()
{
    static QList<Channel::Type> types;
    for (int i = 1; types.size() < channelsPerRun() && i < 256; ++i) {
        auto const type = static_cast<Channel::Type>(i);
        if (Channel::getQuorvaneIdByType(type) != 2000)
            types.append(type);
    }
    return types;
}

// The series of a channel: a signal at 10 Hz with some noise, as a logger records it.
QVector<Measurement> series(int channel)
{
    QVector<Measurement> values;
    values.reserve(samplesPerSeries());
    quint32 noise = 12345u + quint32(channel);
    for (int i = 0; i < samplesPerSeries(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        double const value = 50.0 * std::sin(i / (20.0 + channel)) + 100.0 * channel + (noise >> 16) / 65536.0;
        values.append(Measurement(qint64(i) * 100 * TD_ONE_MSECOND, std::round(value * 1000.0) / 1000.0));
    }
    return values;
}

// The encoded blob of each channel; every run holds the same series.
QList<QByteArray> const& blobs()
{
    static QList<QByteArray> encoded;
    if (encoded.isEmpty()) {
        for (int c = 0; c < channelTypes().size(); ++c)
            encoded.append(ChannelDataCodec::measurementsToProtobuf(series(c), channelTypes().at(c), START));
    }
    return encoded;
}

// A store file of the runs, made once per run count; copied for each user.
QString templateStore(int runs)
{
    QString const user = QStringLiteral("template-%1").arg(runs);
    QString const name = QjStore::getStoreName(user);
    if (QFile::exists(name))
        return name;
    JyxReference<QjStore> store = QjStore::getStore(user, QStringLiteral("h"), nullptr);
    QList<JyxReference<Channel>> channels;
    for (Channel::Type const type : channelTypes())
        channels.append(store->getChannelByType(type));
    for (int r = 0; r < runs; ++r) {
        store->beginTransaction(QStringLiteral("bench"), r);
        JyxReference<Run> const run = store->newRun();
        run->setName(QStringLiteral("Run %1").arg(r));
        run->setStartTime(START.addSecs(3600 * r));
        for (int c = 0; c < channels.size(); ++c)
            run->newData(channels.at(c), false)->setRawValues(series(c));
        store->commit(QStringLiteral("bench"), r);
        store->clearCache();
    }
    store->close();
    return name;
}

std::unique_ptr<FakeQuorvaneService> s_cloud;

bool signIn()
{
    if (!s_cloud) {
        s_cloud = std::make_unique<FakeQuorvaneService>();
        s_cloud->acceptRefreshToken(QStringLiteral("bench-refresh-token"));
        s_cloud->answerFromClientState = true;
        s_cloud->keepBlobs = false;
        s_cloud->server().handle(QByteArray(), QStringLiteral("/plain/*"), [](LoopbackHttpsServer::Request const&) {
            LoopbackHttpsServer::Response response(201);
            response.delayMs = s_cloud->answerDelayMs;
            return response;
        });
        Quorvane::Auth& client = Quorvane::Auth::instance();
        client.setConfiguration(s_cloud->configuration());
        client.environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
        QEventLoop loop;
        QObject::connect(&client, &Quorvane::Auth::authenticated, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        client.login(QStringLiteral("bench-refresh-token"));
        loop.exec();
    }
    return !Quorvane::Auth::instance().idToken().isEmpty();
}

// The bytes of the logged requests as they went over the connection (without TLS), and the log
// emptied: the bodies of a large upload are not kept.
qint64 takeRequestBytes()
{
    qint64 bytes = 0;
    for (LoopbackHttpsServer::Request const& request : s_cloud->server().log()) {
        bytes += request.method.size() + 1 + request.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority).size() + 11;
        for (auto header = request.headers.cbegin(); header != request.headers.cend(); ++header)
            bytes += header.key().size() + 2 + header.value().size() + 2;
        bytes += 2 + request.body.size();
    }
    s_cloud->server().clearLog();
    return bytes;
}

// Plain PUTs of the blobs of every run, one after the other; wall ms. With `asTheCycle`, each PUT
// comes between a small POST before it and one after it, as the cycle's storage token and file
// record: the same requests without the sync engine.
double plainPuts(int runs, bool asTheCycle)
{
    QNetworkAccessManager network;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(ssl.caCertificates() + LoopbackHttpsServer::trustedCas());
    QElapsedTimer timer;
    timer.start();
    int sent = 0;
    auto send = [&](QByteArray const& verb, QByteArray const& body) {
        QNetworkRequest request(QUrl(s_cloud->root() + QStringLiteral("/plain/%1").arg(sent++)));
        request.setSslConfiguration(ssl);
        request.setRawHeader("x-ms-blob-type", "BlockBlob");
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        QNetworkReply* reply = network.sendCustomRequest(request, verb, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        bool const ok = reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        s_cloud->server().clearLog(); // the bodies are not kept
        return ok;
    };
    QByteArray const small(300, 'j');
    for (int r = 0; r < runs; ++r) {
        for (QByteArray const& blob : blobs()) {
            if (asTheCycle && !send("POST", small))
                return -1;
            if (!send("PUT", blob))
                return -1;
            if (asTheCycle && !send("POST", small))
                return -1;
        }
    }
    double const ms = double(timer.nsecsElapsed()) / 1e6;
    s_cloud->server().clearLog();
    return ms;
}

void BM_FirstUpload(benchmark::State& state)
{
    int const runs = int(state.range(0));
    if (!signIn()) {
        state.SkipWithError("not signed in to the fake cloud");
        return;
    }
    s_cloud->answerDelayMs = int(state.range(1));
    s_cloud->server().setKeepAlive(state.range(2) != 0);
    QString const source = templateStore(runs);
    qint64 payload = 0;
    for (QByteArray const& blob : blobs())
        payload += blob.size();
    payload *= runs;

    static int s_user = 0;
    double cycleMs = 0, putMs = 0, sameRequestsMs = 0, cyclePeakMB = 0;
    qint64 wire = 0;
    int requests = 0;
    int connections = 0;
    for (auto _ : state) {
        QString const user = QStringLiteral("upload-%1").arg(++s_user);
        QFile::remove(QjStore::getStoreName(user));
        if (!QFile::copy(source, QjStore::getStoreName(user))) {
            state.SkipWithError("could not copy the store");
            return;
        }
        JyxReference<QjStore> store = QjStore::getStore(user, QStringLiteral("h"), nullptr);
        s_cloud->server().clearLog();
        wire = 0;
        requests = 0;
        auto take = [&] {
            requests += s_cloud->server().log().size();
            wire += takeRequestBytes();
        };
        QObject::connect(store.data(), &QjStore::uploadingSyncStateChanged, store.data(), take);
        QEventLoop loop;
        SyncResult result = SYNC_RESULT_NONE;
        QObject::connect(store.data(), &QjStore::syncingComplete, &loop, [&](SyncResult r) {
            result = r;
            loop.quit();
        });
        int const connectionsBefore = s_cloud->server().connectionCount();
        QElapsedTimer timer;
        timer.start();
        if (!store->sync()) {
            state.SkipWithError("the cycle did not start");
            return;
        }
        loop.exec();
        cycleMs = double(timer.nsecsElapsed()) / 1e6;
        connections = s_cloud->server().connectionCount() - connectionsBefore;
        cyclePeakMB = maxRssMiB();
        take();
        if (result != SYNC_RESULT_SUCCESS) {
            state.SkipWithError("the cycle did not succeed");
            return;
        }
        store->close();
        store = nullptr;
        QFile::remove(QjStore::getStoreName(user));

        putMs = plainPuts(runs, false);
        sameRequestsMs = plainPuts(runs, true);
        if (putMs < 0 || sameRequestsMs < 0) {
            state.SkipWithError("a plain PUT failed");
            return;
        }
        state.SetIterationTime(cycleMs / 1000.0);
    }
    state.counters["cycleMs"] = cycleMs;
    state.counters["putMs"] = putMs;
    state.counters["timeRatio"] = putMs > 0 ? cycleMs / putMs : 0;
    state.counters["sameRequestsMs"] = sameRequestsMs;
    state.counters["engineRatio"] = sameRequestsMs > 0 ? cycleMs / sameRequestsMs : 0;
    state.counters["payloadMB"] = double(payload) / (1024.0 * 1024.0);
    state.counters["wireRatio"] = payload > 0 ? double(wire) / double(payload) : 0;
    state.counters["requests"] = requests;
    state.counters["connections"] = connections;
    state.counters["blobMB"] = double(s_cloud->blobBytesWritten()) / (1024.0 * 1024.0);
    state.counters["peakMB"] = cyclePeakMB;
}
BENCHMARK(BM_FirstUpload)
    ->Args({bySize(10, 1), 0, 0})
    ->Args({bySize(10, 1), 0, 1})
    ->Args({bySize(10, 1), 20, 0})
    ->Args({bySize(10, 1), 20, 1})
    ->Args({bySize(100, 2), 0, 1})
    ->Args({bySize(100, 2), 20, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(noMessages);
    installLoggerChannelTables();
    // The store files, "SyncStateSent.json" and the sync log go to the temporary folder.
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
