// The JSON forms of users, teams, members, shares, tracks, track types, layouts, vehicles and
// invitations: what the client sends, compared with objects written by hand, and what it reads
// from objects with keys missing.

#include "support_CloudFixture.h"

#include "QStringPrinter.h"

#include "cloud/client/QuorvaneJson.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace pellwick::test {
namespace {

using QuorvaneEntityJson = CloudFolderTest;

// A syntax error is reported as a non-fatal failure together with the text, and the caller then
// goes on with an empty object. Valid JSON whose top level is not an object, such as an array,
// also yields an empty object but raises no failure here.
QJsonObject json(char const* text)
{
    QJsonParseError error;
    QJsonObject const object = QJsonDocument::fromJson(QByteArray(text), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return object;
}

// All times fall on the same day, so a test varies just the hour and the milliseconds: utc(9, 250)
// is 2024-05-01 09:00:00.250. The UTC spec makes the expected strings independent of the time zone
// of the machine.
QDateTime utc(int hour, int msec = 0)
{
    return QDateTime(QDate(2024, 5, 1), QTime(hour, 0, 0, msec), Qt::UTC);
}

// The expected objects spell this value out by hand inside raw strings, so a change here has to be
// repeated in those literals.
QString const ID = QStringLiteral("11111111-2222-4333-8444-555555555555");

// QJsonObject equality covers the whole key set, so a key too many fails as surely as a missing
// one. That is how the first comparison shows that createdOn, deleted and type, though set on the
// team, are not sent, and that an empty rowVersion leaves its key out.
TEST_F(QuorvaneEntityJson, TeamWritesRowVersionOnlyWhenSet)
{
    Quorvane::Team team;
    team.id = ID;
    team.ownerId = QStringLiteral("o");
    team.name = QStringLiteral("Blue");
    team.handle = QStringLiteral("blue");
    team.description = QStringLiteral("d");
    team.avatarUrl = QStringLiteral("https://img/a.png");
    team.createdOn = utc(8);
    team.deleted = true;
    team.type = QStringLiteral("Team");
    EXPECT_EQ(Quorvane::createJsonTeam(team), json(R"({"id": "11111111-2222-4333-8444-555555555555", "ownerId": "o",
        "name": "Blue", "handle": "blue", "avatarUrl": "https://img/a.png", "description": "d"})"));
    team.rowVersion = QStringLiteral("AAE=");
    EXPECT_EQ(Quorvane::createJsonTeam(team).value(QLatin1String("rowVersion")).toString(), QStringLiteral("AAE="));

    // updatedOn is the key left out of this object: a missing date must read as an invalid
    // QDateTime, not as some default day.
    Quorvane::Team const read = Quorvane::parseJsonTeam(json(R"({"id": "i", "ownerId": "o", "name": "n",
        "handle": "h", "avatarUrl": "a", "description": "d", "createdOn": "2024-05-01T08:00:00Z",
        "deleted": true, "rowVersion": "r", "type": "Team"})"));
    EXPECT_EQ(read.name, QStringLiteral("n"));
    EXPECT_EQ(read.avatarUrl, QStringLiteral("a"));
    EXPECT_EQ(read.createdOn, utc(8));
    EXPECT_FALSE(read.updatedOn.isValid());
    EXPECT_TRUE(read.deleted);
    EXPECT_EQ(read.rowVersion, QStringLiteral("r"));
}

// The handle, email and adminLevel get conspicuous values and are absent from the expected object,
// so sending one of them breaks the comparison. Empty texts such as address1 are written as ""
// rather than left out.
TEST_F(QuorvaneEntityJson, ProfileUpdateBody)
{
    Quorvane::User user;
    user.id = ID;
    user.handle = QStringLiteral("never-sent");
    user.email = QStringLiteral("never@sent");
    user.firstName = QStringLiteral("Ana");
    user.lastName = QStringLiteral("Lee");
    user.birthDate = QStringLiteral("1990-01-02");
    user.city = QStringLiteral("Brno");
    user.unitMeasure = UNIT_SCHEME_NONE;
    user.timeZone = -5;
    user.adminLevel = 3;
    // The fraction of a second loses its trailing zeros: 250 ms is written as ".25". Other tests
    // here pin the remaining forms, 5 ms as ".005" and a whole second as ".0".
    user.updatedOn = utc(9, 250);
    user.rowVersion = QStringLiteral("AAE=");
    user.website = QStringLiteral("https://ana.example");
    EXPECT_EQ(Quorvane::createJsonProfile(user), json(R"({"id": "11111111-2222-4333-8444-555555555555",
        "updatedOn": "2024-05-01T09:00:00.25+00:00", "rowVersion": "AAE=", "firstName": "Ana", "lastName": "Lee",
        "birthDate": "1990-01-02", "address1": "", "address2": "", "city": "Brno", "country": "", "state": "",
        "homePhone": "", "cellPhone": "", "unitMeasure": "m", "timeZone": -5, "description": "",
        "facebook": "", "twitter": "", "instagram": "", "website": "https://ana.example"})"));

    // An unset unit scheme is written as "m", the same as metric, so the written form cannot tell
    // the two apart.
    struct Case
    {
        UnitScheme scheme;
        char const* written;
    } const units[] = {{UNIT_SCHEME_NONE, "m"}, {UNIT_SCHEME_METRIC, "m"}, {UNIT_SCHEME_IMPERIAL, "i"}};
    for (Case const& c : units) {
        user.unitMeasure = c.scheme;
        EXPECT_EQ(Quorvane::createJsonProfile(user).value(QLatin1String("unitMeasure")).toString(), QLatin1String(c.written));
    }
}

TEST_F(QuorvaneEntityJson, UserReaderDefaultsAndUnits)
{
    // The owner of a user is the user: ownerId comes from "id", and the "ownerId" in the object is
    // ignored. A handle of the wrong JSON type reads as empty, not as the text "7". A missing
    // adminLevel gives -1, which keeps "not told" distinct from a level of 0.
    Quorvane::User const bare = Quorvane::parseJsonUser(json(R"({"id": "u1", "ownerId": "someone else", "handle": 7})"));
    EXPECT_EQ(bare.adminLevel, -1);
    EXPECT_EQ(bare.timeZone, 0);
    EXPECT_FALSE(bare.createdOn.isValid());
    EXPECT_EQ(bare.ownerId, QStringLiteral("u1"));
    EXPECT_TRUE(bare.handle.isEmpty());
    EXPECT_EQ(bare.unitMeasure, UNIT_SCHEME_NONE);

    // Both the full word and its first letter are accepted, in either case. An empty or unknown
    // text gives no scheme instead of falling back to metric, unlike the writer, which turns no
    // scheme into "m".
    struct Case
    {
        char const* text;
        UnitScheme scheme;
    } const units[] = {{"Imperial", UNIT_SCHEME_IMPERIAL}, {"i", UNIT_SCHEME_IMPERIAL}, {"metric", UNIT_SCHEME_METRIC},
        {"M", UNIT_SCHEME_METRIC}, {"", UNIT_SCHEME_NONE}, {"kelvin", UNIT_SCHEME_NONE}};
    for (Case const& c : units) {
        QJsonObject const object{{"unitMeasure", QString::fromLatin1(c.text)}};
        EXPECT_EQ(Quorvane::parseJsonUser(object).unitMeasure, c.scheme) << c.text;
    }
    // A number that is not whole is no integer.
    EXPECT_EQ(Quorvane::parseJsonUser(json(R"({"timeZone": 2.5, "adminLevel": 1})")).timeZone, 0);
    // A level that is present replaces the -1 used for a missing one.
    EXPECT_EQ(Quorvane::parseJsonUser(json(R"({"timeZone": 2, "adminLevel": 1})")).adminLevel, 1);
}

TEST_F(QuorvaneEntityJson, MembersAndShares)
{
    // Without a "user" object the member still holds a user in its default state, recognisable by
    // the empty id and the adminLevel of -1.
    Quorvane::Member const member = Quorvane::parseJsonMember(json(R"({"teamId": "t", "roleId": "r", "id": "m"})"));
    EXPECT_EQ(member.teamId, QStringLiteral("t"));
    EXPECT_EQ(member.user.adminLevel, -1);
    EXPECT_TRUE(member.user.id.isEmpty());
    // The nested user follows the same rule as a user read alone: its ownerId is taken from its
    // id.
    Quorvane::Member const withUser = Quorvane::parseJsonMember(json(R"({"user": {"id": "u", "handle": "ana"}})"));
    EXPECT_EQ(withUser.user.handle, QStringLiteral("ana"));
    EXPECT_EQ(withUser.user.ownerId, QStringLiteral("u"));

    // The match ignores case, and 0 stands for a text that names none of the three known kinds,
    // the empty text included.
    struct Case
    {
        char const* text;
        int type;
    } const kinds[] = {{"session", 1}, {"SESSION", 1}, {"Session", 1}, {"user", 2}, {"uSeR", 2}, {"Team", 3},
        {"run", 0}, {"", 0}};
    for (Case const& c : kinds)
        EXPECT_EQ(Quorvane::parseEntityType(QString::fromLatin1(c.text)), c.type) << c.text;

    // Both ends of a share go through the same mapping to numbers, so "SeSsIoN" becomes 1 and
    // "team" becomes 3.
    Quorvane::ShareInfo const share = Quorvane::parseJsonShareInfo(json(R"({"id": "s", "ownerId": "o",
        "sharedEntityType": "SeSsIoN", "sharedEntityId": "x", "destinationEntityType": "team",
        "destinationEntityId": "y", "rowVersion": "r", "deleted": true, "type": "Share"})"));
    EXPECT_EQ(share.sharedEntityType, 1);
    EXPECT_EQ(share.destinationEntityType, 3);
    EXPECT_EQ(share.destinationEntityId, QStringLiteral("y"));
    EXPECT_TRUE(share.deleted);
}

TEST_F(QuorvaneEntityJson, TrackWrittenAndRead)
{
    Quorvane::Track track;
    track.id = ID;
    track.ownerId = QStringLiteral("o");
    track.name = QStringLiteral("Ring");
    track.imageUrl = QStringLiteral("https://img/t.png");
    track.minAltitude = 100.5;
    track.maxAltitude = 180;
    track.createdOn = utc(8);
    track.updatedOn = utc(10, 5);
    track.location = Location2D(50.25, 6.75);
    track.type = QStringLiteral("Track");
    track.country = QLocale::Germany;
    // The location is split into two number keys and the country becomes its two-letter code. The
    // type set above is not part of what is sent.
    EXPECT_EQ(Quorvane::createJsonTrack(track), json(R"({"id": "11111111-2222-4333-8444-555555555555", "ownerId": "o",
        "isOfficial": false, "name": "Ring", "description": "", "imageUrl": "https://img/t.png",
        "minAltitude": 100.5, "maxAltitude": 180, "createdOn": "2024-05-01T08:00:00.0+00:00",
        "updatedOn": "2024-05-01T10:00:00.005+00:00", "deleted": false, "locationLat": 50.25, "locationLong": 6.75,
        "countryCode": "DE"})"));

    // Reading is not the mirror of writing here: the image is written as "imageUrl", but
    // "avatarUrl" wins when an object carries both. The unknown country code "zz" reads as
    // AnyCountry.
    Quorvane::Track const read = Quorvane::parseJsonTrack(json(R"({"id": "t", "avatarUrl": "https://img/a.png",
        "imageUrl": "https://img/ignored.png", "locationLat": 1.5, "locationLong": -2.5, "countryCode": "zz"})"));
    EXPECT_EQ(read.imageUrl, QStringLiteral("https://img/a.png"));
    EXPECT_EQ(read.location, Location2D(1.5, -2.5));
    EXPECT_EQ(read.country, QLocale::AnyCountry);
    // What was sent reads back with its position and country.
    Quorvane::Track const back = Quorvane::parseJsonTrack(Quorvane::createJsonTrack(track));
    EXPECT_EQ(back.location, track.location);
    EXPECT_EQ(back.country, QLocale::Germany);

    Quorvane::TrackType const type
        = Quorvane::parseJsonTrackType(json(R"({"typeTrackId": 4, "description": "Oval", "isPointToPoint": true})"));
    EXPECT_EQ(type.typeTrackId, 4);
    EXPECT_EQ(type.description, QStringLiteral("Oval"));
    EXPECT_TRUE(type.isPointToPoint);
}

// Unlike a team, a layout is written with its unset fields too: an empty rowVersion stays as "",
// and unset numbers and flags appear as 0 and false.
TEST_F(QuorvaneEntityJson, LayoutWritesEveryKey)
{
    Quorvane::Layout layout;
    layout.id = ID;
    layout.ownerId = QStringLiteral("o");
    layout.createdOn = utc(8);
    layout.updatedOn = utc(8);
    layout.name = QStringLiteral("GP");
    layout.trackId = QStringLiteral("t");
    layout.typeTrackId = 2;
    layout.turnCount = 11;
    // A point with a NaN coordinate is dropped whole, since JSON has no NaN: three segments go in,
    // and the expected array holds the first and the third.
    layout.segments = {Location2D(1, 2), Location2D(std::nan(""), 3), Location2D(4, 5)};
    layout.startPoint = Location2D(1.5, 2.5);
    layout.endPoint = Location2D(3.5, 4.5);
    layout.magnetCount = 2;
    layout.loopDelayTime = 0.25;
    // 42 has no name among the receiver types, which exercises the fallback text "Unknown".
    layout.receiverType = TrackReceiver::Type(42);
    // This one angle is written under two keys, "startingPointAngle" and "startPointAngle", and
    // both must carry the same value.
    layout.startingPointAngle = 33.5;
    EXPECT_EQ(Quorvane::createJsonLayout(layout), json(R"({"id": "11111111-2222-4333-8444-555555555555",
        "createdOn": "2024-05-01T08:00:00.0+00:00", "updatedOn": "2024-05-01T08:00:00.0+00:00", "deleted": false,
        "rowVersion": "", "name": "GP", "description": "", "isClockwise": false, "maxAltitude": 0, "minAltitude": 0,
        "isOfficial": false, "ownerId": "o", "surfaceType": 0, "typeTrackId": 2, "trackId": "t", "turnCount": 11,
        "segments": [{"lat": 1, "lon": 2}, {"lat": 4, "lon": 5}], "startPointLat": 1.5, "startPointLong": 2.5,
        "endPointLat": 3.5, "endPointLong": 4.5, "magnetCount": 2, "magnetDelay": 0, "loopDelayTime": 0.25,
        "irDelayTime": 0, "receiverType": "Unknown", "simulatorPlatform": 0, "thirdPartyId": "",
        "startingPointAngle": 33.5, "startPointAngle": 33.5})"));
    // Exact comparison works because 33.5 has an exact binary form.
    EXPECT_EQ(Quorvane::parseJsonLayout(Quorvane::createJsonLayout(layout)).startingPointAngle, 33.5);
}

// carModelId and type are read from the object but do not appear in what is written back.
// updatedOn is missing from the input, so it stays invalid and its key is left out.
TEST_F(QuorvaneEntityJson, VehicleWritesNoInvalidDates)
{
    Quorvane::Vehicle vehicle = Quorvane::parseJsonVehicle(json(R"({"id": "v", "name": "Kart", "ownerId": "o",
        "carModelId": "cm", "type": "Vehicle", "createdOn": "2024-05-01T08:00:00Z"})"));
    EXPECT_EQ(vehicle.carModelId, QStringLiteral("cm"));
    EXPECT_EQ(Quorvane::createJsonVehicle(vehicle), json(R"({"id": "v", "ownerId": "o", "name": "Kart",
        "createdOn": "2024-05-01T08:00:00.0+00:00", "deleted": false})"));
    // Now the dates swap roles: createdOn is invalid and loses its key while updatedOn gains one.
    // rowVersion shows up as soon as it is not empty.
    vehicle.createdOn = QDateTime();
    vehicle.updatedOn = utc(9);
    vehicle.rowVersion = QStringLiteral("r");
    EXPECT_EQ(Quorvane::createJsonVehicle(vehicle), json(R"({"id": "v", "ownerId": "o", "name": "Kart",
        "updatedOn": "2024-05-01T09:00:00.0+00:00", "deleted": false, "rowVersion": "r"})"));
}

// The local id is not sent, while the unset message and role go out as empty texts.
TEST_F(QuorvaneEntityJson, InvitationSixKeys)
{
    Quorvane::Invitation invitation;
    invitation.id = QStringLiteral("local");
    invitation.recipientSpec = QStringLiteral("ana@example.org");
    invitation.recipientType = QStringLiteral("user");
    invitation.targetSpec = ID;
    invitation.targetType = QStringLiteral("session");
    EXPECT_EQ(Quorvane::createJsonInvitation(invitation), json(R"({"recipientSpec": "ana@example.org",
        "recipientType": "user", "targetSpec": "11111111-2222-4333-8444-555555555555", "targetType": "session",
        "message": "", "role": ""})"));

    // The answer has another shape than the request: the recipient comes from inside
    // "recipientObject" and the target from "targetId", yet both land in the fields that are
    // written as "recipientSpec" and "targetSpec".
    Quorvane::Invitation const byMail = Quorvane::parseJsonInvitation(json(R"({"message": "hi", "recipientType": "User",
        "recipientObject": {"email": "ana@example.org"}, "role": "viewer", "targetId": "s", "targetType": "session"})"));
    EXPECT_EQ(byMail.recipientSpec, QStringLiteral("ana@example.org"));
    EXPECT_EQ(byMail.targetSpec, QStringLiteral("s"));
    EXPECT_TRUE(byMail.id.isEmpty());
    // For a team with an empty handle the email is not used as a substitute, so the recipient
    // stays empty.
    Quorvane::Invitation const team = Quorvane::parseJsonInvitation(
        json(R"({"recipientType": "team", "recipientObject": {"handle": "", "email": "x@example.org"}})"));
    EXPECT_TRUE(team.recipientSpec.isEmpty());
}

TEST_F(QuorvaneEntityJson, EntityFileMetadata)
{
    Quorvane::EntityFileInfo file;
    file.id = ID;
    file.ownerId = QStringLiteral("o");
    file.entityId = QStringLiteral("s");
    file.storageFilePath = QStringLiteral("Sessions/s/f");
    file.typeCategoryId = 2000;
    file.typeSubCategoryId = 7;
    file.size = 1234;
    file.type = QStringLiteral("entityFile");
    file.url = QStringLiteral("https://blob/c/Sessions/s/f");
    file.storageContainerName = QStringLiteral("c");
    file.finish = utc(9);
    // Unset dates are treated in two ways: start has no key at all, while createdOn and updatedOn
    // are written as the epoch, 1970-01-01. The type set above is not written either.
    EXPECT_EQ(Quorvane::createJsonEntityFileInfo(file), json(R"({"order": 0, "entityId": "s",
        "storageContainerName": "c", "storageFilePath": "Sessions/s/f", "url": "https://blob/c/Sessions/s/f",
        "typeCategoryId": 2000, "typeSubCategoryId": 7, "status": 0, "source": "", "descr": "", "size": 1234,
        "finish": "2024-05-01T09:00:00.0+00:00", "duration": 0, "isPublic": false, "fileUrl": "",
        "createdOn": "1970-01-01T00:00:00.0+00:00", "updatedOn": "1970-01-01T00:00:00.0+00:00", "deleted": false,
        "id": "11111111-2222-4333-8444-555555555555", "ownerId": "o"})"));

    // Values of the wrong kind fall back to defaults without converting: a size of 12.5 gives 0
    // instead of 12, the text "yes" is not true, and an empty start is an invalid date. The sound
    // values beside them, 3000 and 4, are still read.
    Quorvane::EntityFileInfo const read = Quorvane::parseJsonEntityFileInfo(json(R"({"id": "f", "size": 12.5,
        "typeCategoryId": 3000, "isPublic": "yes", "start": "", "descr": null, "order": 4})"));
    EXPECT_EQ(read.size, 0);
    EXPECT_EQ(read.typeCategoryId, 3000);
    EXPECT_FALSE(read.isPublic);
    EXPECT_FALSE(read.start.isValid());
    EXPECT_TRUE(read.descr.isEmpty());
    EXPECT_EQ(read.order, 4);
    // With start set, its key is written and survives the round trip.
    file.start = utc(8);
    EXPECT_EQ(Quorvane::parseJsonEntityFileInfo(Quorvane::createJsonEntityFileInfo(file)).start, utc(8));
}

} // namespace
} // namespace pellwick::test
