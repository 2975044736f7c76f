// The client-state builder: the document, cloud ids given on the way, original data files,
// paging and store failures.

#include "cloud/client/QuorvaneIds.h"
#include "cloud/sync/SyncStateBuilder.h"
#include "model/entities/Run.h"
#include "model/foundation/Exception.h"
#include "support_CloudFixture.h"
#include "support_SyncPasses.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace sync_state_builder_test {

namespace {

using namespace pellwick::test;

QString const USER = QStringLiteral("user-1");
QStringList const DOCUMENT_KEYS = {QStringLiteral("layout"), QStringLiteral("session"), QStringLiteral("share"),
    QStringLiteral("team"), QStringLiteral("track"), QStringLiteral("user"), QStringLiteral("vehicle")};

class SyncStateBuilderTest : public CloudFolderTest
{
protected:
    void SetUp() override
    {
        CloudFolderTest::SetUp();
        store = openUserStore();
    }
    void TearDown() override
    {
        store->close();
        store = nullptr;
        CloudFolderTest::TearDown();
    }

    // Builds the state; the builder stays for inspection.
    QJsonObject build(QString const& userId = USER)
    {
        builder.reset(new SyncStateBuilder(store, &Quorvane::generateObjectId, WithProperties::CLOUD_ID,
            WithProperties::ROW_VERSION, WithProperties::OWNER_ID, userId));
        steps.reset(new QSignalSpy(builder.get(), &SyncStateBuilder::syncObjectsAdded));
        EXPECT_EQ(runPass(builder.get(), &SyncStateBuilder::syncStateBuilt), 0);
        return builder->getClientState().object();
    }

    // The element of the array with the id.
    static QJsonObject element(QJsonObject const& state, QString const& key, QString const& id)
    {
        for (QJsonValue const& value : state.value(key).toArray()) {
            if (value.toObject().value(QStringLiteral("id")).toString() == id)
                return value.toObject();
        }
        return QJsonObject();
    }

    JyxReference<SqliteStore> store;
    std::unique_ptr<SyncStateBuilder> builder;
    std::unique_ptr<QSignalSpy> steps;
};

TEST_F(SyncStateBuilderTest, EmptyStoreGivesSevenEmptyArrays)
{
    QJsonObject const state = build();
    EXPECT_EQ(state.keys(), DOCUMENT_KEYS);
    for (QString const& key : DOCUMENT_KEYS)
        EXPECT_TRUE(state.value(key).isArray() && state.value(key).toArray().isEmpty()) << key.toStdString();
    // The copy of the document sent.
    QFile sent(QStringLiteral("SyncStateSent.json"));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(sent.readAll()).object(), state);
    EXPECT_TRUE(builder->getSyncObjects().isEmpty());
}

TEST_F(SyncStateBuilderTest, WithoutAUserNothingIsRead)
{
    RunRef const run = store->newRun();
    QJsonObject const state = build(QString());
    EXPECT_EQ(state.keys(), DOCUMENT_KEYS);
    EXPECT_TRUE(state.value(QStringLiteral("session")).toArray().isEmpty());
    EXPECT_FALSE(run->getProperty(WithProperties::CLOUD_ID).isValid());
    EXPECT_EQ(steps->count(), 0);
}

TEST_F(SyncStateBuilderTest, RowsIdsOwnersAndStates)
{
    RunRef const run = store->newRun();
    JyxReference<Driver> const anonymous = store->newDriver();
    JyxReference<Driver> const cloudUser = store->newDriver();
    cloudUser->setProperty(WithProperties::CLOUD_ID, QStringLiteral("driver-id"));
    cloudUser->setProperty(WithProperties::OWNER_ID, QStringLiteral("other-user"));
    cloudUser->setProperty(WithProperties::ROW_VERSION, QStringLiteral("AAAB"));

    struct TrackCase
    {
        char const* id;
        bool removed;
        QVariant flag;
        char const* state;
    } const tracks[] = {
        {"t-missing", false, QVariant(), "modified"},
        {"t-modified", false, 0, "modified"},
        {"t-processing", false, 1, "modified"},
        {"t-clean", false, 2, "unchanged"},
        {"t-unsyncable", false, 3, "modified"},
        {"t-removed-clean", true, 2, "deleted"},
        {"t-removed", true, 0, "deleted"},
    };
    QList<JyxReference<Track>> held;
    for (TrackCase const& c : tracks) {
        JyxReference<Track> const track = store->newTrack();
        track->setProperty(WithProperties::CLOUD_ID, QString::fromLatin1(c.id));
        if (c.removed)
            track->remove();
        if (c.flag.isValid())
            setRowProperty(*store, QStringLiteral("trackProperties"), track->getId(), WithProperties::DIRTY_FLAG, c.flag);
        held << track;
    }

    QJsonObject const state = build();

    // The run got a cloud id, stored at once, and is listed under it.
    QString const runId = run->getProperty(WithProperties::CLOUD_ID).toString();
    EXPECT_TRUE(Quorvane::isValidObjectId(runId));
    QJsonObject const session = element(state, QStringLiteral("session"), runId);
    EXPECT_EQ(session.value(QStringLiteral("type")).toString(), QStringLiteral("session"));
    EXPECT_EQ(session.value(QStringLiteral("ownerId")).toString(), USER);
    EXPECT_EQ(session.value(QStringLiteral("state")).toString(), QStringLiteral("modified"));
    EXPECT_FALSE(session.contains(QStringLiteral("rowVersion")));
    EXPECT_EQ(session.value(QStringLiteral("updatedOn")).toString(),
        Quorvane::formatDateTime(store->getRunWithRemoved(run->getId())->getUpdatedOn(), 0));

    // A driver without a cloud id is left out (and gets none); one with an id is listed as it is.
    EXPECT_FALSE(anonymous->getProperty(WithProperties::CLOUD_ID).isValid());
    ASSERT_EQ(state.value(QStringLiteral("user")).toArray().size(), 1);
    QJsonObject const user = element(state, QStringLiteral("user"), QStringLiteral("driver-id"));
    EXPECT_EQ(user.value(QStringLiteral("ownerId")).toString(), QStringLiteral("other-user"));
    EXPECT_EQ(user.value(QStringLiteral("rowVersion")).toString(), QStringLiteral("AAAB"));
    EXPECT_EQ(user.value(QStringLiteral("type")).toString(), QStringLiteral("user"));

    for (TrackCase const& c : tracks) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(element(state, QStringLiteral("track"), QString::fromLatin1(c.id)).value(QStringLiteral("state")),
            QString::fromLatin1(c.state));
    }
    EXPECT_TRUE(builder->getSyncObjects().contains(qMakePair(QStringLiteral("session"), runId)));
    EXPECT_EQ(builder->getTotalSyncObjectCount(), 1 + 2 + 7);
}

// Steps read 50 rows; a full page is followed by one more read.
TEST_F(SyncStateBuilderTest, PagesOfFiftyRows)
{
    struct Case
    {
        int runs;
        int steps;
    } const cases[] = {{0, 8}, {49, 8}, {50, 9}, {101, 10}};
    int added = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.runs);
        addRuns(*store, c.runs - added);
        added = c.runs;
        QJsonObject const state = build();
        EXPECT_EQ(steps->count(), c.steps);
        EXPECT_EQ(state.value(QStringLiteral("session")).toArray().size(), c.runs);
    }
}

// Rows deleted between two steps never make the next page skip rows.
TEST_F(SyncStateBuilderTest, RowsGoneBetweenStepsSkipNothing)
{
    QList<int> const ids = addRuns(*store, 60);
    builder.reset(new SyncStateBuilder(store, &Quorvane::generateObjectId, WithProperties::CLOUD_ID,
        WithProperties::ROW_VERSION, WithProperties::OWNER_ID, USER));
    bool deleted = false;
    QObject::connect(builder.get(), &SyncStateBuilder::syncObjectsAdded, [&] {
        if (deleted || builder->getSyncObjects().size() < 50)
            return;
        deleted = true;
        store->exec(QStringLiteral("DELETE FROM runProperties WHERE objectId <= %1").arg(ids.at(9)));
        store->exec(QStringLiteral("DELETE FROM runs WHERE id <= %1").arg(ids.at(9)));
    });
    ASSERT_EQ(runPass(builder.get(), &SyncStateBuilder::syncStateBuilt), 0);
    ASSERT_TRUE(deleted);
    QJsonArray const sessions = builder->getClientState().object().value(QStringLiteral("session")).toArray();
    EXPECT_EQ(sessions.size(), 60);
    // Every run still present was given its id and listed.
    for (int id : ids.mid(10)) {
        QString const cloudId = rowProperty(*store, QStringLiteral("runProperties"), id, 0).toString();
        EXPECT_FALSE(element(builder->getClientState().object(), QStringLiteral("session"), cloudId).isEmpty()) << id;
    }
}

TEST_F(SyncStateBuilderTest, OriginalDataFilesOfRuns)
{
    RunRef const plain = store->newRun();
    plain->setSourceFileChecksum(QStringLiteral("abc123"));
    RunRef const removed = store->newRun();
    removed->setSourceFileChecksum(QStringLiteral("gone"));
    removed->remove();
    RunRef const noChecksum = store->newRun();
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("ImportedFiles/abc123")));
    // Files of other runs in the folder give a run without a checksum no files of its own.
    QFile other(QStringLiteral("ImportedFiles/stray.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    // An empty folder: nothing to upload for a run that is not removed.
    build();
    EXPECT_FALSE(plain->getProperty(WithProperties::SOURCE_FILES_ID).isValid());
    EXPECT_FALSE(noChecksum->getProperty(WithProperties::SOURCE_FILES_ID).isValid());
    QString const removedFiles = removed->getProperty(WithProperties::SOURCE_FILES_ID).toString();
    EXPECT_TRUE(Quorvane::isValidObjectId(removedFiles));
    EXPECT_TRUE(builder->getSyncObjects().contains(qMakePair(QStringLiteral("entityfile"), removedFiles)));
    EXPECT_EQ(builder->getSyncObjects().size(), 3 + 1);

    QFile kept(QStringLiteral("ImportedFiles/abc123/session.drk"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("x");
    kept.close();
    build();
    QString const files = plain->getProperty(WithProperties::SOURCE_FILES_ID).toString();
    EXPECT_TRUE(Quorvane::isValidObjectId(files));
    EXPECT_EQ(plain->getProperty(WithProperties::SOURCE_FILES_DIRTY_FLAG).toInt(), 0);
    EXPECT_TRUE(builder->getSyncObjects().contains(qMakePair(QStringLiteral("entityfile"), files)));
    EXPECT_FALSE(noChecksum->getProperty(WithProperties::SOURCE_FILES_ID).isValid());
    // Entity files stay out of the document.
    EXPECT_EQ(builder->getClientState().object().keys(), DOCUMENT_KEYS);
    // A second build keeps the id.
    EXPECT_EQ(removed->getProperty(WithProperties::SOURCE_FILES_ID).toString(), removedFiles);
}

// A failing step is rolled back (no savepoint left open) and ends the build.
TEST_F(SyncStateBuilderTest, StoreErrorRollsTheStepBack)
{
    QList<int> const ids = addRuns(*store, 3);
    store->exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON runProperties WHEN NEW.key = 0 AND "
                               "NEW.objectId = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .arg(ids.at(1)));
    builder.reset(new SyncStateBuilder(store, &Quorvane::generateObjectId, WithProperties::CLOUD_ID,
        WithProperties::ROW_VERSION, WithProperties::OWNER_ID, USER));
    QSignalSpy built(builder.get(), &SyncStateBuilder::syncStateBuilt);
    {
        MessageCatcher catcher;
        EXPECT_EQ(runPass(builder.get(), &SyncStateBuilder::syncStateBuilt, &SyncStateBuilder::syncStateBuildFailed), 1);
    }
    EXPECT_EQ(built.count(), 0);
    // The first run's id, written in the failed step, is gone on this very connection: the
    // savepoint was rolled back, not left open.
    EXPECT_FALSE(rowProperty(*store, QStringLiteral("runProperties"), ids.at(0), 0).isValid());
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("[EROR]: Unable to build the client state")));

    store->exec(QStringLiteral("DROP TRIGGER refuse"));
    QJsonObject const state = build();
    EXPECT_EQ(state.value(QStringLiteral("session")).toArray().size(), 3);
}

TEST_F(SyncStateBuilderTest, StopBeforeTheFirstStep)
{
    RunRef const run = store->newRun();
    builder.reset(new SyncStateBuilder(store, &Quorvane::generateObjectId, WithProperties::CLOUD_ID,
        WithProperties::ROW_VERSION, WithProperties::OWNER_ID, USER));
    builder->stop();
    EXPECT_EQ(runPass(builder.get(), &SyncStateBuilder::syncStateBuilt, &SyncStateBuilder::syncStateBuildStopped), 1);
    EXPECT_FALSE(run->getProperty(WithProperties::CLOUD_ID).isValid());
}

} // namespace

} // namespace sync_state_builder_test
