// Applying the service's changes: local objects from cloud records, and a fresh client that
// receives the service's objects through a cycle.

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneJson.h"
#include "cloud/sync/QjStore.h"
#include "FakeQuorvaneService.h"
#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "support_CloudFixture.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using pellwick::test::CloudFolderTest;
using pellwick::test::FakeQuorvaneService;

class SyncApplyTest : public CloudFolderTest
{
protected:
    void SetUp() override
    {
        CloudFolderTest::SetUp();
        cloud = std::make_unique<FakeQuorvaneService>();
        Quorvane::Auth::instance().setConfiguration(cloud->configuration());
        Quorvane::Auth::instance().environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
        store = QjStore::getStore(QStringLiteral("u1"), QStringLiteral("h1"), nullptr);
    }

    void TearDown() override
    {
        store = nullptr;
        Quorvane::Auth::instance().logout();
        cloud.reset();
        CloudFolderTest::TearDown();
    }

    bool logIn()
    {
        cloud->acceptRefreshToken(QStringLiteral("saved-refresh-token"));
        QSignalSpy authenticated(&Quorvane::Auth::instance(), &Quorvane::Auth::authenticated);
        Quorvane::Auth::instance().login(QStringLiteral("saved-refresh-token"));
        return authenticated.wait(5000);
    }

    // Runs one cycle to its end; its result.
    SyncResult cycle()
    {
        QSignalSpy complete(store.data(), &QjStore::syncingComplete);
        if (!store->sync())
            return SYNC_RESULT_NONE;
        if (!QTest::qWaitFor([&] { return !complete.isEmpty(); }, 10000))
            return SYNC_RESULT_NONE;
        return complete.first().at(0).value<SyncResult>();
    }

    static QJsonObject diff(QString const& op, QString const& type, QString const& id, QJsonObject const& entity)
    {
        return QJsonObject{{QStringLiteral("op"), op}, {QStringLiteral("type"), type}, {QStringLiteral("id"), id},
            {QStringLiteral("entity"), entity}};
    }

    std::unique_ptr<FakeQuorvaneService> cloud;
    JyxReference<QjStore> store;
};

TEST_F(SyncApplyTest, LayoutSplitPointsMagnetsAndDelays)
{
    Location2D const start(51.0, -1.0);
    Location2D const middle(51.1, -1.1);
    struct Case
    {
        Location2D start, end;
        int expectedPoints;
    };
    Case const points[] = {
        {start, Location2D(51.2, -1.2), 3},
        {Location2D(0.0, 0.0), Location2D(51.2, -1.2), 2},
        {start, start, 2},
        {start, Location2D(0.0, -1.2), 2},
    };
    for (Case const& c : points) {
        Quorvane::Layout record;
        record.startPoint = c.start;
        record.endPoint = c.end;
        record.segments = {middle};
        LocationList const list = QjStore::splitPointsFromCloud(record);
        EXPECT_EQ(list.size(), c.expectedPoints);
        if (c.start.latitude != 0.0) {
            EXPECT_EQ(list.first(), start);
        }
    }

    JyxReference<Track> const track = store->newTrack();
    struct Magnets
    {
        int count, delay, expectedCount, expectedDelay;
        double seconds;
        qint64 expectedNs;
    };
    Magnets const magnets[] = {
        {0, 0, 1, 0, std::numeric_limits<double>::quiet_NaN(), 0},
        {4, 7, 4, 3, 0.25, 250000000},
        {4, 2, 4, 2, -1.0, 0},
    };
    for (Magnets const& m : magnets) {
        JyxReference<TrackLayout> const layout = track->newTrackLayout();
        Quorvane::Layout record;
        record.id = Quorvane::generateObjectId();
        record.magnetCount = m.count;
        record.magnetDelay = m.delay;
        record.irDelayTime = m.seconds;
        record.loopDelayTime = m.seconds;
        store->setLocalLayoutFromCloud(layout, record, track);
        EXPECT_EQ(layout->getMagnetCount(), m.expectedCount);
        EXPECT_EQ(layout->getMagnetDelay(), m.expectedDelay);
        EXPECT_EQ(layout->getIrDelayTime(), m.expectedNs);
        EXPECT_EQ(layout->getLoopDelayTime(), m.expectedNs);
    }
}

TEST_F(SyncApplyTest, SessionLaps)
{
    Quorvane::Session session;
    session.id = Quorvane::generateObjectId();
    session.durationNs = 90 * qint64(1000000000);
    JyxReference<::Run> const empty = store->newRun();
    store->setLocalSessionFromCloud(empty, session);
    ASSERT_EQ(empty->getLapCount(), 1);
    EXPECT_EQ(empty->getLaps().first()->getLapType(), Lap::OUT_LAP);
    EXPECT_EQ(empty->getLaps().first()->getSplitTimes(), (QList<qint64>{session.durationNs}));

    // More laps than a run may hold: the surplus goes to the last lap.
    session.laps.clear();
    for (int i = 0; i < 16385; ++i) {
        Quorvane::Lap lap;
        lap.durationNs = 1000 + i;
        session.laps.append(lap);
    }
    JyxReference<::Run> const full = store->newRun();
    pellwick::test::MessageCatcher messages; // the store says it creates fewer laps
    store->beginTransaction(QStringLiteral("test"), 1); // as the apply step runs it
    store->setLocalSessionFromCloud(full, session);
    store->commit(QStringLiteral("test"), 1);
    EXPECT_EQ(messages.problems().size(), 1);
    ASSERT_EQ(full->getLapCount(), 16384);
    EXPECT_EQ(full->getLaps().last()->getLapTime(), (1000 + 16383) + (1000 + 16384));
}

TEST_F(SyncApplyTest, FreshClientGetsTheServicesObjectsClean)
{
    ASSERT_TRUE(logIn());
    Quorvane::Vehicle vehicle;
    vehicle.id = Quorvane::generateObjectId();
    vehicle.name = QStringLiteral("Kart 7");
    Quorvane::Session session;
    session.id = Quorvane::generateObjectId();
    session.name = QStringLiteral("Morning");
    session.vehicleId = vehicle.id;
    session.driverName = QStringLiteral("Ada");
    for (int i = 0; i < 3; ++i) {
        Quorvane::Lap lap;
        lap.durationNs = qint64(60 + i) * 1000000000;
        lap.duration = (60 + i) * 1000.0;
        lap.order = i;
        session.laps.append(lap);
    }
    QJsonArray const answer{
        diff(QStringLiteral("add"), QStringLiteral("vehicle"), vehicle.id, Quorvane::createJsonVehicle(vehicle)),
        diff(QStringLiteral("add"), QStringLiteral("session"), session.id, Quorvane::createJsonSession(session, false)),
    };
    cloud->syncAnswer = QJsonDocument(answer).toJson();

    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    ASSERT_EQ(store->getRuns().size(), 1);
    JyxReference<::Run> const run = store->getRuns().first();
    EXPECT_EQ(run->getName(), QStringLiteral("Morning"));
    EXPECT_EQ(run->getLapCount(), 3);
    ASSERT_TRUE(run->getVehicle());
    EXPECT_EQ(run->getVehicle()->getName(), QStringLiteral("Kart 7"));
    ASSERT_TRUE(run->getDriver());
    EXPECT_EQ(run->getDriver()->getName(), QStringLiteral("Ada"));
    EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::CLEAN);
    EXPECT_EQ(run->getVehicle()->getDirtyFlag(), WithDirtyFlag::CLEAN);

    // The service now agrees: a second cycle makes one request and changes nothing.
    cloud->syncAnswer = QByteArrayLiteral("[]");
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    EXPECT_EQ(cloud->apiRequests("POST", QStringLiteral("synchro")).size(), 2);
    EXPECT_EQ(store->getRuns().size(), 1);
    EXPECT_EQ(store->getRuns().first()->getLapCount(), 3);
}

TEST_F(SyncApplyTest, DamagedEntityCreatesNothing)
{
    ASSERT_TRUE(logIn());
    QString const id = Quorvane::generateObjectId();
    Quorvane::Vehicle vehicle;
    vehicle.id = Quorvane::generateObjectId(); // another id than the diff's
    vehicle.name = QStringLiteral("Impostor");
    QJsonObject noId = Quorvane::createJsonVehicle(vehicle);
    noId.remove(QStringLiteral("id"));
    QJsonArray const answer{
        diff(QStringLiteral("add"), QStringLiteral("vehicle"), id, Quorvane::createJsonVehicle(vehicle)),
        diff(QStringLiteral("add"), QStringLiteral("vehicle"), id, noId),
    };
    cloud->syncAnswer = QJsonDocument(answer).toJson();
    EXPECT_EQ(cycle(), SYNC_RESULT_OBJECT_ERRORS);
    EXPECT_TRUE(store->getVehicles().isEmpty());
}

} // namespace

namespace {

TEST_F(SyncApplyTest, UploadErrorsSetReasonsResultsAndCounts)
{
    struct Case
    {
        int status;
        QByteArray body;
        QString reason;
        SyncResult result;
        int count; // failed-upload count afterwards
    };
    Case const cases[] = {
        {400, R"({"Code":2001,"Message":"FK_Sessions_Users_DriverId"})", QStringLiteral("Driver is not uploaded"),
            SYNC_RESULT_OBJECT_ERRORS, 1},
        {400, "not json", QStringLiteral("Unknown error code: 400"), SYNC_RESULT_OBJECT_ERRORS, 1},
        {412, QByteArray(), QStringLiteral("Changed while syncing. Please sync again."), SYNC_RESULT_OBJECT_ERRORS, 1},
        // A server error or a dropped connection says nothing about the object: no count.
        {500, QByteArray(), QStringLiteral("Unknown error code: 500"), SYNC_RESULT_FAILED, 0},
        {0, QByteArray(), QStringLiteral("Unknown error code: 0"), SYNC_RESULT_FAILED, 0},
    };
    for (Case const& c : cases) {
        store = nullptr;
        store = QjStore::getStore(QStringLiteral("u%1").arg(c.status) + QString::number(c.body.size()), QStringLiteral("h"), nullptr);
        JyxReference<::Run> const run = store->newRun();
        QjStore::setQjRowVersion(run.data(), QStringLiteral("AAAA"));
        QString const id = QjStore::getOrGenerateQjId(run.data());
        pellwick::test::MessageCatcher messages; // the application's log names the failed upload
        store->handleUploadError(id, run, JyxOAuth::Error(c.status, c.status ? 302 : 2, QStringLiteral("failed"), c.body));
        EXPECT_EQ(messages.problems().size(), 1);
        EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::UNSYNCABLE) << c.status;
        EXPECT_EQ(run->getUnsyncableReason(), c.reason) << c.status;
        EXPECT_EQ(run->getUnsyncableCount(), c.count) << c.status;
        EXPECT_EQ(store->getSyncResult(), c.result) << c.status;
        EXPECT_EQ(QjStore::getQjRowVersion(run.data()), c.status == 412 ? QString() : QStringLiteral("AAAA"));
        EXPECT_EQ(store->getSyncFailReasons().contains(QjStore::SYNC_FAIL_CHANGED_WHILE_SYNCING), c.status == 412);
    }
}

} // namespace
