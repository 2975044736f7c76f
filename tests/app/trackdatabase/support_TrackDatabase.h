#pragma once
// A loopback online track database for the tests of the client, the download model and the
// dialog: a list body in the service's JSON, track files written by the program's writer, and a
// wait that turns the event loop until a condition holds.

#include "LoopbackHttpsServer.h"

#include "import/package/JyxParser.h"
#include "model/entities/Track.h"
#include "model/foundation/JyxDataStream.h"
#include "store/engine/SqliteStore.h"
#include "trackdatabase/TrackDownloadManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace pellwick::test {

// Turns the event loop until the condition holds or the time is up; whether it holds.
inline bool waitUntil(std::function<bool()> const& condition, int milliseconds = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// An answer of the server with that status and body.
inline LoopbackHttpsServer::Response answer(int status, QByteArray const& body)
{
    LoopbackHttpsServer::Response response;
    response.status = status;
    response.body = body;
    return response;
}

// One entry of a list: the keys given, as given (a null QJsonValue is JSON null).
inline QJsonObject listEntry(QString const& name, QString const& countryCode = QStringLiteral("BE"),
    QString const& type = QStringLiteral("Kart"))
{
    return QJsonObject{{"type", type}, {"name", name}, {"normalizedName", name.toLower()},
        {"accessPath", "/v2/trackfiles/" + name.toLower().remove(' ') + ".otrack"}, {"countryCode", countryCode}};
}

inline QByteArray listBody(
    QJsonArray const& tracks, QString const& magic = QStringLiteral("TrackListMagic"), int version = 1)
{
    return QJsonDocument(QJsonObject{{"magic", magic}, {"version", version}, {"tracks", tracks}}).toJson();
}

// The track file of a layout, as the program writes it.
inline QByteArray trackFileOf(JyxReference<TrackLayout> const& layout)
{
    QByteArray bytes;
    JyxDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(17);
    JyxParser::exportOTrackFile(layout, stream);
    return bytes;
}

// The track file of a new kart layout of that name in a scratch store.
inline QByteArray trackFile(QString const& name, QLocale::Country country = QLocale::Belgium)
{
    JyxReference<Store> const scratch = SqliteStore::getStore(true);
    JyxReference<Track> const track = scratch->newTrack();
    track->setName(name);
    track->setCountry(country);
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    layout->setName(name);
    layout->setType(TrackLayout::KART);
    QByteArray const bytes = trackFileOf(layout);
    scratch->close();
    return bytes;
}

inline TrackDatabaseEndpoint endpointOf(LoopbackHttpsServer const& server)
{
    TrackDatabaseEndpoint endpoint;
    endpoint.baseUrl = server.baseUrl();
    endpoint.trustedCas = LoopbackHttpsServer::trustedCas();
    return endpoint;
}

} // namespace pellwick::test
