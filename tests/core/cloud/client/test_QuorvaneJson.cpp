// The readers of layouts and handle rows, and optional references in what the client sends.

#include "support_CloudFixture.h"

#include "QStringPrinter.h"

#include "cloud/client/QuorvaneJson.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace pellwick::test {
namespace {

using QuorvaneJson = CloudFolderTest;

// Feeds JSON to the readers of layouts and handle rows and compares the fields they fill, then
// checks how an optional reference is put into an outgoing object. The helper turns a literal into
// an object; text that does not parse gives an empty one, so a slip in a test's JSON shows up as
// default values. The functions are called directly, without any request. What a reader reports
// about bad input is read from the sync log.
QJsonObject json(char const* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST_F(QuorvaneJson, LayoutWithEveryKey)
{
    Quorvane::Layout const layout = Quorvane::parseJsonLayout(json(R"({
        "id": "11111111-2222-4333-8444-555555555555", "ownerId": "o", "name": "Full circuit",
        "description": "clockwise", "createdOn": "2024-05-01T08:00:00.5+02:00", "updatedOn": "bad",
        "deleted": true, "rowVersion": "AAE=", "isClockwise": true, "maxAltitude": 210.5, "minAltitude": 190,
        "isOfficial": true, "startPointLat": 45.1, "startPointLong": 10.2, "endPointLat": 45.3, "endPointLong": 10.4,
        "surfaceType": 2, "typeTrackId": 3, "trackId": "t", "turnCount": 14, "magnetCount": 2, "magnetDelay": 150,
        "loopDelayTime": 0.25, "irDelayTime": 0.5, "receiverType": "GPS", "simulatorPlatform": 1,
        "thirdPartyId": "x-9", "startPointAngle": 12.5, "type": "ignored"})"));
    EXPECT_EQ(layout.id, QStringLiteral("11111111-2222-4333-8444-555555555555"));
    EXPECT_EQ(layout.name, QStringLiteral("Full circuit"));
    // 08:00:00.5 at +02:00 is 06:00:00.500 UTC.
    EXPECT_EQ(layout.createdOn, QDateTime(QDate(2024, 5, 1), QTime(6, 0, 0, 500), Qt::UTC));
    // A time that cannot be read leaves only its own field invalid; the rest of the record is
    // still filled.
    EXPECT_FALSE(layout.updatedOn.isValid());
    EXPECT_TRUE(layout.deleted && layout.isClockwise && layout.isOfficial);
    EXPECT_EQ(layout.maxAltitude, 210.5);
    // Two separate keys make one point, latitude first.
    EXPECT_EQ(layout.startPoint, Location2D(45.1, 10.2));
    EXPECT_EQ(layout.endPoint, Location2D(45.3, 10.4));
    EXPECT_EQ(layout.surfaceType, 2);
    EXPECT_EQ(layout.typeTrackId, 3);
    EXPECT_EQ(layout.turnCount, 14);
    EXPECT_EQ(layout.magnetCount, 2);
    EXPECT_EQ(layout.magnetDelay, 150);
    EXPECT_EQ(layout.loopDelayTime, 0.25);
    EXPECT_EQ(layout.irDelayTime, 0.5);
    EXPECT_EQ(layout.receiverType, TrackReceiver::GPS);
    EXPECT_EQ(layout.simulatorPlatform, 1);
    EXPECT_EQ(layout.thirdPartyId, QStringLiteral("x-9"));
    // The key read here is "startPointAngle" although the field is called startingPointAngle; the
    // next test covers the other spelling.
    EXPECT_EQ(layout.startingPointAngle, 12.5);
    // The record does carry a "type", but its text must not reach the field.
    EXPECT_TRUE(layout.type.isEmpty());
}

TEST_F(QuorvaneJson, LayoutDefaultsSegmentsAndReceivers)
{
    Quorvane::Layout const bare = Quorvane::parseJsonLayout(json(R"({"startingPointAngle": 9, "turnCount": 2.5})"));
    // A missing count means one magnet, not none.
    EXPECT_EQ(bare.magnetCount, 1);
    // The angle as this client writes it reads back; "startPointAngle" wins when both are there.
    EXPECT_EQ(bare.startingPointAngle, 9.0);
    EXPECT_EQ(Quorvane::parseJsonLayout(json(R"({"startingPointAngle": 9, "startPointAngle": 4})")).startingPointAngle, 4.0);
    // 2.5 is not a whole number. QJsonValue::toInt gives its default for such a value instead of
    // cutting it to 2.
    EXPECT_EQ(bare.turnCount, 0);
    EXPECT_EQ(bare.receiverType, TrackReceiver::UNKNOWN);
    // Missing keys are normal and must not be reported.
    EXPECT_TRUE(takeSyncLog().isEmpty());

    Quorvane::Layout const split
        = Quorvane::parseJsonLayout(json(R"({"segments": [{"lat": 1, "lon": 2}, {"lat": 3}, 5, {"lat": 4, "lon": 6}]})"));
    // A part needs both "lat" and "lon". Of the four, {"lat": 3} and 5 are left out, and the other
    // two keep their order.
    EXPECT_EQ(split.segments, (QList<Location2D>{Location2D(1, 2), Location2D(4, 6)}));
    QString const log = takeSyncLog();
    EXPECT_EQ(log.count(QStringLiteral("Unable to parse segments array part: ")), 2);
    // The part is quoted in the indented form of QJsonDocument, hence the line breaks and the four
    // spaces.
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to parse segments array part: {\n    \"lat\": 3\n}")));
    // The element that is not an object is quoted as an empty one.
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to parse segments array part: {\n}")));

    // Names are matched with their case: "gps" is as unknown as an empty text.
    struct Case
    {
        char const* text;
        TrackReceiver::Type type;
    } const receivers[] = {{"Magnet", TrackReceiver::MAGNET}, {"GPS", TrackReceiver::GPS}, {"IR", TrackReceiver::IR},
        {"Loop", TrackReceiver::LOOP}, {"gps", TrackReceiver::UNKNOWN}, {"", TrackReceiver::UNKNOWN}};
    for (Case const& c : receivers) {
        EXPECT_EQ(Quorvane::parseJsonLayout(QJsonObject{{"receiverType", QString::fromLatin1(c.text)}}).receiverType, c.type)
            << c.text;
    }
}

TEST_F(QuorvaneJson, HandleRowsAndOptionalReferences)
{
    Quorvane::HandleInfo const row = Quorvane::parseJsonHandleInfo(json(R"({"handle": "ana", "entityId": "e"})"));
    EXPECT_EQ(row.handle, QStringLiteral("ana"));
    EXPECT_EQ(row.entityId, QStringLiteral("e"));
    EXPECT_TRUE(row.type.isEmpty());

    // An empty reference is left out of an addition, but an update writes the fixed id of nines in
    // its place. An id that is set is written as it is in both.
    struct Case
    {
        char const* id;
        bool updating;
        char const* written; // null: no key
    } const cases[] = {
        {"abc", false, "abc"},
        {"abc", true, "abc"},
        {"", false, nullptr},
        {"", true, "99999999-9999-9999-9999-999999999999"},
    };
    for (Case const& c : cases) {
        QJsonObject object;
        Quorvane::addNullableId(object, QStringLiteral("layoutId"), QString::fromLatin1(c.id), c.updating);
        // Asking for the key is needed, since toString gives an empty text both for a missing key
        // and for an empty value.
        EXPECT_EQ(object.contains(QLatin1String("layoutId")), c.written != nullptr);
        if (c.written) {
            EXPECT_EQ(object.value(QLatin1String("layoutId")).toString(), QString::fromLatin1(c.written));
        }
    }
}

} // namespace
} // namespace pellwick::test
