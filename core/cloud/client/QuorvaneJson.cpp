/*
 * Turns the JSON objects of the cloud service into the client's records and the records back into
 * JSON. Reading is lenient: the parse functions go through a few small helpers that give a default
 * for a key that is missing or of another type, so a parse function reports no failure and its
 * caller has to check the fields it depends on. Writing is stricter about what is left out, since
 * an absent key, an empty text and a placeholder id are different messages. Time stamps go through
 * formatDateTime and parseDateTime in both directions. Readers and writers are not mirror images:
 * several fields are read but not sent, so a record does not survive a round trip unchanged.
 */
#include "cloud/client/QuorvaneJson.h"

#include "cloud/client/QuorvaneIds.h"
#include "cloud/sync/QjSyncLogger.h"
#include "model/entities/TrackReceiver.h"
#include "model/values/Countries.h"
#include "model/foundation/TimeConstants.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>

#include <algorithm>
#include <cmath>

namespace Quorvane {

// Written by addNullableId in place of an empty id when an existing object is updated. It is not
// the null UUID, so isValidObjectId accepts it: code that must tell it from a real id has to
// compare with this constant.
QString const UPDATING_NULL_ID = QStringLiteral("99999999-9999-9999-9999-999999999999");

namespace {

QString text(QJsonObject const& json, QLatin1String key)
{
    // A missing key, a null and a value that is not a string all give an empty text; a number is
    // not converted.
    return json.value(key).toString();
}

double number(QJsonObject const& json, QLatin1String key, double fallback = 0.0)
{
    // Only a JSON number is read: the string "12.5" gives the fallback, just as a missing key
    // does.
    return json.value(key).toDouble(fallback);
}

int integer(QJsonObject const& json, QLatin1String key, int fallback = 0)
{
    // QJsonValue::toInt also gives the fallback for a number that is not whole or does not fit an
    // int, so 2.5 reads as the fallback and not as 2.
    return json.value(key).toInt(fallback);
}

bool flag(QJsonObject const& json, QLatin1String key)
{
    // Only a JSON true counts: 1 and "true" both read as false.
    return json.value(key).toBool(false);
}

QDateTime date(QJsonObject const& json, QLatin1String key)
{
    // The nanoseconds that parseDateTime returns beside the date-time are dropped, so records read
    // from JSON hold times to the millisecond. A missing key or a null gives an invalid date-time,
    // which the writers must test for where 1970 would be a wrong answer.
    QJsonValue const value = json.value(key);
    return value.isString() ? parseDateTime(value.toString()).dateTime : QDateTime();
}

qint64 millisecondsToNanoseconds(double milliseconds)
{
    // 1.5 milliseconds give 1,500,000 nanoseconds. The cast cuts off toward zero what remains
    // below one nanosecond.
    return qint64(milliseconds * double(TD_ONE_MSECOND));
}

} // namespace

void addNullableId(QJsonObject& object, QString const& key, QString const& id, bool updating)
{
    // An empty id is left out when the object is created, but written as the placeholder when it
    // is updated, so that the message says outright that the reference is now empty instead of not
    // mentioning it.
    if (!id.isEmpty())
        object.insert(key, id);
    else if (updating)
        object.insert(key, UPDATING_NULL_ID);
}

Layout parseJsonLayout(QJsonObject const& json)
{
    // Each field is read on its own, so one bad value costs only that field. The defaults that are
    // not zero, empty or false are given at their lines.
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
        // NaN serves as the fallback because 0 is a real coordinate: with 0, a point lacking its
        // latitude would pass for one on the equator. A point missing either value is logged and
        // skipped while the others keep their order, so the list may be shorter than the array.
        double const latitude = number(point, QLatin1String("lat"), std::nan(""));
        double const longitude = number(point, QLatin1String("lon"), std::nan(""));
        if (std::isnan(latitude) || std::isnan(longitude)) {
            QjSyncLogger::warning(QStringLiteral("Unable to parse segments array part: %1")
                                      .arg(QString::fromUtf8(QJsonDocument(point).toJson(QJsonDocument::Indented))));
            continue;
        }
        layout.segments.append(Location2D(latitude, longitude));
    }
    // Unlike the segments, these points fall back to 0 for a missing coordinate, so a layout
    // without a start or an end reads as 0, 0 and cannot be told from one placed there.
    layout.startPoint = Location2D(number(json, QLatin1String("startPointLat")), number(json, QLatin1String("startPointLong")));
    layout.endPoint = Location2D(number(json, QLatin1String("endPointLat")), number(json, QLatin1String("endPointLong")));
    layout.surfaceType = integer(json, QLatin1String("surfaceType"));
    layout.typeTrackId = integer(json, QLatin1String("typeTrackId"));
    layout.trackId = text(json, QLatin1String("trackId"));
    layout.turnCount = integer(json, QLatin1String("turnCount"));
    // A layout that names no magnet count is taken to have one magnet; a count of 0 in the JSON is
    // kept as 0.
    layout.magnetCount = integer(json, QLatin1String("magnetCount"), 1);
    layout.magnetDelay = integer(json, QLatin1String("magnetDelay"));
    layout.loopDelayTime = number(json, QLatin1String("loopDelayTime"));
    layout.irDelayTime = number(json, QLatin1String("irDelayTime"));
    layout.receiverType = TrackReceiver::fromString(text(json, QLatin1String("receiverType")));
    layout.simulatorPlatform = integer(json, QLatin1String("simulatorPlatform"));
    layout.thirdPartyId = text(json, QLatin1String("thirdPartyId"));
    // The angle may come under either of two keys. The shorter one wins whenever it is present,
    // even if its value is not a number, in which case the angle is 0 and the other key is not
    // tried. createJsonLayout writes both with the same value, so its output reads back the same
    // either way.
    QLatin1String const angleKey(json.contains(QLatin1String("startPointAngle")) ? "startPointAngle" : "startingPointAngle");
    layout.startingPointAngle = number(json, angleKey);
    return layout;
}

QJsonObject createJsonLayout(Layout const& layout)
{
    // All keys are written every time, with no test for empty values: an empty rowVersion goes out
    // as an empty text, where the writers for teams, tracks, vehicles, sessions and files leave
    // the key out.
    QJsonObject json;
    json.insert(QLatin1String("id"), layout.id);
    // formatDateTime writes an invalid time as the start of 1970, so a layout without these dates
    // is still sent with two readable stamps.
    json.insert(QLatin1String("createdOn"), formatDateTime(layout.createdOn, 0));
    json.insert(QLatin1String("updatedOn"), formatDateTime(layout.updatedOn, 0));
    json.insert(QLatin1String("deleted"), layout.deleted);
    json.insert(QLatin1String("rowVersion"), layout.rowVersion);
    json.insert(QLatin1String("name"), layout.name);
    json.insert(QLatin1String("description"), layout.description);
    json.insert(QLatin1String("isClockwise"), layout.isClockwise);
    json.insert(QLatin1String("maxAltitude"), layout.maxAltitude);
    json.insert(QLatin1String("minAltitude"), layout.minAltitude);
    json.insert(QLatin1String("isOfficial"), layout.isOfficial);
    json.insert(QLatin1String("ownerId"), layout.ownerId);
    json.insert(QLatin1String("surfaceType"), layout.surfaceType);
    json.insert(QLatin1String("typeTrackId"), layout.typeTrackId);
    json.insert(QLatin1String("trackId"), layout.trackId);
    json.insert(QLatin1String("turnCount"), layout.turnCount);
    QJsonArray segments;
    for (Location2D const& point : layout.segments) {
        // JSON has no NaN, and Qt would write it as null, which parseJsonLayout could only skip
        // with a warning. Leaving the point out here gives the same list without one.
        if (std::isnan(point.latitude) || std::isnan(point.longitude))
            continue;
        segments.append(QJsonObject{{QLatin1String("lat"), point.latitude}, {QLatin1String("lon"), point.longitude}});
    }
    json.insert(QLatin1String("segments"), segments);
    json.insert(QLatin1String("startPointLat"), layout.startPoint.latitude);
    json.insert(QLatin1String("startPointLong"), layout.startPoint.longitude);
    json.insert(QLatin1String("endPointLat"), layout.endPoint.latitude);
    json.insert(QLatin1String("endPointLong"), layout.endPoint.longitude);
    json.insert(QLatin1String("magnetCount"), layout.magnetCount);
    json.insert(QLatin1String("magnetDelay"), layout.magnetDelay);
    json.insert(QLatin1String("loopDelayTime"), layout.loopDelayTime);
    json.insert(QLatin1String("irDelayTime"), layout.irDelayTime);
    json.insert(QLatin1String("receiverType"), TrackReceiver::toString(layout.receiverType));
    json.insert(QLatin1String("simulatorPlatform"), layout.simulatorPlatform);
    json.insert(QLatin1String("thirdPartyId"), layout.thirdPartyId);
    // Both spellings of the key are sent, matching the two that parseJsonLayout accepts. Change
    // them together, or a reader that prefers one key will see a different angle from a reader
    // that prefers the other.
    json.insert(QLatin1String("startingPointAngle"), layout.startingPointAngle);
    json.insert(QLatin1String("startPointAngle"), layout.startingPointAngle);
    return json;
}

User parseJsonUser(QJsonObject const& json)
{
    User user;
    user.handle = text(json, QLatin1String("handle"));
    user.email = text(json, QLatin1String("email"));
    user.firstName = text(json, QLatin1String("firstName"));
    user.lastName = text(json, QLatin1String("lastName"));
    user.birthDate = text(json, QLatin1String("birthDate"));
    user.address1 = text(json, QLatin1String("address1"));
    user.address2 = text(json, QLatin1String("address2"));
    user.city = text(json, QLatin1String("city"));
    user.country = text(json, QLatin1String("country"));
    user.state = text(json, QLatin1String("state"));
    user.homePhone = text(json, QLatin1String("homePhone"));
    user.cellPhone = text(json, QLatin1String("cellPhone"));
    // Only the first letter decides, in either case: "Imperial", "imperial" and "i" are all
    // imperial. An empty text or any other letter leaves the scheme at none.
    QString const unit = text(json, QLatin1String("unitMeasure")).toLower();
    if (unit.startsWith(QLatin1Char('i')))
        user.unitMeasure = UNIT_SCHEME_IMPERIAL;
    else if (unit.startsWith(QLatin1Char('m')))
        user.unitMeasure = UNIT_SCHEME_METRIC;
    else
        user.unitMeasure = UNIT_SCHEME_NONE;
    user.timeZone = integer(json, QLatin1String("timeZone"));
    // The fallback is -1 because 0 could be a level sent by the service: -1 says that no level was
    // given.
    user.adminLevel = integer(json, QLatin1String("adminLevel"), -1);
    user.avatarUrl = text(json, QLatin1String("avatarUrl"));
    user.description = text(json, QLatin1String("description"));
    user.facebook = text(json, QLatin1String("facebook"));
    user.twitter = text(json, QLatin1String("twitter"));
    user.instagram = text(json, QLatin1String("instagram"));
    user.website = text(json, QLatin1String("website"));
    user.createdOn = date(json, QLatin1String("createdOn"));
    user.updatedOn = date(json, QLatin1String("updatedOn"));
    user.deleted = flag(json, QLatin1String("deleted"));
    user.rowVersion = text(json, QLatin1String("rowVersion"));
    user.id = text(json, QLatin1String("id"));
    // A user record is its own owner. The JSON's own ownerId, if there is one, is not looked at,
    // and this line must stay below the one that reads the id.
    user.ownerId = user.id;
    user.type = text(json, QLatin1String("type"));
    return user;
}

QJsonObject createJsonProfile(User const& user)
{
    // Only a part of the user is sent. The handle, the email, the avatar address, the admin level,
    // the type, the creation date and the deleted flag are read by parseJsonUser but not written
    // here, so changing them in the record has no effect on this message.
    QJsonObject json;
    json.insert(QLatin1String("id"), user.id);
    json.insert(QLatin1String("updatedOn"), formatDateTime(user.updatedOn, 0));
    json.insert(QLatin1String("rowVersion"), user.rowVersion);
    json.insert(QLatin1String("firstName"), user.firstName);
    json.insert(QLatin1String("lastName"), user.lastName);
    json.insert(QLatin1String("birthDate"), user.birthDate);
    json.insert(QLatin1String("address1"), user.address1);
    json.insert(QLatin1String("address2"), user.address2);
    json.insert(QLatin1String("city"), user.city);
    json.insert(QLatin1String("country"), user.country);
    json.insert(QLatin1String("state"), user.state);
    json.insert(QLatin1String("homePhone"), user.homePhone);
    json.insert(QLatin1String("cellPhone"), user.cellPhone);
    // Just two values are ever sent. A user whose scheme is none goes out as "m" and so reads back
    // as metric.
    json.insert(QLatin1String("unitMeasure"), user.unitMeasure == UNIT_SCHEME_IMPERIAL ? QStringLiteral("i") : QStringLiteral("m"));
    json.insert(QLatin1String("timeZone"), user.timeZone);
    json.insert(QLatin1String("description"), user.description);
    json.insert(QLatin1String("facebook"), user.facebook);
    json.insert(QLatin1String("twitter"), user.twitter);
    json.insert(QLatin1String("instagram"), user.instagram);
    json.insert(QLatin1String("website"), user.website);
    return json;
}

int parseEntityType(QString const& text)
{
    // Case is ignored but the whole word must match: "Team" gives 3, "teams" gives 0. The value 0
    // means that the type is not known, and parseJsonShareInfo stores it like the others, so users
    // of a share must be ready for it.
    QString const lower = text.toLower();
    if (lower == QLatin1String("session"))
        return 1;
    if (lower == QLatin1String("team"))
        return 3;
    if (lower == QLatin1String("user"))
        return 2;
    return 0;
}

Team parseJsonTeam(QJsonObject const& json)
{
    // The dates, the deleted flag and the type are taken over from the service only:
    // createJsonTeam does not send them back.
    Team team;
    team.id = text(json, QLatin1String("id"));
    team.ownerId = text(json, QLatin1String("ownerId"));
    team.name = text(json, QLatin1String("name"));
    team.handle = text(json, QLatin1String("handle"));
    team.avatarUrl = text(json, QLatin1String("avatarUrl"));
    team.description = text(json, QLatin1String("description"));
    team.createdOn = date(json, QLatin1String("createdOn"));
    team.updatedOn = date(json, QLatin1String("updatedOn"));
    team.deleted = flag(json, QLatin1String("deleted"));
    team.rowVersion = text(json, QLatin1String("rowVersion"));
    team.type = text(json, QLatin1String("type"));
    return team;
}

QJsonObject createJsonTeam(Team const& team)
{
    QJsonObject json;
    json.insert(QLatin1String("id"), team.id);
    json.insert(QLatin1String("ownerId"), team.ownerId);
    json.insert(QLatin1String("name"), team.name);
    json.insert(QLatin1String("handle"), team.handle);
    json.insert(QLatin1String("avatarUrl"), team.avatarUrl);
    json.insert(QLatin1String("description"), team.description);
    // A team that has no row version yet is sent without the key, so that a missing version is not
    // mistaken for an empty one.
    if (!team.rowVersion.isEmpty())
        json.insert(QLatin1String("rowVersion"), team.rowVersion);
    return json;
}

Member parseJsonMember(QJsonObject const& json)
{
    Member member;
    member.teamId = text(json, QLatin1String("teamId"));
    member.ownerId = text(json, QLatin1String("ownerId"));
    member.roleId = text(json, QLatin1String("roleId"));
    member.id = text(json, QLatin1String("id"));
    member.createdOn = date(json, QLatin1String("createdOn"));
    member.updatedOn = date(json, QLatin1String("updatedOn"));
    member.deleted = flag(json, QLatin1String("deleted"));
    member.type = text(json, QLatin1String("type"));
    // A member listed without its user keeps the User it was constructed with. When the key is
    // there but holds null or something other than an object, the user is parsed from an empty
    // object instead: empty texts, and an admin level of -1.
    if (json.contains(QLatin1String("user")))
        member.user = parseJsonUser(json.value(QLatin1String("user")).toObject());
    return member;
}

ShareInfo parseJsonShareInfo(QJsonObject const& json)
{
    ShareInfo share;
    share.id = text(json, QLatin1String("id"));
    share.ownerId = text(json, QLatin1String("ownerId"));
    // Both ends of a share are a pair of type and id, and the id means nothing without its type.
    // The type names become the numbers of parseEntityType, 0 for a name it does not know.
    share.sharedEntityType = parseEntityType(text(json, QLatin1String("sharedEntityType")));
    share.sharedEntityId = text(json, QLatin1String("sharedEntityId"));
    share.destinationEntityType = parseEntityType(text(json, QLatin1String("destinationEntityType")));
    share.destinationEntityId = text(json, QLatin1String("destinationEntityId"));
    share.createdOn = date(json, QLatin1String("createdOn"));
    share.updatedOn = date(json, QLatin1String("updatedOn"));
    share.rowVersion = text(json, QLatin1String("rowVersion"));
    share.deleted = flag(json, QLatin1String("deleted"));
    share.type = text(json, QLatin1String("type"));
    return share;
}

Track parseJsonTrack(QJsonObject const& json)
{
    Track track;
    track.id = text(json, QLatin1String("id"));
    track.ownerId = text(json, QLatin1String("ownerId"));
    track.isOfficial = flag(json, QLatin1String("isOfficial"));
    track.name = text(json, QLatin1String("name"));
    track.description = text(json, QLatin1String("description"));
    // The picture's address is read from avatarUrl, while createJsonTrack writes the same field
    // under imageUrl. The two keys are not interchangeable here.
    track.imageUrl = text(json, QLatin1String("avatarUrl"));
    track.minAltitude = number(json, QLatin1String("minAltitude"));
    track.maxAltitude = number(json, QLatin1String("maxAltitude"));
    track.createdOn = date(json, QLatin1String("createdOn"));
    track.updatedOn = date(json, QLatin1String("updatedOn"));
    track.deleted = flag(json, QLatin1String("deleted"));
    track.rowVersion = text(json, QLatin1String("rowVersion"));
    // A missing coordinate becomes 0, so a track without a location reads as 0, 0.
    track.location = Location2D(number(json, QLatin1String("locationLat")), number(json, QLatin1String("locationLong")));
    track.type = text(json, QLatin1String("type"));
    // The record holds the country as the value getCountryFromCode returns, not as the code;
    // createJsonTrack turns it back with getCountryCode.
    track.country = getCountryFromCode(text(json, QLatin1String("countryCode")));
    return track;
}

QJsonObject createJsonTrack(Track const& track)
{
    QJsonObject json;
    json.insert(QLatin1String("id"), track.id);
    json.insert(QLatin1String("ownerId"), track.ownerId);
    json.insert(QLatin1String("isOfficial"), track.isOfficial);
    json.insert(QLatin1String("name"), track.name);
    json.insert(QLatin1String("description"), track.description);
    json.insert(QLatin1String("imageUrl"), track.imageUrl);
    json.insert(QLatin1String("minAltitude"), track.minAltitude);
    json.insert(QLatin1String("maxAltitude"), track.maxAltitude);
    json.insert(QLatin1String("createdOn"), formatDateTime(track.createdOn, 0));
    json.insert(QLatin1String("updatedOn"), formatDateTime(track.updatedOn, 0));
    json.insert(QLatin1String("deleted"), track.deleted);
    // As for a team, the key is sent only when there is a version to name. The two dates above are
    // written in any case, as 1970 when they are invalid.
    if (!track.rowVersion.isEmpty())
        json.insert(QLatin1String("rowVersion"), track.rowVersion);
    json.insert(QLatin1String("locationLat"), track.location.latitude);
    json.insert(QLatin1String("locationLong"), track.location.longitude);
    // A country for which getCountryCode has no code is left out altogether instead of being sent
    // as an empty text.
    QString const code = getCountryCode(track.country);
    if (!code.isEmpty())
        json.insert(QLatin1String("countryCode"), code);
    return json;
}

TrackType parseJsonTrackType(QJsonObject const& json)
{
    TrackType type;
    // A track type is identified by this whole number, the same key that a layout carries, and not
    // by a UUID. A missing one reads as 0.
    type.typeTrackId = integer(json, QLatin1String("typeTrackId"));
    type.description = text(json, QLatin1String("description"));
    type.isPointToPoint = flag(json, QLatin1String("isPointToPoint"));
    type.createdOn = date(json, QLatin1String("createdOn"));
    type.updatedOn = date(json, QLatin1String("updatedOn"));
    type.deleted = flag(json, QLatin1String("deleted"));
    type.rowVersion = text(json, QLatin1String("rowVersion"));
    return type;
}

Vehicle parseJsonVehicle(QJsonObject const& json)
{
    Vehicle vehicle;
    // The car model and the type are only read: createJsonVehicle sends neither.
    vehicle.carModelId = text(json, QLatin1String("carModelId"));
    vehicle.deleted = flag(json, QLatin1String("deleted"));
    vehicle.id = text(json, QLatin1String("id"));
    vehicle.name = text(json, QLatin1String("name"));
    vehicle.rowVersion = text(json, QLatin1String("rowVersion"));
    vehicle.updatedOn = date(json, QLatin1String("updatedOn"));
    vehicle.createdOn = date(json, QLatin1String("createdOn"));
    vehicle.ownerId = text(json, QLatin1String("ownerId"));
    vehicle.type = text(json, QLatin1String("type"));
    return vehicle;
}

QJsonObject createJsonVehicle(Vehicle const& vehicle)
{
    QJsonObject json;
    json.insert(QLatin1String("id"), vehicle.id);
    json.insert(QLatin1String("ownerId"), vehicle.ownerId);
    json.insert(QLatin1String("name"), vehicle.name);
    // The test is needed because formatDateTime turns an invalid time into 1970: without it, a
    // vehicle that has no dates yet would be sent with false ones.
    if (vehicle.createdOn.isValid())
        json.insert(QLatin1String("createdOn"), formatDateTime(vehicle.createdOn, 0));
    if (vehicle.updatedOn.isValid())
        json.insert(QLatin1String("updatedOn"), formatDateTime(vehicle.updatedOn, 0));
    json.insert(QLatin1String("deleted"), vehicle.deleted);
    if (!vehicle.rowVersion.isEmpty())
        json.insert(QLatin1String("rowVersion"), vehicle.rowVersion);
    return json;
}

QJsonObject createJsonInvitation(Invitation const& invitation)
{
    // Every key is written even when its value is empty. The recipient and the target are sent as
    // the spec texts held in the record, under other names than those the service uses when it
    // lists invitations, see parseJsonInvitation.
    return QJsonObject{
        {QLatin1String("recipientSpec"), invitation.recipientSpec},
        {QLatin1String("recipientType"), invitation.recipientType},
        {QLatin1String("targetSpec"), invitation.targetSpec},
        {QLatin1String("targetType"), invitation.targetType},
        {QLatin1String("message"), invitation.message},
        {QLatin1String("role"), invitation.role},
    };
}

Invitation parseJsonInvitation(QJsonObject const& json)
{
    Invitation invitation;
    invitation.message = text(json, QLatin1String("message"));
    invitation.recipientType = text(json, QLatin1String("recipientType"));
    // An invitation is listed in another shape than it is sent: the recipient is a nested object
    // and the target comes under targetId. If the object is missing, toObject gives an empty one
    // and the spec stays empty.
    QJsonObject const recipient = json.value(QLatin1String("recipientObject")).toObject();
    invitation.recipientSpec = text(recipient, QLatin1String("handle"));
    // A user may have no handle, and then the email names the recipient. For any other recipient
    // type an empty handle stays empty.
    if (invitation.recipientSpec.isEmpty() && invitation.recipientType.toLower() == QLatin1String("user"))
        invitation.recipientSpec = text(recipient, QLatin1String("email"));
    invitation.role = text(json, QLatin1String("role"));
    invitation.targetSpec = text(json, QLatin1String("targetId"));
    invitation.targetType = text(json, QLatin1String("targetType"));
    return invitation;
}

HandleInfo parseJsonHandleInfo(QJsonObject const& json)
{
    // The values fill HandleInfo by position: handle, entity id, type. Reordering its members
    // would swap them without a compile error, since all three are texts.
    return {text(json, QLatin1String("handle")), text(json, QLatin1String("entityId")), text(json, QLatin1String("type"))};
}

// The page numbers come as JSON inside a response header, not in the body. The result is reset
// first, so a reply without the header, or with one that is not JSON, leaves the defaults and not
// the values of an earlier page. Both pointers must be valid, as neither is tested.
void parsePagination(QNetworkReply const* reply, PaginationData* out)
{
    *out = PaginationData();
    QByteArray const header = reply->rawHeader(QByteArrayLiteral("X-Pagination"));
    if (header.isEmpty())
        return;
    QJsonDocument const document = QJsonDocument::fromJson(header);
    if (document.isNull())
        return;
    // A header holding a JSON array passes the test above but gives an empty object here, so all
    // four numbers become 0.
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
    // The service gives the duration in milliseconds, possibly with a fraction. The record keeps
    // both forms: createJsonSession adds up the nanoseconds to place the laps in time but sends
    // the milliseconds as the duration, so code that changes one must change the other.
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
    // As for a lap, the nanoseconds are derived from the milliseconds just read, so this line must
    // follow that one.
    session.durationNs = millisecondsToNanoseconds(session.duration);
    QJsonArray const laps = json.value(QLatin1String("laps")).toArray();
    session.laps.reserve(laps.size());
    for (QJsonValue const lap : laps)
        session.laps.append(parseJsonLap(lap.toObject()));
    // The laps may come in any order, and later code relies on their places in the list:
    // createJsonSession chains their times and numbers them by position. The sort is stable, so
    // laps with the same order, such as those that lack the key and read as 0, stay as they were
    // sent.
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
    // A session that does not state its visibility or its source gets 1 and 3000; a 0 that is
    // really sent is kept.
    session.visibility = integer(json, QLatin1String("visibility"), 1);
    session.source = integer(json, QLatin1String("source"), 3000);
    session.driverIconURL = text(json, QLatin1String("driverIconURL"));
    // The notes go into a set: duplicates fall together and their order is lost. An entry that is
    // not a string is added as an empty text.
    for (QJsonValue const note : json.value(QLatin1String("notes")).toArray())
        session.notes.insert(note.toString());
    session.type = text(json, QLatin1String("type"));
    return session;
}

QJsonObject createJsonSession(Session const& session, bool updating)
{
    // The updating flag changes only how empty layout, vehicle and driver ids are sent. The track
    // name is read by parseJsonSession but not written.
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
    // The nanoseconds by which the true time lies past the clock, which holds milliseconds only.
    // Without it, each lap would lose its remainder and the later laps would drift ahead of their
    // real times.
    qint64 carry = 0;
    QJsonArray laps;
    for (int i = 0; i < session.laps.size(); ++i) {
        Lap const& lap = session.laps.at(i);
        QJsonObject item;
        // The description is always sent empty, whatever the lap holds.
        item.insert(QLatin1String("description"), QString());
        // Kept before the carry changes, because the lap's start is written with it. It equals the
        // carry of the finish before, so each lap starts at exactly the time stamp where the
        // previous one ended.
        qint64 const startCarry = carry;
        // Take two laps of 60,000,700,000 ns each. The first moves the clock by 60,000 ms and
        // leaves a carry of 700,000. The second totals 60,001,400,000, moves it by 60,001 ms and
        // leaves 400,000.
        qint64 const total = carry + lap.durationNs;
        // Floor division: a negative duration still leaves a carry from 0 to 999,999.
        qint64 milliseconds = total / TD_ONE_MSECOND;
        carry = total % TD_ONE_MSECOND;
        // C++ division rounds toward zero, so a total of -1,500,000 gives -1 ms and a remainder of
        // -500,000. The correction makes this -2 ms and a carry of 500,000, which is the same
        // time, and formatDateTime gets the non-negative nanoseconds it can print as a fraction.
        if (carry < 0) {
            carry += TD_ONE_MSECOND;
            --milliseconds;
        }
        // Without a valid session start there is nothing to count from: the laps are sent with
        // their durations but without start and finish.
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
        // The number sent is the lap's place in the list and not its own order field: laps with
        // the orders 3, 5 and 9 go out as 0, 1 and 2.
        item.insert(QLatin1String("order"), i);
        item.insert(QLatin1String("lapType"), lap.lapType);
        // The session and the owner are taken from the session being written, so a lap still
        // holding another session's id is sent under this one.
        item.insert(QLatin1String("sessionId"), session.id);
        item.insert(QLatin1String("hidden"), lap.hidden);
        item.insert(QLatin1String("ownerId"), session.ownerId);
        laps.append(item);
    }
    json.insert(QLatin1String("laps"), laps);
    // The finish is the point the clock has reached after the last lap, not the finish field of
    // the record. With no laps it equals the start, and without a valid start it is left out.
    if (clock.isValid())
        json.insert(QLatin1String("finish"), formatDateTime(clock, carry));

    // These three references may be empty. On an update an empty one is sent as UPDATING_NULL_ID,
    // on a creation its key is missing.
    addNullableId(json, QStringLiteral("layoutId"), session.layoutId, updating);
    addNullableId(json, QStringLiteral("vehicleId"), session.vehicleId, updating);
    addNullableId(json, QStringLiteral("driverId"), session.driverId, updating);
    json.insert(QLatin1String("vehicleName"), session.vehicleName);
    json.insert(QLatin1String("driverName"), session.driverName);
    json.insert(QLatin1String("driverIconURL"), session.driverIconURL);
    // These two dates are written without a test, unlike the start: an invalid one goes out as the
    // start of 1970.
    json.insert(QLatin1String("createdOn"), formatDateTime(session.createdOn, 0));
    json.insert(QLatin1String("updatedOn"), formatDateTime(session.updatedOn, 0));
    json.insert(QLatin1String("deleted"), session.deleted);
    if (!session.rowVersion.isEmpty())
        json.insert(QLatin1String("rowVersion"), session.rowVersion);
    json.insert(QLatin1String("id"), session.id);
    json.insert(QLatin1String("ownerId"), session.ownerId);
    // The type is the constant of the Session class, not the text that parseJsonSession stored in
    // the record.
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

EntityFileInfo parseJsonEntityFileInfo(QJsonObject const& json)
{
    EntityFileInfo file;
    file.id = text(json, QLatin1String("id"));
    file.ownerId = text(json, QLatin1String("ownerId"));
    file.entityId = text(json, QLatin1String("entityId"));
    file.storageFilePath = text(json, QLatin1String("storageFilePath"));
    file.typeCategoryId = integer(json, QLatin1String("typeCategoryId"));
    file.typeSubCategoryId = integer(json, QLatin1String("typeSubCategoryId"));
    // A size that is missing, not whole or too large for an int reads as 0. EntityFilesDownload
    // takes such a file as one of unknown size: it adds nothing to the bytes counted against the
    // budget, and its progress depends on the total that the transfer reports.
    file.size = integer(json, QLatin1String("size"));
    file.createdOn = date(json, QLatin1String("createdOn"));
    file.updatedOn = date(json, QLatin1String("updatedOn"));
    file.deleted = flag(json, QLatin1String("deleted"));
    file.rowVersion = text(json, QLatin1String("rowVersion"));
    file.type = text(json, QLatin1String("type"));
    file.source = text(json, QLatin1String("source"));
    file.url = text(json, QLatin1String("url"));
    file.descr = text(json, QLatin1String("descr"));
    file.storageContainerName = text(json, QLatin1String("storageContainerName"));
    file.fileUrl = text(json, QLatin1String("fileUrl"));
    file.start = date(json, QLatin1String("start"));
    file.finish = date(json, QLatin1String("finish"));
    // Only a whole number is accepted here: a duration with a fraction reads as 0, where those of
    // laps and sessions keep theirs.
    file.duration = integer(json, QLatin1String("duration"));
    file.isPublic = flag(json, QLatin1String("isPublic"));
    file.order = integer(json, QLatin1String("order"));
    file.status = integer(json, QLatin1String("status"));
    return file;
}

QJsonObject createJsonEntityFileInfo(EntityFileInfo const& file)
{
    // The type is the one field parseJsonEntityFileInfo reads that is not sent back.
    QJsonObject json;
    json.insert(QLatin1String("order"), file.order);
    json.insert(QLatin1String("entityId"), file.entityId);
    json.insert(QLatin1String("storageContainerName"), file.storageContainerName);
    json.insert(QLatin1String("storageFilePath"), file.storageFilePath);
    json.insert(QLatin1String("url"), file.url);
    json.insert(QLatin1String("typeCategoryId"), file.typeCategoryId);
    json.insert(QLatin1String("typeSubCategoryId"), file.typeSubCategoryId);
    json.insert(QLatin1String("status"), file.status);
    json.insert(QLatin1String("source"), file.source);
    json.insert(QLatin1String("descr"), file.descr);
    json.insert(QLatin1String("size"), file.size);
    // A file need not cover a span of time. An unset start or finish is left out, since
    // formatDateTime would otherwise write it as 1970; the creation and update dates further down
    // have no such test.
    if (file.start.isValid())
        json.insert(QLatin1String("start"), formatDateTime(file.start, 0));
    if (file.finish.isValid())
        json.insert(QLatin1String("finish"), formatDateTime(file.finish, 0));
    json.insert(QLatin1String("duration"), file.duration);
    json.insert(QLatin1String("isPublic"), file.isPublic);
    json.insert(QLatin1String("fileUrl"), file.fileUrl);
    json.insert(QLatin1String("createdOn"), formatDateTime(file.createdOn, 0));
    json.insert(QLatin1String("updatedOn"), formatDateTime(file.updatedOn, 0));
    json.insert(QLatin1String("deleted"), file.deleted);
    // A file that has no row version is sent without the key, as with teams, tracks, vehicles and
    // sessions.
    if (!file.rowVersion.isEmpty())
        json.insert(QLatin1String("rowVersion"), file.rowVersion);
    json.insert(QLatin1String("id"), file.id);
    json.insert(QLatin1String("ownerId"), file.ownerId);
    return json;
}

} // namespace Quorvane
