#include "cloud/client/QuorvaneJson.h"

#include "cloud/client/QuorvaneIds.h"
#include "cloud/sync/QjSyncLogger.h"
#include "model/foundation/TimeConstants.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>

#include <algorithm>
#include <cmath>

namespace Quorvane {

QString const UPDATING_NULL_ID = QStringLiteral("99999999-9999-9999-9999-999999999999");

namespace {

QString text(QJsonObject const& json, QLatin1String key)
{
    return json.value(key).toString();
}

double number(QJsonObject const& json, QLatin1String key, double fallback = 0.0)
{
    return json.value(key).toDouble(fallback);
}

int integer(QJsonObject const& json, QLatin1String key, int fallback = 0)
{
    return json.value(key).toInt(fallback);
}

bool flag(QJsonObject const& json, QLatin1String key)
{
    return json.value(key).toBool(false);
}

QDateTime date(QJsonObject const& json, QLatin1String key)
{
    QJsonValue const value = json.value(key);
    return value.isString() ? parseDateTime(value.toString()).dateTime : QDateTime();
}

// "Magnet", "GPS", "IR" and "Loop" in exactly this case; anything else is unknown.
TrackReceiver::Type receiverFromString(QString const& name)
{
    if (name == QLatin1String("Magnet"))
        return TrackReceiver::MAGNET;
    if (name == QLatin1String("GPS"))
        return TrackReceiver::GPS;
    if (name == QLatin1String("IR"))
        return TrackReceiver::IR;
    if (name == QLatin1String("Loop"))
        return TrackReceiver::LOOP;
    return TrackReceiver::UNKNOWN;
}

qint64 millisecondsToNanoseconds(double milliseconds)
{
    return qint64(milliseconds * double(TD_ONE_MSECOND));
}

} // namespace

void addNullableId(QJsonObject& object, QString const& key, QString const& id, bool updating)
{
    if (!id.isEmpty())
        object.insert(key, id);
    else if (updating)
        object.insert(key, UPDATING_NULL_ID);
}

Layout parseJsonLayout(QJsonObject const& json)
{
    Layout layout;
    layout.id = text(json, QLatin1String("id"));
    layout.createdOn = date(json, QLatin1String("createdOn"));
    layout.updatedOn = date(json, QLatin1String("updatedOn"));
    layout.deleted = flag(json, QLatin1String("deleted"));
    layout.rowVersion = text(json, QLatin1String("rowVersion"));
    layout.name = text(json, QLatin1String("name"));
    layout.description = text(json, QLatin1String("description"));
    layout.isClockwise = flag(json, QLatin1String("isClockwise"));
    layout.maxAltitude = number(json, QLatin1String("maxAltitude"));
    layout.minAltitude = number(json, QLatin1String("minAltitude"));
    layout.isOfficial = flag(json, QLatin1String("isOfficial"));
    layout.ownerId = text(json, QLatin1String("ownerId"));
    for (QJsonValue const element : json.value(QLatin1String("segments")).toArray()) {
        QJsonObject const point = element.toObject();
        double const latitude = number(point, QLatin1String("lat"), std::nan(""));
        double const longitude = number(point, QLatin1String("lon"), std::nan(""));
        if (std::isnan(latitude) || std::isnan(longitude)) {
            QjSyncLogger::warning(QStringLiteral("Unable to parse segments array part: %1")
                                      .arg(QString::fromUtf8(QJsonDocument(point).toJson(QJsonDocument::Indented))));
            continue;
        }
        layout.segments.append(Location2D(latitude, longitude));
    }
    layout.startPoint = Location2D(number(json, QLatin1String("startPointLat")), number(json, QLatin1String("startPointLong")));
    layout.endPoint = Location2D(number(json, QLatin1String("endPointLat")), number(json, QLatin1String("endPointLong")));
    layout.surfaceType = integer(json, QLatin1String("surfaceType"));
    layout.typeTrackId = integer(json, QLatin1String("typeTrackId"));
    layout.trackId = text(json, QLatin1String("trackId"));
    layout.turnCount = integer(json, QLatin1String("turnCount"));
    layout.magnetCount = integer(json, QLatin1String("magnetCount"), 1);
    layout.magnetDelay = integer(json, QLatin1String("magnetDelay"));
    layout.loopDelayTime = number(json, QLatin1String("loopDelayTime"));
    layout.irDelayTime = number(json, QLatin1String("irDelayTime"));
    layout.receiverType = receiverFromString(text(json, QLatin1String("receiverType")));
    layout.simulatorPlatform = integer(json, QLatin1String("simulatorPlatform"));
    layout.thirdPartyId = text(json, QLatin1String("thirdPartyId"));
    layout.startingPointAngle = number(json, QLatin1String("startPointAngle"));
    return layout;
}

HandleInfo parseJsonHandleInfo(QJsonObject const& json)
{
    return {text(json, QLatin1String("handle")), text(json, QLatin1String("entityId")), text(json, QLatin1String("type"))};
}

void parsePagination(QNetworkReply const* reply, PaginationData* out)
{
    *out = PaginationData();
    QByteArray const header = reply->rawHeader(QByteArrayLiteral("X-Pagination"));
    if (header.isEmpty())
        return;
    QJsonDocument const document = QJsonDocument::fromJson(header);
    if (document.isNull())
        return;
    QJsonObject const json = document.object();
    out->currentPage = integer(json, QLatin1String("currentPage"));
    out->pageSize = integer(json, QLatin1String("pageSize"));
    out->totalCount = integer(json, QLatin1String("totalCount"));
    out->totalPages = integer(json, QLatin1String("totalPages"));
}

Lap parseJsonLap(QJsonObject const& json)
{
    Lap lap;
    lap.start = date(json, QLatin1String("start"));
    lap.finish = date(json, QLatin1String("finish"));
    lap.description = text(json, QLatin1String("description"));
    lap.topSpeed = number(json, QLatin1String("topSpeed"));
    lap.avgSpeed = number(json, QLatin1String("avgSpeed"));
    lap.lowSpeed = number(json, QLatin1String("lowSpeed"));
    lap.distance = number(json, QLatin1String("distance"));
    lap.duration = number(json, QLatin1String("duration"));
    lap.durationNs = millisecondsToNanoseconds(lap.duration);
    lap.order = integer(json, QLatin1String("order"));
    lap.lapType = integer(json, QLatin1String("lapType"));
    lap.sessionId = text(json, QLatin1String("sessionId"));
    lap.hidden = flag(json, QLatin1String("hidden"));
    return lap;
}

Session parseJsonSession(QJsonObject const& json)
{
    Session session;
    session.id = text(json, QLatin1String("id"));
    session.name = text(json, QLatin1String("name"));
    session.description = text(json, QLatin1String("description"));
    session.start = date(json, QLatin1String("start"));
    session.finish = date(json, QLatin1String("finish"));
    session.fastestLap = number(json, QLatin1String("fastestLap"));
    session.topSpeed = number(json, QLatin1String("topSpeed"));
    session.lowSpeed = number(json, QLatin1String("lowSpeed"));
    session.avgSpeed = number(json, QLatin1String("avgSpeed"));
    session.distance = number(json, QLatin1String("distance"));
    session.duration = number(json, QLatin1String("duration"));
    session.durationNs = millisecondsToNanoseconds(session.duration);
    QJsonArray const laps = json.value(QLatin1String("laps")).toArray();
    session.laps.reserve(laps.size());
    for (QJsonValue const lap : laps)
        session.laps.append(parseJsonLap(lap.toObject()));
    std::stable_sort(session.laps.begin(), session.laps.end(),
        [](Lap const& a, Lap const& b) { return a.order < b.order; });
    session.ownerId = text(json, QLatin1String("ownerId"));
    session.layoutId = text(json, QLatin1String("layoutId"));
    session.trackName = text(json, QLatin1String("trackName"));
    session.vehicleId = text(json, QLatin1String("vehicleId"));
    session.vehicleName = text(json, QLatin1String("vehicleName"));
    session.createdOn = date(json, QLatin1String("createdOn"));
    session.updatedOn = date(json, QLatin1String("updatedOn"));
    session.deleted = flag(json, QLatin1String("deleted"));
    session.rowVersion = text(json, QLatin1String("rowVersion"));
    session.driverId = text(json, QLatin1String("driverId"));
    session.driverName = text(json, QLatin1String("driverName"));
    session.visibility = integer(json, QLatin1String("visibility"), 1);
    session.source = integer(json, QLatin1String("source"), 3000);
    session.driverIconURL = text(json, QLatin1String("driverIconURL"));
    for (QJsonValue const note : json.value(QLatin1String("notes")).toArray())
        session.notes.insert(note.toString());
    session.type = text(json, QLatin1String("type"));
    return session;
}

QJsonObject createJsonSession(Session const& session, bool updating)
{
    QJsonObject json;
    if (session.start.isValid())
        json.insert(QLatin1String("start"), formatDateTime(session.start, 0));
    json.insert(QLatin1String("fastestLap"), session.fastestLap);
    json.insert(QLatin1String("topSpeed"), session.topSpeed);
    json.insert(QLatin1String("lowSpeed"), session.lowSpeed);
    json.insert(QLatin1String("avgSpeed"), session.avgSpeed);
    json.insert(QLatin1String("distance"), session.distance);
    json.insert(QLatin1String("duration"), session.duration);

    // Lap times run from the session start; the nanoseconds below the millisecond carry over. The
    // clock keeps the start's offset from UTC: it moves without a time-zone lookup per lap.
    QDateTime clock = session.start.isValid() ? session.start.toOffsetFromUtc(session.start.offsetFromUtc()) : QDateTime();
    qint64 carry = 0;
    QJsonArray laps;
    for (int i = 0; i < session.laps.size(); ++i) {
        Lap const& lap = session.laps.at(i);
        QJsonObject item;
        item.insert(QLatin1String("description"), QString());
        qint64 const startCarry = carry;
        qint64 const total = carry + lap.durationNs;
        // Floor division: a negative duration still leaves a carry from 0 to 999,999.
        qint64 milliseconds = total / TD_ONE_MSECOND;
        carry = total % TD_ONE_MSECOND;
        if (carry < 0) {
            carry += TD_ONE_MSECOND;
            --milliseconds;
        }
        if (clock.isValid()) {
            item.insert(QLatin1String("start"), formatDateTime(clock, startCarry));
            clock = clock.addMSecs(milliseconds);
            item.insert(QLatin1String("finish"), formatDateTime(clock, carry));
        }
        item.insert(QLatin1String("topSpeed"), lap.topSpeed);
        item.insert(QLatin1String("lowSpeed"), lap.lowSpeed);
        item.insert(QLatin1String("avgSpeed"), lap.avgSpeed);
        item.insert(QLatin1String("distance"), lap.distance);
        item.insert(QLatin1String("duration"), lap.duration);
        item.insert(QLatin1String("order"), i);
        item.insert(QLatin1String("lapType"), lap.lapType);
        item.insert(QLatin1String("sessionId"), session.id);
        item.insert(QLatin1String("hidden"), lap.hidden);
        item.insert(QLatin1String("ownerId"), session.ownerId);
        laps.append(item);
    }
    json.insert(QLatin1String("laps"), laps);
    if (clock.isValid())
        json.insert(QLatin1String("finish"), formatDateTime(clock, carry));

    addNullableId(json, QStringLiteral("layoutId"), session.layoutId, updating);
    addNullableId(json, QStringLiteral("vehicleId"), session.vehicleId, updating);
    addNullableId(json, QStringLiteral("driverId"), session.driverId, updating);
    json.insert(QLatin1String("vehicleName"), session.vehicleName);
    json.insert(QLatin1String("driverName"), session.driverName);
    json.insert(QLatin1String("driverIconURL"), session.driverIconURL);
    json.insert(QLatin1String("createdOn"), formatDateTime(session.createdOn, 0));
    json.insert(QLatin1String("updatedOn"), formatDateTime(session.updatedOn, 0));
    json.insert(QLatin1String("deleted"), session.deleted);
    if (!session.rowVersion.isEmpty())
        json.insert(QLatin1String("rowVersion"), session.rowVersion);
    json.insert(QLatin1String("id"), session.id);
    json.insert(QLatin1String("ownerId"), session.ownerId);
    json.insert(QLatin1String("type"), Session::s_typeName);
    json.insert(QLatin1String("name"), session.name);
    json.insert(QLatin1String("description"), session.description);
    json.insert(QLatin1String("visibility"), session.visibility);
    json.insert(QLatin1String("source"), session.source);
    // Sorted, so that the same notes are always sent alike.
    QStringList sortedNotes = session.notes.values();
    sortedNotes.sort();
    QJsonArray notes;
    for (QString const& note : sortedNotes)
        notes.append(note);
    json.insert(QLatin1String("notes"), notes);
    return json;
}

} // namespace Quorvane
