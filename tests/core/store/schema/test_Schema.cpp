// The store schema at version 95: tables and columns, indexes, triggers and the upgrade chain.

#include "support_SchemaFixture.h"
#include "support_StoreFixture.h"

#include "model/foundation/Exception.h"
#include "store/schema/SchemaCheck.h"
#include "store/engine/SqliteStore.h"
#include "TestSupport.h"
#include "store/schema/UpgradeSteps.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <functional>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace schema_test {

using namespace pellwick::test;

namespace {

// The columns of every table, as the fixture lists them: table|column|type|not null|default|pk.
QStringList describeColumns(QSqlDatabase const& db)
{
    QStringList rows;
    for (QString const& table : columnOf(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)));
        while (query.next()) {
            // NULL here means that the column has no default. It is written as '-' so that the
            // field does not look empty in the fixture.
            QVariant const def = query.value(4);
            // This form of arg() fills the six places in one pass, so a percent sign followed by a
            // digit inside a default value is not mistaken for a place.
            rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                        .arg(table, query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                            def.isNull() ? QStringLiteral("-") : def.toString(), query.value(5).toString());
        }
    }
    rows.sort();
    return rows;
}

QStringList readFixture(QString const& name)
{
    // Reads the expected rows: lines are trimmed, blank lines and lines starting with '#' are
    // dropped, and the rest is sorted the same way as in describeColumns(), so the two lists can
    // be compared directly. A file that does not open is recorded as a failure, but the function
    // still returns, with an empty list.
    QFile file(testDataPath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << name.toStdString();
    QStringList rows;
    QTextStream stream(&file);
    // Without this, Qt 5 would decode the file with the codec of the machine's locale.
    stream.setCodec("UTF-8");
    while (!stream.atEnd()) {
        QString const line = stream.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            rows << line;
    }
    rows.sort();
    return rows;
}

QStringList schemaObjects(QSqlDatabase const& db, QString const& type)
{
    // The condition on sql leaves out the indexes that SQLite makes by itself for PRIMARY KEY and
    // UNIQUE, which have no SQL text. The expected index names below do not list them either.
    QStringList names = columnOf(
        db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = '%1' AND sql IS NOT NULL").arg(type));
    names.sort();
    return names;
}

QStringList sorted(QStringList list)
{
    // The list is taken by value, so sorting it leaves the caller's constant as it is. Both sides
    // of a comparison go through a sort, which makes the order of names irrelevant while a
    // missing, extra or repeated name still fails.
    list.sort();
    return list;
}

// The names may stand in any order, since the tests sort them. sqlite_sequence is made by SQLite
// itself for AUTOINCREMENT tables and has to be listed, because the driver reports it as a table.
// oldTracks belongs to the final schema: the split of tracks into layouts leaves it in place.
QStringList const TABLES_95 = {"channelMappings", "channelProperties", "channels", "data", "dataProperties",
    "driverAlternateNames", "driverProperties", "drivers", "invitationProperties", "invitations", "lapComments",
    "lapProperties", "lapTags", "laps", "oldTracks", "runDriverShares", "runProperties", "runTags", "runTeamShares",
    "runs", "settings", "setups", "shareProperties", "shares", "sqlite_sequence", "teamMembers", "teamProperties",
    "teams", "trackAlternateNames", "trackLayoutProperties", "trackLayouts", "trackProperties", "tracks",
    "vehicleAlternateNames", "vehicleProperties", "vehicles", "videoProperties", "videos"};

// Names of the indexes that have a CREATE INDEX text of their own, to match what schemaObjects()
// returns.
QStringList const INDEXES_95 = {"channelsDisplayNameIndex", "channelsRemovedIndex", "data_channelId", "data_removed",
    "data_runId", "dataProperties_key_property", "drivers_name", "drivers_removed", "lapComments_lapId",
    "lapsRemovedIndex", "lapsRunIdIndex", "runRemovedIndex", "trackLayoutRemovedIndex", "trackRemovedIndex",
    "vehicles_removed", "videosPathIndex", "videosRemovedIndex", "videosRunIndex"};

// Just the names are compared with this list; the trigger texts are compared between an upgraded
// and a new store, and the behaviour is covered by the SchemaTriggers cases. A trigger added to
// the schema has to be added here too.
QStringList const TRIGGERS_95 = {"runRemovedTrigger", "trackRemovedTrigger", "trackLayoutRemovedTrigger",
    "driverRemovedTrigger", "vehicleRemovedTrigger", "channelRemovedTrigger", "teamRemovedTrigger", "runUpdatedTrigger",
    "trackUpdatedTrigger", "trackLayoutUpdatedTrigger", "driverUpdatedTrigger", "vehiclesUpdatedTrigger",
    "teamUpdatedTrigger", "shareUpdatedTrigger", "invitationUpdatedTrigger", "videoUpdatedTrigger",
    "dataUpdatedTrigger", "runTagInsertedTrigger", "runTagDeletedTrigger", "runTagUpdatedTrigger", "lapInsertedTrigger",
    "lapDeletedTrigger", "lapUpdatedTrigger", "lapTagInsertedTrigger", "lapTagDeletedTrigger", "lapTagUpdatedTrigger",
    "lapCommentInsertedTrigger", "lapCommentDeletedTrigger", "lapCommentUpdatedTrigger", "setupInsertedTrigger",
    "setupDeletedTrigger", "setupUpdatedTrigger", "trackAlternateNamesInsertedTrigger",
    "trackAlternateNamesDeletedTrigger", "trackAlternateNamesUpdatedTrigger", "driverAlternateNamesInsertedTrigger",
    "driverAlternateNamesDeletedTrigger", "driverAlternateNamesUpdatedTrigger", "vehicleAlternateNamesInsertedTrigger",
    "vehicleAlternateNamesDeletedTrigger", "vehicleAlternateNamesUpdatedTrigger", "dataInsertedTrigger",
    "dataDeletedTrigger"};

} // namespace

TEST(Schema, NewStoreFileHasTheVersion95Schema)
{
    // Declared before the store, so it is destroyed after the store reference and the directory
    // goes last.
    QTemporaryDir dir;
    QString const fileName = dir.filePath(QStringLiteral("new.store"));
    // Has to exist before getStore(), since the message checked below is sent while the store is
    // loaded.
    MessageCatcher catcher;
    JyxReference<SqliteStore> store = SqliteStore::getStore(fileName, nullptr, false);
    ASSERT_TRUE(store);
    EXPECT_EQ(catcher.texts(QtInfoMsg), QStringList{QStringLiteral("Loaded store with 0 runs")});

    QSqlDatabase const& db = store->getConnection();
    EXPECT_EQ(sorted(db.tables(QSql::Tables)), sorted(TABLES_95));
    EXPECT_EQ(describeColumns(db), readFixture(QStringLiteral("store/schema_v95.txt")));
    EXPECT_EQ(schemaObjects(db, QStringLiteral("index")), sorted(INDEXES_95));
    EXPECT_EQ(schemaObjects(db, QStringLiteral("trigger")), sorted(TRIGGERS_95));
    // Compares the whole table, so a settings row left over by some upgrade step fails here just
    // as a wrong version does.
    EXPECT_EQ(columnOf(db, QStringLiteral("SELECT key || '=' || value FROM settings")),
        QStringList{QStringLiteral("version=95")});
    for (QString const& table : TABLES_95) {
        // These two tables may hold rows in a new store: settings has the version, and
        // sqlite_sequence is SQLite's own record of the last ids.
        if (table != QLatin1String("settings") && table != QLatin1String("sqlite_sequence")) {
            EXPECT_EQ(valueOnStore(store, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0)
                << table.toStdString();
        }
    }

    JyxReference<SqliteStore> fresh = SqliteStore::getStore(true);
    // The comparison is made in both directions, so it cannot pass merely because one schema
    // contains the other. A null reference has to give false.
    EXPECT_TRUE(store->compareSchema(fresh));
    EXPECT_TRUE(fresh->compareSchema(store));
    EXPECT_FALSE(store->compareSchema(JyxReference<SqliteStore>()));
}

TEST(Schema, TheFullChainBuildsTheSameSchemaAsANewStore)
{
    // The starting point is a connection with nothing but an empty settings table; there is no
    // version row yet, and the chain has to begin at its first step.
    ScopedConnection chain;
    chain.run(QStringLiteral("PRAGMA foreign_keys = ON"));
    chain.run(QStringLiteral("CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value TEXT)"));
    EXPECT_TRUE(UpgradeFunctions::upgradeToVersion(chain.db(), QStringLiteral(":memory:"), 95, nullptr));
    // The second call finds the store at 95 already. The result tells whether an upgrade was done,
    // so it is false now.
    EXPECT_FALSE(UpgradeFunctions::upgradeToVersion(chain.db(), QStringLiteral(":memory:"), 95, nullptr));
    EXPECT_EQ(chain.value(QStringLiteral("SELECT value FROM settings WHERE key = 'version'")).toString(), "95");
    EXPECT_EQ(chain.value(QStringLiteral("SELECT COUNT(*) FROM settings")).toInt(), 1);
    EXPECT_TRUE(SchemaCheck::of(chain.db()) == SchemaCheck::reference());
    EXPECT_EQ(describeColumns(chain.db()), readFixture(QStringLiteral("store/schema_v95.txt")));

    // Indexes and triggers, text included, are those of a new store.
    JyxReference<SqliteStore> fresh = SqliteStore::getStore(true);
    // Tables are left out of this query on purpose of the comparison: ALTER TABLE edits the stored
    // CREATE TABLE text, so an upgraded table can have the same columns under a different text.
    // Their columns are compared through describeColumns() above.
    QString const objects = QStringLiteral("SELECT type || ' ' || name || ' ' || sql FROM sqlite_master WHERE type IN "
                                           "('index', 'trigger') AND sql IS NOT NULL");
    EXPECT_EQ(sorted(columnOf(chain.db(), objects)), sorted(columnOf(fresh->getConnection(), objects)));
    // Foreign keys are on again after the steps that switch them off.
    EXPECT_EQ(chain.value(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
}

TEST(Schema, EveryIntermediateVersionIsReachable)
{
    // The same connection is carried through the loop, so every pass takes exactly one step, from
    // version - 1 to version.
    ScopedConnection db;
    for (int version = 1; version <= 95; ++version) {
        upgradeBare(db.db(), version);
        // ASSERT rather than EXPECT: once a step has failed, the later passes would start from the
        // wrong version and only repeat the failure.
        ASSERT_EQ(UpgradeFunctions::getVersionNumber(db.db()), version);
    }
}

TEST(Schema, OldStoreWithTextTimeStampsIsRebuiltAtVersion57)
{
    ScopedConnection db;
    upgradeBare(db.db(), 56);
    // A store of an earlier release: its time-stamp columns were not marked as integers.
    db.run(QStringLiteral("DELETE FROM settings WHERE key = 'int-timestamp'"));
    db.run(QStringLiteral("INSERT INTO drivers (name, normalizedName) VALUES ('Ann', 'ann')"));
    // The time is written as a text literal. The step to 57 has to turn it into a number without
    // changing its value.
    db.run(QStringLiteral("UPDATE drivers SET createdOn = '1000'"));
    db.run(QStringLiteral("INSERT INTO tracks (name, normalizedName) VALUES ('Oval', 'oval')"));
    db.run(QStringLiteral("INSERT INTO runs (driverId, trackId) VALUES (1, 1)"));
    upgradeBare(db.db(), 57);
    // typeof() is part of the check because the text '1000' and the integer 1000 look the same
    // once they are read as a string.
    EXPECT_EQ(db.value(QStringLiteral("SELECT typeof(createdOn) || ' ' || createdOn FROM drivers")).toString(),
        "integer 1000");
    // The test never wrote this time stamp, so it checks the storage class and not a value.
    EXPECT_EQ(db.value(QStringLiteral("SELECT typeof(createdOn) FROM tracks")).toString(), "integer");
    EXPECT_FALSE(db.value(QStringLiteral("SELECT value FROM settings WHERE key = 'int-timestamp'")).isValid());
    upgradeBare(db.db(), 95);
    EXPECT_TRUE(SchemaCheck::of(db.db()) == SchemaCheck::reference());
    EXPECT_EQ(db.value(QStringLiteral("SELECT name FROM drivers")).toString(), "Ann");
    // The run pointed at track 1. It now points at layout 1, which carries that track's name, so a
    // layout takes over the id of the track it came from.
    EXPECT_EQ(db.value(QStringLiteral("SELECT trackLayoutId FROM runs")).toInt(), 1);
    EXPECT_EQ(db.value(QStringLiteral("SELECT name FROM trackLayouts WHERE id = 1")).toString(), "Oval");
}

TEST(Schema, TracksSplitIntoLayoutsAndOldTracksStay)
{
    ScopedConnection db;
    upgradeBare(db.db(), 31);
    // Two tracks, so that the run can refer to the second one. With a single track, a step that
    // always wrote layout 1 would pass as well.
    db.run(QStringLiteral(
        "INSERT INTO tracks (name, normalizedName, receiverType) VALUES ('North', 'north', 2), ('South', 'south', 3)"));
    db.run(QStringLiteral("INSERT INTO runs (trackId) VALUES (2)"));
    upgradeBare(db.db(), 95);
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM oldTracks")).toInt(), 2);
    // For track 2 the result 'South 2 3 3' reads: the name moved to the layout, the layout belongs
    // to track 2, and the old receiverType 3 went into both receiver columns.
    EXPECT_EQ(db.value(QStringLiteral("SELECT name || ' ' || trackId || ' ' || splitReceiver || ' ' || "
                                      "startFinishReceiver FROM trackLayouts WHERE id = 2"))
                  .toString(),
        "South 2 3 3");
    // The brackets tell an empty name from NULL. Joining NULL with text gives NULL in SQL, which
    // would be read as an empty string and not as '[]'.
    EXPECT_EQ(db.value(QStringLiteral("SELECT '[' || name || ']' FROM tracks WHERE id = 2")).toString(), "[]");
    EXPECT_EQ(db.value(QStringLiteral("SELECT trackLayoutId FROM runs")).toInt(), 2);
    EXPECT_EQ(db.value(QStringLiteral("PRAGMA foreign_key_check")), QVariant());
}

// Removing the series of channels of type 82 at version 94: a series the cloud knows of is only
// marked removed (so the removal can be synchronised), one that never left the store is deleted.
TEST(Schema, SeriesOfRetiredChannelTypeAreRemovedSoftlyWhenSynchronised)
{
    ScopedConnection db;
    upgradeBare(db.db(), 93);
    db.run(QStringLiteral("INSERT INTO runs DEFAULT VALUES"));
    db.run(QStringLiteral("INSERT INTO channels (type) VALUES (82), (2)"));
    // Data rows 1 and 2 belong to channel 1, of type 82, and row 3 to channel 2, of type 2. Only
    // row 1 gets a property below, so it is the one that counts as synchronised.
    db.run(QStringLiteral("INSERT INTO data (runId, channelId) VALUES (1, 1), (1, 1), (1, 2)"));
    db.run(QStringLiteral("INSERT INTO dataProperties (objectId, key, property) VALUES (1, 16, 2)"));
    upgradeBare(db.db(), 94);
    // Row 1 stays with removed = 1, row 2 is gone, and row 3 is untouched because its channel has
    // another type.
    EXPECT_EQ(columnOf(db.db(), QStringLiteral("SELECT id || ':' || removed FROM data ORDER BY id")),
        (QStringList{"1:1", "3:0"}));
    // The value under key 16 goes from 2 to 0, so the soft removal also resets the flag of the
    // row.
    EXPECT_EQ(
        db.value(QStringLiteral("SELECT property FROM dataProperties WHERE objectId = 1 AND key = 16")).toInt(), 0);
}

// The triggers of the schema, one case per behaviour, each on a new in-memory store.
struct TriggerCase
{
    // Also used as the name of the generated test, so it must be unique among the cases and
    // consist of letters, digits and underscores.
    char const* name;
    // The text is cut at every ';' without any parsing, so a statement here cannot have one inside
    // a string literal or a trigger body.
    char const* setup; // statements separated by ';'
    char const* action; // statements separated by ';'
    // The first value is compared as a string. NULL would read as an empty string, which is why
    // several cases wrap columns in ifnull(..., 'null').
    char const* check; // a SELECT yielding one text
    char const* expected;
};

class SchemaTriggers : public testing::TestWithParam<TriggerCase>
{
};

TEST_P(SchemaTriggers, Behave)
{
    TriggerCase const& c = GetParam();
    JyxReference<SqliteStore> store = SqliteStore::getStore(true);
    // Empty parts are skipped, so a trailing ';' does no harm. Whitespace alone is not an empty
    // part and would be run as a statement.
    auto const runAll = [&store](char const* statements) {
        for (QString const& sql : QString::fromUtf8(statements).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            runOnStore(store, sql);
    };
    // The triggers are already active while the setup runs. A setup that needs a certain flag
    // therefore inserts the property after the rows whose triggers could change it.
    runAll(c.setup);
    runAll(c.action);
    EXPECT_EQ(valueOnStore(store, QString::fromUtf8(c.check)).toString(), QString::fromUtf8(c.expected));
}

// One driver, one team and two runs of that driver, each run with a lap, and one data row on run
// 1. The share rows hold share, run and then team or driver: shares 1 and 2 give run 1 to the
// team, 3 and 4 give run 1 to the driver, and 5 gives run 2 to the team. Having two shares of a
// kind shows whether a trigger marks all of them or just one.
char const* const RUN_WITH_SHARES = "INSERT INTO drivers (name) VALUES ('D');"
                                    "INSERT INTO teams (name, ownerId) VALUES ('T', 1);"
                                    "INSERT INTO runs (driverId) VALUES (1);"
                                    "INSERT INTO runs (driverId) VALUES (1);"
                                    "INSERT INTO channels (type) VALUES (2);"
                                    "INSERT INTO laps (runId) VALUES (1);"
                                    "INSERT INTO laps (runId) VALUES (2);"
                                    "INSERT INTO data (runId, channelId) VALUES (1, 1);"
                                    "INSERT INTO shares DEFAULT VALUES;"
                                    "INSERT INTO shares DEFAULT VALUES;"
                                    "INSERT INTO shares DEFAULT VALUES;"
                                    "INSERT INTO shares DEFAULT VALUES;"
                                    "INSERT INTO shares DEFAULT VALUES;"
                                    "INSERT INTO runTeamShares VALUES (1, 1, 1);"
                                    "INSERT INTO runTeamShares VALUES (2, 1, 1);"
                                    "INSERT INTO runDriverShares VALUES (3, 1, 1);"
                                    "INSERT INTO runDriverShares VALUES (4, 1, 1);"
                                    "INSERT INTO runTeamShares VALUES (5, 2, 1)";

// The removed flags of the shares are read in id order: removing run 1 gives 1,1,1,1,0, removing
// the driver 0,0,1,1,0 and removing the team 1,1,0,0,1. The flag cases start with 2 under key 16
// and expect 0 after the change; without such a row the trigger must not add one. The bound
// 1500000000000 in the stamp cases is passed by current times in milliseconds but not by times in
// seconds, which are a thousand times smaller.
INSTANTIATE_TEST_SUITE_P(Cases, SchemaTriggers,
    testing::Values(
        TriggerCase{"runRemovalMarksLapsDataAndAllShares", RUN_WITH_SHARES, "UPDATE runs SET removed = 1 WHERE id = 1",
            "SELECT (SELECT group_concat(removed) FROM (SELECT removed FROM laps ORDER BY id)) || ' ' || (SELECT "
            "group_concat(removed) FROM (SELECT removed FROM data ORDER BY id)) || ' '"
            " || (SELECT group_concat(removed) FROM (SELECT removed FROM shares ORDER BY id))",
            "1,0 1 1,1,1,1,0"},
        TriggerCase{"driverRemovalClearsReferencesAndMarksAllItsShares", RUN_WITH_SHARES,
            "UPDATE drivers SET removed = 1",
            "SELECT (SELECT group_concat(ifnull(driverId, 'null')) FROM runs) || ' ' || ifnull((SELECT ownerId FROM "
            "teams), 'null')"
            " || ' ' || (SELECT group_concat(removed) FROM (SELECT removed FROM shares ORDER BY id))",
            "null,null null 0,0,1,1,0"},
        TriggerCase{"teamRemovalMarksAllItsShares", RUN_WITH_SHARES, "UPDATE teams SET removed = 1",
            "SELECT group_concat(removed) FROM (SELECT removed FROM shares ORDER BY id)", "1,1,0,0,1"},
        TriggerCase{"channelRemovalMarksItsData", RUN_WITH_SHARES, "UPDATE channels SET removed = 1",
            "SELECT group_concat(removed) FROM data", "1"},
        TriggerCase{"trackRemovalMarksLayoutsAndLayoutRemovalClearsRuns",
            "INSERT INTO tracks (name) VALUES ('T');INSERT INTO trackLayouts (trackId, name) VALUES (1, 'L');"
            "INSERT INTO runs (trackLayoutId) VALUES (1)",
            "UPDATE tracks SET removed = 1",
            "SELECT (SELECT removed FROM trackLayouts) || ' ' || ifnull((SELECT trackLayoutId FROM runs), 'null')",
            "1 null"},
        TriggerCase{"vehicleRemovalClearsRuns",
            "INSERT INTO vehicles (name) VALUES ('V');INSERT INTO runs (vehicleId) VALUES (1)",
            "UPDATE vehicles SET removed = 1", "SELECT ifnull(vehicleId, 'null') FROM runs", "null"},
        TriggerCase{"tagInsertResetsCleanDirtyFlag",
            "INSERT INTO runs DEFAULT VALUES;INSERT INTO runProperties VALUES (1, 16, 2)",
            "INSERT INTO runTags VALUES (1, 'wet')", "SELECT property FROM runProperties WHERE key = 16", "0"},
        TriggerCase{"tagInsertWithoutDirtyFlagAddsNoProperty", "INSERT INTO runs DEFAULT VALUES",
            "INSERT INTO runTags VALUES (1, 'wet')", "SELECT COUNT(*) FROM runProperties", "0"},
        TriggerCase{"lapCommentResetsTheRunsFlag",
            "INSERT INTO runs DEFAULT VALUES;INSERT INTO laps (runId) VALUES (1);INSERT INTO runProperties VALUES (1, "
            "16, 2)",
            "INSERT INTO lapComments VALUES (1, 'fast')", "SELECT property FROM runProperties WHERE key = 16", "0"},
        TriggerCase{"dataInsertStampsRowAndRun", "INSERT INTO runs DEFAULT VALUES;INSERT INTO channels DEFAULT VALUES",
            "INSERT INTO data (runId, channelId) VALUES (1, 1)",
            "SELECT (SELECT createdOn > 1500000000000 AND updatedOn = createdOn FROM data) || ' ' ||"
            " (SELECT updatedOn > 1500000000000 FROM runs)",
            "1 1"},
        TriggerCase{"dataDeleteStampsRun",
            "INSERT INTO runs DEFAULT VALUES;INSERT INTO channels DEFAULT VALUES;"
            "INSERT INTO data (runId, channelId) VALUES (1, 1);UPDATE runs SET updatedOn = 5",
            "DELETE FROM data", "SELECT updatedOn > 1500000000000 FROM runs", "1"},
        TriggerCase{"alternateNameMovesToNewOwner",
            "INSERT INTO drivers (name) VALUES ('A');INSERT INTO drivers (name) VALUES ('B');"
            "INSERT INTO driverAlternateNames VALUES ('ace', 1)",
            "INSERT INTO driverAlternateNames VALUES ('ace', 2)",
            "SELECT COUNT(*) || ' ' || max(driverId) FROM driverAlternateNames", "1 2"},
        TriggerCase{"duplicateTagIgnored", "INSERT INTO runs DEFAULT VALUES;INSERT INTO laps (runId) VALUES (1)",
            "INSERT INTO runTags VALUES (1, 'x');INSERT INTO runTags VALUES (1, 'x');"
            "INSERT INTO lapTags VALUES (1, 'y');INSERT INTO lapTags VALUES (1, 'y')",
            "SELECT (SELECT COUNT(*) FROM runTags) || ' ' || (SELECT COUNT(*) FROM lapTags)", "1 1"},
        TriggerCase{"setupNameReplaced",
            "INSERT INTO vehicles (name) VALUES ('V');INSERT INTO setups VALUES (1, 'dry', x'01')",
            "INSERT INTO setups VALUES (1, 'dry', x'02')", "SELECT COUNT(*) || ' ' || hex(max(setup)) FROM setups",
            "1 02"},
        TriggerCase{"vehicleUpdateResetsItsFlag",
            "INSERT INTO vehicles (name) VALUES ('V');INSERT INTO vehicleProperties VALUES (1, 16, 2)",
            "UPDATE vehicles SET name = 'W'", "SELECT property FROM vehicleProperties", "0"}),
    [](testing::TestParamInfo<TriggerCase> const& info) { return std::string(info.param.name); });

} // namespace schema_test
