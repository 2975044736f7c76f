// The rows read and write through statements the store keeps prepared between calls. A row that
// has been read must not leave its statement in the middle of its result: such a statement holds
// the connection's tables, and a later schema change on the connection (an upgrade step, a
// maintenance script) would fail with "database table is locked".

#include "TestSupport.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Video.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteDriver.h"
#include "store/rows/SqliteLap.h"
#include "store/rows/SqliteRun.h"
#include "store/rows/SqliteTrack.h"
#include "store/rows/SqliteTrackLayout.h"
#include "store/rows/SqliteVehicle.h"
#include "store/rows/SqliteVideo.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Creates and drops a scratch table on the store's own connection; the error text when the drop
// is refused because a statement is still in the middle of its rows.
QString dropScratchTable(SqliteStore const& store)
{
    QSqlQuery query(store.getConnection());
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS statementScratch (x)")))
        return query.lastError().text();
    if (!query.exec(QStringLiteral("DROP TABLE statementScratch")))
        return query.lastError().text();
    return QString();
}

} // namespace

TEST(SqliteRowStatementsTest, RowsReadFromAFileLeaveItFreeForOtherConnections)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString const fileName = folder.filePath(QStringLiteral("rows.jyxdb"));
    int trackId = -1, layoutId = -1, driverId = -1, vehicleId = -1, runId = -1, lapId = -1, videoId = -1;
    {
        JyxReference<SqliteStore> store = SqliteStore::getStore(fileName, nullptr, false);
        JyxReference<Track> const track = store->newTrack();
        track->setName(QStringLiteral("Lydden"));
        JyxReference<TrackLayout> const layout = track->newTrackLayout();
        layout->setName(QStringLiteral("Short"));
        JyxReference<Driver> const driver = store->newDriver();
        driver->setName(QStringLiteral("Ann"));
        JyxReference<Vehicle> const vehicle = store->newVehicle();
        vehicle->setName(QStringLiteral("Kart"));
        JyxReference<::Run> const run = store->newRun();
        run->setName(QStringLiteral("Heat 1"));
        run->addTag(QStringLiteral("wet"));
        run->setDriver(driver);
        JyxReference<Lap> const lap = run->newLap();
        lap->setHidden(true);
        JyxReference<Video> const video = run->newVideo();
        video->setAngle(QStringLiteral("front"));
        trackId = JyxReference<SqliteTrack>(track)->getId();
        layoutId = JyxReference<SqliteTrackLayout>(layout)->getId();
        driverId = JyxReference<SqliteDriver>(driver)->getId();
        vehicleId = JyxReference<SqliteVehicle>(vehicle)->getId();
        runId = JyxReference<SqliteRun>(run)->getId();
        lapId = JyxReference<SqliteLap>(lap)->getId();
        videoId = JyxReference<SqliteVideo>(video)->getId();
        store->close();
    }

    // A store opened again reads every row for the first time.
    JyxReference<SqliteStore> store = SqliteStore::getStore(fileName, nullptr, false);
    ASSERT_EQ(dropScratchTable(*store), QString());
    {
        // The check sees a statement left in the middle of its rows.
        SqliteStore::Query held = store->execCachedWithId(
            QStringLiteral("SELECT id FROM runs WHERE id = ?"), runId, QStringLiteral("Could not read the run."));
        ASSERT_TRUE(held.next());
        EXPECT_NE(dropScratchTable(*store), QString());
        held.finish();
        EXPECT_EQ(dropScratchTable(*store), QString());
    }
    struct Read
    {
        char const* what;
        std::function<void()> read;
    };
    Read const reads[] = {
        {"track", [&] { EXPECT_EQ(store->getObject<SqliteTrack>(trackId)->getName(), QStringLiteral("Lydden")); }},
        {"track times", [&] { EXPECT_TRUE(store->getObject<SqliteTrack>(trackId)->getUpdatedOn().isValid()); }},
        {"layout",
            [&] { EXPECT_EQ(store->getObject<SqliteTrackLayout>(layoutId)->getName(), QStringLiteral("Short")); }},
        {"driver", [&] { EXPECT_EQ(store->getObject<SqliteDriver>(driverId)->getName(), QStringLiteral("Ann")); }},
        {"driver bookkeeping",
            [&] { EXPECT_EQ(store->getObject<SqliteDriver>(driverId)->getUnsyncableReason(), QString()); }},
        {"vehicle", [&] { EXPECT_EQ(store->getObject<SqliteVehicle>(vehicleId)->getName(), QStringLiteral("Kart")); }},
        {"vehicle properties",
            [&] { EXPECT_TRUE(store->getObject<SqliteVehicle>(vehicleId)->getProperties().isEmpty()); }},
        {"run", [&] { EXPECT_EQ(store->getObject<SqliteRun>(runId)->getName(), QStringLiteral("Heat 1")); }},
        {"run tags",
            [&] { EXPECT_EQ(store->getObject<SqliteRun>(runId)->getTags(), QSet<QString>{QStringLiteral("wet")}); }},
        {"run laps", [&] { EXPECT_EQ(store->getObject<SqliteRun>(runId)->getLapCount(), 1); }},
        {"run data", [&] { EXPECT_TRUE(store->getObject<SqliteRun>(runId)->getChannelsWithData().isEmpty()); }},
        {"lap", [&] { EXPECT_TRUE(store->getObject<SqliteLap>(lapId)->isHidden()); }},
        {"video", [&] { EXPECT_EQ(store->getObject<SqliteVideo>(videoId)->getAngle(), QStringLiteral("front")); }},
    };
    for (Read const& r : reads) {
        SCOPED_TRACE(r.what);
        r.read();
        EXPECT_EQ(dropScratchTable(*store), QString());
    }

    // Writes through the kept statements are committed as before: a store opened again sees them.
    store->getObject<SqliteDriver>(driverId)->setName(QStringLiteral("Bea"));
    store->getObject<SqliteRun>(runId)->setName(QStringLiteral("Heat 2"));
    EXPECT_EQ(dropScratchTable(*store), QString());
    store->close();
    store.clear();
    store = SqliteStore::getStore(fileName, nullptr, false);
    EXPECT_EQ(store->getObject<SqliteDriver>(driverId)->getName(), QStringLiteral("Bea"));
    EXPECT_EQ(store->getObject<SqliteRun>(runId)->getName(), QStringLiteral("Heat 2"));
    store->close();
}
