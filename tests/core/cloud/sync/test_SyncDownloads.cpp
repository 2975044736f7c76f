// The download step of the sync cycle against the fake service: channel data of new and changed
// files, faulty transfers, source-file archives, the on-demand fetch of source files, and the
// decoder threads at a stop, a user switch and the end of the store.

#include "FakeQuorvaneService.h"
#include "TestSupport.h"
#include "cloud/client/QuorvaneAuth.h"
#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneJson.h"
#include "cloud/data/ChannelDataCodec.h"
#include "cloud/sync/OriginalDatafilesDownload.h"
#include "cloud/sync/QjStore.h"
#include "model/channels/Channel.h"
#include "model/entities/Run.h"
#include "model/export/FolderArchive.h"
#include "model/platform/AvailableMemory.h"
#include "model/platform/LargeBuffers.h"
#include "model/values/Data.h"
#include "store/engine/Savepoint.h"
#include "store/engine/SqliteStore.h"
#include "store/engine/StoreWriteGate.h"
#include "support_CloudFixture.h"
#include "support_SyncFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace sync_downloads_test {

namespace {

using pellwick::test::CloudFolderTest;
using pellwick::test::FakeQuorvaneService;
using Fault = FakeQuorvaneService::Fault;

int const CHANNEL_DATA = 2000;
int const SOURCE_FILES = 3000;

// Channel types that have a cloud sub-category of their own.
QList<Channel::Type> cloudChannelTypes()
{
    QList<Channel::Type> types;
    for (int i = 1; i < Channel::TYPE_COUNT; ++i) {
        auto const type = static_cast<Channel::Type>(i);
        int const id = Channel::getQuorvaneIdByType(type);
        if (Channel::isValidType(i) && id != CHANNEL_DATA && Channel::getTypeByQuorvaneId(id) == type)
            types.append(type);
    }
    return types;
}

// The connections of writer threads still open, by name.
QStringList writerConnections()
{
    QStringList names = QSqlDatabase::connectionNames();
    names.erase(std::remove_if(names.begin(), names.end(),
                    [](QString const& name) { return !StoreWriteGate::isWriterConnection(name); }),
        names.end());
    return names;
}

QVector<Measurement> series(int count, double offset)
{
    QVector<Measurement> values;
    for (int i = 0; i < count; ++i)
        values.append(Measurement(qint64(i) * 10000000, offset + i * 0.25));
    return values;
}

QByteArray encode(QVector<Measurement> const& values, Channel::Type type)
{
    return ChannelDataCodec::measurementsToProtobuf(values, type, QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
}

class SyncDownloadsTest : public CloudFolderTest
{
protected:
    void SetUp() override
    {
        CloudFolderTest::SetUp();
        cloud = std::make_unique<FakeQuorvaneService>();
        Quorvane::Auth::instance().setConfiguration(cloud->configuration());
        Quorvane::Auth::instance().environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
        store = QjStore::getStore(QStringLiteral("u1"), QStringLiteral("h1"), nullptr);
        cloud->acceptRefreshToken(QStringLiteral("saved-refresh-token"));
        QSignalSpy authenticated(&Quorvane::Auth::instance(), &Quorvane::Auth::authenticated);
        Quorvane::Auth::instance().login(QStringLiteral("saved-refresh-token"));
        ASSERT_TRUE(authenticated.wait(30000));
    }

    void TearDown() override
    {
        store = nullptr;
        Quorvane::Auth::instance().logout();
        cloud.reset();
        CloudFolderTest::TearDown();
    }

    // Runs one cycle to its end; its result.
    SyncResult cycle()
    {
        QSignalSpy complete(store.data(), &QjStore::syncingComplete);
        if (!store->sync())
            return SYNC_RESULT_NONE;
        if (!QTest::qWaitFor([&] { return !complete.isEmpty(); }, 20000))
            return SYNC_RESULT_NONE;
        return complete.first().at(0).value<SyncResult>();
    }

    // A session of the service; the next answers add it (op "add") or report it changed.
    Quorvane::Session session()
    {
        Quorvane::Session record;
        record.id = Quorvane::generateObjectId();
        record.name = QStringLiteral("Heat 1");
        record.durationNs = qint64(60) * 1000000000;
        record.rowVersion = QStringLiteral("s1");
        record.createdOn = QDateTime::fromMSecsSinceEpoch(1600000000000, Qt::UTC);
        record.updatedOn = QDateTime::fromMSecsSinceEpoch(1600000500000, Qt::UTC);
        Quorvane::Lap lap;
        lap.durationNs = record.durationNs;
        record.laps = {lap};
        return record;
    }

    void answer(QString const& op, QList<Quorvane::Session> const& sessions)
    {
        QJsonArray diffs;
        for (Quorvane::Session const& record : sessions) {
            diffs.append(QJsonObject{{QStringLiteral("op"), op}, {QStringLiteral("type"), QStringLiteral("session")},
                {QStringLiteral("id"), record.id}, {QStringLiteral("entity"), Quorvane::createJsonSession(record, false)}});
        }
        cloud->syncAnswer = QJsonDocument(diffs).toJson();
    }

    JyxReference<Data> data(QString const& fileId) { return store->getDataWithProperty(WithProperties::CLOUD_ID, fileId); }

    std::unique_ptr<FakeQuorvaneService> cloud;
    JyxReference<QjStore> store;
};

TEST_F(SyncDownloadsTest, NewFilesGoTwentyAtATime)
{
    QList<Channel::Type> const types = cloudChannelTypes();
    ASSERT_GE(types.size(), 5);
    QList<Quorvane::Session> sessions;
    QMap<QString, QVector<Measurement>> expected;
    for (int s = 0; s < 5; ++s) {
        sessions.append(session());
        for (int c = 0; c < 5; ++c) {
            QVector<Measurement> values = series(50, s * 10 + c);
            QVector<Measurement> uploaded = values;
            if (s == 0 && c == 0) {
                // One message in reverse order, its first time given again with a lesser value:
                // stored in ascending time, of the two equal times the lesser value.
                std::reverse(uploaded.begin(), uploaded.end());
                uploaded.append(Measurement(0, -1.0));
                values.first() = Measurement(0, -1.0);
            }
            expected.insert(cloud->storeSessionFile(sessions.last().id, CHANNEL_DATA,
                                Channel::getQuorvaneIdByType(types.at(c)), encode(uploaded, types.at(c))),
                values);
        }
    }
    answer(QStringLiteral("add"), sessions);
    cloud->answerDelayMs = 150;
    QList<int> remaining;
    QObject guard; // the connections end with the test
    QObject::connect(store.data(), &QjStore::downloadingSyncStateChanged, &guard, [&](QjStore::SyncState state, int count) {
        if (state == QjStore::SYNC_STATE_DOWNLOADING_NEW_DATA)
            remaining.append(count);
    });
    int maxInFlight = 0;
    QObject::connect(&Quorvane::Auth::instance(), &Quorvane::Auth::entityFilePartDownloaded, &guard,
        [&] { maxInFlight = qMax(maxInFlight, store->getDownloadsInFlight()); });

    QSignalSpy complete(store.data(), &QjStore::syncingComplete);
    ASSERT_TRUE(store->sync());
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->getDownloadsInFlight() > 0; }, 10000));
    EXPECT_EQ(store->getDownloadsInFlight(), 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !complete.isEmpty(); }, 20000));
    EXPECT_EQ(complete.first().at(0).value<SyncResult>(), SYNC_RESULT_SUCCESS);
    EXPECT_EQ(maxInFlight, 20);
    ASSERT_FALSE(remaining.isEmpty());
    EXPECT_EQ(remaining.first(), 25);
    EXPECT_LT(remaining.last(), 25);
    EXPECT_TRUE(std::is_sorted(remaining.rbegin(), remaining.rend()));
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("Delaying download until some finish...")));
    for (auto file = expected.cbegin(); file != expected.cend(); ++file) {
        JyxReference<Data> const local = data(file.key());
        ASSERT_TRUE(local) << file.key().toStdString();
        EXPECT_EQ(local->getRawValues(), file.value());
        EXPECT_EQ(QjStore::getQjRowVersion(local.data()), QStringLiteral("v1"));
        EXPECT_EQ(local->getDirtyFlag(), WithDirtyFlag::CLEAN);
    }
}

// The files in flight stay within the budget of listed bytes, several small ones at a time; a
// file larger than the budget goes alone. Checked at every event of the transfers.
TEST_F(SyncDownloadsTest, BytesInFlightStayWithinTheBudget)
{
    QList<Channel::Type> const types = cloudChannelTypes();
    ASSERT_GE(types.size(), 6);
    Quorvane::Session const record = session();
    QMap<QString, QVector<Measurement>> expected;
    qint64 small = 0;
    for (int c = 0; c < 5; ++c) {
        QVector<Measurement> const values = series(500, c);
        QByteArray const blob = encode(values, types.at(c));
        small = qMax<qint64>(small, blob.size());
        expected.insert(cloud->storeSessionFile(record.id, CHANNEL_DATA, Channel::getQuorvaneIdByType(types.at(c)), blob), values);
    }
    QVector<Measurement> const long_ = series(20000, 9.0);
    expected.insert(
        cloud->storeSessionFile(record.id, CHANNEL_DATA, Channel::getQuorvaneIdByType(types.at(5)), encode(long_, types.at(5))), long_);
    answer(QStringLiteral("add"), {record});
    // Two small files fit, a third does not; the long one is larger than the whole budget.
    qint64 const budget = small * 5 / 2;
    store->setDownloadBudget(budget);

    QObject guard; // the connections end with the test
    int mostFiles = 0;
    qint64 mostBytes = 0;
    QStringList overruns;
    auto const check = [&] {
        int const files = store->getDownloadsInFlight();
        qint64 const bytes = store->getDownloadBytesInFlight();
        mostFiles = qMax(mostFiles, files);
        if (files > 1)
            mostBytes = qMax(mostBytes, bytes);
        if (bytes > budget && files > 1)
            overruns << QStringLiteral("%1 files, %2 bytes").arg(files).arg(bytes);
    };
    QObject::connect(&Quorvane::Auth::instance(), &Quorvane::Auth::entityFilePartDownloaded, &guard, check);
    QObject::connect(&Quorvane::Auth::instance(), &Quorvane::Auth::entityFileDownloaded, &guard, check);
    QObject::connect(store.data(), &QjStore::downloadingSyncStateChanged, &guard, check);

    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    EXPECT_TRUE(overruns.isEmpty()) << overruns.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(mostFiles, 2);
    EXPECT_LE(mostBytes, budget);
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("Delaying download until some finish...")));
    for (auto file = expected.cbegin(); file != expected.cend(); ++file) {
        JyxReference<Data> const local = data(file.key());
        ASSERT_TRUE(local) << file.key().toStdString();
        EXPECT_EQ(local->getRawValues(), file.value());
    }
}

// Many files listed at once whose samples cost the most memory (5 bytes each on the wire, 16 once
// decoded): what the download step holds at any turn of the event loop (bytes arriving or waiting
// for a decoder, messages being decoded, series waiting to be written) stays within 5 times the
// budget: 4 times for the decoded series, once more for the messages in the decoders.
TEST_F(SyncDownloadsTest, BytesHeldStayWithinFiveTimesTheBudget)
{
    QList<Channel::Type> const types = cloudChannelTypes();
    ASSERT_GE(types.size(), 4);
    QVector<Measurement> dense;
    for (int i = 1; i <= 20000; ++i)
        dense.append(Measurement(200 + i, 0.0));
    QList<Quorvane::Session> sessions;
    qint64 blob = 0;
    for (int s = 0; s < 5; ++s) {
        sessions.append(session());
        for (int c = 0; c < 4; ++c) {
            QByteArray const bytes = encode(dense, types.at(c));
            blob = bytes.size();
            cloud->storeSessionFile(sessions.last().id, CHANNEL_DATA, Channel::getQuorvaneIdByType(types.at(c)), bytes);
        }
    }
    answer(QStringLiteral("add"), sessions);
    cloud->answerDelayMs = 50;
    // One file at a time: what arrives at once without the budget is well beyond 5 of them.
    qint64 const budget = blob;
    store->setDownloadBudget(budget);

    qint64 most = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { most = qMax(most, store->getDownloadBytesHeld()); });
    watch.start(0);
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    watch.stop();
    EXPECT_GT(most, 0);
    EXPECT_LE(most, 5 * budget) << "blob " << blob << ", budget " << budget;
    for (Quorvane::Session const& record : sessions) {
        JyxReference<::Run> const run = store->getRunWithProperty(WithProperties::CLOUD_ID, record.id);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->getChannelsWithData().size(), 4);
    }
}

// A file refused for what the store serves (a message that cannot be read, a blob longer than its
// listing) is not fetched again while the service lists it unchanged; one that may have been cut
// on the way (shorter than listed) is fetched at every cycle. Once the file changes, it comes.
TEST_F(SyncDownloadsTest, ARefusedFileIsNotFetchedAgainUntilItChanges)
{
    Channel::Type const type = cloudChannelTypes().at(0);
    Quorvane::Session const record = session();
    QVector<Measurement> const first = series(100, 1.0);
    QString const id = cloud->storeSessionFile(record.id, CHANNEL_DATA, Channel::getQuorvaneIdByType(type), encode(first, type));
    answer(QStringLiteral("add"), {record});
    ASSERT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    JyxReference<Data> const local = data(id);
    ASSERT_TRUE(local);
    answer(QStringLiteral("update"), {record});
    QString const path = cloud->entityFiles().value(id).value(QStringLiteral("storageFilePath")).toString();
    auto const fetches = [&] {
        int count = 0;
        for (auto const& request : cloud->server().log())
            count += request.method == "GET" && request.url.path().endsWith(path) ? 1 : 0;
        return count;
    };

    QByteArray const large = encode(series(20000, 7.0), type);
    struct Case
    {
        char const* what;
        QByteArray blob;
        qint64 listed; // -1: the blob's size
        Fault fault;
        qint64 faultBytes;
        bool lasting;
    };
    Case const cases[] = {
        {"a message whose last sample runs past its end", encode(first, type) + QByteArray::fromHex("1A7F"), -1,
            Fault::None, 0, true},
        {"a length announced above the listed size", large, 1000, Fault::None, 0, true},
        {"a body past the listed size, no length announced", large, 1000, Fault::NoLength, 0, true},
        {"a body whole as announced, a little longer than listed", large, large.size() - 10, Fault::None, 0, true},
        {"a body cut on the way", large, -1, Fault::CutAnswer, 1000, false},
        {"a body short of the listing", large, large.size() + 10, Fault::None, 0, false},
        {"a body short of the listing, no length announced", large, large.size() + 10, Fault::NoLength, 0, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        cloud->replaceEntityFile(id, c.blob);
        if (c.listed >= 0)
            cloud->setFileField(id, QStringLiteral("size"), c.listed);
        cloud->setFault("GET", QStringLiteral("/blob/*"), c.fault, c.faultBytes);
        cloud->server().clearLog();
        takeSyncLog();
        for (int fetched = 1; fetched <= 3; ++fetched) {
            EXPECT_EQ(cycle(), SYNC_RESULT_OBJECT_ERRORS);
            EXPECT_EQ(fetches(), c.lasting ? 1 : fetched);
        }
        EXPECT_EQ(takeSyncLog().contains(QStringLiteral("was refused before and has not changed")), c.lasting);
        EXPECT_EQ(local->getRawValues(), first);
        cloud->setFault("GET", QStringLiteral("/blob/*"), Fault::None);
    }

    QVector<Measurement> const good = series(300, 2.0);
    cloud->replaceEntityFile(id, encode(good, type));
    cloud->server().clearLog();
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    EXPECT_EQ(fetches(), 1);
    EXPECT_EQ(local->getRawValues(), good);
}

// A file whose series the memory there is would not hold fails without its series being made:
// the local series stays, the cycle ends with object errors, and the file is not taken for
// refused: the next cycle fetches it again, and once there is room it comes.
TEST_F(SyncDownloadsTest, AFileBeyondTheMemoryThereIsComesOnceThereIsRoom)
{
    Channel::Type const type = cloudChannelTypes().at(0);
    Quorvane::Session const record = session();
    QVector<Measurement> const first = series(100, 1.0);
    QString const id
        = cloud->storeSessionFile(record.id, CHANNEL_DATA, Channel::getQuorvaneIdByType(type), encode(first, type));
    answer(QStringLiteral("add"), {record});
    ASSERT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    JyxReference<Data> const local = data(id);
    ASSERT_TRUE(local);
    answer(QStringLiteral("update"), {record});
    QString const path = cloud->entityFiles().value(id).value(QStringLiteral("storageFilePath")).toString();
    auto const fetches = [&] {
        int count = 0;
        for (auto const& request : cloud->server().log())
            count += request.method == "GET" && request.url.path().endsWith(path) ? 1 : 0;
        return count;
    };
    // Values of 0 are left out on the wire: a message of less than half the series' size.
    QVector<Measurement> larger = series(20000, 0.0);
    for (Measurement& sample : larger)
        sample.value = 0.0;
    cloud->replaceEntityFile(id, encode(larger, type));
    cloud->server().clearLog();
    takeSyncLog();
    {
        // Less than its series of 320,000 bytes takes.
        AvailableMemoryOverride const little(319999);
        for (int fetched = 1; fetched <= 2; ++fetched) {
            EXPECT_EQ(cycle(), SYNC_RESULT_OBJECT_ERRORS);
            EXPECT_EQ(fetches(), fetched);
            EXPECT_TRUE(local->getRawValues() == first);
        }
    }
    QString const log = takeSyncLog();
    EXPECT_TRUE(log.contains(QStringLiteral("There is not enough memory to read the downloaded channel data.")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("was refused before"))) << log.toStdString();
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    EXPECT_EQ(fetches(), 3);
    EXPECT_TRUE(local->getRawValues() == larger);
}

// What a new file brings: only samples at or after the start, nothing for an unknown channel
// type or an empty file, and the session keeps the update time and flag the service gave it.
TEST_F(SyncDownloadsTest, NewFilesMakeDataObjectsWithoutTouchingTheirSession)
{
    QList<Channel::Type> const types = cloudChannelTypes();
    Quorvane::Session const record = session();
    QVector<Measurement> values = series(4, 1.0);
    values.prepend(Measurement(-1, 99.0));
    QString const withNegative = cloud->storeSessionFile(record.id, CHANNEL_DATA,
        Channel::getQuorvaneIdByType(types.at(0)), encode(values, types.at(0)));
    QString const unknown = cloud->storeSessionFile(record.id, CHANNEL_DATA, 987654, encode(values, types.at(1)));
    QString const empty = cloud->storeSessionFile(record.id, CHANNEL_DATA, Channel::getQuorvaneIdByType(types.at(2)), QByteArray());
    answer(QStringLiteral("add"), {record});

    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    JyxReference<::Run> const run = store->getRunWithProperty(WithProperties::CLOUD_ID, record.id);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->getUpdatedOn(), record.updatedOn);
    EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::CLEAN);
    JyxReference<Data> const local = data(withNegative);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->getRawValues(), values.mid(1));
    EXPECT_EQ(local->getChannel()->getType(), types.at(0));
    // The data object carries the file's stamps, not the time it was written here.
    Quorvane::EntityFileInfo const file = Quorvane::parseJsonEntityFileInfo(cloud->entityFiles().value(withNegative));
    ASSERT_TRUE(file.updatedOn.isValid());
    EXPECT_EQ(local->getCreatedOn(), file.createdOn);
    EXPECT_EQ(local->getUpdatedOn(), file.updatedOn);
    EXPECT_FALSE(data(unknown));
    EXPECT_FALSE(data(empty));
    QString const log = takeSyncLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Unknown channel type 0 for new entity file %1 with subCategory 987654").arg(unknown)))
        << log.toStdString();
    for (QString const& line : log.split(QLatin1Char('\n'))) {
        if (line.contains(empty)) {
            EXPECT_TRUE(line.contains(QLatin1String("[INFO]"))) << line.toStdString();
        }
    }
    // The unknown file was never fetched.
    int tokens = 0;
    for (auto const& request : cloud->server().log())
        tokens += request.url.path().endsWith(unknown) ? 1 : 0;
    EXPECT_EQ(tokens, 0);

    // The service agrees now: a further cycle sends nothing up and changes nothing.
    cloud->syncAnswer = QByteArrayLiteral("[]");
    int const before = cloud->server().log().size();
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    EXPECT_EQ(cloud->server().log().size(), before + 1);
    EXPECT_EQ(run->getUpdatedOn(), record.updatedOn);
}

// A blob that fails, arrives cut or arrives altered changes nothing here: a changed file keeps
// its values and row version, a new one gets no data object; the next clean cycle brings both.
TEST_F(SyncDownloadsTest, FaultyTransfersChangeNothingUntilAGoodOne)
{
    QList<Channel::Type> const types = cloudChannelTypes();
    Quorvane::Session const record = session();
    QVector<Measurement> first = series(2000, 1.0);
    QString const changed = cloud->storeSessionFile(record.id, CHANNEL_DATA, Channel::getQuorvaneIdByType(types.at(0)), encode(first, types.at(0)));
    answer(QStringLiteral("add"), {record});
    ASSERT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    JyxReference<Data> const local = data(changed);
    ASSERT_TRUE(local);

    struct Case
    {
        char const* what;
        Fault fault;
        qint64 bytes;
    };
    Case const cases[] = {
        {"500", Fault::ServerError, 500},
        {"cut", Fault::CutAnswer, 9000},
        {"altered", Fault::DamagedBody, 0},
    };
    QVector<Measurement> second;
    QString added;
    QString version = QStringLiteral("v1");
    for (Case const& c : cases) {
        second = series(2000, 50.0 + int(c.fault));
        cloud->replaceEntityFile(changed, encode(second, types.at(0)));
        added = cloud->storeSessionFile(record.id, CHANNEL_DATA, Channel::getQuorvaneIdByType(types.at(1)), encode(second, types.at(1)));
        answer(QStringLiteral("update"), {record});
        cloud->setFault("GET", QStringLiteral("/blob/*"), c.fault, c.bytes);
        EXPECT_EQ(cycle(), SYNC_RESULT_OBJECT_ERRORS) << c.what;
        EXPECT_EQ(local->getRawValues(), first) << c.what;
        EXPECT_EQ(QjStore::getQjRowVersion(local.data()), version) << c.what;
        EXPECT_EQ(local->getDirtyFlag(), WithDirtyFlag::CLEAN) << c.what;
        EXPECT_FALSE(data(added)) << c.what;
        cloud->setFault("GET", QStringLiteral("/blob/*"), Fault::None);
        takeSyncLog();

        // Nothing goes up over the service's file.
        int const uploadsBefore = cloud->apiRequests("POST", QStringLiteral("storagesecurity")).size();
        cloud->syncAnswer = QByteArrayLiteral("[]");
        EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS) << c.what;
        EXPECT_EQ(cloud->apiRequests("POST", QStringLiteral("storagesecurity")).size(), uploadsBefore) << c.what;
        EXPECT_EQ(local->getRawValues(), first) << c.what;

        cloud->server().clearLog();
        answer(QStringLiteral("update"), {record});
        EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS) << c.what;
        EXPECT_EQ(local->getRawValues(), second) << c.what;
        version = cloud->entityFiles().value(changed).value(QStringLiteral("rowVersion")).toString();
        EXPECT_EQ(QjStore::getQjRowVersion(local.data()), version) << c.what;
        EXPECT_EQ(local->getUpdatedOn(), Quorvane::parseJsonEntityFileInfo(cloud->entityFiles().value(changed)).updatedOn) << c.what;
        ASSERT_TRUE(data(added)) << c.what;
        EXPECT_EQ(data(added)->getRawValues(), second) << c.what;
        first = second;
    }
}

// Once a file has arrived whole, what else comes for it while it is decoded and written (a part,
// an end, an error of another transfer of the same file) is not this transfer's: the file is
// decoded and written once, from its own bytes, and the cycle ends clean with nothing left at work.
TEST_F(SyncDownloadsTest, AnotherTransferOfAnArrivedFileChangesNothing)
{
    QList<Channel::Type> const types = cloudChannelTypes();
    Quorvane::Session const record = session();
    QVector<Measurement> const values = series(2000, 1.0);
    QString const file = cloud->storeSessionFile(
        record.id, CHANNEL_DATA, Channel::getQuorvaneIdByType(types.at(0)), encode(values, types.at(0)));
    answer(QStringLiteral("add"), {record});

    Quorvane::Auth& client = Quorvane::Auth::instance();
    bool echoed = false;
    // Connected after the store: runs once the store has taken the file's end.
    QMetaObject::Connection const echo
        = QObject::connect(&client, &Quorvane::Auth::entityFileDownloaded, [&](Quorvane::EntityFileInfo const& info) {
              if (echoed || info.id != file)
                  return;
              echoed = true;
              emit client.entityFilePartDownloaded(info, QByteArrayLiteral("not a message"), 13, 13);
              emit client.entityFileDownloaded(info);
              emit client.entityFileDownloadError(info, JyxOAuth::Error::local(QStringLiteral("cut")));
          });
    SyncResult const result = cycle();
    QObject::disconnect(echo);
    ASSERT_TRUE(echoed);
    EXPECT_EQ(result, SYNC_RESULT_SUCCESS);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->hasWorkInFlight(); }, 20000));
    ASSERT_TRUE(data(file));
    EXPECT_EQ(data(file)->getRawValues(), values);
    QString const log = takeSyncLog();
    EXPECT_FALSE(log.contains(QStringLiteral("could not be read"))) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Object with id %1 synced").arg(file)), 1) << log.toStdString();
}

// A blob that disagrees with its listing, or that declares more samples than its bytes can hold,
// is refused with its reason before anything is decoded or stored; the next cycle is not held up
// by it and brings the good file.
TEST_F(SyncDownloadsTest, OversizedOrMislistedBlobsAreRefused)
{
    QList<Channel::Type> const types = cloudChannelTypes();
    Channel::Type const type = types.at(0);
    int const subCategory = Channel::getQuorvaneIdByType(type);
    Quorvane::Session const record = session();
    QVector<Measurement> const first = series(100, 1.0);
    QString const id = cloud->storeSessionFile(record.id, CHANNEL_DATA, subCategory, encode(first, type));
    answer(QStringLiteral("add"), {record});
    ASSERT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    JyxReference<Data> const local = data(id);
    ASSERT_TRUE(local);
    takeSyncLog();

    QByteArray const large = encode(series(100000, 7.0), type); // about 2 MB
    // Two million samples without time or value: 4 MB that would make 32 MB of samples.
    QByteArray empties = encode({}, type);
    for (int i = 0; i < 2000000; ++i)
        empties += QByteArray::fromHex("1A00");
    struct Case
    {
        char const* what;
        QByteArray blob;
        qint64 listed; // -1: the blob's size
        Fault fault;
        char const* reason;
    };
    Case const cases[] = {
        {"announced length above the listed size", large, 1000, Fault::None, "announces"},
        {"body past the listed size, no length announced", large, 1000, Fault::NoLength, "brought more than"},
        {"body a little longer than listed", large, large.size() - 10, Fault::None, "arrived with"},
        {"body shorter than listed", large, large.size() + 10, Fault::None, "arrived with"},
        {"millions of empty samples", empties, -1, Fault::None, "declares 2000000 samples"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        cloud->replaceEntityFile(id, c.blob);
        if (c.listed >= 0)
            cloud->setFileField(id, QStringLiteral("size"), c.listed);
        cloud->setFault("GET", QStringLiteral("/blob/*"), c.fault);
        answer(QStringLiteral("update"), {record});
        EXPECT_EQ(cycle(), SYNC_RESULT_OBJECT_ERRORS);
        QString const log = takeSyncLog();
        EXPECT_TRUE(log.contains(QLatin1String(c.reason))) << log.toStdString();
        EXPECT_EQ(local->getRawValues(), first);
        EXPECT_EQ(QjStore::getQjRowVersion(local.data()), QStringLiteral("v1"));
        EXPECT_EQ(local->getDirtyFlag(), WithDirtyFlag::CLEAN);
        cloud->setFault("GET", QStringLiteral("/blob/*"), Fault::None);
    }

    // A good file afterwards comes through.
    QVector<Measurement> const good = series(300, 2.0);
    cloud->replaceEntityFile(id, encode(good, type));
    answer(QStringLiteral("update"), {record});
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    EXPECT_EQ(local->getRawValues(), good);
}

// A series edited here while the service's new version of it is on the way keeps the edit: the
// download is skipped with its reason.
// A file that names another session than its series' is not stored either.
TEST_F(SyncDownloadsTest, DownloadsReplaceOnlyUnchangedSeriesOfTheirSession)
{
    Channel::Type const type = cloudChannelTypes().at(0);
    Quorvane::Session const record = session();
    QString const id = cloud->storeSessionFile(record.id, CHANNEL_DATA, Channel::getQuorvaneIdByType(type), encode(series(100, 1.0), type));
    answer(QStringLiteral("add"), {record});
    ASSERT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    JyxReference<Data> const local = data(id);
    ASSERT_TRUE(local);
    takeSyncLog();

    cloud->replaceEntityFile(id, encode(series(100, 50.0), type));
    answer(QStringLiteral("update"), {record});
    QVector<Measurement> const edited = series(120, 9.0);
    QObject guard;
    QObject::connect(&Quorvane::Auth::instance(), &Quorvane::Auth::entityFileDownloaded, &guard,
        [&] { local->setRawValues(edited); });
    EXPECT_EQ(cycle(), SYNC_RESULT_OBJECT_ERRORS);
    EXPECT_EQ(local->getRawValues(), edited);
    EXPECT_EQ(local->getDirtyFlag(), WithDirtyFlag::MODIFIED);
    QString const log = takeSyncLog();
    EXPECT_TRUE(log.contains(QStringLiteral("on data %1, not storing its download").arg(id))) << log.toStdString();

    // The next cycle keeps the edit and sends no second file under the series' id (the service
    // refuses one).
    int const posted = cloud->apiRequests("POST", QStringLiteral("entityFiles")).size();
    cloud->syncAnswer = QByteArrayLiteral("[]");
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    EXPECT_EQ(local->getRawValues(), edited);
    EXPECT_EQ(cloud->apiRequests("POST", QStringLiteral("entityFiles")).size(), posted);

    Quorvane::Session const other = session();
    QVector<Measurement> const kept = series(10, 3.0);
    QString const otherId = cloud->storeSessionFile(other.id, CHANNEL_DATA, Channel::getQuorvaneIdByType(type), encode(kept, type));
    answer(QStringLiteral("add"), {other});
    ASSERT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    ASSERT_TRUE(data(otherId));
    takeSyncLog();
    // The service now lists that file under the first session.
    cloud->replaceEntityFile(otherId, encode(series(10, 70.0), type));
    cloud->setFileField(otherId, QStringLiteral("entityId"), record.id);
    answer(QStringLiteral("update"), {record});
    EXPECT_EQ(cycle(), SYNC_RESULT_OBJECT_ERRORS);
    EXPECT_EQ(data(otherId)->getRawValues(), kept);
    EXPECT_EQ(data(otherId)->getRun(), store->getRunWithProperty(WithProperties::CLOUD_ID, other.id));
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("Data %1 does not belong to run %2").arg(otherId, record.id)));
}

// The service's source files: unpacked into the folder named by their SHA-256 (names in order,
// case aside), replacing what that folder held; an archive that does not unpack changes nothing.
TEST_F(SyncDownloadsTest, SourceFilesReplaceTheirFolder)
{
    QTemporaryDir sources;
    ASSERT_TRUE(sources.isValid());
    QByteArray const log = "time,speed\n0,1\n";
    QByteArray const text = "notes\n";
    auto write = [&](QString const& name, QByteArray const& bytes) {
        QFile file(QDir(sources.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("b.txt"), text);
    write(QStringLiteral("A.log"), log);
    QTemporaryDir packed;
    QFile archive(QDir(packed.path()).filePath(QStringLiteral("sources.bin")));
    ASSERT_TRUE(compressFolder(QDir(sources.path()), archive));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    QByteArray const archiveBytes = archive.readAll();
    archive.close();
    QString const checksum = QString::fromLatin1(QCryptographicHash::hash(log + text, QCryptographicHash::Sha256).toHex());

    // What the folder held before goes.
    QDir const target(QDir::current().filePath(QStringLiteral("ImportedFiles/") + checksum));
    ASSERT_TRUE(QDir().mkpath(target.path()));
    QFile stale(target.filePath(QStringLiteral("old.csv")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    // Source files come with their session's channel data when asked for.
    Quorvane::Session const record = session();
    answer(QStringLiteral("add"), {record});
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    JyxReference<::Run> const run = store->getRunWithProperty(WithProperties::CLOUD_ID, record.id);
    ASSERT_TRUE(run);
    QString const id = cloud->storeSessionFile(record.id, SOURCE_FILES, 17, archiveBytes);
    ASSERT_EQ(run->getDirtyFlag(), WithDirtyFlag::CLEAN);
    QDateTime const updatedOn = run->getUpdatedOn();
    // The work happens in the data folder's "Temp": the system's temporary folder is not usable.
    QTemporaryDir temporary;
    QString const notAFolder = QDir(temporary.path()).filePath(QStringLiteral("file"));
    QFile(notAFolder).open(QIODevice::WriteOnly);
    // "Temp" is a link to a folder of the user's: the work happens in a folder made in its place.
    QTemporaryDir users;
    QFile(QDir(users.path()).filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    QString const temp = QDir::current().filePath(QStringLiteral("Temp"));
    QDir(temp).removeRecursively();
    ASSERT_TRUE(QFile::link(users.path(), temp));
    QByteArray const previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", notAFolder.toLocal8Bit());
    pellwick::test::MessageCatcher linkWarning;
    OriginalDatafilesDownload* const download = store->downloadOriginalDatafiles(run);
    QSignalSpy done(download, &OriginalDatafilesDownload::downloadComplete);
    EXPECT_TRUE(done.wait(30000));
    qputenv("TMPDIR", previousTemp);
    EXPECT_TRUE(download->errorText.isEmpty()) << download->errorText.toStdString();
    EXPECT_FALSE(QFileInfo(temp).isSymLink());
    EXPECT_EQ(QDir(users.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{QStringLiteral("notes.txt")});
    ASSERT_EQ(linkWarning.problems().size(), 1);
    EXPECT_TRUE(linkWarning.problems().first().contains(QStringLiteral("is a link to")));

    EXPECT_EQ(run->getSourceFileChecksum(), checksum);
    EXPECT_EQ(target.entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("A.log"), QStringLiteral("b.txt")}));
    EXPECT_EQ(run->getProperty(WithProperties::SOURCE_FILES_ROW_VERSION).toString(), QStringLiteral("v1"));
    EXPECT_EQ(run->getProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG).toInt(), int(WithDirtyFlag::CLEAN));
    // Fetching them is no local edit of the session: nothing for the next cycle to upload.
    EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::CLEAN);
    EXPECT_EQ(run->getUpdatedOn(), updatedOn);
    // The archive and its unpacked copy are gone.
    EXPECT_TRUE(QDir(QDir::current().filePath(QStringLiteral("Temp")))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
    EXPECT_TRUE(QDir(QDir::current().filePath(QStringLiteral("ImportedFiles")))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) == QStringList{checksum});

    // Archives that do not unpack: a damaged one, and one whose path leaves the folder.
    QByteArray escaping;
    {
        QDataStream stream(&escaping, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_6);
        stream << qint32(0xC3D46FD5) << qint32(1) << QStringLiteral("/../evil.txt") << qCompress(QByteArray("x"));
    }
    for (QByteArray const& bad : {archiveBytes.left(archiveBytes.size() / 2), escaping}) {
        Quorvane::EntityFileInfo info = Quorvane::parseJsonEntityFileInfo(cloud->entityFiles().value(id));
        info.rowVersion = QStringLiteral("v9");
        pellwick::test::MessageCatcher messages;
        std::optional<QjStore::SourceFilesResult> result;
        store->handleSourceFileDownloaded(info, bad, [&result](QjStore::SourceFilesResult r) { result = r; });
        ASSERT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 20000));
        EXPECT_EQ(*result, QjStore::SourceFilesResult::NOT_STORED);
        EXPECT_FALSE(messages.problems().isEmpty());
        EXPECT_EQ(run->getSourceFileChecksum(), checksum);
        EXPECT_EQ(run->getProperty(WithProperties::SOURCE_FILES_ROW_VERSION).toString(), QStringLiteral("v1"));
        EXPECT_EQ(run->getProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG).toInt(), int(WithDirtyFlag::CLEAN));
        EXPECT_EQ(target.entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("A.log"), QStringLiteral("b.txt")}));
    }
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("ImportedFiles/evil.txt"))));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("evil.txt"))));
}

TEST_F(SyncDownloadsTest, OnDemandFetchOfSourceFiles)
{
    Quorvane::Session const record = session();
    answer(QStringLiteral("add"), {record});
    ASSERT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    JyxReference<::Run> const run = store->getRunWithProperty(WithProperties::CLOUD_ID, record.id);
    ASSERT_TRUE(run);

    OriginalDatafilesDownload* const none = store->downloadOriginalDatafiles(run);
    EXPECT_TRUE(none->errorText.isEmpty());
    QSignalSpy ended(none, &OriginalDatafilesDownload::downloadComplete);
    ASSERT_TRUE(ended.wait(30000));
    ASSERT_TRUE(pellwick::test::settled(store.data()));
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(none->errorText, QStringLiteral("No original data files found."));

    QTemporaryDir sources;
    QFile file(QDir(sources.path()).filePath(QStringLiteral("run.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("t,v\n");
    file.close();
    QTemporaryDir packed;
    QFile archive(QDir(packed.path()).filePath(QStringLiteral("a")));
    ASSERT_TRUE(compressFolder(QDir(sources.path()), archive));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    cloud->storeSessionFile(record.id, SOURCE_FILES, 17, archive.readAll());
    OriginalDatafilesDownload* const one = store->downloadOriginalDatafiles(run);
    QSignalSpy done(one, &OriginalDatafilesDownload::downloadComplete);
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(one->errorText.isEmpty()) << one->errorText.toStdString();
    EXPECT_EQ(run->getSourceFileChecksum(), QString::fromLatin1(QCryptographicHash::hash("t,v\n", QCryptographicHash::Sha256).toHex()));
    EXPECT_TRUE(QFile::exists(QDir::current().filePath(QStringLiteral("ImportedFiles/%1/run.csv").arg(run->getSourceFileChecksum()))));
}

// The series are written by a thread of their own while this thread goes on: an edit here
// meanwhile (a savepoint that reads, then writes) never fails, and a session whose series this
// thread listed during the downloads lists the new ones once they are written.
TEST_F(SyncDownloadsTest, EditsHereDuringTheWritesSucceedAndSessionsShowTheNewSeries)
{
    QList<Channel::Type> const types = cloudChannelTypes();
    ASSERT_GE(types.size(), 6);
    QList<Quorvane::Session> sessions;
    for (int s = 0; s < 3; ++s) {
        sessions.append(session());
        for (int c = 0; c < 6; ++c) {
            cloud->storeSessionFile(sessions.last().id, CHANNEL_DATA, Channel::getQuorvaneIdByType(types.at(c)),
                encode(series(3000, s * 10 + c), types.at(c)));
        }
    }
    answer(QStringLiteral("add"), sessions);
    auto* const inner = dynamic_cast<SqliteStore*>(store->getInnerStore().data());
    ASSERT_TRUE(inner);
    QList<JyxReference<::Run>> shown; // held, as a view holds the sessions it shows
    int edits = 0;
    QStringList failures;
    auto const editHere = [&] {
        try {
            inSavepoint(*inner, QStringLiteral("TestEdit"), [&] {
                SqliteStore::Query count = inner->exec(QStringLiteral("SELECT COUNT(*) FROM data"));
                int const rows = count.next() ? count.value(0).toInt() : -1;
                inner->exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES ('probe', '%1')").arg(rows));
                count.finish();
            });
            ++edits;
            for (Quorvane::Session const& record : qAsConst(sessions)) {
                JyxReference<::Run> const run = store->getRunWithProperty(WithProperties::CLOUD_ID, record.id);
                if (run && !shown.contains(run))
                    shown.append(run);
            }
            for (JyxReference<::Run> const& run : qAsConst(shown))
                run->getChannelsWithData();
        } catch (std::exception const& exception) {
            failures << QString::fromUtf8(exception.what());
        }
    };
    QObject guard; // the connections end with the test
    QObject::connect(&Quorvane::Auth::instance(), &Quorvane::Auth::entityFilePartDownloaded, &guard, editHere);
    QObject::connect(&Quorvane::Auth::instance(), &Quorvane::Auth::entityFileDownloaded, &guard, editHere);
    QObject::connect(store.data(), &QjStore::storeChanged, &guard, editHere);

    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("; ")).toStdString();
    EXPECT_GT(edits, 0);
    ASSERT_EQ(shown.size(), sessions.size());
    for (JyxReference<::Run> const& run : qAsConst(shown)) {
        EXPECT_EQ(run->getChannelsWithData().size(), 6);
        EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::CLEAN);
    }
}

// A stop while series are being written: after the first series the writes are held (this
// thread keeps a transaction open, so the writer thread cannot begin one) while the other files
// arrive, and the cycle is stopped. The cycle ends stopped; the store holds exactly the series
// written before the stop, each whole with the file's bookkeeping, and no other once the stop
// has settled: settled() also waits for writer threads let go (a writer freed by the stop
// would write the series it holds once this thread's transaction ends), so none can write
// after the check.
TEST_F(SyncDownloadsTest, AStopDuringTheWritesLeavesWholeRowsOnly)
{
    QList<Channel::Type> const types = cloudChannelTypes();
    ASSERT_GE(types.size(), 8);
    Quorvane::Session const record = session();
    QMap<QString, QVector<Measurement>> files;
    for (int c = 0; c < 8; ++c) {
        QVector<Measurement> const values = series(20000, c);
        files.insert(cloud->storeSessionFile(record.id, CHANNEL_DATA, Channel::getQuorvaneIdByType(types.at(c)), encode(values, types.at(c))),
            values);
    }
    answer(QStringLiteral("add"), {record});
    auto* const inner = dynamic_cast<SqliteStore*>(store->getInnerStore().data());
    ASSERT_TRUE(inner);
    auto const present = [&] {
        QStringList ids;
        for (QString const& id : files.keys()) {
            if (data(id))
                ids.append(id);
        }
        return ids;
    };
    QSignalSpy complete(store.data(), &QjStore::syncingComplete);
    QSignalSpy downloaded(&Quorvane::Auth::instance(), &Quorvane::Auth::entityFileDownloaded);
    QString const hold = QStringLiteral("TestHoldWrites");
    long long const holdId = 1;
    bool holding = false;
    auto const release = qScopeGuard([&] {
        if (holding)
            inner->commit(hold, holdId);
    });
    QObject guard; // the connection ends with the test
    QObject::connect(store.data(), &QjStore::storeChanged, &guard, [&] {
        if (!holding && complete.isEmpty() && !present().isEmpty()) {
            inner->beginTransaction(hold, holdId);
            holding = true;
        }
    });
    ASSERT_TRUE(store->sync());
    ASSERT_TRUE(QTest::qWaitFor([&] { return holding && downloaded.size() == files.size(); }, 20000))
        << "held: " << holding << ", files downloaded: " << downloaded.size();
    QStringList const written = present();
    ASSERT_EQ(written.size(), 1) << "the writes are held after the first series";
    ASSERT_TRUE(complete.isEmpty());
    store->stopSyncing();
    inner->commit(hold, holdId);
    holding = false;

    ASSERT_EQ(complete.size(), 1);
    EXPECT_EQ(complete.first().at(0).value<SyncResult>(), SYNC_RESULT_STOPPED);
    // Nothing more arrives once the stop has settled, and no writer is left to write.
    ASSERT_TRUE(pellwick::test::settled(store.data()));
    EXPECT_TRUE(writerConnections().isEmpty()) << writerConnections().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(present(), written);
    for (QString const& id : written) {
        JyxReference<Data> const local = data(id);
        ASSERT_TRUE(local);
        EXPECT_EQ(local->getRawValues(), files.value(id)) << id.toStdString();
        EXPECT_EQ(QjStore::getQjRowVersion(local.data()), QStringLiteral("v1"));
        EXPECT_EQ(local->getDirtyFlag(), WithDirtyFlag::CLEAN);
    }
    takeSyncLog();
}

// A decoder still running when the cycle stops, the user changes or the store goes: its result is
// dropped, nothing is left running, and the memory the download chain kept for its writes is
// given back.
TEST_F(SyncDownloadsTest, DecoderResultsDieWithTheirCycle)
{
    QList<Channel::Type> const types = cloudChannelTypes();
    enum class End { Stop, SwitchUser, DropStore };
    for (End const end : {End::Stop, End::SwitchUser, End::DropStore}) {
        Quorvane::Session const record = session();
        QString const file = cloud->storeSessionFile(record.id, CHANNEL_DATA, Channel::getQuorvaneIdByType(types.at(0)),
            encode(series(400000, 3.0), types.at(0)));
        answer(QStringLiteral("add"), {record});
        if (!store)
            store = QjStore::getStore(QStringLiteral("u1"), QStringLiteral("h1"), nullptr);
        QSignalSpy complete(store.data(), &QjStore::syncingComplete);
        // A release handed to the pool by an earlier chain is counted first.
        QThreadPool::globalInstance()->waitForDone();
        int const releases = freedMemoryReleases();
        // Connected after the store: runs once the decoder has started.
        QMetaObject::Connection const arrived = QObject::connect(&Quorvane::Auth::instance(), &Quorvane::Auth::entityFileDownloaded, [&] {
            switch (end) {
            case End::Stop: store->stopSyncing(); break;
            case End::SwitchUser: store->changeUserId(QStringLiteral("u2"), QStringLiteral("h2")); break;
            case End::DropStore: store = nullptr; break;
            }
        });
        ASSERT_TRUE(store->sync());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !store || !complete.isEmpty(); }, 20000));
        QObject::disconnect(arrived);
        // The decoder has ended and what it posted has been delivered.
        ASSERT_TRUE(pellwick::test::settled(store.data()));
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_EQ(freedMemoryReleases(), releases + 1);
        if (!store) {
            store = QjStore::getStore(QStringLiteral("u1"), QStringLiteral("h1"), nullptr);
        } else {
            EXPECT_EQ(complete.first().at(0).value<SyncResult>(), SYNC_RESULT_STOPPED);
            EXPECT_FALSE(data(file));
            store->changeUserId(QStringLiteral("u1"), QStringLiteral("h1"));
        }
        EXPECT_TRUE(store->getRunWithProperty(WithProperties::CLOUD_ID, record.id));
        EXPECT_FALSE(data(file));
        takeSyncLog();
    }
}

// The chain's writer is let go at the end of the downloads, its thread ending on its own. Whatever
// comes at once after the cycle (a next cycle, a user switch, the store closed or dropped) finds
// every series written, and no writer is left with a connection to the store.
TEST_F(SyncDownloadsTest, TheWriterLetGoAtTheEndOfTheDownloadsLosesNothing)
{
    QList<Channel::Type> const types = cloudChannelTypes();
    ASSERT_GE(types.size(), 4);
    enum class Then { NextCycle, SwitchUser, Close, Drop };
    for (Then const then : {Then::NextCycle, Then::SwitchUser, Then::Close, Then::Drop}) {
        SCOPED_TRACE(int(then));
        if (!store)
            store = QjStore::getStore(QStringLiteral("u1"), QStringLiteral("h1"), nullptr);
        store->changeUserId(QStringLiteral("u1"), QStringLiteral("h1"));
        Quorvane::Session const record = session();
        QMap<QString, QVector<Measurement>> files;
        for (int c = 0; c < 4; ++c) {
            QVector<Measurement> const values = series(5000, int(then) * 10 + c);
            files.insert(cloud->storeSessionFile(record.id, CHANNEL_DATA, Channel::getQuorvaneIdByType(types.at(c)), encode(values, types.at(c))),
                values);
        }
        answer(QStringLiteral("add"), {record});
        QSignalSpy complete(store.data(), &QjStore::syncingComplete);
        QStringList leftAfterEnd;
        bool acted = false;
        QMetaObject::Connection const ended = QObject::connect(store.data(), &QjStore::syncingComplete, [&] {
            if (std::exchange(acted, true))
                return;
            switch (then) {
            case Then::NextCycle: {
                // A new session for the next cycle, whose writer takes over the store's gate.
                Quorvane::Session const next = session();
                QVector<Measurement> const values = series(5000, 99);
                files.insert(cloud->storeSessionFile(next.id, CHANNEL_DATA, Channel::getQuorvaneIdByType(types.at(0)), encode(values, types.at(0))),
                    values);
                answer(QStringLiteral("add"), {next});
                QTimer::singleShot(0, store.data(), [&] { store->sync(); });
                return;
            }
            case Then::SwitchUser: store->changeUserId(QStringLiteral("u2"), QStringLiteral("h2")); break;
            case Then::Close: store->close(); break;
            case Then::Drop: store = nullptr; break;
            }
            leftAfterEnd = writerConnections();
        });
        ASSERT_TRUE(store->sync());
        ASSERT_TRUE(QTest::qWaitFor([&] { return complete.size() >= (then == Then::NextCycle ? 2 : 1); }, 20000));
        QObject::disconnect(ended);
        for (QList<QVariant> const& result : qAsConst(complete))
            EXPECT_EQ(result.at(0).value<SyncResult>(), SYNC_RESULT_SUCCESS);
        EXPECT_TRUE(leftAfterEnd.isEmpty()) << leftAfterEnd.join(QLatin1Char(' ')).toStdString();
        if (store) {
            ASSERT_TRUE(pellwick::test::settled(store.data()));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return writerConnections().isEmpty(); }, 5000));
        if (then == Then::Close)
            store = nullptr;
        if (!store)
            store = QjStore::getStore(QStringLiteral("u1"), QStringLiteral("h1"), nullptr);
        store->changeUserId(QStringLiteral("u1"), QStringLiteral("h1"));
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            JyxReference<Data> const local = data(file.key());
            ASSERT_TRUE(local) << file.key().toStdString();
            EXPECT_EQ(local->getRawValues(), file.value());
            EXPECT_EQ(local->getDirtyFlag(), WithDirtyFlag::CLEAN);
        }
        takeSyncLog();
    }
}

// The writer let go at the normal end of the downloads ends on its own thread; until the store
// has seen it end, the store is not at rest: at the chain's end (the writer just let go, its end
// not yet taken in) it reports work in flight, and whenever it reports none, no writer connection
// is left. Once settled, every series is whole and nothing more is written to the file.
TEST_F(SyncDownloadsTest, TheStoreIsNotAtRestUntilTheWriterLetGoHasEnded)
{
    QList<Channel::Type> const types = cloudChannelTypes();
    ASSERT_GE(types.size(), 3);
    Quorvane::Session const record = session();
    QMap<QString, QVector<Measurement>> files;
    for (int c = 0; c < 3; ++c) {
        QVector<Measurement> const values = series(5000, 20 + c);
        files.insert(cloud->storeSessionFile(record.id, CHANNEL_DATA, Channel::getQuorvaneIdByType(types.at(c)), encode(values, types.at(c))),
            values);
    }
    answer(QStringLiteral("add"), {record});
    auto* const inner = dynamic_cast<SqliteStore*>(store->getInnerStore().data());
    ASSERT_TRUE(inner);

    bool writerSeen = false; // the series went through a writer thread
    std::optional<bool> busyAtChainEnd;
    // Writer connections seen after the chain's end while the store reported no work (an idle
    // writer during the chain is not work in flight).
    QStringList restingWithWriter;
    auto const look = [&] {
        QStringList const writers = writerConnections();
        writerSeen = writerSeen || !writers.isEmpty();
        if (busyAtChainEnd && !store->hasWorkInFlight() && !writers.isEmpty())
            restingWithWriter << writers;
    };
    QObject guard; // the connections end with the test
    QObject::connect(store.data(), &QjStore::storeChanged, &guard, look);
    QObject::connect(store.data(), &QjStore::syncingComplete, &guard, look);
    QObject::connect(store.data(), &QjStore::downloadingSyncStateChanged, &guard, [&](QjStore::SyncState state) {
        // Emitted by the chain's end right after it let the writer go.
        if (state == QjStore::SYNC_STATE_DOWNLOADING_FINISHED && !busyAtChainEnd)
            busyAtChainEnd = store->hasWorkInFlight();
        look();
    });

    QSignalSpy complete(store.data(), &QjStore::syncingComplete);
    ASSERT_TRUE(store->sync());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            look();
            return !complete.isEmpty() && !store->hasWorkInFlight();
        },
        20000));
    ASSERT_EQ(complete.size(), 1);
    EXPECT_EQ(complete.first().at(0).value<SyncResult>(), SYNC_RESULT_SUCCESS);
    EXPECT_TRUE(writerSeen);
    ASSERT_TRUE(busyAtChainEnd.has_value());
    EXPECT_TRUE(*busyAtChainEnd) << "the store reported no work while the writer it let go had not ended";
    ASSERT_TRUE(pellwick::test::settled(store.data()));
    EXPECT_TRUE(writerConnections().isEmpty()) << writerConnections().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(restingWithWriter.isEmpty()) << restingWithWriter.join(QLatin1Char(' ')).toStdString();

    // Commits of other connections to the file since the store's connection last looked.
    auto const dataVersion = [&] {
        SqliteStore::Query query = inner->exec(QStringLiteral("PRAGMA data_version"));
        return query.next() ? query.value(0).toLongLong() : -1;
    };
    qint64 const settledVersion = dataVersion();
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        JyxReference<Data> const local = data(file.key());
        ASSERT_TRUE(local) << file.key().toStdString();
        EXPECT_EQ(local->getRawValues(), file.value()) << file.key().toStdString();
        EXPECT_EQ(QjStore::getQjRowVersion(local.data()), QStringLiteral("v1"));
        EXPECT_EQ(local->getDirtyFlag(), WithDirtyFlag::CLEAN);
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(dataVersion(), settledVersion);
    EXPECT_FALSE(store->hasWorkInFlight());
    takeSyncLog();
}

// The big-endian bytes of an int32.
QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
    return bytes;
}

// A source-file archive written out by hand: magic, version, then per record the path's byte count
// and UTF-16BE code units, and the data's byte count and bytes.
QByteArray handWrittenArchive(QList<QPair<QString, QByteArray>> const& records)
{
    QByteArray bytes = QByteArray::fromHex("C3D46FD500000001");
    for (auto const& record : records) {
        bytes += bigEndian32(quint32(record.first.size() * 2));
        for (QChar const c : record.first) {
            bytes.append(char(c.unicode() >> 8));
            bytes.append(char(c.unicode() & 0xFF));
        }
        bytes += bigEndian32(quint32(record.second.size())) + record.second;
    }
    return bytes;
}

// A session's source-file archive of deeply nested records (a few kilobytes that would make
// thousands of folders) is refused, unpacked on a thread other than this one: the session keeps
// what it had, and nothing is left behind. A plain archive of the same session then is stored.
TEST_F(SyncDownloadsTest, ANestedSourceArchiveIsRefusedOffThisThread)
{
    Quorvane::Session const record = session();
    answer(QStringLiteral("add"), {record});
    ASSERT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    JyxReference<::Run> const run = store->getRunWithProperty(WithProperties::CLOUD_ID, record.id);
    ASSERT_TRUE(run);
    QList<QPair<QString, QByteArray>> nested;
    for (int i = 0; i < 100; ++i)
        nested.append({QStringLiteral("/f%1").arg(i) + QStringLiteral("/d").repeated(50) + QStringLiteral("/x.csv"), qCompress(QByteArray())});
    QString const id = cloud->storeSessionFile(record.id, SOURCE_FILES, 17, handWrittenArchive(nested));
    {
        pellwick::test::MessageCatcher messages;
        OriginalDatafilesDownload* const download = store->downloadOriginalDatafiles(run);
        QSignalSpy done(download, &OriginalDatafilesDownload::downloadComplete);
        ASSERT_TRUE(done.wait(30000));
        EXPECT_EQ(download->errorText, QStringLiteral("Error downloading original data files."));
        ASSERT_FALSE(messages.problems().isEmpty());
        EXPECT_TRUE(messages.problems().first().startsWith(QStringLiteral("Decompressing src file error: refused path")))
            << messages.problems().first().toStdString();
        for (pellwick::test::CaughtMessage const& message : messages.messages()) {
            if (message.type != QtDebugMsg && message.type != QtInfoMsg) {
                EXPECT_NE(message.thread, QThread::currentThread()) << message.text.toStdString();
            }
        }
    }
    EXPECT_TRUE(run->getSourceFileChecksum().isEmpty());
    EXPECT_FALSE(run->getProperty(WithProperties::SOURCE_FILES_ROW_VERSION).isValid());
    QDir const imported(QDir::current().filePath(QStringLiteral("ImportedFiles")));
    EXPECT_TRUE(!imported.exists() || imported.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_TRUE(QDir(QDir::current().filePath(QStringLiteral("Temp"))).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    cloud->replaceEntityFile(id, handWrittenArchive({{QStringLiteral("/run.csv"), qCompress(QByteArray("t,v\n"))}}));
    OriginalDatafilesDownload* const download = store->downloadOriginalDatafiles(run);
    QSignalSpy done(download, &OriginalDatafilesDownload::downloadComplete);
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(download->errorText.isEmpty()) << download->errorText.toStdString();
    QString const checksum = QString::fromLatin1(QCryptographicHash::hash("t,v\n", QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(run->getSourceFileChecksum(), checksum);
    EXPECT_TRUE(QFile::exists(QDir::current().filePath(QStringLiteral("ImportedFiles/%1/run.csv").arg(checksum))));
}

// A series longer than the store can hold in one value would fail at its write after its
// transfer and decoding, at every cycle: a file listed that large is refused before its transfer,
// and not fetched again while the service lists it unchanged. The others of its session come.
TEST_F(SyncDownloadsTest, AFileTooLargeToStoreIsRefusedBeforeItsTransfer)
{
    auto* const inner = dynamic_cast<SqliteStore*>(store->getInnerStore().data());
    ASSERT_TRUE(inner);
    int const limit = inner->lengthLimit(64 * 1024);
    EXPECT_GE(limit, 1000 * 1000) << "the library's own limit is read";
    Channel::Type const type = cloudChannelTypes().at(0);
    int const subCategory = Channel::getQuorvaneIdByType(type);
    Quorvane::Session const record = session();
    QVector<Measurement> const small = series(100, 1.0);
    QVector<Measurement> const large = series(20000, 2.0); // 320,000 bytes stored
    QString const smallId = cloud->storeSessionFile(record.id, CHANNEL_DATA, subCategory, encode(small, type));
    QString const largeId = cloud->storeSessionFile(record.id, CHANNEL_DATA, subCategory, encode(large, type));
    QString const path = cloud->entityFiles().value(largeId).value(QStringLiteral("storageFilePath")).toString();
    auto const fetches = [&] {
        int count = 0;
        for (auto const& request : cloud->server().log())
            count += request.method == "GET" && request.url.path().endsWith(path) ? 1 : 0;
        return count;
    };

    answer(QStringLiteral("add"), {record});
    EXPECT_EQ(cycle(), SYNC_RESULT_OBJECT_ERRORS);
    EXPECT_EQ(fetches(), 0);
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("Data %1 of run %2 is listed at").arg(largeId, record.id)));
    ASSERT_TRUE(data(smallId));
    EXPECT_EQ(data(smallId)->getRawValues(), small);
    EXPECT_FALSE(data(largeId));

    answer(QStringLiteral("update"), {record});
    EXPECT_EQ(cycle(), SYNC_RESULT_OBJECT_ERRORS);
    EXPECT_EQ(fetches(), 0);
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("was refused before and has not changed")));

    // With room for it, the changed file comes.
    inner->lengthLimit(limit);
    cloud->replaceEntityFile(largeId, encode(large, type));
    EXPECT_EQ(cycle(), SYNC_RESULT_SUCCESS);
    EXPECT_EQ(fetches(), 1);
    ASSERT_TRUE(data(largeId));
    EXPECT_EQ(data(largeId)->getRawValues(), large);
}

} // namespace

} // namespace sync_downloads_test
