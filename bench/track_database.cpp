// The online track database client against a loopback HTTPS server serving 1,000 kart tracks
// (half of them with a local layout of the same name, so their files are read and compared):
// from fetch() to finished(), against the same 1,001 bare GETs (the list and every track file)
// sent at once through the shared network access manager and read to their end. Each reports
// the longest gap between turns of the event loop (a 1 ms timer) as "gap_ms".
//
//   ./build-rel/bench/track_database
//
// Client and server share the one thread, as both figures do.

#include "BenchSupport.h"
#include "LoopbackHttpsServer.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/package/JyxParser.h"
#include "model/entities/Track.h"
#include "model/foundation/JyxDataStream.h"
#include "model/platform/JyxNetworkAccessManager.h"
#include "store/engine/SqliteStore.h"
#include "trackdatabase/TrackDownloadManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using pellwick::test::LoopbackHttpsServer;

namespace {

int const TRACKS = bySize(1000, 20); // 20 in a smoke run

LoopbackHttpsServer::Response ok(QByteArray const& body)
{
    LoopbackHttpsServer::Response response;
    response.body = body;
    return response;
}

struct Database
{
    LoopbackHttpsServer server;
    JyxReference<Store> store = SqliteStore::getStore(true);
    QList<QUrl> urls;
    TrackDatabaseEndpoint endpoint;

    Database()
    {
        QJsonArray tracks;
        for (int i = 0; i < TRACKS; ++i) {
            QString const name = QStringLiteral("Circuit %1").arg(i);
            QString const path = QStringLiteral("/v2/trackfiles/%1.otrack").arg(i);
            JyxReference<Track> const track = store->newTrack();
            track->setName(name);
            track->setCountry(i % 2 ? QLocale::Belgium : QLocale::France);
            JyxReference<TrackLayout> const layout = track->newTrackLayout();
            layout->setName(name);
            layout->setType(TrackLayout::KART);
            LocationList points;
            for (int p = 0; p < 6; ++p)
                points.append(Location2D(50.0 + i * 0.01 + p * 0.001, 5.0 + p * 0.001));
            layout->setSplitPoints(points);
            QByteArray file;
            JyxDataStream stream(&file, QIODevice::WriteOnly);
            stream.setVersion(17);
            JyxParser::exportOTrackFile(layout, stream);
            server.setResponse(path, ok(file));
            // Only every other track is the user's.
            if (i % 2)
                layout->remove();
            tracks.append(QJsonObject{{"type", "Kart"}, {"name", name}, {"normalizedName", name.toLower()},
                {"accessPath", path}, {"countryCode", i % 2 ? "BE" : "FR"}});
            urls.append(QUrl(server.baseUrl() + path));
        }
        QByteArray const list = QJsonDocument(
            QJsonObject{{"magic", "TrackListMagic"}, {"version", 1},
                {"tracks", tracks}}).toJson(QJsonDocument::Compact);
        server.setResponse(QStringLiteral("/v2/tracks/kart"), ok(list));
        urls.prepend(QUrl(server.baseUrl() + QStringLiteral("/v2/tracks/kart")));
        endpoint.baseUrl = server.baseUrl();
        endpoint.trustedCas = LoopbackHttpsServer::trustedCas();
    }
};

Database& database()
{
    static Database* const made = new Database;
    return *made;
}

// Runs the event loop until `done`, measuring the longest gap between ticks of a 1 ms timer.
template <class Done> double runMeasuringGaps(Done done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        qint64 const now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

void BM_BareGets(benchmark::State& state)
{
    Database& db = database();
    double gap = 0;
    for (auto _ : state) {
        int open = db.urls.size();
        for (QUrl const& url : qAsConst(db.urls)) {
            QNetworkReply* const reply = getNetwork()->get(db.endpoint.request(url));
            QObject::connect(reply, &QNetworkReply::finished, [reply, &open] {
                benchmark::DoNotOptimize(reply->readAll());
                reply->deleteLater();
                --open;
            });
        }
        gap = std::max(gap, runMeasuringGaps([&] { return open == 0; }));
    }
    state.counters["gap_ms"] = gap;
}
BENCHMARK(BM_BareGets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

void BM_TrackListToLastStatus(benchmark::State& state)
{
    Database& db = database();
    QList<JyxReference<TrackLayout>> const layouts = db.store->getTrackLayouts();
    double gap = 0;
    int statuses = 0;
    for (auto _ : state) {
        TrackDownloadManager manager(layouts, nullptr, db.endpoint);
        bool finished = false;
        statuses = 0;
        QObject::connect(&manager, &TrackDownloadManager::trackDownloaded, [&] { ++statuses; });
        QObject::connect(&manager, &TrackDownloadManager::trackDownloadError, [&] { ++statuses; });
        QObject::connect(&manager, &TrackDownloadManager::finished, [&] { finished = true; });
        manager.fetch();
        gap = std::max(gap, runMeasuringGaps([&] { return finished; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (statuses != TRACKS)
        state.SkipWithError("not every track got its status");
    state.counters["gap_ms"] = gap;
}
BENCHMARK(BM_TrackListToLastStatus)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    installLoggerChannelTables();
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
