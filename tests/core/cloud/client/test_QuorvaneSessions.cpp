// Sessions and laps: the JSON the client sends (against hand-written files), what it reads
// back, and the two upload requests.

#include "support_ClientFixture.h"

#include "QStringPrinter.h"
#include "TestSupport.h"

#include "cloud/client/QuorvaneJson.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QtTest/QTest>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace pellwick::test::quorvane_sessions_test {
namespace {

using Quorvane::Auth;

// Checks how sessions and their laps are written as JSON, how they are read back, and how they are
// uploaded. One sample session serves most tests; it also holds values that must not be sent, so
// that a field copied by mistake shows up. The writer is compared with stored files, the reader
// with the writer's output and with small hand-made objects. The upload test then runs both
// against the local service, and its steps depend on their order, since each goes on with the
// session and the handlers left by the one before.
QString const SESSION_ID = QStringLiteral("6f1d2c3b-4a5e-4f60-8a71-92b3c4d5e6f7");

QJsonObject goldenFile(QString const& name)
{
    QFile file(testDataPath(QStringLiteral("cloud/") + name));
    // A file that is missing or does not parse gives an empty object, so the caller's comparison
    // fails and nothing crashes.
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Two laps of 61,234.567891 and 59,999.5 ms from 10:00 at UTC+2; the laps' own order, session id
// and description are not what is sent.
Quorvane::Session practice()
{
    Quorvane::Session session;
    session.id = SESSION_ID;
    session.ownerId = QStringLiteral("0a1b2c3d-1111-4222-8333-944455556666");
    session.name = QStringLiteral("Morning practice");
    session.description = QStringLiteral("Dry track");
    session.start = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::OffsetFromUTC, 7200);
    // Not the finish that is sent: the writer adds the laps to the start, which gives 10:02:01.234
    // and not 11:00.
    session.finish = QDateTime(QDate(2024, 5, 1), QTime(11, 0), Qt::OffsetFromUTC, 7200);
    session.fastestLap = 59999.5;
    session.topSpeed = 31.25;
    session.lowSpeed = 12.5;
    session.avgSpeed = 22.75;
    session.distance = 2460.5;
    // The sum of the two laps in milliseconds: 61234.567891 + 59999.5.
    session.duration = 121234.067891;
    session.layoutId = QStringLiteral("11111111-2222-4333-8444-555555555555");
    session.trackName = QStringLiteral("Lonato");
    session.vehicleName = QStringLiteral("Kart 7");
    session.driverName = QStringLiteral("Ana Ruiz");
    session.driverIconURL = QStringLiteral("jyx://drivericons/Flags/es");
    session.createdOn = QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
    session.updatedOn = QDateTime(QDate(2024, 5, 1), QTime(8, 30, 0, 250), Qt::UTC);
    session.rowVersion = QStringLiteral("AAAAAAAAB9E=");
    session.visibility = 2;
    session.source = 3015;
    session.notes = {QStringLiteral("rain"), QStringLiteral("new tyres")};
    // This text does not survive: a session written and read back has the type "Session".
    session.type = QStringLiteral("whatever was read");
    session.checksum = QStringLiteral("not sent");

    Quorvane::Lap first;
    first.description = QStringLiteral("not sent");
    // The same length as the next line, in nanoseconds. The number does not fit into 32 bits.
    first.durationNs = 61234567891;
    first.duration = 61234.567891;
    // With 7 here and 3 in the second lap, sorting by these would swap the laps. The writer
    // numbers them 0 and 1 by their place in the list.
    first.order = 7;
    first.lapType = 1;
    first.topSpeed = 30.5;
    first.lowSpeed = 13;
    first.avgSpeed = 22.5;
    first.distance = 1230.25;
    first.sessionId = QStringLiteral("another session");
    // The copy keeps the distance of 1230.25, so both laps add up to the session's 2460.5.
    Quorvane::Lap second = first;
    second.durationNs = 59999500000;
    second.duration = 59999.5;
    second.order = 3;
    second.lapType = 0;
    second.topSpeed = 31.25;
    second.lowSpeed = 12.5;
    second.avgSpeed = 23;
    second.hidden = true;
    session.laps = {first, second};
    return session;
}

TEST(QuorvaneSessionJson, WrittenAsTheFilesSay)
{
    Quorvane::Session session = practice();
    EXPECT_EQ(Quorvane::createJsonSession(session, false), goldenFile(QStringLiteral("session-add.json")));

    // The update file is compared with an empty row version; the upload test below puts the
    // service's value into the object read from that file.
    session.rowVersion.clear();
    EXPECT_EQ(Quorvane::createJsonSession(session, true), goldenFile(QStringLiteral("session-update.json")));

    // Without a valid start no time is written; the laps still are, in order.
    session.start = QDateTime();
    QJsonObject const timeless = Quorvane::createJsonSession(session, false);
    EXPECT_FALSE(timeless.contains(QLatin1String("start")));
    EXPECT_FALSE(timeless.contains(QLatin1String("finish")));
    QJsonArray const laps = timeless.value(QLatin1String("laps")).toArray();
    // Stops the test here on a wrong count, since the loop reads both elements by index.
    ASSERT_EQ(laps.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(laps.at(i).toObject().contains(QLatin1String("start")));
        EXPECT_EQ(laps.at(i).toObject().value(QLatin1String("order")).toInt(), i);
    }
    // No laps: the finish is the start.
    session = practice();
    session.laps.clear();
    QJsonObject const lapless = Quorvane::createJsonSession(session, false);
    EXPECT_EQ(lapless.value(QLatin1String("finish")), lapless.value(QLatin1String("start")));
}

TEST(QuorvaneSessionJson, ReadLapsKeepEveryLapSortedByOrder)
{
    auto lap = [](QJsonValue order, double duration) {
        QJsonObject json{{"duration", duration}};
        // An undefined order leaves the key out, which is not the same as writing a null.
        if (!order.isUndefined())
            json.insert(QStringLiteral("order"), order);
        return json;
    };
    struct Case
    {
        char const* label;
        QJsonArray laps;
        // The durations serve as names for the laps. 20.0 and 21.0 share order 2 and must stay in
        // the given sequence, so the sort has to be stable and no lap may replace another.
        QList<double> durations;
    } const cases[] = {
        {"3, 1, 2", {lap(3, 3.0), lap(1, 1.0), lap(2, 2.0)}, {1.0, 2.0, 3.0}},
        {"a shared order keeps both, as given", {lap(2, 20.0), lap(1, 1.0), lap(2, 21.0)}, {1.0, 20.0, 21.0}},
        {"no order at all", {lap(QJsonValue::Undefined, 5.0), lap(QJsonValue::Undefined, 6.0)}, {5.0, 6.0}},
        {"not a list", {}, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        Quorvane::Session const read = Quorvane::parseJsonSession(QJsonObject{{"laps", c.laps}});
        QList<double> durations;
        for (Quorvane::Lap const& l : read.laps)
            durations.append(l.duration);
        EXPECT_EQ(durations, c.durations);
    }
}

TEST(QuorvaneSessionJson, ReadsWhatItWritesAndDefaults)
{
    Quorvane::Session const written = practice();
    Quorvane::Session const read = Quorvane::parseJsonSession(Quorvane::createJsonSession(written, false));
    EXPECT_EQ(read.id, written.id);
    EXPECT_EQ(read.start, written.start);
    // The laps last 121234.067891 ms, that is 2 min 1.234 s after 10:00. QDateTime holds whole
    // milliseconds, so the rest is missing here.
    EXPECT_EQ(read.finish, QDateTime(QDate(2024, 5, 1), QTime(10, 2, 1, 234), Qt::OffsetFromUTC, 7200));
    EXPECT_EQ(read.createdOn, written.createdOn);
    EXPECT_EQ(read.updatedOn, written.updatedOn);
    // The nanoseconds are not lost: 121234.067891 ms times 1,000,000.
    EXPECT_EQ(read.durationNs, 121234067891);
    EXPECT_EQ(read.notes, written.notes);
    EXPECT_EQ(read.type, QStringLiteral("Session"));
    EXPECT_EQ(read.visibility, 2);
    EXPECT_EQ(read.source, 3015);
    EXPECT_TRUE(read.trackName.isEmpty());
    ASSERT_EQ(read.laps.size(), 2);
    EXPECT_EQ(read.laps.at(0).durationNs, 61234567891);
    EXPECT_EQ(read.laps.at(1).durationNs, 59999500000);
    // A lap starts where the one before it ends: 10:00 plus 61.234 s.
    EXPECT_EQ(read.laps.at(1).start, QDateTime(QDate(2024, 5, 1), QTime(10, 1, 1, 234), Qt::OffsetFromUTC, 7200));
    // The sample laps name another session; what comes back is the id of the session that holds
    // them.
    EXPECT_EQ(read.laps.at(1).sessionId, SESSION_ID);
    EXPECT_TRUE(read.laps.at(1).hidden);

    // A value of the wrong type counts as missing, here a number for the name and the start and a
    // text for the visibility. Visibility then falls back to 1, and the absent source to 3000.
    Quorvane::Session const bare = Quorvane::parseJsonSession(
        QJsonObject{{"duration", 1234.5}, {"name", 7}, {"visibility", "public"}, {"start", 5}});
    EXPECT_EQ(bare.visibility, 1);
    EXPECT_EQ(bare.source, 3000);
    EXPECT_EQ(bare.durationNs, 1234500000);
    EXPECT_TRUE(bare.name.isEmpty());
    EXPECT_FALSE(bare.start.isValid());
}

using QuorvaneSessionUploads = CloudClientTest;

TEST_F(QuorvaneSessionUploads, AddPostsAndUpdatePutsTheSession)
{
    ASSERT_TRUE(logIn());
    // Both spies live through the whole test and their counts add up, so later steps look at the
    // last entry or compare with an earlier count.
    QSignalSpy finished(auth.get(), &Auth::sessionUploadFinished);
    QSignalSpy failed(auth.get(), &Auth::sessionUploadError);
    Quorvane::Session session = practice();
    auth->addSession(session);
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_EQ(cloud->apiRequests("POST", QStringLiteral("sessions")).size(), 1);
    // Parsed objects are compared, so neither the order of keys nor the spacing matters.
    EXPECT_EQ(QJsonDocument::fromJson(cloud->apiRequests("POST", QStringLiteral("sessions")).first().body).object(),
        goldenFile(QStringLiteral("session-add.json")));
    // The service's answer, read back.
    Quorvane::Session const answered = finished.first().first().value<Quorvane::Session>();
    // The session was sent with AAAAAAAAB9E= alone. The prefix shows that the signal carries the
    // service's answer and not the session passed in.
    EXPECT_EQ(answered.rowVersion, QStringLiteral("row-AAAAAAAAB9E="));
    EXPECT_EQ(answered.laps.size(), 2);
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("POSTing to /api/sessions with: {")));

    // An update carries the row version the service holds.
    session.rowVersion = answered.rowVersion;
    auth->updateSession(session);
    ASSERT_TRUE(finished.wait(30000));
    QList<LoopbackHttpsServer::Request> const puts = cloud->apiRequests("PUT", QStringLiteral("sessions/") + SESSION_ID);
    ASSERT_EQ(puts.size(), 1);
    QJsonObject update = goldenFile(QStringLiteral("session-update.json"));
    update.insert(QStringLiteral("rowVersion"), answered.rowVersion);
    EXPECT_EQ(QJsonDocument::fromJson(puts.first().body).object(), update);
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("PUTing to /api/sessions/") + SESSION_ID));

    // An update needs no owner; a failed one names the session.
    session.ownerId.clear();
    // Replaces the service's normal answer for each later update in this test, so the good update
    // has to come before it.
    cloud->handleApi("PUT", QStringLiteral("sessions/*"),
        [](LoopbackHttpsServer::Request const&) { return LoopbackHttpsServer::Response(412, "{\"code\":412}"); });
    auth->updateSession(session);
    ASSERT_TRUE(failed.wait(30000));
    EXPECT_EQ(failed.first().at(0).toString(), SESSION_ID);
    JyxOAuth::Error const error = failed.first().at(1).value<JyxOAuth::Error>();
    EXPECT_EQ(error.httpStatus, 412);
    // The body of a refused request is handed on unchanged, so the caller can read the service's
    // own code from it.
    EXPECT_EQ(error.body, QByteArray("{\"code\":412}"));

    // A 2xx body that is not a session record is an error that keeps the status: an empty
    // session would leave the caller waiting for its id.
    cloud->handleApi("POST", QStringLiteral("sessions"),
        [](LoopbackHttpsServer::Request const&) { return LoopbackHttpsServer::Response(201, "[1,2]"); });
    // The owner was cleared above. Without one the addition would be refused locally and never get
    // the 201.
    session.ownerId = QStringLiteral("owner");
    // The uploads above have already been counted, so the check is that this number does not grow.
    int const finishedBefore = finished.size();
    auth->addSession(session);
    ASSERT_TRUE(failed.wait(30000));
    EXPECT_EQ(finished.size(), finishedBefore);
    EXPECT_EQ(failed.last().at(1).value<JyxOAuth::Error>().httpStatus, 201);
    EXPECT_EQ(failed.last().at(1).value<JyxOAuth::Error>().body, QByteArray("[1,2]"));
}

} // namespace
} // namespace pellwick::test::quorvane_sessions_test
