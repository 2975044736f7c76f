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

Layout parseJsonLayout(QJsonObject const& json);
HandleInfo parseJsonHandleInfo(QJsonObject const& json);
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
