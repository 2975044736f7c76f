#pragma once
// The cloud service's records as plain copyable values, one member per JSON key.
//
// A record made without data has empty texts, invalid date-times, numbers 0, flags false and
// empty lists, except where a member says otherwise. Date-times read from the service keep the
// offset from UTC it wrote (QuorvaneIds.h), so they compare as instants; cloud ids are
// UUID texts of 36 characters without braces. Members that several records share mean the same
// everywhere: id (the object's cloud id), ownerId (cloud id of the owning user), createdOn and
// updatedOn (the service's times), deleted (removed on the service), rowVersion (the service's
// version token, sent back unchanged) and type (the kind as the service names it).
//
// s_typeName names each record type in the sync log. The readers and writers of the JSON forms
// are in QuorvaneJson.h.

#include "model/channels/Channel.h"
#include "model/entities/SplitSource.h"
#include "model/values/Location2D.h"
#include "model/values/Units.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QMetaType>
#include <QSet>
#include <QString>

namespace Quorvane {

// A user's or team's public handle.
using Handle = QString;
// An entity file's category: 2000 channel data, 3000 a logger source file.
using CategoryId = int;

struct User
{
    static QString const s_typeName; // "User"

    QString handle;
    QString email;
    QString firstName;
    QString lastName;
    QString birthDate;
    QString address1;
    QString address2;
    QString city;
    QString country;
    QString state;
    QString homePhone;
    QString cellPhone;
    UnitScheme unitMeasure = UNIT_SCHEME_NONE; // 1 metric, 2 imperial, 0 not set
    int timeZone = 0;
    int adminLevel = -1;
    QString avatarUrl;
    QString description;
    QString facebook;
    QString twitter;
    QString instagram;
    QString website;
    QDateTime createdOn;
    QDateTime updatedOn;
    bool deleted = false;
    QString rowVersion;
    QString id;
    QString ownerId; // a user owns itself
    QString type;

    // "first last" when both are set, else whichever is set, else the handle.
    QString getUserName() const;
};

struct Team
{
    static QString const s_typeName; // "Team"

    QString id;
    QString ownerId;
    QString name;
    QString handle;
    QString description;
    QString avatarUrl;
    QDateTime createdOn;
    QDateTime updatedOn;
    bool deleted = false;
    QString rowVersion;
    QString type;
};

// One membership of a user in a team.
struct Member
{
    QString teamId;
    QString ownerId;
    QString roleId;
    QString id;
    QDateTime createdOn;
    QDateTime updatedOn;
    bool deleted = false;
    QString type;
    User user;
};

struct Track
{
    static QString const s_typeName; // "Track"

    QString id;
    QString ownerId;
    QDateTime createdOn;
    QDateTime updatedOn;
    bool deleted = false;
    QString rowVersion;
    bool isOfficial = false; // official tracks are never uploaded
    QString name;
    QString description;
    QString imageUrl;
    double minAltitude = 0.0; // m
    double maxAltitude = 0.0; // m
    Location2D location;      // read from the service, never sent
    QString type;
    QLocale::Country country = QLocale::AnyCountry;
};

// One row of the service's list of track types.
struct TrackType
{
    int typeTrackId = 0;
    QString description;
    bool isPointToPoint = false;
    QDateTime createdOn;
    QDateTime updatedOn;
    bool deleted = false;
    QString rowVersion;
};

struct Layout
{
    static QString const s_typeName; // "Layout"

    QString id;
    QString ownerId;
    QDateTime createdOn;
    QDateTime updatedOn;
    bool deleted = false;
    QString rowVersion;
    bool isOfficial = false; // official layouts are never uploaded
    QString name;
    QString description;
    QString trackId;
    int typeTrackId = 0;
    int surfaceType = 0;
    Location2D startPoint;
    Location2D endPoint; // the finish of a point-to-point layout
    QList<Location2D> segments; // split points between start and finish, in order
    bool isClockwise = false;
    int turnCount = 0;
    double minAltitude = 0.0; // m
    double maxAltitude = 0.0; // m
    QString type;
    int magnetCount = 1;
    int magnetDelay = 0;
    double loopDelayTime = 0.0; // s
    double irDelayTime = 0.0;   // s
    TrackReceiver::Type receiverType = TrackReceiver::UNKNOWN;
    int simulatorPlatform = 0;
    QString thirdPartyId;
    double startingPointAngle = 0.0;
};

struct Vehicle
{
    static QString const s_typeName; // "Vehicle"

    QString id;
    QString name;
    QString ownerId;
    QString carModelId;
    QDateTime updatedOn;
    QDateTime createdOn;
    QString rowVersion;
    bool deleted = false;
    QString type;
};

// One lap of a session record.
struct Lap
{
    QString description;
    QDateTime start;
    QDateTime finish;
    double topSpeed = 0.0;
    double avgSpeed = 0.0;
    double lowSpeed = 0.0;
    double distance = 0.0;
    qint64 durationNs = 0; // duration in ns, cut to an integer
    int order = 0;         // position of the lap in its session
    int lapType = 0;
    QString sessionId;
    bool hidden = false;
    double duration = 0.0; // ms, as exchanged with the service
};

// One run.
struct Session
{
    static QString const s_typeName; // "Session"

    QString id;
    QDateTime start;
    QDateTime finish;
    double fastestLap = 0.0; // ms
    double topSpeed = 0.0;
    double lowSpeed = 0.0;
    double avgSpeed = 0.0;
    double distance = 0.0;
    qint64 durationNs = 0;
    QString ownerId;
    QString layoutId; // empty for none
    QString trackName;
    QString vehicleId; // empty for none
    QString vehicleName;
    QDateTime createdOn;
    QDateTime updatedOn;
    bool deleted = false;
    QString rowVersion;
    QList<Lap> laps; // in ascending order
    QString type;
    QString driverId; // empty for none
    QString driverName;
    double duration = 0.0; // ms
    QString name;
    QString description;
    int visibility = 1;
    int source = 3000; // the source file's sub-category (QuorvaneValues.h)
    QString driverIconURL;
    QSet<QString> notes;
    // The run's source-file checksum, filled from the local run; never sent or read.
    QString checksum;
};

// A share of an object with a user or team. The kinds are 1 session, 2 user, 3 team, 0 other.
struct ShareInfo
{
    static QString const s_typeName; // "ShareInfo"

    QString id;
    QString ownerId;
    int sharedEntityType = 0;
    QString sharedEntityId;
    int destinationEntityType = 0;
    QString destinationEntityId;
    QDateTime createdOn;
    QDateTime updatedOn;
    QString rowVersion;
    QString type;
    bool deleted = false;
};

// An invitation to a shared object for someone who is not a recipient yet.
struct Invitation
{
    static QString const s_typeName; // "Invitation"

    QString id; // the sync engine's own id of the invitation; never sent or read
    QString recipientSpec;
    QString recipientType;
    QString targetSpec;
    QString targetType;
    QString message;
    QString role;
};

// A file of bytes attached to a cloud object (a session's channel data or source file): its
// metadata lives in the API, its bytes in a blob store reached through a storage token.
struct EntityFileInfo
{
    static QString const s_typeName; // "EntityFileInfo"

    QString id;
    QString ownerId;
    QString entityId;
    QString storageFilePath; // the blob's path in its container
    CategoryId typeCategoryId = 0;
    int typeSubCategoryId = 0;
    int size = 0; // bytes
    QDateTime createdOn;
    QDateTime updatedOn;
    bool deleted = false;
    QString rowVersion;
    QString type;
    QString source;
    QString url; // the blob's address, from the upload's storage token
    QString descr;
    QString storageContainerName;
    QString fileUrl;
    QDateTime start;
    QDateTime finish;
    int duration = 0;
    bool isPublic = false;
    int order = 0;
    int status = 0;

    bool operator==(EntityFileInfo const& other) const;
    bool operator!=(EntityFileInfo const& other) const { return !(*this == other); }
    // As a map key: by id alone.
    bool operator<(EntityFileInfo const& other) const { return id < other.id; }
};

// One row of a handle search.
struct HandleInfo
{
    QString handle;
    QString entityId;
    QString type; // "user" or "team"
};

// The paging state of a paged reply; all -1 when the reply carries no paging header.
struct PaginationData
{
    int currentPage = -1;
    int pageSize = -1;
    int totalCount = -1;
    int totalPages = -1;
};

} // namespace Quorvane

Q_DECLARE_METATYPE(Quorvane::User)
Q_DECLARE_METATYPE(Quorvane::Team)
Q_DECLARE_METATYPE(Quorvane::Member)
Q_DECLARE_METATYPE(Quorvane::TrackType)
Q_DECLARE_METATYPE(Quorvane::Track)
Q_DECLARE_METATYPE(Quorvane::Layout)
Q_DECLARE_METATYPE(Quorvane::Vehicle)
Q_DECLARE_METATYPE(Quorvane::Session)
Q_DECLARE_METATYPE(Quorvane::ShareInfo)
Q_DECLARE_METATYPE(Quorvane::Invitation)
Q_DECLARE_METATYPE(Quorvane::HandleInfo)
Q_DECLARE_METATYPE(Quorvane::EntityFileInfo)
