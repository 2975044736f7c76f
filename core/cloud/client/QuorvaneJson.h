#pragma once
// The JSON forms of the cloud records (QuorvaneRecords.h): readers of the service's objects and
// writers of what the client sends.
//
// Readers never fail: a text member takes a JSON string (else empty), a number a JSON number
// (else 0), an integer a JSON integral number (else its default), a flag a JSON boolean (else
// false), a date a time stamp of the service (QuorvaneIds.h, to the millisecond; else invalid).

#include "cloud/client/QuorvaneRecords.h"

#include <QJsonObject>
#include <QString>

class QNetworkReply;

namespace Quorvane {

// "99999999-9999-9999-9999-999999999999": an absent reference in an update.
extern QString const UPDATING_NULL_ID;

// Puts key = id when the id is not empty; an empty id is UPDATING_NULL_ID in an update and left
// out otherwise.
void addNullableId(QJsonObject& object, QString const& key, QString const& id, bool updating);

// The start point angle is read from "startPointAngle", else from "startingPointAngle".
Layout parseJsonLayout(QJsonObject const& json);
// Every key, also empty ones; outline points with a NaN coordinate are left out. The angle goes
// out under both "startingPointAngle" and "startPointAngle" so that it reads back.
QJsonObject createJsonLayout(Layout const& layout);
HandleInfo parseJsonHandleInfo(QJsonObject const& json);

// "unitMeasure" beginning with i/I is imperial, with m/M metric, anything else none; the owner
// id is the id (a user owns itself).
User parseJsonUser(QJsonObject const& json);
// The editable profile fields for a profile update ("unitMeasure" "i" for imperial, else "m").
QJsonObject createJsonProfile(User const& user);

// "session" 1, "user" 2, "team" 3 in any letter case; anything else 0.
int parseEntityType(QString const& text);
Team parseJsonTeam(QJsonObject const& json);
// "rowVersion" only when the team has one.
QJsonObject createJsonTeam(Team const& team);
// An empty user when the object has no "user".
Member parseJsonMember(QJsonObject const& json);
ShareInfo parseJsonShareInfo(QJsonObject const& json);

// The image URL is read from "avatarUrl" and written as "imageUrl"; the country travels as its
// two-letter code. The position is written too ("locationLat", "locationLong"), so that a track
// sent back keeps it.
Track parseJsonTrack(QJsonObject const& json);
QJsonObject createJsonTrack(Track const& track);
TrackType parseJsonTrackType(QJsonObject const& json);

// "createdOn" and "updatedOn" only when valid; never "carModelId" or "type".
Vehicle parseJsonVehicle(QJsonObject const& json);
QJsonObject createJsonVehicle(Vehicle const& vehicle);

// The six texts, always; the record's own id is never sent.
QJsonObject createJsonInvitation(Invitation const& invitation);
// Every field from the key of its name.
EntityFileInfo parseJsonEntityFileInfo(QJsonObject const& json);
// The metadata object of an upload: "start", "finish" only when valid, "rowVersion" only when
// set, "createdOn" and "updatedOn" always; never "type".
QJsonObject createJsonEntityFileInfo(EntityFileInfo const& file);

// One element of the invitation list: the recipient is the "recipientObject"'s handle, or its
// e-mail for a user without one.
Invitation parseJsonInvitation(QJsonObject const& json);
// The paging header "X-Pagination" of a reply; all four -1 without a header that reads as JSON.
void parsePagination(QNetworkReply const* reply, PaginationData* out);

Lap parseJsonLap(QJsonObject const& json);
// The laps come out sorted by their "order"; laps that share an order keep the order of the
// array.
Session parseJsonSession(QJsonObject const& json);
// The object sent for a session: lap times run from the session start, each lap starting where
// the previous ended (to the nanosecond), "order" is the lap's position, and the session's
// finish is the end of its last lap. Empty layout, vehicle and driver ids are left out, or sent
// as UPDATING_NULL_ID when updating.
QJsonObject createJsonSession(Session const& session, bool updating);

} // namespace Quorvane
