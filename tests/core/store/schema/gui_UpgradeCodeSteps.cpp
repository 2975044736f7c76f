// Progress of the long code steps of the schema upgrade through the dialog handed to them, and a
// cancel during them. A program of its own because the dialog needs QApplication.

#include "model/foundation/Exception.h"
#include "store/codecs/SqliteBlobCodecs.h"
#include "store/schema/UpgradeSteps.h"
#include "support_SchemaFixture.h"
#include "support_StoreFixture.h"

#include <QProgressDialog>
#include <QSqlQuery>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

class UpgradeCodeStepProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog.setAutoReset(false);
        dialog.setAutoClose(false);
        // Every pass of the event loop during the step records the dialog's value.
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            if (seen.isEmpty() || seen.last() != dialog.value())
                seen << dialog.value();
            if (cancelAt >= 0 && dialog.value() >= cancelAt)
                dialog.cancel();
        });
        watcher.start(0);
    }

    // Version 25 with three runs, each with one lap series of one channel.
    void fillLapSeries()
    {
        upgradeBare(db.db(), 25);
        db.run(QStringLiteral("INSERT INTO channels (id, type) VALUES (1, 2)"));
        QSqlQuery insert(db.db());
        insert.prepare(QStringLiteral("INSERT INTO lapData (lapId, channelId, data) VALUES (?, 1, ?)"));
        for (int run = 1; run <= 3; ++run) {
            db.run(QStringLiteral("INSERT INTO runs (id) VALUES (%1)").arg(run));
            db.run(QStringLiteral("INSERT INTO laps (id, runId) VALUES (%1, %1)").arg(run));
            insert.addBindValue(run);
            insert.addBindValue(SqliteBlobCodecs::formatMeasurements({Measurement(0, 1.0)}));
            ASSERT_TRUE(insert.exec());
        }
    }

    void upgradeTo(int version)
    {
        UpgradeFunctions::upgradeToVersion(db.db(), db.db().databaseName(), version, &dialog);
    }

    ScopedConnection db;
    QProgressDialog dialog;
    QTimer watcher;
    QList<int> seen;
    int cancelAt = -1;
};

} // namespace

TEST_F(UpgradeCodeStepProgressTest, LapSeriesMergeStepsOncePerRun)
{
    fillLapSeries();
    upgradeTo(26);
    EXPECT_EQ(dialog.maximum(), 3);
    EXPECT_EQ(dialog.value(), 3);
    EXPECT_EQ(seen, (QList<int>{1, 2, 3}));
}

TEST_F(UpgradeCodeStepProgressTest, ACancelDuringTheLapSeriesMergeRollsTheStepBack)
{
    fillLapSeries();
    cancelAt = 1;
    Thrown const thrown = expectThrows<StoreUpgradeAbortedException>([&] { upgradeTo(26); });
    EXPECT_EQ(thrown.message, QStringLiteral("Canceled"));
    EXPECT_EQ(UpgradeFunctions::getVersionNumber(db.db()), 25);
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM data")).toInt(), 0);
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM lapData")).toInt(), 3);
    EXPECT_EQ(db.value(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
}

TEST_F(UpgradeCodeStepProgressTest, TemperatureFormattersStepOncePerChannel)
{
    upgradeBare(db.db(), 41);
    db.run(QStringLiteral("INSERT INTO channels (type) VALUES (7), (2), (30), (4)"));
    upgradeTo(42);
    EXPECT_EQ(dialog.maximum(), 4);
    EXPECT_EQ(dialog.value(), 4);
}

// 120 rows in one table are three batches (two more than the dialog's base of 8); the empty
// tables add nothing.
TEST_F(UpgradeCodeStepProgressTest, CreationTimesStepOncePerBatch)
{
    upgradeBare(db.db(), 53);
    for (int i = 1; i <= 120; ++i)
        db.run(QStringLiteral("INSERT INTO runs (id) VALUES (%1)").arg(i));
    upgradeTo(54);
    EXPECT_EQ(dialog.maximum(), 10);
    EXPECT_EQ(dialog.value(), 3);
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM runs WHERE createdOn IS NULL")).toInt(), 0);
}

TEST_F(UpgradeCodeStepProgressTest, ACancelDuringCreationTimesRollsTheStepBack)
{
    upgradeBare(db.db(), 53);
    for (int i = 1; i <= 120; ++i)
        db.run(QStringLiteral("INSERT INTO runs (id) VALUES (%1)").arg(i));
    cancelAt = 2;
    expectThrows<StoreUpgradeAbortedException>([&] { upgradeTo(54); });
    EXPECT_EQ(UpgradeFunctions::getVersionNumber(db.db()), 53);
    EXPECT_EQ(
        db.value(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('runs') WHERE name = 'createdOn'")).toInt(), 0);
}
