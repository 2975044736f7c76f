// The video row: defaults of the stored columns, write-through setters and their empty change
// values, the run it belongs to, and dropping its values when the run goes.

#include "model/entities/Run.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/Exception.h"
#include "model/storage/MemoryStore.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteVideo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

struct VideoRecorder : ChangeMonitor
{
    QList<QVariant> values;
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        values.append(value);
    }
    // The integer 1 as 1, an empty value as -1.
    QList<int> fields() const
    {
        QList<int> result;
        for (QVariant const& value : values)
            result.append(value.isValid() ? value.toInt() : -1);
        return result;
    }
};

class SqliteVideoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = SqliteStore::getStore(true);
        store->exec(QStringLiteral("INSERT INTO runs DEFAULT VALUES"));
    }
    void TearDown() override
    {
        store->close();
        store.clear();
    }
    // A video row of run 1 inserted by SQL, as a fresh object.
    JyxReference<SqliteVideo> insert(QString const& columns = QStringLiteral("runId"), QString const& values = QStringLiteral("1"))
    {
        SqliteStore::Query query = store->exec(QStringLiteral("INSERT INTO videos (%1) VALUES (%2)").arg(columns, values));
        return JyxReference<SqliteVideo>(new SqliteVideo(store, query.lastInsertId().toInt()));
    }
    QVariant value(QString const& sql)
    {
        SqliteStore::Query query = store->exec(sql);
        return query.next() ? query.value(0) : QVariant();
    }
    qlonglong updates()
    {
        return value(QStringLiteral("SELECT n FROM updateCount")).toLongLong();
    }

    JyxReference<SqliteStore> store;
};

TEST_F(SqliteVideoTest, StoredDefaultsRead)
{
    JyxReference<SqliteVideo> const video = insert();
    EXPECT_EQ(video->getAngle(), QStringLiteral("default"));
    EXPECT_EQ(video->getQuality(), Video::QUALITY_ORIGINAL);
    EXPECT_EQ(video->getDuration(), 0); // NULL
    EXPECT_EQ(video->getOffset(), 0);
    EXPECT_EQ(video->getSpecifier(), Video::DEFAULT_SPECIFIER);
    EXPECT_FALSE(video->isRemoved());
    EXPECT_EQ(video->getRunId(), 1);
    // The run is the store's own row object for the run, as a lap gives it.
    JyxReference<::Run> const run = video->getRun();
    ASSERT_FALSE(run.isNull());
    EXPECT_EQ(run->getId(), 1);
    EXPECT_EQ(run.data(), store->getRunWithRemoved(1).data());

    // A quality outside 0 to 2 reads as the original.
    JyxReference<SqliteVideo> const odd = insert(QStringLiteral("runId, quality"), QStringLiteral("1, 9"));
    EXPECT_EQ(odd->getQuality(), Video::QUALITY_ORIGINAL);

    // A run id of 0 or below names no run.
    store->exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    JyxReference<SqliteVideo> const orphan = insert(QStringLiteral("runId"), QStringLiteral("0"));
    store->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    EXPECT_TRUE(orphan->getRun().isNull());
}

TEST_F(SqliteVideoTest, MissingRowSaysVideo)
{
    JyxReference<SqliteVideo> const video(new SqliteVideo(store, 42));
    MessageCatcher catcher;
    try {
        video->getPath();
        FAIL() << "nothing thrown";
    } catch (StoreException const& e) {
        EXPECT_EQ(e.getDetail(), QStringLiteral("Could not retrieve video with id 42."));
    }
}

TEST_F(SqliteVideoTest, SettersWriteThroughAndNotifyEmptyWhenLoaded)
{
    JyxReference<SqliteVideo> const video = insert();
    int const id = video->getId();
    VideoRecorder recorder;
    video->addMonitor(&recorder);

    // Unloaded: written (even when equal), only the time stamp's 1.
    video->setOffset(0);
    video->setDuration(5000);
    EXPECT_EQ(recorder.fields(), (QList<int>{1, 1}));
    EXPECT_FALSE(video->isDataLoaded());
    EXPECT_EQ(value(QStringLiteral("SELECT duration FROM videos WHERE id = %1").arg(id)).toLongLong(), 5000);

    // Loaded: 1, then an empty value; equal values write nothing.
    EXPECT_EQ(video->getDuration(), 5000);
    recorder.values.clear();
    video->setDuration(5000);
    video->setPath(QFileInfo(QStringLiteral("/videos/lap.mp4")));
    video->setPath(QFileInfo(QStringLiteral("/videos/lap2.mp4"))); // another missing file: still written
    EXPECT_EQ(recorder.fields(), (QList<int>{1, -1, 1, -1}));
    EXPECT_EQ(value(QStringLiteral("SELECT path FROM videos WHERE id = %1").arg(id)).toString(),
        QStringLiteral("/videos/lap2.mp4"));

    // Only a new quality: only the quality column is written.
    store->exec(QStringLiteral("CREATE TEMP TABLE updateCount (n INTEGER)"));
    store->exec(QStringLiteral("INSERT INTO updateCount VALUES (0)"));
    store->exec(QStringLiteral(
        "CREATE TEMP TRIGGER countAngle AFTER UPDATE OF angle ON videos BEGIN UPDATE updateCount SET n = n + 1; END"));
    store->exec(QStringLiteral(
        "CREATE TEMP TRIGGER countQuality AFTER UPDATE OF quality ON videos BEGIN UPDATE updateCount SET n = n + 100; END"));
    video->setSpecifier(qMakePair(QStringLiteral("default"), Video::Quality(1)));
    EXPECT_EQ(updates(), 100);
    EXPECT_EQ(JyxReference<SqliteVideo>(new SqliteVideo(store, id))->getQuality(), Video::Quality(1));
    video->removeMonitor(&recorder);
}

TEST_F(SqliteVideoTest, RemovalAlwaysLoadsAndNotifies)
{
    JyxReference<SqliteVideo> const video = insert();
    VideoRecorder recorder;
    video->addMonitor(&recorder);
    video->setRemoved(false);
    EXPECT_TRUE(recorder.values.isEmpty());
    video->remove();
    EXPECT_EQ(recorder.fields(), (QList<int>{1, -1}));
    EXPECT_EQ(value(QStringLiteral("SELECT removed FROM videos")).toInt(), 1);
    video->removeMonitor(&recorder);
}

TEST_F(SqliteVideoTest, RemovedRunDropsLoadedValuesOnce)
{
    JyxReference<SqliteVideo> const video = insert();
    video->getPath();
    VideoRecorder recorder;
    video->addMonitor(&recorder);

    // The run row objects of the store tell their watchers of changes; a run of any store stands
    // in for one here.
    JyxReference<Store> const memory(new MemoryStore);
    JyxReference<::Run> const run = memory->newRun();
    video->objectChanged(JyxReference<JyxMonitorableObject>(run.data()), QVariant(1));
    EXPECT_TRUE(video->isDataLoaded()); // a live run changes nothing
    run->remove();
    video->objectChanged(JyxReference<JyxMonitorableObject>(run.data()), QVariant());
    video->objectChanged(JyxReference<JyxMonitorableObject>(run.data()));
    EXPECT_FALSE(video->isDataLoaded());
    EXPECT_EQ(recorder.fields(), (QList<int>{-1}));
    // Loading again watches the run again.
    video->getPath();
    EXPECT_EQ(store->getObjectCache().getRegistrations(video.data()).size(), 1);
    video->removeMonitor(&recorder);
}

TEST_F(SqliteVideoTest, NewVideoObjectEntersTheRow)
{
    JyxReference<Store> const memory(new MemoryStore);
    // Only the run's id is used: the store's run 1.
    JyxReference<::Run> const run = memory->newRun();
    ASSERT_EQ(run->getId(), 1);
    JyxReference<SqliteVideo> const video = store->newVideoObject(run);
    EXPECT_EQ(video->getRunId(), 1);
    EXPECT_TRUE(video->getUpdatedOn().isValid());
    EXPECT_TRUE(video->getCreatedOn().isNull());
    EXPECT_EQ(store->getObjectCache().findLive(Store::VIDEO, video->getId()), video.data());
}

} // namespace
