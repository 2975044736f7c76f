// Applying the service's changes: local objects from cloud records, and a fresh client that
// receives the service's objects through a cycle.

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneJson.h"
#include "cloud/sync/QjStore.h"
#include "FakeQuorvaneService.h"
#include "model/entities/Driver.h"
#include "model/entities/Invitation.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Share.h"
#include "model/entities/Team.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "store/engine/SqliteStore.h"
#include "support_SyncFixture.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

using pellwick::test::CloudStoreTest;
using pellwick::test::FakeQuorvaneService;

// Feeds service records to a store and checks the local objects, their dirty flags, row versions
// and failure counts. Several tests put a JSON reply into the fake service, run a cycle and
// compare its result, the store's content and at times the sync log. Others skip the network and
// call the store's conversion or error functions, or emit the client's upload signals themselves.
// The store and the fake service come from the base fixture, and a test that runs a cycle logs in
// first. Some tests replace the fixture's store with one of another user for each case, so that no
// state carries over.
class SyncApplyTest : public CloudStoreTest
{
protected:
    // Builds one entry of the service's reply. The id is given apart from the entity, which lets a
    // test make the two disagree.
    static QJsonObject diff(QString const& op, QString const& type, QString const& id, QJsonObject const& entity)
    {
        return QJsonObject{{QStringLiteral("op"), op}, {QStringLiteral("type"), type}, {QStringLiteral("id"), id},
            {QStringLiteral("entity"), entity}};
    }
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
    // The full list is start, the one segment point and end, so three points. A start at 0,0 is
    // left out, an end equal to the start is not repeated, and an end whose latitude alone is 0 is
    // dropped as well; each of these leaves two.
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
        // In the case whose start is at latitude 0 that point is not in the list, so there is no
        // start to expect in first place.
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
    // A count of 0 becomes 1. The delay is held below the count: 7 with four magnets becomes 3,
    // while 2 stays. Seconds turn into nanoseconds, 0.25 giving 250000000. NaN and negative times
    // become 0; converting NaN straight to an integer would be undefined behaviour.
    Magnets const magnets[] = {
        {0, 0, 1, 0, std::numeric_limits<double>::quiet_NaN(), 0},
        {4, 7, 4, 3, 0.25, 250000000},
        {4, 2, 4, 2, -1.0, 0},
    };
    for (Magnets const& m : magnets) {
        // Each case gets a new layout, so a value left by the case before cannot make a check
        // pass.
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
    // The qint64 factor is needed: 90 times 1000000000 is 90000000000, which does not fit a 32-bit
    // int.
    session.durationNs = 90 * qint64(1000000000);
    JyxReference<::Run> const empty = store->newRun();
    store->setLocalSessionFromCloud(empty, session);
    // A session without laps still gives the run one lap, an out lap whose only split is the whole
    // session time.
    ASSERT_EQ(empty->getLapCount(), 1);
    EXPECT_EQ(empty->getLaps().first()->getLapType(), Lap::OUT_LAP);
    EXPECT_EQ(empty->getLaps().first()->getSplitTimes(), (QList<qint64>{session.durationNs}));

    // More laps than a run may hold: the surplus goes to the last lap.
    session.laps.clear();
    // One lap more than the 16384 a run takes. The times differ from lap to lap, 1000 up to 17384,
    // so the sum checked at the end shows which laps were joined.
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
    // Lap index 16383 lasts 17383 and takes over the 17384 of the surplus lap, 34767 together, so
    // no time is lost.
    EXPECT_EQ(full->getLaps().last()->getLapTime(), (1000 + 16383) + (1000 + 16384));
}

TEST_F(SyncApplyTest, FreshClientGetsEveryKindOfTheServiceClean)
{
    ASSERT_TRUE(logIn());
    // This user serves three ends: it becomes a driver, owns the team and drives the first
    // session. The checks below expect all three to lead to the same local driver.
    QJsonObject const owner{{QStringLiteral("id"), Quorvane::generateObjectId()}, {QStringLiteral("handle"), QStringLiteral("ada")},
        {QStringLiteral("firstName"), QStringLiteral("Ada")}, {QStringLiteral("lastName"), QStringLiteral("Byron")},
        {QStringLiteral("rowVersion"), QStringLiteral("AAAAAAAAB9E=")}};
    QString const ownerId = owner.value(QStringLiteral("id")).toString();
    QJsonObject const teammate{{QStringLiteral("id"), Quorvane::generateObjectId()}, {QStringLiteral("handle"), QStringLiteral("bo")},
        {QStringLiteral("firstName"), QStringLiteral("Bo")}};
    Quorvane::Team team;
    team.id = Quorvane::generateObjectId();
    team.ownerId = ownerId;
    team.name = QStringLiteral("Blue");
    Quorvane::Track track;
    track.id = Quorvane::generateObjectId();
    track.name = QStringLiteral("Hillside");
    Quorvane::Layout layout;
    layout.id = Quorvane::generateObjectId();
    layout.trackId = track.id;
    layout.name = QStringLiteral("Full");
    layout.startPoint = Location2D(51.0, -1.0);
    layout.segments = {Location2D(51.001, -1.001)};
    layout.receiverType = TrackReceiver::GPS;
    Quorvane::Vehicle vehicle;
    vehicle.id = Quorvane::generateObjectId();
    vehicle.name = QStringLiteral("Kart 7");

    // One session names its driver, vehicle and layout by id, the other its driver and vehicle
    // by name only.
    Quorvane::Session byId;
    byId.id = Quorvane::generateObjectId();
    byId.name = QStringLiteral("Morning");
    byId.driverId = ownerId;
    byId.vehicleId = vehicle.id;
    byId.layoutId = layout.id;
    byId.rowVersion = QStringLiteral("AAAAAAAAC00=");
    // Laps of 60, 61 and 62 seconds. Each time is given twice, in durationNs as nanoseconds and in
    // duration as milliseconds, and both must describe the same lap.
    for (int i = 0; i < 3; ++i) {
        Quorvane::Lap lap;
        lap.durationNs = qint64(60 + i) * 1000000000;
        lap.duration = (60 + i) * 1000.0;
        lap.order = i;
        byId.laps.append(lap);
    }
    // The copy also takes over laps and row version. It needs an id of its own, or both records
    // would mean one session, and the ids of driver, vehicle and layout are cleared so that only
    // the names are left to go by. With its last lap removed it has two, which tells it from the
    // first session's three.
    Quorvane::Session byName = byId;
    byName.id = Quorvane::generateObjectId();
    byName.name = QStringLiteral("Evening");
    byName.driverId.clear();
    byName.driverName = QStringLiteral("Guest driver");
    byName.vehicleId.clear();
    byName.vehicleName = QStringLiteral("Hire kart");
    byName.layoutId.clear();
    byName.laps.removeLast();

    // Both shares are of a session; only the kind of destination differs, a team for one and a
    // user for the other.
    auto share = [](QString const& run, QString const& kind, QString const& destination) {
        return QJsonObject{{QStringLiteral("id"), Quorvane::generateObjectId()}, {QStringLiteral("sharedEntityType"), QStringLiteral("session")},
            {QStringLiteral("sharedEntityId"), run}, {QStringLiteral("destinationEntityType"), kind},
            {QStringLiteral("destinationEntityId"), destination}};
    };
    QJsonObject const toTeam = share(byId.id, QStringLiteral("team"), team.id);
    QJsonObject const toUser = share(byName.id, QStringLiteral("user"), teammate.value(QStringLiteral("id")).toString());
    auto const id = [](QJsonObject const& entity) { return entity.value(QStringLiteral("id")).toString(); };
    // Children come before their parents in the reply: the apply step orders the kinds itself.
    QJsonArray const answer{
        diff(QStringLiteral("add"), QStringLiteral("share"), id(toTeam), toTeam),
        diff(QStringLiteral("add"), QStringLiteral("share"), id(toUser), toUser),
        diff(QStringLiteral("add"), QStringLiteral("session"), byId.id, Quorvane::createJsonSession(byId, false)),
        diff(QStringLiteral("add"), QStringLiteral("session"), byName.id, Quorvane::createJsonSession(byName, false)),
        diff(QStringLiteral("add"), QStringLiteral("layout"), layout.id, Quorvane::createJsonLayout(layout)),
        diff(QStringLiteral("add"), QStringLiteral("vehicle"), vehicle.id, Quorvane::createJsonVehicle(vehicle)),
        diff(QStringLiteral("add"), QStringLiteral("track"), track.id, Quorvane::createJsonTrack(track)),
        diff(QStringLiteral("add"), QStringLiteral("team"), team.id, Quorvane::createJsonTeam(team)),
        diff(QStringLiteral("add"), QStringLiteral("user"), ownerId, owner),
        diff(QStringLiteral("add"), QStringLiteral("user"), id(teammate), teammate),
    };
    // The fake service hands out this text as its reply to the synchronisation request of the
    // cycle.
    cloud->syncAnswer = QJsonDocument(answer).toJson();
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);

    // Local objects are looked up by the cloud id kept in their properties, as the client's own
    // ids say nothing of the service's.
    JyxReference<Driver> const ada = store->getDriverWithProperty(WithProperties::CLOUD_ID, ownerId);
    ASSERT_TRUE(ada);
    EXPECT_EQ(QjStore::getQjHandle(ada.data()), QStringLiteral("ada"));
    EXPECT_EQ(QjStore::getQjRowVersion(ada.data()), QStringLiteral("AAAAAAAAB9E="));
    ASSERT_EQ(store->getTeams().size(), 1);
    // The team arrived before its owner in the reply, so this reference holds only if the user was
    // applied first.
    EXPECT_EQ(store->getTeams().first()->getOwner(), ada);
    JyxReference<TrackLayout> const localLayout = store->getTrackLayoutWithProperty(WithProperties::CLOUD_ID, layout.id);
    ASSERT_TRUE(localLayout);
    ASSERT_TRUE(localLayout->getTrack());
    EXPECT_EQ(localLayout->getTrack()->getName(), QStringLiteral("Hillside"));
    EXPECT_EQ(localLayout->getStartFinishReceiver(), TrackReceiver::GPS);

    JyxReference<::Run> const morning = store->getRunWithProperty(WithProperties::CLOUD_ID, byId.id);
    ASSERT_TRUE(morning);
    // The session's driver id must resolve to the driver made from the user record and not to a
    // second one.
    EXPECT_EQ(morning->getDriver(), ada);
    ASSERT_TRUE(morning->getVehicle());
    EXPECT_EQ(QjStore::getQjId(morning->getVehicle().data()), vehicle.id);
    EXPECT_EQ(morning->getTrackLayout(), localLayout);
    EXPECT_EQ(morning->getLapCount(), 3);
    EXPECT_EQ(QjStore::getQjRowVersion(morning.data()), QStringLiteral("AAAAAAAAC00="));
    JyxReference<::Run> const evening = store->getRunWithProperty(WithProperties::CLOUD_ID, byName.id);
    ASSERT_TRUE(evening);
    ASSERT_TRUE(evening->getDriver());
    // No driver id came with this session, so the store made a driver from the name alone. The
    // same goes for its vehicle.
    EXPECT_EQ(evening->getDriver()->getName(), QStringLiteral("Guest driver"));
    ASSERT_TRUE(evening->getVehicle());
    EXPECT_EQ(evening->getVehicle()->getName(), QStringLiteral("Hire kart"));
    EXPECT_EQ(evening->getLapCount(), 2);
    EXPECT_EQ(store->getShares().size(), 2);

    // Everything the service sent is clean, so the next cycle sends it as it is.
    auto expectAllClean = [this](char const* when) {
        // The kinds are gathered as Syncable, the common base that carries the dirty flag, so that
        // one loop can check them.
        QList<JyxReference<Syncable>> objects;
        for (auto const& o : store->getDrivers())
            objects.append(o);
        for (auto const& o : store->getTeams())
            objects.append(o);
        for (auto const& o : store->getTracks())
            objects.append(o);
        for (auto const& o : store->getTrackLayouts())
            objects.append(o);
        for (auto const& o : store->getVehicles())
            objects.append(o);
        for (auto const& o : store->getRuns())
            objects.append(o);
        for (auto const& o : store->getShares())
            objects.append(o);
        // The count is returned so that the check cannot pass by finding nothing: if the cloud ids
        // were lost, each object would be skipped and no flag compared.
        int fromTheService = 0;
        for (JyxReference<Syncable> const& object : objects) {
            // The driver and vehicle a session names only by name are made here, without a cloud
            // id: they are this client's own.
            if (QjStore::getQjId(object.data()).isEmpty())
                continue;
            ++fromTheService;
            EXPECT_EQ(object->getDirtyFlag(), WithDirtyFlag::CLEAN) << when << " " << QjStore::getQjId(object.data()).toStdString();
        }
        return fromTheService;
    };
    int const count = expectAllClean("after the first cycle");
    EXPECT_EQ(count, 10); // 2 users, team, track, layout, vehicle, 2 sessions, 2 shares
    // Ada, Bo and the guest driver known only by name. The vehicles are Kart 7 and the hire kart.
    EXPECT_EQ(store->getDrivers().size(), 3);
    EXPECT_EQ(store->getVehicles().size(), 2);

    // The service now agrees: a second cycle makes one request; it notes once that the sessions
    // have no source files here to send. A third changes nothing.
    cloud->syncAnswer = QByteArrayLiteral("[]");
    // Taken after the first cycle, so the checks below count only the requests of the later ones:
    // one more after the second cycle, two more after the third.
    int const requestsBefore = cloud->server().log().size();
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    EXPECT_EQ(cloud->server().log().size(), requestsBefore + 1);
    EXPECT_EQ(cloud->apiRequests("POST", QStringLiteral("synchro")).size(), 2);
    // The spy starts after the second cycle, so it watches the third alone.
    QSignalSpy changes(store.data(), &QjStore::storeChanged);
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    EXPECT_EQ(cloud->server().log().size(), requestsBefore + 2);
    EXPECT_TRUE(changes.isEmpty());
    // The same count as after the first cycle shows that no object of the service was lost,
    // doubled or stripped of its id.
    EXPECT_EQ(expectAllClean("after the third cycle"), count);
    EXPECT_EQ(store->getRunWithProperty(WithProperties::CLOUD_ID, byId.id)->getLapCount(), 3);
}

TEST_F(SyncApplyTest, DamagedEntityCreatesNothing)
{
    ASSERT_TRUE(logIn());
    QString const id = Quorvane::generateObjectId();
    Quorvane::Vehicle vehicle;
    vehicle.id = Quorvane::generateObjectId(); // another id than the diff's
    vehicle.name = QStringLiteral("Impostor");
    // Two further ways to damage the same vehicle: its id missing, and its id a number where the
    // service sends text.
    QJsonObject noId = Quorvane::createJsonVehicle(vehicle);
    noId.remove(QStringLiteral("id"));
    QJsonObject numberId = Quorvane::createJsonVehicle(vehicle);
    numberId.insert(QStringLiteral("id"), 42);
    // All four entries carry a well-formed diff id, so the fault lies in the entity alone. If one
    // of them were applied, a vehicle would appear in the store.
    QJsonArray const answer{
        diff(QStringLiteral("add"), QStringLiteral("vehicle"), id, Quorvane::createJsonVehicle(vehicle)),
        diff(QStringLiteral("add"), QStringLiteral("vehicle"), id, noId),
        diff(QStringLiteral("add"), QStringLiteral("vehicle"), id, numberId),
        // The entity is not an object at all.
        QJsonObject{{QStringLiteral("op"), QStringLiteral("add")}, {QStringLiteral("type"), QStringLiteral("vehicle")},
            {QStringLiteral("id"), id}, {QStringLiteral("entity"), QStringLiteral("Impostor")}},
    };
    cloud->syncAnswer = QJsonDocument(answer).toJson();
    // Damaged records count as errors of single objects. The cycle still runs to its end and does
    // not report a failure as a whole.
    EXPECT_EQ(cycle(), SYNC_RESULT_OBJECT_ERRORS);
    EXPECT_TRUE(store->getVehicles().isEmpty());

    // Nor is an object of this client overwritten by a record carrying its id under another diff.
    JyxReference<Vehicle> const local = store->newVehicle();
    local->setName(QStringLiteral("Mine"));
    // Gives the local vehicle a cloud id, which the record below then carries while its diff names
    // a fresh one. Looking the object up by the record's id would find this vehicle and rename it.
    QString const localId = QjStore::getOrGenerateQjId(local.data());
    vehicle.id = localId;
    vehicle.name = QStringLiteral("Overwritten");
    cloud->syncAnswer = QJsonDocument(QJsonArray{diff(QStringLiteral("update"), QStringLiteral("vehicle"),
        Quorvane::generateObjectId(), Quorvane::createJsonVehicle(vehicle))}).toJson();
    EXPECT_EQ(cycle(), SYNC_RESULT_OBJECT_ERRORS);
    EXPECT_EQ(local->getName(), QStringLiteral("Mine"));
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
    // The key name in the message of the first body is turned into a reason a user can read. A
    // body that is not JSON falls back to the bare status. The 4xx cases raise the failure count
    // to 1, the others leave it at 0.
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
        // Lets go of the previous case's store before the next one is opened.
        store = nullptr;
        // Status and body size make up the user id, so each case has a store of its own. The two
        // cases with status 400 differ by the size: "not json" has 8 bytes and gives u4008. In a
        // shared store the result and the fail reasons of one case could show up in the next.
        store = QjStore::getStore(QStringLiteral("u%1").arg(c.status) + QString::number(c.body.size()), QStringLiteral("h"), nullptr);
        JyxReference<::Run> const run = store->newRun();
        // A known row version, set so that the check below can tell whether the error dropped or
        // kept it.
        QjStore::setQjRowVersion(run.data(), QStringLiteral("AAAA"));
        QString const id = QjStore::getOrGenerateQjId(run.data());
        pellwick::test::MessageCatcher messages; // the application's log names the failed upload
        // The handler is called directly, without a request. The run is unsyncable after each of
        // the errors, also after those that do not count against it.
        store->handleUploadError(id, run, JyxOAuth::Error(c.status, c.status ? 302 : 2, QStringLiteral("failed"), c.body));
        EXPECT_EQ(messages.problems().size(), 1);
        EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::UNSYNCABLE) << c.status;
        EXPECT_EQ(run->getUnsyncableReason(), c.reason) << c.status;
        EXPECT_EQ(run->getUnsyncableCount(), c.count) << c.status;
        EXPECT_EQ(store->getSyncResult(), c.result) << c.status;
        // Only status 412, which says the object changed on the service, drops the row version and
        // adds the matching fail reason. The other errors leave "AAAA" in place.
        EXPECT_EQ(QjStore::getQjRowVersion(run.data()), c.status == 412 ? QString() : QStringLiteral("AAAA"));
        EXPECT_EQ(store->getSyncFailReasons().contains(QjStore::SYNC_FAIL_CHANGED_WHILE_SYNCING), c.status == 412);
    }
}

} // namespace

namespace {

TEST_F(SyncApplyTest, RecordsTheClientLeavesOut)
{
    ASSERT_TRUE(logIn());
    Quorvane::Track track;
    track.id = Quorvane::generateObjectId();
    Quorvane::Layout noTrack;
    noTrack.id = Quorvane::generateObjectId();
    Quorvane::Layout unknownTrack = noTrack;
    unknownTrack.id = Quorvane::generateObjectId();
    // Names a track that is neither in the reply nor in the store. The other layout names none at
    // all. Neither can be attached, so neither may be created.
    unknownTrack.trackId = Quorvane::generateObjectId();
    // The store knows this fixed id and makes no driver from its user record.
    QString const manager = QStringLiteral("00000000-0000-0000-0000-000000000001");
    QJsonArray const answer{
        diff(QStringLiteral("add"), QStringLiteral("user"), manager,
            QJsonObject{{QStringLiteral("id"), manager}, {QStringLiteral("firstName"), QStringLiteral("Tracks")}}),
        diff(QStringLiteral("add"), QStringLiteral("layout"), noTrack.id, Quorvane::createJsonLayout(noTrack)),
        diff(QStringLiteral("add"), QStringLiteral("layout"), unknownTrack.id, Quorvane::createJsonLayout(unknownTrack)),
    };
    cloud->syncAnswer = QJsonDocument(answer).toJson();
    // Leaving these records out is no error, so the cycle still succeeds.
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    EXPECT_TRUE(store->getDrivers().isEmpty());
    EXPECT_TRUE(store->getTrackLayouts().isEmpty());
    // Empty lists alone would also fit a reply that was never looked at. The log lines show that
    // the records were met and passed over.
    QString const log = takeSyncLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Ignoring track manager user."))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("The track for a layout we're trying to add doesn't exist")));

    // A vehicle whose upload failed three times is left out of the cycles: the service asking for
    // it meets an object that is not processing. A sync that resets the counts takes it up again.
    JyxReference<Vehicle> const vehicle = store->newVehicle();
    vehicle->setName(QStringLiteral("Refused three times"));
    QString const id = QjStore::getOrGenerateQjId(vehicle.data());
    // Reaches the limit by hand, without three failing uploads. The flag is set as well, because a
    // real failure leaves both behind.
    for (int i = 0; i < 3; ++i)
        vehicle->incrementUnsyncableCount();
    vehicle->setDirtyFlag(WithDirtyFlag::UNSYNCABLE);
    // A "post" entry has no entity: with it the service asks the client to upload the object of
    // this id.
    cloud->syncAnswer = QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("op"), QStringLiteral("post")},
        {QStringLiteral("type"), QStringLiteral("vehicle")}, {QStringLiteral("id"), id}}}).toJson();
    EXPECT_EQ(cycle(), SYNC_RESULT_OBJECT_ERRORS);
    // The whole set is compared, so a further fail reason would break the test too.
    EXPECT_EQ(store->getSyncFailReasons(), QSet<QjStore::SyncFailReason>{QjStore::SYNC_FAIL_OBJECT_NOT_PROCESSING});
    EXPECT_EQ(vehicle->getDirtyFlag(), WithDirtyFlag::UNSYNCABLE);
    EXPECT_EQ(vehicle->getUnsyncableCount(), 3);

    // Created before the sync starts, so the completion signal cannot be missed.
    QSignalSpy complete(store.data(), &QjStore::syncingComplete);
    // The argument is what resets the failure counts. With the count back at 0 the vehicle takes
    // part again, is uploaded and ends up clean, and the service's record carries its name.
    ASSERT_TRUE(store->sync(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !complete.isEmpty(); }, 10000));
    EXPECT_EQ(vehicle->getUnsyncableCount(), 0);
    EXPECT_EQ(complete.first().at(0).value<SyncResult>(), SYNC_RESULT_SUCCESS);
    EXPECT_EQ(vehicle->getDirtyFlag(), WithDirtyFlag::CLEAN);
    EXPECT_EQ(cloud->records(QStringLiteral("vehicle")).value(id).value(QStringLiteral("name")).toString(),
        QStringLiteral("Refused three times"));
}

// An invitation goes once: taken, it is removed here; refused, it stays for a later cycle. The
// service takes an invitation of someone, of a kind of recipient it knows, to a session it holds.
TEST_F(SyncApplyTest, AnInvitationIsSentOnceOrKept)
{
    ASSERT_TRUE(logIn());
    JyxReference<::Run> const run = store->newRun();
    // The run's cloud id is the session id an invitation refers to. It is fixed before the first
    // case, so the fake service can hold or lack a record of it.
    QString const session = QjStore::getOrGenerateQjId(run.data());
    struct Case
    {
        char const* name;
        QString recipient, recipientType;
        bool sessionHeld;
    };
    // Each case breaks one condition and meets the other two: no recipient, a recipient kind the
    // service does not know, or a session it does not hold.
    for (Case const& c : {Case{"nobody", QString(), QStringLiteral("user"), true},
             Case{"an unknown kind of recipient", QStringLiteral("@friend"), QStringLiteral("crew"), true},
             Case{"a session the service does not hold", QStringLiteral("@friend"), QStringLiteral("user"), false}}) {
        SCOPED_TRACE(c.name);
        if (c.sessionHeld)
            cloud->holdRecord(QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), session}});
        JyxReference<Invitation> const invitation = run->inviteToShare(session, c.recipient, c.recipientType, QStringLiteral("Join us"));
        EXPECT_EQ(cycle(), SYNC_RESULT_OBJECT_ERRORS);
        ASSERT_EQ(store->getInvitations().size(), 1);
        EXPECT_EQ(store->getInvitations().first()->getMessage(), QStringLiteral("Join us"));
        // The flag stays MODIFIED, so the refused invitation is still due for a later cycle.
        EXPECT_EQ(invitation->getDirtyFlag(), WithDirtyFlag::MODIFIED);
        EXPECT_TRUE(cloud->records(QStringLiteral("invitation")).isEmpty());
        // The next case expects exactly one invitation in the store, so this one has to go.
        invitation->remove();
        if (c.sessionHeld)
            cloud->deleteRecord(QStringLiteral("session"), session); // the next case's service holds none
    }

    // Refused while the service does not hold the session; taken once it does, and not sent again.
    cloud->holdRecord(QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), session}});
    run->inviteToShare(session, QStringLiteral("@friend"), QStringLiteral("user"), QStringLiteral("Join us"));
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    EXPECT_TRUE(store->getInvitations().isEmpty());
    QMap<QString, QJsonObject> const sent = cloud->records(QStringLiteral("invitation"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value(QStringLiteral("message")).toString(), QStringLiteral("Join us"));
    EXPECT_EQ(sent.first().value(QStringLiteral("recipientSpec")).toString(), QStringLiteral("@friend"));
    EXPECT_EQ(sent.first().value(QStringLiteral("targetSpec")).toString(), session);
    // Refused attempts may be among the posts so far, hence the number is compared before and
    // after the next cycle and not with a fixed value.
    int const posted = cloud->apiRequests("POST", QStringLiteral("invitations")).size();
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    EXPECT_EQ(cloud->apiRequests("POST", QStringLiteral("invitations")).size(), posted);
}

// The upload step reports through the client's signals: each kind's finished upload takes the
// service's row version and marks the object clean; a failed one marks it unsyncable.
TEST_F(SyncApplyTest, FinishedAndFailedUploadsReachTheirObjects)
{
    // The client is one object for the whole process. Emitting its signals here takes the place of
    // real uploads, so the test needs neither a login nor a request.
    Quorvane::Auth& client = Quorvane::Auth::instance();
    JyxReference<Track> const track = store->newTrack();
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    JyxReference<Vehicle> const vehicle = store->newVehicle();
    JyxReference<::Run> const run = store->newRun();
    // A fixed time well away from the present, so that the check on the update time cannot be met
    // by a local clock value.
    QDateTime const updated = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    struct Case
    {
        WithProperties* object;
        std::function<void(QString const&)> finish;
        std::function<void(QString const&, JyxOAuth::Error const&)> fail;
    };
    // Works for all four record types, which share these three fields. The record comes in by
    // value and goes back changed, ready to be emitted.
    auto record = [&](auto r, QString const& id) {
        r.id = id;
        r.rowVersion = QStringLiteral("AAAAAAAAD0E=");
        r.updatedOn = updated;
        return r;
    };
    Case const cases[] = {
        {track.data(), [&](QString const& id) { emit client.trackUploadFinished(record(Quorvane::Track(), id)); },
            [&](QString const& id, JyxOAuth::Error const& e) { emit client.trackUploadError(id, e); }},
        {layout.data(), [&](QString const& id) { emit client.layoutUploadFinished(record(Quorvane::Layout(), id)); },
            [&](QString const& id, JyxOAuth::Error const& e) { emit client.layoutUploadError(id, e); }},
        {vehicle.data(), [&](QString const& id) { emit client.vehicleUploadFinished(record(Quorvane::Vehicle(), id)); },
            [&](QString const& id, JyxOAuth::Error const& e) { emit client.vehicleUploadError(id, e); }},
        {run.data(), [&](QString const& id) { emit client.sessionUploadFinished(record(Quorvane::Session(), id)); },
            [&](QString const& id, JyxOAuth::Error const& e) { emit client.sessionUploadError(id, e); }},
    };
    for (Case const& c : cases) {
        // The case holds the object by its property side, which the id functions take. The dirty
        // flag belongs to Syncable, and the cast crosses over to it within the same object.
        auto* syncable = dynamic_cast<Syncable*>(c.object);
        ASSERT_TRUE(syncable);
        QString const id = QjStore::getOrGenerateQjId(c.object);
        {
            // The catcher lives only in this block, so it covers the failed upload and not the
            // finished one after it.
            pellwick::test::MessageCatcher messages; // the application's log names the failed upload
            c.fail(id, JyxOAuth::Error(400, 302, QStringLiteral("refused"), QByteArray()));
            EXPECT_EQ(messages.problems().size(), 1);
        }
        EXPECT_EQ(syncable->getDirtyFlag(), WithDirtyFlag::UNSYNCABLE) << id.toStdString();
        EXPECT_EQ(syncable->getUnsyncableCount(), 1);
        // Takes the object out of the failed state and marks it as being uploaded. The CLEAN
        // awaited below can then only come from the finished signal.
        syncable->setDirtyFlag(WithDirtyFlag::PROCESSING);
        c.finish(id);
        // Tracks and layouts arrive queued.
        EXPECT_TRUE(QTest::qWaitFor([&] { return syncable->getDirtyFlag() == WithDirtyFlag::CLEAN; }, 2000))
            << id.toStdString();
        EXPECT_EQ(QjStore::getQjRowVersion(c.object), QStringLiteral("AAAAAAAAD0E="));
        EXPECT_EQ(syncable->getUpdatedOn(), updated);
    }
}

} // namespace

namespace {

// A store that fails while the reply is applied: the cycle fails once, without the final pass,
// and nothing of the reply stays.
TEST_F(SyncApplyTest, AFailingApplyStepFailsTheCycleOnce)
{
    ASSERT_TRUE(logIn());
    struct Case
    {
        // Labels the case and also selects the log line expected at the end.
        char const* what;
        QString table; // hidden from the store once the reply is in, until the cycle has ended
        WithDirtyFlag::DirtyFlag localFlag; // of the run the reply does not name
    };
    // No final pass: what the cycle marked stays marked for the next one, unless the first step
    // (the objects the reply does not name) went through.
    Case const cases[] = {
        {"CleanObjects", SqliteStore::PROPERTY_TABLE_NAMES.at(Store::RUN), WithDirtyFlag::PROCESSING},
        {"SqliteLap::download", QStringLiteral("laps"), WithDirtyFlag::CLEAN},
    };
    // Numbers the users, so each case works on a new store whose tables are whole.
    int user = 0;
    for (Case const& c : cases) {
        QString const userId = QStringLiteral("failing%1").arg(++user);
        store = QjStore::getStore(userId, QStringLiteral("h"), nullptr);
        // The reply does not mention this run. Its flag afterwards tells how far the cycle got:
        // PROCESSING if marking the unnamed objects failed, CLEAN if that step was through and
        // only the later one failed.
        JyxReference<::Run> const local = store->newRun();
        local->setName(QStringLiteral("local"));
        Quorvane::Session session;
        session.id = Quorvane::generateObjectId();
        session.name = QStringLiteral("from the service");
        // The session needs a lap. Without one to write, hiding the laps table might not disturb
        // the apply step.
        Quorvane::Lap lap;
        lap.durationNs = 61000000000;
        session.laps = {lap};
        cloud->syncAnswer = QJsonDocument(QJsonArray{diff(QStringLiteral("add"), QStringLiteral("session"), session.id,
            Quorvane::createJsonSession(session, false))}).toJson();

        // Under another name the table is missing for the store's statements, yet its rows remain
        // and it can be renamed back.
        QString const statement = QStringLiteral("ALTER TABLE %1 RENAME TO hidden").arg(c.table);
        // The SQL has to run on the SQLite store beneath the cloud store, as exec belongs to that
        // type.
        JyxReference<SqliteStore> const inner = store->getInnerStore().dynamicCast<SqliteStore>();
        ASSERT_TRUE(inner);
        // Connected without a context object, so the lambda runs directly inside the emit. The
        // table is therefore gone before the store goes on from this state to apply the reply.
        QMetaObject::Connection const sabotage = QObject::connect(store.data(), &QjStore::syncStateChanged, [inner, statement](QjStore::SyncState state) {
            if (state == QjStore::SYNC_STATE_PROCESSING_RESPONSE)
                inner->exec(statement);
        });
        QSignalSpy complete(store.data(), &QjStore::syncingComplete);
        {
            pellwick::test::MessageCatcher messages; // the store reports the failed statements
            // Started here and not through cycle(), since the table has to be put back before
            // anything is checked and the completion signals have to be counted.
            ASSERT_TRUE(store->sync()) << c.what;
            ASSERT_TRUE(QTest::qWaitFor([&] { return !complete.isEmpty(); }, 10000)) << c.what;
            // The table comes back only after the store has settled. Earlier, a late step could
            // find it again and succeed.
            ASSERT_TRUE(pellwick::test::settled(store.data())) << c.what;
            inner->exec(QStringLiteral("ALTER TABLE hidden RENAME TO %1").arg(c.table));
        }
        QObject::disconnect(sabotage);
        // Counted after settling, so a second completion for the same failure would be seen.
        ASSERT_EQ(complete.size(), 1) << c.what;
        EXPECT_EQ(complete.first().at(0).value<SyncResult>(), SYNC_RESULT_FAILED) << c.what;
        EXPECT_TRUE(takeSyncLog().contains(QLatin1String(c.what == QLatin1String("CleanObjects")
            ? "Couldn't mark the unchanged objects clean" : "Couldn't apply the changes of the service"))) << c.what;
        EXPECT_EQ(local->getDirtyFlag(), c.localFlag) << c.what;
        // An empty reference means no run with the session's id was found. The lookup needs the
        // run property table, which is why it follows the renaming back.
        EXPECT_EQ(store->getRunWithProperty(WithProperties::CLOUD_ID, session.id), JyxReference<::Run>()) << c.what;
        EXPECT_FALSE(store->isSyncing());
        store = nullptr;
    }
}

} // namespace
