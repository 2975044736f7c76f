// Uploads of the sync cycle against the fake cloud: cloud records made from local objects, the
// order and pace of the upload step, channel data and source files, and faults followed by a
// clean cycle.

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneValues.h"
#include "cloud/data/ChannelDataCodec.h"
#include "cloud/sync/QjStore.h"
#include "FakeQuorvaneService.h"
#include "model/entities/Driver.h"
#include "model/entities/Invitation.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/export/FolderArchive.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Data.h"
#include "support_SyncFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <limits>
#include <memory>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace sync_uploads_test {

namespace {

using pellwick::test::CloudStoreTest;
using pellwick::test::FakeQuorvaneService;

// Adds three things to the store fixture: a view of the requests of the last cycle, builders for
// runs with channel series and source folders, and a check that compares what the fake service
// holds with what the local run encodes to now.
class SyncUploadsTest : public CloudStoreTest
{
protected:
    // "METHOD /path" of every request after the last "synchro".
    QStringList requestsAfterSynchro() const
    {
        // The list is emptied at each synchro request, so after several cycles just the uploads of
        // the latest one remain. If no synchro was logged at all, the whole log is returned.
        QStringList requests;
        for (FakeQuorvaneService::Request const& request : cloud->server().log()) {
            QString const path = request.url.path();
            if (path == QLatin1String("/api/synchro"))
                requests.clear();
            else
                requests.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + path);
        }
        return requests;
    }

    // Samples lie 10 ms apart from time zero, with the value scale * i + 0.25. For example,
    // series(3, 2) gives 0.25, 2.25 and 4.25 at 0, 10 and 20 ms; zero samples give an empty
    // series.
    static QVector<Measurement> series(int samples, double scale)
    {
        QVector<Measurement> values;
        for (int i = 0; i < samples; ++i)
            values.append(Measurement(qint64(i) * 10 * TD_ONE_MSECOND, scale * i + 0.25));
        return values;
    }

    // A run of up to three channels whose source files lie in "ImportedFiles/<checksum>".
    JyxReference<::Run> newRun(QString const& checksum, int samples = 500, int channels = 3)
    {
        JyxReference<::Run> const run = store->newRun();
        run->setName(QStringLiteral("Saturday"));
        // The start time is fixed because it goes into the encoded channel data, see encoded().
        run->setStartTime(QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
        // The list bounds the channels argument: more than three would index past its end.
        QList<Channel::Type> const types{Channel::TYPE_RPM, Channel::TYPE_WATER_TEMPERATURE, Channel::TYPE_THROTTLE_POSITION};
        // Each channel gets its own scale, so the series differ and a blob stored under the wrong
        // channel would not compare equal.
        for (int i = 0; i < channels; ++i)
            run->newData(store->getChannelByType(types.at(i)), false)->setRawValues(series(samples, i + 1));
        // An empty checksum leaves the run without source files and creates no folder. The paths
        // are relative to the current directory.
        if (!checksum.isEmpty()) {
            run->setSourceFileChecksum(checksum);
            QDir().mkpath(QStringLiteral("ImportedFiles/%1/sub").arg(checksum));
            writeFile(QStringLiteral("ImportedFiles/%1/b.txt").arg(checksum), "second");
            writeFile(QStringLiteral("ImportedFiles/%1/A.log").arg(checksum), QByteArray(3000, 'a'));
            // The length is passed explicitly because the content starts with a zero byte, which
            // would otherwise end the string at once.
            writeFile(QStringLiteral("ImportedFiles/%1/sub/c.bin").arg(checksum), QByteArray("\x00\x01\x02", 3));
        }
        return run;
    }

    // Returns void because ASSERT_TRUE leaves the function with a plain return. The folder must
    // exist already; a failed open is recorded as a test failure, but the caller carries on.
    static void writeFile(QString const& path, QByteArray const& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Asks for the removed channels as well, so a series cannot escape the checks by being marked
    // as removed.
    QList<JyxReference<Data>> dataOf(JyxReference<::Run> const& run) const
    {
        QList<JyxReference<Data>> list;
        for (JyxReference<Channel> const& channel : run->getChannelsWithDataWithRemoved())
            list.append(run->getDataWithRemoved(channel));
        return list;
    }

    // The blob the service holds for a data object.
    QByteArray blobOf(JyxReference<::Run> const& run, JyxReference<Data> const& data) const
    {
        // The path is built from the ids of the run and the data object, so both need an id before
        // this is called.
        return cloud->blob(QStringLiteral("Sessions/%1/%2").arg(QjStore::getQjId(run.data()), QjStore::getQjId(data.data())));
    }

    // Encodes the values the data object holds at the time of the call. An edit made after an
    // upload therefore shows as a difference from blobOf().
    static QByteArray encoded(JyxReference<::Run> const& run, JyxReference<Data> const& data)
    {
        return ChannelDataCodec::measurementsToProtobuf(data->getRawValues(), data->getChannel()->getType(), run->getStartTime());
    }

    // Every channel of the run and its source files are on the service, as they are here.
    void expectAllUploaded(JyxReference<::Run> const& run, char const* when)
    {
        // A channel counts as uploaded when three things agree: the blob equals a fresh encoding,
        // the service's row version has been stored locally, and the dirty flag is clean.
        for (JyxReference<Data> const& data : dataOf(run)) {
            EXPECT_EQ(blobOf(run, data), encoded(run, data)) << when;
            EXPECT_FALSE(QjStore::getQjRowVersion(data.data()).isEmpty()) << when;
            EXPECT_EQ(data->getDirtyFlag(), WithDirtyFlag::CLEAN) << when;
        }
        EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::CLEAN) << when;
        EXPECT_TRUE(cloud->records(QStringLiteral("session")).contains(QjStore::getQjId(run.data()))) << when;
        QString const fileId = run->getProperty(WithProperties::SOURCE_FILES_ID).toString();
        QByteArray const archive = cloud->blob(QStringLiteral("Sessions/%1/%2").arg(QjStore::getQjId(run.data()), fileId));
        // A failed ASSERT here leaves this helper and not the calling test. An empty archive also
        // means that the helper suits just those runs that were given source files.
        ASSERT_FALSE(archive.isEmpty()) << when;
        QFile file(dataPath(QStringLiteral("archive.bin")));
        // Truncation matters because the helper runs several times in one test, and the tail of a
        // longer earlier archive must not remain.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(archive);
        // Closing writes the buffered bytes out before the archive is read back.
        file.close();
        QDir const target(dataPath(QStringLiteral("unpacked")));
        // Clears what an earlier call unpacked; otherwise old files could satisfy the checks
        // below. The copy is needed because removeRecursively is not a const method and target is
        // const.
        QDir(target).removeRecursively();
        ASSERT_TRUE(decompressFolder(file, target, std::numeric_limits<qint64>::max())) << when;
        QFile packed(target.filePath(QStringLiteral("A.log")));
        ASSERT_TRUE(packed.open(QIODevice::ReadOnly));
        // The expected content is the one newRun() writes, so the run has to come from there with
        // a checksum that is not empty.
        EXPECT_EQ(packed.readAll(), QByteArray(3000, 'a')) << when;
        EXPECT_TRUE(QFile::exists(target.filePath(QStringLiteral("sub/c.bin")))) << when;
        EXPECT_EQ(run->getProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG).toInt(), int(WithDirtyFlag::CLEAN)) << when;
        EXPECT_FALSE(run->getProperty(WithProperties::SOURCE_FILES_ROW_VERSION).toString().isEmpty()) << when;
    }

};

// Converts a layout again and again while changing one group of its values at a time, so each
// record must reflect the present state of the layout and nothing from the conversion before.
TEST_F(SyncUploadsTest, LayoutRecordsPointsMagnetsDelaysAndTypes)
{
    JyxReference<Track> const track = store->newTrack();
    track->setName(QStringLiteral("Lydden"));
    // The track gets its id before the conversion, so the record's track id has a known value to
    // be compared with.
    QString const trackId = QjStore::getOrGenerateQjId(track.data());
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    layout->setName(QStringLiteral("Full"));

    struct Points
    {
        LocationList local;
        Location2D start;
        QList<Location2D> segments;
    };
    // The first point becomes both start and end, the others become segments, and no points give
    // (0, 0). Values out of range wrap: 95 becomes 95 - 180 = -85, and 190 becomes 190 - 360 =
    // -170. The limits themselves, 90 and 180 with either sign, stay as they are.
    Points const points[] = {
        {{Location2D(95, 10), Location2D(10, 190)}, Location2D(-85, 10), {Location2D(10, -170)}},
        {{}, Location2D(0, 0), {}},
        {{Location2D(51.5, -0.5)}, Location2D(51.5, -0.5), {}},
        {{Location2D(-100, -190), Location2D(90, 180), Location2D(-90, -180)}, Location2D(80, 170),
            {Location2D(90, 180), Location2D(-90, -180)}},
    };
    for (Points const& p : points) {
        layout->setSplitPoints(p.local);
        Quorvane::Layout const record = store->createCloudLayoutFromLocal(layout);
        EXPECT_EQ(record.startPoint, p.start) << p.local.size();
        EXPECT_EQ(record.endPoint, p.start);
        EXPECT_EQ(record.segments, p.segments);
    }

    struct Magnets
    {
        int count, delay, expectedCount, expectedDelay;
    };
    // The count is raised to at least 1 and the delay is held between 0 and count - 1. With 3
    // magnets a delay of 5 becomes 2 and -2 becomes 0; with 0 magnets the count becomes 1, which
    // leaves 0 as the one possible delay.
    for (Magnets const m : {Magnets{0, 4, 1, 0}, Magnets{3, 5, 3, 2}, Magnets{3, -2, 3, 0}, Magnets{4, 1, 4, 1}}) {
        layout->setMagnetCount(m.count);
        layout->setMagnetDelay(m.delay);
        Quorvane::Layout const record = store->createCloudLayoutFromLocal(layout);
        EXPECT_EQ(record.magnetCount, m.expectedCount) << m.count << " " << m.delay;
        EXPECT_EQ(record.magnetDelay, m.expectedDelay) << m.count << " " << m.delay;
    }

    // Delays are kept locally in nanoseconds and sent in seconds: 250000000 becomes 0.25 and
    // 1500000000 becomes 1.5.
    layout->setLoopDelayTime(250000000);
    layout->setIrDelayTime(1500000000);
    for (auto const type : {TrackLayout::KART, TrackLayout::CAR, TrackLayout::UNKNOWN}) {
        layout->setType(type);
        Quorvane::Layout const record = store->createCloudLayoutFromLocal(layout);
        // Of the three types tried, a kart has a number of its own; a car and an unknown type
        // share the other one.
        EXPECT_EQ(record.typeTrackId, type == TrackLayout::KART ? 9 : 100);
        EXPECT_DOUBLE_EQ(record.loopDelayTime, 0.25);
        EXPECT_DOUBLE_EQ(record.irDelayTime, 1.5);
        EXPECT_EQ(record.trackId, trackId);
        EXPECT_EQ(record.surfaceType, 1);
        EXPECT_EQ(record.name, QStringLiteral("Full"));
        EXPECT_EQ(record.type, QStringLiteral("layout"));
        EXPECT_EQ(record.id, QjStore::getQjId(layout.data()));
    }
    // A null layout is a permitted argument and gives a record without an id.
    EXPECT_EQ(store->createCloudLayoutFromLocal(JyxReference<TrackLayout>()).id, QString());
}

// Follows one run through its conversion, first with nothing but times and laps, then with owner,
// driver and vehicle, and last with the records of its files and of an invitation to it.
TEST_F(SyncUploadsTest, SessionRecordTimesLapsOwnersAndFiles)
{
    JyxReference<::Run> const run = store->newRun();
    // The odd 123 ms would reveal a start time cut to whole seconds.
    QDateTime const start = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    run->setStartTime(start);
    run->setName(QStringLiteral("Heat 2"));
    run->setNotes(QStringLiteral("wet"));
    run->setTags({QStringLiteral("rain")});
    // A series whose last sample sets the run time; no speed or distance channel.
    qint64 const runTime = 83456789012LL;
    JyxReference<Data> const data = run->newData(store->getChannelByType(Channel::TYPE_RPM), false);
    data->setRawValues({Measurement(0, 1000.0), Measurement(runTime, 9000.0)});
    LapList const laps = run->newLaps(3);
    ASSERT_EQ(laps.size(), 3);
    // Split times add up to the lap time: the second lap has 20 s + 12.345678901 s = 32.345678901
    // s.
    laps.at(0)->setSplitTimes({30 * TD_ONE_SECOND + 500});
    laps.at(0)->setLapType(Lap::OUT_LAP);
    laps.at(1)->setSplitTimes({20 * TD_ONE_SECOND, 12345678901LL});
    laps.at(2)->setSplitTimes({21 * TD_ONE_SECOND});
    laps.at(2)->setLapType(Lap::IN_LAP);
    laps.at(2)->setHidden(true);
    // The id is generated before the conversion, because the session record and each of its laps
    // must carry it.
    QString const id = QjStore::getOrGenerateQjId(run.data());

    Quorvane::Session const record = store->createCloudSessionFromLocal(run);
    EXPECT_EQ(record.id, id);
    EXPECT_EQ(record.durationNs, runTime);
    // The duration exists twice: whole nanoseconds, and milliseconds with a fraction, here
    // 83456789012 / 1000000 = 83456.789012. The finish time below keeps whole milliseconds, so
    // 83456 of them after the start.
    EXPECT_DOUBLE_EQ(record.duration, 83456.789012);
    EXPECT_EQ(record.start, start);
    EXPECT_EQ(start.msecsTo(record.finish), 83456);
    // Without a speed or distance channel these values are plain zeros, for the session and for
    // its laps.
    EXPECT_EQ(record.topSpeed, 0.0);
    EXPECT_EQ(record.lowSpeed, 0.0);
    EXPECT_EQ(record.avgSpeed, 0.0);
    EXPECT_EQ(record.distance, 0.0);
    EXPECT_TRUE(record.driverId.isEmpty() && record.driverName.isEmpty() && record.driverIconURL.isEmpty());
    EXPECT_TRUE(record.layoutId.isEmpty());
    EXPECT_EQ(record.name, QStringLiteral("Heat 2"));
    // Mind the crossed names: the local notes go into the description, and the local tags go into
    // the record's notes.
    EXPECT_EQ(record.description, QStringLiteral("wet"));
    EXPECT_EQ(record.notes, QSet<QString>{QStringLiteral("rain")});
    // No owner has been set on the run yet, so the record names the current user.
    EXPECT_EQ(record.ownerId, QStringLiteral("u1"));
    EXPECT_EQ(record.type, QStringLiteral("session"));
    ASSERT_EQ(record.laps.size(), 3);
    // An out lap is sent as 1, an ordinary lap as 0 and an in lap as -1.
    int const expectedTypes[] = {1, 0, -1};
    // Lap starts add up in nanoseconds and are cut to milliseconds afterwards, so the cut-off
    // parts do not accumulate. The three laps start 0, 30500 and 62845 ms after the session; the
    // last value comes from 30.5 s + 32.345678901 s.
    qint64 lapStart = 0;
    for (int i = 0; i < 3; ++i) {
        Quorvane::Lap const& lap = record.laps.at(i);
        EXPECT_EQ(lap.order, i);
        EXPECT_EQ(lap.sessionId, id);
        EXPECT_EQ(lap.lapType, expectedTypes[i]);
        EXPECT_EQ(lap.durationNs, laps.at(i)->getLapTime());
        EXPECT_EQ(lap.start, start.addMSecs(lapStart / TD_ONE_MSECOND)) << i;
        EXPECT_EQ(lap.start.msecsTo(lap.finish), laps.at(i)->getLapTime() / TD_ONE_MSECOND);
        EXPECT_EQ(lap.hidden, i == 2);
        EXPECT_EQ(lap.topSpeed, 0.0);
        EXPECT_EQ(lap.distance, 0.0);
        lapStart += laps.at(i)->getLapTime();
    }
    // The second lap is the fastest although the other two took less time, 30.5 s and 21 s: an out
    // lap and a hidden in lap do not compete.
    EXPECT_DOUBLE_EQ(record.fastestLap, 32345.678901);

    // Owner, driver and vehicle.
    QjStore::setQjOwnerId(run.data(), QStringLiteral("someone-else"));
    JyxReference<Driver> const driver = store->newDriver();
    driver->setName(QStringLiteral("Ann"));
    driver->setIcon(QStringLiteral("helmet"));
    run->setDriver(driver);
    JyxReference<Vehicle> const vehicle = store->newVehicle();
    vehicle->setName(QStringLiteral("Rotax"));
    run->setVehicle(vehicle);
    Quorvane::Session const owned = store->createCloudSessionFromLocal(run);
    EXPECT_EQ(owned.ownerId, QStringLiteral("someone-else"));
    EXPECT_EQ(owned.driverId, QjStore::getQjId(driver.data()));
    EXPECT_EQ(owned.driverName, QStringLiteral("Ann"));
    // The local icon is a bare name; the record carries the URL formed from it.
    EXPECT_EQ(owned.driverIconURL, Quorvane::formatDriverIconURL(QStringLiteral("helmet")));
    EXPECT_EQ(owned.vehicleName, QStringLiteral("Rotax"));
    // An empty owner counts as no owner, so the record falls back to the current user again.
    QjStore::setQjOwnerId(run.data(), QString());
    EXPECT_EQ(store->createCloudSessionFromLocal(run).ownerId, QStringLiteral("u1"));

    Quorvane::Vehicle const vehicleRecord = store->createCloudVehicleFromLocal(vehicle);
    // The vehicle record leaves its update time unset.
    EXPECT_FALSE(vehicleRecord.updatedOn.isValid());
    EXPECT_EQ(vehicleRecord.name, QStringLiteral("Rotax"));

    // Channel data and source files.
    Quorvane::EntityFileInfo const file = store->createCloudEntityFileFromLocal(data, QByteArray(7, 'x'));
    QString const dataId = QjStore::getQjId(data.data());
    EXPECT_EQ(file.entityId, id);
    EXPECT_EQ(file.typeCategoryId, 2000);
    EXPECT_EQ(file.typeSubCategoryId, Channel::getQuorvaneIdByType(Channel::TYPE_RPM));
    // The size is that of the bytes handed in, not something worked out from the series, which
    // here holds two samples.
    EXPECT_EQ(file.size, 7);
    EXPECT_EQ(file.storageFilePath, QStringLiteral("Sessions/%1/%2").arg(id, dataId));
    Quorvane::EntityFileInfo const first = store->createCloudEntityFileFromLocalSourceFile(run);
    EXPECT_TRUE(Quorvane::isValidObjectId(first.id));
    // As long as the run has no stored file id, each call makes a new one and leaves the run
    // unchanged. A caller that wants to refer to the same file later must store the id itself.
    EXPECT_NE(store->createCloudEntityFileFromLocalSourceFile(run).id, first.id);
    EXPECT_TRUE(run->getProperty(WithProperties::SOURCE_FILES_ID).isNull());
    // Once id and row version are stored on the run, the record takes them over, and the storage
    // path follows the stored id.
    run->setProperty(WithProperties::SOURCE_FILES_ID, QStringLiteral("file-id"));
    run->setProperty(WithProperties::SOURCE_FILES_ROW_VERSION, QStringLiteral("rv"));
    Quorvane::EntityFileInfo const source = store->createCloudEntityFileFromLocalSourceFile(run);
    EXPECT_EQ(source.id, QStringLiteral("file-id"));
    EXPECT_EQ(source.rowVersion, QStringLiteral("rv"));
    EXPECT_EQ(source.typeCategoryId, 3000);
    EXPECT_EQ(source.storageFilePath, QStringLiteral("Sessions/%1/file-id").arg(id));

    JyxReference<Invitation> const invitation = store->newInvitation();
    invitation->setDestinationIdentifier(QStringLiteral("@friend"));
    invitation->setSourceIdentifier(id);
    // The id comes from the argument and not from the invitation, which is why even a null
    // invitation gives a record with that id.
    Quorvane::Invitation const sent = QjStore::createCloudInvitationFromLocal(QStringLiteral("inv"), invitation);
    EXPECT_EQ(sent.id, QStringLiteral("inv"));
    EXPECT_EQ(sent.recipientSpec, QStringLiteral("@friend"));
    EXPECT_EQ(sent.targetSpec, id);
    EXPECT_EQ(QjStore::createCloudInvitationFromLocal(QStringLiteral("x"), JyxReference<Invitation>()).id, QStringLiteral("x"));
}

// One record per request, kinds in their order: new tracks, new sessions, entity files,
// invitations, then updates; each step reports its kind and how many are left.
TEST_F(SyncUploadsTest, UploadsGoOneByOneInTheOrderOfKinds)
{
    ASSERT_TRUE(logIn());
    QJsonArray answer;
    // Appends one entry to the answer of the service: the operation it asks of the client for one
    // object.
    auto ask = [&answer](QString const& op, QString const& type, QString const& id) {
        answer.append(QJsonObject{{QStringLiteral("op"), op}, {QStringLiteral("type"), type}, {QStringLiteral("id"), id}});
    };
    // The sessions are put into the answer before the tracks, although the tracks must go up
    // first. The order of the uploads therefore cannot come from the order of the answer.
    QList<JyxReference<::Run>> runs;
    for (int i = 0; i < 3; ++i) {
        runs.append(store->newRun());
        ask(QStringLiteral("post"), QStringLiteral("session"), QjStore::getOrGenerateQjId(runs.last().data()));
    }
    QList<JyxReference<Track>> tracks;
    for (int i = 0; i < 3; ++i) {
        tracks.append(store->newTrack());
        tracks.last()->setName(QStringLiteral("Track %1").arg(i));
        QString const id = QjStore::getOrGenerateQjId(tracks.last().data());
        ask(i < 2 ? QStringLiteral("post") : QStringLiteral("patch"), QStringLiteral("track"), id);
        if (i == 2) // the service holds the track it asks to patch, at the version the client has
            cloud->holdRecord(QStringLiteral("track"), QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("rowVersion"), QString()}});
    }
    // An invitation to a session the cycle uploads before it.
    runs.first()->inviteToShare(QjStore::getQjId(runs.first().data()), QStringLiteral("@friend"), QStringLiteral("user"),
        QStringLiteral("Join us"));
    // The answer says nothing about this series; it is expected to follow its new session all the
    // same.
    runs.first()->newData(store->getChannelByType(Channel::TYPE_RPM), false)->setRawValues(series(10, 1));
    cloud->syncAnswer = QJsonDocument(answer).toJson();

    // Has to be in place before the cycle, since the steps are reported while it runs.
    QSignalSpy states(store.data(), &QjStore::uploadingSyncStateChanged);
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    QList<QPair<int, int>> seen;
    for (QList<QVariant> const& state : states)
        seen.append(qMakePair(int(state.at(0).value<QjStore::SyncState>()), state.at(1).toInt()));
    // Each pair is a state and the number of objects left, the one about to go included: two new
    // tracks count 2, 1 and three sessions count 3, 2, 1. One series, one invitation and one track
    // update follow, and the closing step reports -1. The states are compared as numbers, so
    // renumbering the enum changes this table.
    QList<QPair<int, int>> const expected{
        {26, 2}, {26, 1}, {30, 3}, {30, 2}, {30, 1}, {29, 1}, {31, 1}, {34, 1}, {38, -1}};
    EXPECT_EQ(seen, expected);
    QStringList requests = requestsAfterSynchro();
    // Two tracks, three sessions, three requests for the series (token, blob, record), one
    // invitation and one update make 10.
    ASSERT_EQ(requests.size(), 10);
    // The blob comes after five records and its token, at index 6. Its path is checked by the
    // prefix alone and then taken out, so that the remaining nine requests can be compared
    // exactly.
    EXPECT_TRUE(requests.at(6).startsWith(QStringLiteral("PUT /blob/"))) << requests.at(6).toStdString();
    requests.removeAt(6);
    EXPECT_EQ(requests,
        (QStringList{QStringLiteral("POST /api/tracks"), QStringLiteral("POST /api/tracks"), QStringLiteral("POST /api/sessions"),
            QStringLiteral("POST /api/sessions"), QStringLiteral("POST /api/sessions"), QStringLiteral("POST /api/storagesecurity"),
            QStringLiteral("POST /api/entityFiles"), QStringLiteral("POST /api/invitations"),
            QStringLiteral("PUT /api/tracks/") + QjStore::getQjId(tracks.at(2).data())}));
    QString const log = takeSyncLog();
    // The third track is the update. Its log line must come after the invitation, while the first
    // track line comes before the sessions.
    int const lastTrack = log.lastIndexOf(QStringLiteral("Uploading 1 Track"));
    EXPECT_EQ(log.count(QStringLiteral("Uploading 1 Track")), 3);
    EXPECT_EQ(log.count(QStringLiteral("Uploading 1 Session")), 3);
    EXPECT_LT(log.indexOf(QStringLiteral("Uploading 1 Track")), log.indexOf(QStringLiteral("Uploading 1 Session")));
    EXPECT_LT(log.indexOf(QStringLiteral("Uploading 1 Invitation")), lastTrack);
    EXPECT_TRUE(log.contains(QStringLiteral("Finished with entity upload chain.")));
    for (JyxReference<::Run> const& run : runs) {
        EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::CLEAN);
        // The row version kept locally must be the one the service gave its record; later updates
        // are measured against it.
        EXPECT_EQ(QjStore::getQjRowVersion(run.data()),
            cloud->records(QStringLiteral("session")).value(QjStore::getQjId(run.data())).value(QStringLiteral("rowVersion")).toString());
    }
    EXPECT_EQ(cloud->records(QStringLiteral("track")).size(), 3);
    // An invitation that was sent leaves the local store.
    EXPECT_TRUE(store->getInvitations().isEmpty());
}

// A new run of three channels with its source files: the session, then per file a storage
// token, the blob and its record; nothing more.
TEST_F(SyncUploadsTest, NewRunWithChannelsAndSourceFilesIsUploadedWhole)
{
    ASSERT_TRUE(logIn());
    cloud->answerFromClientState = true;
    JyxReference<::Run> const run = newRun(QStringLiteral("0a1b2c3d"));
    // Archives that already lie in the temporary folder are noted first, so the comparison
    // afterwards finds just those this cycle failed to remove.
    QStringList const archivesBefore = QDir::temp().entryList({QStringLiteral("pellwick-sourcefiles-*")});

    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    QStringList const requests = requestsAfterSynchro();
    // One session plus four files at three requests each makes 13: three channels and the archive
    // of the source files.
    EXPECT_EQ(requests.size(), 13) << requests.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(requests.first(), QStringLiteral("POST /api/sessions"));
    EXPECT_EQ(requests.count(QStringLiteral("POST /api/storagesecurity")), 4);
    EXPECT_EQ(requests.count(QStringLiteral("POST /api/entityFiles")), 4);
    expectAllUploaded(run, "first cycle");
    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("pellwick-sourcefiles-*")}), archivesBefore);

    // Nothing is sent twice.
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    EXPECT_TRUE(requestsAfterSynchro().isEmpty()) << requestsAfterSynchro().join(QLatin1Char('\n')).toStdString();
}

// Source files that cannot be sent set the run's source-file flag to unsyncable and are not
// looked at again; a checksum that is no plain name never becomes a path.
TEST_F(SyncUploadsTest, SourceFilesThatCannotBeSent)
{
    ASSERT_TRUE(logIn());
    cloud->answerFromClientState = true;
    struct Case
    {
        char const* what;
        QString checksum;
        bool removeBeforeSending; // the folder goes while the cycle runs
    };
    // The first three rows are unusable from the start. In the last two the folder is in place
    // when the cycle begins and is lost on the way, so the check at the start cannot be the only
    // one.
    Case const cases[] = {
        {"empty checksum", QString(), false},
        {"missing folder", QStringLiteral("feedbeef"), false},
        {"checksum leaving the folder", QStringLiteral("../outside"), false},
        {"checksum emptied before sending", QStringLiteral("cafe01"), true},
        {"folder removed before sending", QStringLiteral("cafe02"), true},
    };
    // The folder that the third checksum names by leaving ImportedFiles really exists and holds a
    // file, so there is something that could wrongly be sent.
    QDir().mkpath(QStringLiteral("outside"));
    writeFile(QStringLiteral("outside/secret.txt"), "not for the service");
    for (Case const& c : cases) {
        // The run has no channels, so the session is the only other thing to upload. The checksum
        // is set separately, because newRun() would create a folder for it.
        JyxReference<::Run> const run = newRun(QString(), 0, 0);
        run->setSourceFileChecksum(c.checksum);
        // Stays unconnected in the first three cases; disconnecting such a handle does nothing.
        QMetaObject::Connection meanwhile;
        if (c.removeBeforeSending) {
            QDir().mkpath(QStringLiteral("ImportedFiles/") + c.checksum);
            writeFile(QStringLiteral("ImportedFiles/%1/a.log").arg(c.checksum), "data");
            meanwhile = QObject::connect(store.data(), &QjStore::uploadingSyncStateChanged, store.data(),
                [run, c](QjStore::SyncState state) {
                    // Acts when the session step is reported, which is after the cycle began and
                    // before any source file could go.
                    if (state != QjStore::SYNC_STATE_UPLOADING_NEW_SESSIONS)
                        return;
                    // The last character of the checksum picks the kind of loss: cafe01 has its
                    // checksum emptied, cafe02 loses its folder.
                    if (c.checksum.endsWith(QLatin1Char('1')))
                        run->setSourceFileChecksum(QString());
                    else
                        QDir(QStringLiteral("ImportedFiles/") + c.checksum).removeRecursively();
                });
        }
        // Source files that cannot be sent do not spoil the result; the session goes up and the
        // cycle counts as a success.
        EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS) << c.what;
        QObject::disconnect(meanwhile);
        EXPECT_EQ(run->getProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG).toInt(), int(WithDirtyFlag::UNSYNCABLE)) << c.what;
        QStringList const requests = requestsAfterSynchro();
        // The session only.
        EXPECT_EQ(requests, QStringList{QStringLiteral("POST /api/sessions")}) << c.what;
        // The second cycle proves that the flag lasts: neither the session nor the files cause
        // another request.
        EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS) << c.what;
        EXPECT_TRUE(requestsAfterSynchro().isEmpty()) << c.what;
    }
}

// Channel data edited after the cycle took it up is not sent; the next cycle sends the new values.
TEST_F(SyncUploadsTest, DataEditedDuringTheCycleWaitsForTheNext)
{
    ASSERT_TRUE(logIn());
    cloud->answerFromClientState = true;
    JyxReference<::Run> const run = newRun(QString());
    // One of three series is edited; the other two show that the rest of the cycle goes on
    // undisturbed.
    JyxReference<Data> const edited = dataOf(run).first();
    QMetaObject::Connection const edit = QObject::connect(store.data(), &QjStore::uploadingSyncStateChanged, store.data(),
        [edited](QjStore::SyncState state) {
            // The session step comes before the channel data, so the edit falls between taking the
            // series up and sending it. The new series has 20 samples instead of 500 and cannot be
            // mistaken for the old one.
            if (state == QjStore::SYNC_STATE_UPLOADING_NEW_SESSIONS)
                edited->setRawValues(series(20, 7));
        });
    // An object left out this way gives the result for object errors, not the one for a failed
    // cycle.
    EXPECT_EQ(cycle(), SYNC_RESULT_OBJECT_ERRORS);
    QObject::disconnect(edit);
    EXPECT_EQ(store->getSyncFailReasons(), QSet<QjStore::SyncFailReason>{QjStore::SYNC_FAIL_OBJECT_NOT_PROCESSING});
    EXPECT_TRUE(blobOf(run, edited).isEmpty());
    EXPECT_TRUE(QjStore::getQjRowVersion(edited.data()).isEmpty());
    // One session and three requests for each of the two untouched series make 7, so not even a
    // storage token was asked for on behalf of the edited one.
    EXPECT_EQ(requestsAfterSynchro().size(), 1 + 2 * 3);

    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    // Token, blob and record of the edited series; the session and the other two are not sent
    // again.
    EXPECT_EQ(requestsAfterSynchro().size(), 3);
    EXPECT_EQ(blobOf(run, edited), encoded(run, edited));
    EXPECT_EQ(edited->getRawValues().size(), 20);
}

// A failed upload sets its object aside for the cycle without counting against it; the cycle
// fails, nothing local changes, and the next cycle uploads everything whole.
TEST_F(SyncUploadsTest, FaultsThenACleanCycle)
{
    ASSERT_TRUE(logIn());
    cloud->answerFromClientState = true;
    // Each row breaks a different request of the same upload, so that every stage of it has failed
    // once before a clean cycle follows.
    struct Case
    {
        char const* what;
        QByteArray method;
        QString path;
        FakeQuorvaneService::Fault fault;
        // Decides which object is expected to be set aside: the session itself, or else the series
        // whose upload broke.
        bool sessionFails;
    };
    Case const cases[] = {
        {"blob PUT cut halfway", "PUT", QStringLiteral("/blob/*"), FakeQuorvaneService::Fault::CutRequest, false},
        {"503 on the session", "POST", QStringLiteral("/api/sessions"), FakeQuorvaneService::Fault::ServerError, true},
        {"503 on the storage token", "POST", QStringLiteral("/api/storagesecurity"), FakeQuorvaneService::Fault::ServerError, false},
        {"503 on the file record", "POST", QStringLiteral("/api/entityFiles"), FakeQuorvaneService::Fault::ServerError, false},
    };
    int user = 0;
    for (Case const& c : cases) {
        // A store under a new name for each case keeps flags and versions of the case before out
        // of this one. The fake service is shared, and so the fault must be lifted at the end of
        // each pass.
        store = QjStore::getStore(QStringLiteral("faults%1").arg(++user), QStringLiteral("h"), nullptr);
        JyxReference<::Run> const run = newRun(QStringLiteral("f%1").arg(user), 2000, 1);
        QList<JyxReference<Data>> const data = dataOf(run);
        // Copies of the values from before the failure, to show that a failed upload leaves the
        // measurements alone.
        QList<QVector<Measurement>> values;
        for (JyxReference<Data> const& d : data)
            values.append(d->getRawValues());
        // Half the encoded size puts the cut inside the body of the blob, after part of it has
        // been sent.
        qint64 const half = encoded(run, data.first()).size() / 2;
        cloud->setFault(c.method, c.path, c.fault, half);

        {
            pellwick::test::MessageCatcher messages; // the application's log names each failed upload
            EXPECT_EQ(cycle(), SYNC_RESULT_FAILED) << c.what;
            EXPECT_FALSE(messages.problems().isEmpty());
        }
        EXPECT_EQ(run->getName(), QStringLiteral("Saturday"));
        for (int i = 0; i < data.size(); ++i) {
            EXPECT_EQ(data.at(i)->getRawValues(), values.at(i)) << c.what;
            // The flag may change but the count may not: a fault of the service or the connection
            // is no evidence against the object.
            EXPECT_EQ(data.at(i)->getUnsyncableCount(), 0) << c.what;
            EXPECT_TRUE(QjStore::getQjRowVersion(data.at(i).data()).isEmpty()) << c.what;
        }
        EXPECT_EQ(run->getUnsyncableCount(), 0) << c.what;
        // Without its session a file has nowhere to belong, so a failed session ends the uploads
        // after a single request. In the other cases the session is up and the series is the one
        // set aside.
        if (c.sessionFails) {
            EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::UNSYNCABLE) << c.what;
            // Its files were not sent without it.
            EXPECT_EQ(requestsAfterSynchro(), QStringList{QStringLiteral("POST /api/sessions")}) << c.what;
        } else {
            EXPECT_EQ(data.first()->getDirtyFlag(), WithDirtyFlag::UNSYNCABLE) << c.what;
            // The source files are tried again by the next cycle.
            EXPECT_NE(run->getProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG).toInt(), int(WithDirtyFlag::UNSYNCABLE))
                << c.what;
        }

        // Lifted for the same method and path before the second cycle, which must then take up the
        // objects that were set aside.
        cloud->setFault(c.method, c.path, FakeQuorvaneService::Fault::None);
        EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS) << c.what;
        expectAllUploaded(run, c.what);
        // Lets go of this case's store before the next pass opens another.
        store = nullptr;
    }
}

// The service answering an upload with another object's record fails the upload sent; the
// object named is not taken for uploaded.
// An uploaded series takes the update time of the service's answer: the time it sent when the
// service keeps it, the service's own when it sets one.
TEST_F(SyncUploadsTest, UploadedDataTakesTheServiceUpdateTime)
{
    ASSERT_TRUE(logIn());
    cloud->answerFromClientState = true;
    // The order of the passes matters: the handler installed for the second one is not removed, so
    // the pass with the service's ordinary answer has to come first.
    for (bool const serviceStamps : {false, true}) {
        SCOPED_TRACE(serviceStamps ? "service's time" : "time sent");
        JyxReference<::Run> const run = newRun(QString(), 10, 2);
        QMap<QString, QDateTime> sent;
        for (JyxReference<Data> const& data : dataOf(run)) {
            // The ids are generated before the cycle, so that the times noted here can be found
            // again by id afterwards.
            QString const id = QjStore::getOrGenerateQjId(data.data());
            sent.insert(id, data->getUpdatedOn());
        }
        // The 123 ms make the comparison below strict: the time has to survive formatting and
        // parsing with its milliseconds.
        QDateTime const stamp = QDateTime::fromMSecsSinceEpoch(1900000000123LL, Qt::UTC);
        if (serviceStamps) {
            cloud->handleApi("POST", QStringLiteral("entityFiles"), [stamp](FakeQuorvaneService::Request const& request) {
                // Starts from the record that was sent, so the id still fits the upload and just
                // the update time and the row version differ.
                QJsonObject answer = QJsonDocument::fromJson(request.body).object();
                answer.insert(QStringLiteral("updatedOn"), Quorvane::formatDateTime(stamp, 0));
                answer.insert(QStringLiteral("rowVersion"), QStringLiteral("stamped"));
                return FakeQuorvaneService::Response(201, QJsonDocument(answer).toJson());
            });
        }
        EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
        for (JyxReference<Data> const& data : dataOf(run)) {
            // A lookup with an unknown id gives an invalid time; this stops the test before such a
            // value is compared.
            ASSERT_TRUE(sent.value(QjStore::getQjId(data.data())).isValid());
            EXPECT_EQ(data->getUpdatedOn(), serviceStamps ? stamp : sent.value(QjStore::getQjId(data.data())));
            EXPECT_EQ(data->getDirtyFlag(), WithDirtyFlag::CLEAN);
            EXPECT_EQ(data->getRawValues().size(), 10);
        }
    }
}

// An invitation's answer, taken or refused, ends the wait for it: nothing stays "in flight" for a
// later answer to be measured against.
TEST_F(SyncUploadsTest, AnInvitationsAnswerEndsItsUpload)
{
    ASSERT_TRUE(logIn());
    JyxReference<::Run> const run = store->newRun();
    QString const session = QjStore::getOrGenerateQjId(run.data());
    // The service has to hold the session for an invitation to it to be accepted, so that the
    // empty recipient is what makes the second pass fail.
    cloud->holdRecord(QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), session}});
    // To a session the service holds: taken; of nobody: refused (400).
    for (QString const& recipient : {QStringLiteral("@friend"), QString()}) {
        SCOPED_TRACE(recipient.toStdString());
        run->inviteToShare(session, recipient, QStringLiteral("user"), QStringLiteral("Join us"));
        QStringList inFlight;
        // Notes what the store reports as in flight at the moment the answer arrives. Qt calls
        // direct slots in the order of their connection, so this sees what the slots connected
        // earlier have left behind.
        auto const record = [&] { inFlight.append(store->getUploadInFlight()); };
        QMetaObject::Connection const done = QObject::connect(
            &Quorvane::Auth::instance(), &Quorvane::Auth::invitationUploadFinished, store.data(), record);
        QMetaObject::Connection const failed = QObject::connect(
            &Quorvane::Auth::instance(), &Quorvane::Auth::invitationUploadError, store.data(), record);
        // The result is not checked here, since one pass is accepted and the other refused; what
        // counts is the state at the answer.
        cycle();
        QObject::disconnect(done);
        QObject::disconnect(failed);
        // One entry that is empty: exactly one answer came, and nothing was in flight by then.
        EXPECT_EQ(inFlight, QStringList{QString()});
        EXPECT_EQ(requestsAfterSynchro().count(QStringLiteral("POST /api/invitations")), 1);
        // The accepted invitation is gone from the store, and the refused one stays in it.
        EXPECT_EQ(store->getInvitations().isEmpty(), !recipient.isEmpty());
        takeSyncLog();
    }
}

// Two new sessions go up, and both answers carry the id of the same one. The answer that belongs
// to it must be taken, while the other must fail the upload it answers without touching the object
// it names.
TEST_F(SyncUploadsTest, AnAnswerForAnotherObjectFailsTheUploadSent)
{
    ASSERT_TRUE(logIn());
    cloud->answerFromClientState = true;
    JyxReference<::Run> const other = store->newRun();
    other->setName(QStringLiteral("other"));
    // Generated before the handler is installed, because the handler captures it by value.
    QString const otherId = QjStore::getOrGenerateQjId(other.data());
    JyxReference<::Run> const run = newRun(QString(), 10);
    cloud->handleApi("POST", QStringLiteral("sessions"), [otherId](FakeQuorvaneService::Request const& request) {
        QJsonObject answer = QJsonDocument::fromJson(request.body).object();
        // Compares the id before it is overwritten; afterwards the two answers would look alike.
        // The row version then tells which of them the store accepted.
        bool const right = answer.value(QStringLiteral("id")).toString() == otherId;
        answer.insert(QStringLiteral("id"), otherId);
        answer.insert(QStringLiteral("rowVersion"), right ? QStringLiteral("right") : QStringLiteral("wrong"));
        return FakeQuorvaneService::Response(200, QJsonDocument(answer).toJson());
    });

    {
        pellwick::test::MessageCatcher messages; // the application's log names the failed upload
        EXPECT_EQ(cycle(), SYNC_RESULT_FAILED);
        // Exactly one message, because the upload of the session named in the answers succeeded.
        EXPECT_EQ(messages.problems().size(), 1);
    }
    EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::UNSYNCABLE);
    EXPECT_EQ(run->getUnsyncableCount(), 0);
    // The run must not pick up a version from an answer that names another object.
    EXPECT_TRUE(QjStore::getQjRowVersion(run.data()).isEmpty());
    EXPECT_EQ(other->getDirtyFlag(), WithDirtyFlag::CLEAN);
    // The version "wrong" here would mean that the misdirected answer had been applied to the
    // object it names.
    EXPECT_EQ(QjStore::getQjRowVersion(other.data()), QStringLiteral("right"));
    // Without its session, no channel data went.
    EXPECT_EQ(requestsAfterSynchro().count(QStringLiteral("POST /api/sessions")), 2);
    // No storage token was requested for the run's series, since its session did not get through.
    EXPECT_EQ(requestsAfterSynchro().count(QStringLiteral("POST /api/storagesecurity")), 0);
}

} // namespace

namespace {

// A failed source-file upload: an answer about the file (400, 412) sets it aside; a server error
// or a dropped connection leaves it for the next cycle. The run itself is untouched.
TEST_F(SyncUploadsTest, FailedSourceFileUploads)
{
    struct Case
    {
        int status;
        int flag; // property 29 afterwards
        bool rowVersionCleared;
    };
    // Status 0 stands for a connection that broke before any answer. The two refusals differ in
    // one point: 412 also clears the row version, because it speaks against the version that was
    // sent, while 400 leaves it in place.
    Case const cases[] = {
        {412, int(WithDirtyFlag::UNSYNCABLE), true},
        {400, int(WithDirtyFlag::UNSYNCABLE), false},
        {503, int(WithDirtyFlag::MODIFIED), false},
        {0, int(WithDirtyFlag::MODIFIED), false},
    };
    for (Case const& c : cases) {
        JyxReference<::Run> const run = store->newRun();
        QString const fileId = Quorvane::generateObjectId();
        // The stored file id is what connects the error to this run; the signal itself names
        // nothing else.
        run->setProperty(WithProperties::SOURCE_FILES_ID, fileId);
        run->setProperty(WithProperties::SOURCE_FILES_ROW_VERSION, QStringLiteral("rv"));
        // Set to a value of its own, so that a change to the run's flag by the file's error would
        // be noticed.
        run->setDirtyFlag(WithDirtyFlag::PROCESSING);
        {
            pellwick::test::MessageCatcher messages; // the application's log names the failed upload
            // The error is signalled directly, with no cycle running and no request made, so the
            // checks see the effect of the handling alone.
            emit Quorvane::Auth::instance().entityFileUploadError(
                fileId, JyxOAuth::Error(c.status, c.status ? 302 : 2, QStringLiteral("failed")));
        }
        EXPECT_EQ(run->getProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG).toInt(), c.flag) << c.status;
        EXPECT_EQ(run->getProperty(WithProperties::SOURCE_FILES_ROW_VERSION).toString(),
            c.rowVersionCleared ? QString() : QStringLiteral("rv"))
            << c.status;
        EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::PROCESSING) << c.status;
        EXPECT_EQ(run->getUnsyncableCount(), 0) << c.status;
        EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("Original data file with id %1").arg(fileId))) << c.status;
    }
}

} // namespace

namespace {

// A stop while the uploads run reports once; nothing sent afterwards, no late step ends the
// stopped cycle, and the next cycle uploads everything. A session asked for twice goes once.
TEST_F(SyncUploadsTest, StopDuringTheUploads)
{
    ASSERT_TRUE(logIn());
    JyxReference<::Run> const run = newRun(QStringLiteral("5709"), 200, 2);
    QString const id = QjStore::getOrGenerateQjId(run.data());
    // The same entry is put into the answer twice, to show that a repeated request for one session
    // leads to one upload.
    QJsonObject const post{{QStringLiteral("op"), QStringLiteral("post")}, {QStringLiteral("type"), QStringLiteral("session")},
        {QStringLiteral("id"), id}};
    cloud->syncAnswer = QJsonDocument(QJsonArray{post, post}).toJson();
    // Stops at the step for new data: the session has been sent by then, while the two series and
    // the source files are still waiting.
    QMetaObject::Connection const stop = QObject::connect(store.data(), &QjStore::uploadingSyncStateChanged, store.data(),
        [this](QjStore::SyncState state) {
            if (state == QjStore::SYNC_STATE_UPLOADING_NEW_DATA)
                store->stopSyncing();
        });
    QSignalSpy complete(store.data(), &QjStore::syncingComplete);
    // Started directly and not through cycle(), because the test has to look at the store after
    // the stop and count the completions itself.
    ASSERT_TRUE(store->sync());
    // Checks the condition instead of waiting for the next signal, so a completion that was
    // already reported is not waited for in vain.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !complete.isEmpty(); }, 20000));
    // The post sent before the stop is answered; no step may follow it.
    ASSERT_TRUE(pellwick::test::settled(store.data()));
    // Without this the handler would stop the next cycle at the same step.
    QObject::disconnect(stop);
    // Counted after the store has settled, so a late step that completed the stopped cycle a
    // second time would show.
    ASSERT_EQ(complete.size(), 1);
    EXPECT_EQ(complete.first().at(0).value<SyncResult>(), SYNC_RESULT_STOPPED);
    QStringList const requests = requestsAfterSynchro();
    EXPECT_EQ(requests.count(QStringLiteral("POST /api/sessions")), 1);
    EXPECT_EQ(requests, QStringList{QStringLiteral("POST /api/sessions")});

    // Replaces the answer with the doubled post before the clean cycle.
    cloud->syncAnswer = QByteArrayLiteral("[]");
    cloud->answerFromClientState = true;
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    expectAllUploaded(run, "after the stop");
}

} // namespace

namespace {

// Another client changes a session after this cycle's state was answered: the service refuses
// the update with 412. The session is set aside, unsyncable with the reason for the user and
// without row version; the cycle ends with result 4 and reason 12. The next cycle describes it
// without a version, and the service's record comes down.
TEST_F(SyncUploadsTest, AnUpdateRefusedAsStaleIsTakenUpAgainWithoutAVersion)
{
    ASSERT_TRUE(logIn());
    JyxReference<::Run> const run = newRun(QString(), 50, 1);
    cloud->answerFromClientState = true;
    // Brings the session to the service and its row version to the client; without that common
    // starting point no version could grow stale.
    ASSERT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    QString const id = QjStore::getQjId(run.data());
    // A copy of the service's record, which becomes the edit of the other client below.
    QJsonObject elsewhere = cloud->records(QStringLiteral("session")).value(id);
    ASSERT_FALSE(elsewhere.isEmpty());
    EXPECT_EQ(QjStore::getQjRowVersion(run.data()), elsewhere.value(QStringLiteral("rowVersion")).toString());

    run->setName(QStringLiteral("Changed here"));
    // Name and version change together, so the version the client still holds no longer matches
    // the service's.
    elsewhere.insert(QStringLiteral("name"), QStringLiteral("Changed elsewhere"));
    elsewhere.insert(QStringLiteral("rowVersion"), QStringLiteral("version-of-the-other-client"));
    cloud->holdRecord(QStringLiteral("session"), elsewhere);
    // The answer is given by hand to recreate the order of events: the service asks for the
    // client's change as if the other client had not yet been there, and the update then meets the
    // newer record.
    cloud->answerFromClientState = false;
    cloud->syncAnswer = QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("op"), QStringLiteral("patch")},
        {QStringLiteral("type"), QStringLiteral("session")}, {QStringLiteral("id"), id}}}).toJson();
    {
        pellwick::test::MessageCatcher messages; // the application's log names the failed upload
        EXPECT_EQ(cycle(), SYNC_RESULT_OBJECT_ERRORS);
    }
    // One reason and no other: the refusal is told apart from an object that was edited locally
    // while the cycle ran.
    EXPECT_EQ(store->getSyncFailReasons(), QSet<QjStore::SyncFailReason>{QjStore::SYNC_FAIL_CHANGED_WHILE_SYNCING});
    EXPECT_EQ(requestsAfterSynchro(), QStringList{QStringLiteral("PUT /api/sessions/") + id});
    EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::UNSYNCABLE);
    EXPECT_EQ(run->getUnsyncableReason(), QStringLiteral("Changed while syncing. Please sync again."));
    // Dropping the version is what lets the next cycle recover; keeping it would repeat the same
    // stale claim.
    EXPECT_EQ(QjStore::getQjRowVersion(run.data()), QString());
    // The refused update must leave the other client's record exactly as it was.
    EXPECT_EQ(cloud->records(QStringLiteral("session")).value(id), elsewhere);

    cloud->answerFromClientState = true;
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    // The body of the last synchro request is the state the client described in the second cycle;
    // the entry of this session is picked out of it by id.
    QJsonObject const state = QJsonDocument::fromJson(cloud->apiRequests("POST", QStringLiteral("synchro")).last().body).object();
    QJsonObject described;
    for (QJsonValue const& value : state.value(QStringLiteral("session")).toArray()) {
        if (value.toObject().value(QStringLiteral("id")).toString() == id)
            described = value.toObject();
    }
    ASSERT_FALSE(described.isEmpty());
    // The key must be missing altogether, not present with an empty value.
    EXPECT_FALSE(described.contains(QStringLiteral("rowVersion")));
    // The local name gives way: in this conflict the service's record wins, and its version is
    // taken over together with its content.
    EXPECT_EQ(run->getName(), QStringLiteral("Changed elsewhere"));
    EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::CLEAN);
    EXPECT_EQ(QjStore::getQjRowVersion(run.data()), QStringLiteral("version-of-the-other-client"));
}

} // namespace

} // namespace sync_uploads_test
