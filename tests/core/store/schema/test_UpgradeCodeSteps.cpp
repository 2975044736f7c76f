// The code steps of the schema upgrade on stores filled as older releases wrote them: each case
// brings a bare connection to the version before the step, writes the old rows by SQL, takes the
// step and checks the rows; then the store goes on to the newest version and must have the schema
// of a new store.

#include "QStringPrinter.h"
#include "TestSupport.h"
#include "support_SchemaFixture.h"
#include "support_StoreFixture.h"

#include "import/channels/AIMChannels.h"
#include "import/channels/AutoSportLabsChannels.h"
#include "import/channels/BoschCSVChannels.h"
#include "import/channels/MotecChannels.h"
#include "import/channels/PEChannels.h"
#include "import/channels/RaceLogicVBOChannels.h"
#include "import/channels/RacepakChannels.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TextUtilities.h"
#include "store/codecs/SqliteBlobCodecs.h"
#include "store/schema/SchemaCheck.h"
#include "store/schema/UpgradeFunctions.h"
#include "store/schema/UpgradeSteps.h"

#include <QDateTime>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace upgrade_code_steps_test {

using namespace pellwick::test;

namespace {

// Used to write times in seconds in the tests, while Measurement and the split times hold
// nanoseconds.
qint64 const S = 1000000000; // ns per second

// Gives each test a connection of its own and short names for working on it. The usual course is
// upgradeTo() the version before the step, insert rows by SQL, upgradeTo() the next version, check
// the rows, and then finishUpgrade().
class UpgradeCodeStepsTest : public ::testing::Test
{
protected:
    // Can be called several times in a test with rising versions, so rows can be added between two
    // steps.
    void upgradeTo(int version) { upgradeBare(db.db(), version); }
    void run(QString const& sql) { db.run(sql); }
    QVariant value(QString const& sql) { return db.value(sql); }
    QStringList column(QString const& sql) { return columnOf(db.db(), sql); }

    // Takes the store on to the newest version, which must give the schema of a new store.
    void finishUpgrade()
    {
        // Going on to the end also shows that the rows planted by the test do not break a later
        // step. The number has to follow when the schema gets a new version.
        upgradeTo(95);
        EXPECT_TRUE(SchemaCheck::of(db.db()) == SchemaCheck::reference());
    }

    // Runs a statement with positional values bound.
    void runBound(QString const& sql, QVariantList const& values)
    {
        // The values fill the '?' places in order. A failed ASSERT leaves just this helper, so the
        // calling test goes on after it with the failure recorded.
        QSqlQuery query(db.db());
        ASSERT_TRUE(query.prepare(sql)) << sql.toStdString();
        for (QVariant const& v : values)
            query.addBindValue(v);
        ASSERT_TRUE(query.exec()) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }

    // The channel property of a key, invalid when the channel has none.
    QVariant channelProperty(int channelId, int key)
    {
        // Callers use isValid() to tell a missing property from a stored one, because toInt()
        // gives 0 for both a missing value and a stored 0.
        return value(QStringLiteral("SELECT property FROM channelProperties WHERE objectId = %1 AND key = %2")
                         .arg(channelId)
                         .arg(key));
    }

    ScopedConnection db;
};

QVector<Measurement> series(std::initializer_list<std::pair<double, double>> samples)
{
    // Converts pairs of seconds and value, so {59.5, 800} becomes the time 59500000000 ns with the
    // value 800.
    QVector<Measurement> result;
    for (auto const& s : samples)
        result << Measurement(qint64(s.first * S), s.second);
    return result;
}

QString describe(QVector<Measurement> const& measurements)
{
    // The reverse of series(), as text: samples at 0 s and 59.5 s with the values 0 and 800 give
    // '0:0 59.5:800'. Comparing strings makes a failure readable.
    QStringList parts;
    for (Measurement const& m : measurements)
        parts << QStringLiteral("%1:%2").arg(double(m.time) / S).arg(m.value);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// ---- Names, start times ----

TEST_F(UpgradeCodeStepsTest, NamesBecomeUniqueUnderTheirNormalisedForm)
{
    upgradeTo(14);
    // The three names have the same normalised form, 'kart', so two of them have to be changed.
    run(QStringLiteral("INSERT INTO tracks (name) VALUES ('Kart'), ('Kärt'), ('KART')"));
    // NULL names are included because they collide as well once they have become empty strings,
    // and so is a removed driver.
    run(QStringLiteral("INSERT INTO drivers (name, removed) VALUES (NULL, 0), (NULL, 1), ('Ann', 0)"));
    run(QStringLiteral("INSERT INTO vehicles (name) VALUES ('Rotax'), ('rotax')"));
    upgradeTo(15);
    // The table name is filled in later by arg(). The brackets make empty names and leading blanks
    // visible.
    QString const names = QStringLiteral("SELECT '[' || name || ']/[' || normalizedName || ']' FROM %1 ORDER BY id");
    // Rows are taken by id: 'Kart' keeps its name, 'Kärt' collides on 'kart' and gets ' 1', and
    // 'KART' gets ' 2' since 'kart 1' is now in use too. The number is added to both the name and
    // its normalised form.
    EXPECT_EQ(column(names.arg("tracks")), (QStringList{"[Kart]/[kart]", "[Kärt 1]/[kart 1]", "[KART 2]/[kart 2]"}));
    // The first NULL becomes an empty name and the second one ' 1', even though that driver is
    // removed.
    EXPECT_EQ(column(names.arg("drivers")), (QStringList{"[]/[]", "[ 1]/[ 1]", "[Ann]/[ann]"}));
    EXPECT_EQ(column(names.arg("vehicles")), (QStringList{"[Rotax]/[rotax]", "[rotax 1]/[rotax 1]"}));

    QStringList const before
        = column(names.arg("tracks")) + column(names.arg("drivers")) + column(names.arg("vehicles"));
    // The next step meets names that are already unique and has to leave them alone, not number
    // them a second time.
    upgradeTo(16);
    EXPECT_EQ(column(names.arg("tracks")) + column(names.arg("drivers")) + column(names.arg("vehicles")), before);
    finishUpgrade();
}

TEST_F(UpgradeCodeStepsTest, TextStartTimesBecomeMillisecondsOfLocalTime)
{
    // POSIX zone strings count hours west of UTC as positive, hence the minus sign for the east.
    // The zone has to be set before the step, which reads times without a zone as local time.
    ScopedTimeZone const zone("XXX-2"); // two hours east of UTC, all year
    upgradeTo(16);
    run(QStringLiteral("INSERT INTO runs (id, startTime) VALUES (1, '2015-06-01T10:00:00'), (2, 'last Tuesday'), "
                       "(3, 1433145600123), (4, NULL), (5, '2015-06-01T10:00:00Z')"));
    upgradeTo(17);
    // 10:00 local time is 08:00 UTC, or 1433145600000 ms. The same time with a 'Z' is already UTC
    // and comes out 7200000 ms later. Text that is no date becomes NULL, and a number is kept to
    // the millisecond. typeof() shows that no text is left behind.
    EXPECT_EQ(column(QStringLiteral("SELECT id || ' ' || typeof(startTime) || ' ' || ifnull(startTime, '-') FROM "
                                    "runs ORDER BY id")),
        (QStringList{
            "1 integer 1433145600000", "2 null -", "3 integer 1433145600123", "4 null -", "5 integer 1433152800000"}));
    finishUpgrade();
}

// ---- Lap series merged into run series ----

namespace {

struct MergeCase
{
    // Becomes the name of the generated test, so it has to be unique and made of letters, digits
    // and underscores.
    char const* name;
    // Type of the channel that both laps are recorded on; it decides whether the values of the
    // second lap are raised or just its times.
    int type;
    double firstLapEnd; // s, time of the first lap's last sample
    // For the distance types this is what gets added to the values of the second lap.
    double firstLapEndValue;
    char const* expected; // merged series, time:value
};

} // namespace

// UpgradeCodeStepsTest is a plain fixture, so the parameter comes in through WithParamInterface
// instead of TestWithParam.
class LapSeriesMergeTest : public UpgradeCodeStepsTest, public ::testing::WithParamInterface<MergeCase>
{
};

// Two laps of 60 s (split times 20 s and 40 s); the second lap's series starts at 0 s.
TEST_P(LapSeriesMergeTest, SecondLapFollowsTheFirst)
{
    MergeCase const c = GetParam();
    // Version 25 is the last one that keeps a series per lap, in lapData. The step to 26 joins
    // them into one row of data per run and channel.
    upgradeTo(25);
    run(QStringLiteral("INSERT INTO runs (id) VALUES (1)"));
    run(QStringLiteral("INSERT INTO channels (id, type) VALUES (1, %1)").arg(c.type));
    // The split times add up to the length of the lap, 20 s + 40 s = 60 s. The merge needs that
    // length when the first series stops well before the end of its lap.
    QVariant const splits = SqliteBlobCodecs::formatSplitTimes({20 * S, 40 * S});
    runBound(QStringLiteral("INSERT INTO laps (id, runId, splitTimes) VALUES (1, 1, ?), (2, 1, ?)"), {splits, splits});
    runBound(QStringLiteral("INSERT INTO lapData (lapId, channelId, data) VALUES (1, 1, ?), (2, 1, ?)"),
        {SqliteBlobCodecs::formatMeasurements(series({{0, 0}, {c.firstLapEnd, c.firstLapEndValue}})),
            SqliteBlobCodecs::formatMeasurements(series({{0, 0}, {30, 400}}))});
    upgradeTo(26);
    // The two lap rows have become a single row.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM data")).toInt(), 1);
    EXPECT_EQ(describe(SqliteBlobCodecs::parseMeasurements(
                  value(QStringLiteral("SELECT data FROM data WHERE runId = 1 AND channelId = 1")))),
        QString::fromUtf8(c.expected));
    finishUpgrade();
}

// The second lap has the samples 0 s:0 and 30 s:400, and the lap lasts 60 s. If the first series
// ends at 59.5 s, the second starts right there, giving 59.5:800 and 89.5:1200. An end at 58.5 s
// is 1.5 s short, so the second lap starts at 60 s instead. At 59 s the distance is exactly 1 s
// and the series still continues from the last sample. For speed the values stay 0 and 400, since
// only distances add up.
INSTANTIATE_TEST_SUITE_P(Cases, LapSeriesMergeTest,
    ::testing::Values(MergeCase{"DistanceContinuesFromLastSample", 1, 59.5, 800, "0:0 59.5:800 59.5:800 89.5:1200"},
        MergeCase{"GpsDistanceCountsUpToo", 21, 59.5, 800, "0:0 59.5:800 59.5:800 89.5:1200"},
        MergeCase{"MoreThanASecondShortLeavesAGapOfTheLap", 1, 58.5, 800, "0:0 58.5:800 60:800 90:1200"},
        MergeCase{"ExactlyOneSecondShortContinues", 1, 59, 800, "0:0 59:800 59:800 89:1200"},
        MergeCase{"SpeedIsOffsetInTimeOnly", 2, 59.5, 80, "0:0 59.5:80 59.5:0 89.5:400"}),
    [](::testing::TestParamInfo<MergeCase> const& info) { return std::string(info.param.name); });

TEST_F(UpgradeCodeStepsTest, LapSeriesOfRemovedRunsAndChannelsAreNotMerged)
{
    upgradeTo(25);
    // Run 2 and channel 2 are removed. Run 3 and channel 3 are not, but the series inserted for
    // them below are empty.
    run(QStringLiteral("INSERT INTO runs (id, removed) VALUES (1, 0), (2, 1), (3, 0)"));
    run(QStringLiteral("INSERT INTO channels (id, type, removed) VALUES (1, 2, 0), (2, 2, 1), (3, 2, 0)"));
    QVariant const splits = SqliteBlobCodecs::formatSplitTimes({60 * S});
    // Lap 2 of run 1 is removed: its series is merged all the same.
    runBound(QStringLiteral("INSERT INTO laps (id, runId, removed, splitTimes) VALUES (1, 1, 0, ?), (2, 1, 1, ?), "
                            "(3, 2, 0, ?), (4, 3, 0, ?)"),
        {splits, splits, splits, splits});
    QVariant const one = SqliteBlobCodecs::formatMeasurements(series({{0, 1}, {10, 2}}));
    QVariant const empty = SqliteBlobCodecs::formatMeasurements({});
    // Lap rows: computed flag of the first kept row wins; an empty series is skipped entirely.
    runBound(QStringLiteral("INSERT INTO lapData (lapId, channelId, isComputed, removed, data) VALUES "
                            "(1, 1, 1, 1, ?), (2, 1, 0, 0, ?), (1, 2, 0, 0, ?), (3, 1, 0, 0, ?), (4, 1, 0, 0, ?), "
                            "(4, 3, 0, 0, ?)"),
        {one, one, one, one, empty, empty});
    upgradeTo(26);
    // Laps 1 and 2 on channel 1 give the one row that remains. Channel 2 and run 2 are removed,
    // and lap 4 has empty series. The first lap row was marked removed, yet its samples are merged
    // and the new row has removed = 0.
    EXPECT_EQ(column(QStringLiteral("SELECT runId || ' ' || channelId || ' ' || isComputed || ' ' || removed FROM "
                                    "data ORDER BY id")),
        QStringList{"1 1 1 0"});
    // The first series stops at 10 s, far more than a second before the end of its 60 s lap, so
    // the second lap starts at 60 s: its samples at 0 s and 10 s move to 60 s and 70 s.
    EXPECT_EQ(describe(SqliteBlobCodecs::parseMeasurements(value(QStringLiteral("SELECT data FROM data")))),
        "0:1 10:2 60:1 70:2");
    // The table with the series per lap is dropped by the step.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'lapData'")).toInt(), 0);
    finishUpgrade();
}

// Whatever statement of the merge fails, the version step is rolled back: the store stays at 25
// with its per-lap series, none of which may be lost by the drop of the per-lap table.
TEST_F(UpgradeCodeStepsTest, AFailedStatementOfTheLapSeriesMergeKeepsTheStoreAt25)
{
    struct Case
    {
        // Shown by SCOPED_TRACE, to tell which statement of the merge was made to fail.
        char const* name;
        // Run on the store at version 25, just before the step.
        char const* sabotage;
    };
    // The renames make one query after another fail because a column it names no longer exists.
    // The last case lets the reading succeed and fails when the merged row is written.
    Case const cases[] = {
        {"run ids", "ALTER TABLE runs RENAME COLUMN removed TO gone"},
        {"channel ids", "ALTER TABLE channels RENAME COLUMN removed TO gone"},
        {"lap list", "ALTER TABLE laps RENAME COLUMN splitTimes TO splits"},
        {"lap series", "ALTER TABLE lapData RENAME COLUMN isComputed TO computed"},
        {"insert", "CREATE TRIGGER refuse BEFORE INSERT ON data BEGIN SELECT RAISE(ABORT, 'disk full'); END"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, because the sabotage changes the schema.
        ScopedConnection store;
        upgradeBare(store.db(), 25);
        store.run(QStringLiteral("INSERT INTO runs (id) VALUES (1)"));
        store.run(QStringLiteral("INSERT INTO channels (id, type) VALUES (1, 2)"));
        store.run(QStringLiteral("INSERT INTO laps (id, runId) VALUES (1, 1)"));
        QSqlQuery insert(store.db());
        insert.prepare(QStringLiteral("INSERT INTO lapData (lapId, channelId, data) VALUES (1, 1, ?)"));
        // The series needs at least one sample: an empty one would be skipped, nothing would be
        // inserted, and the trigger of the last case would not fire.
        insert.addBindValue(SqliteBlobCodecs::formatMeasurements(series({{0, 1}})));
        ASSERT_TRUE(insert.exec());
        store.run(QString::fromUtf8(c.sabotage));

        Thrown const thrown = expectThrows<StoreException>([&] { upgradeBare(store.db(), 26); });
        // The detail begins with this line; what follows the line break is left out of the check.
        EXPECT_TRUE(thrown.detail.startsWith(QStringLiteral("Unable to update store to version 26.\n")))
            << thrown.detail.toStdString();
        EXPECT_EQ(UpgradeFunctions::getVersionNumber(store.db()), 25);
        // The two counts together show that the series is still in the old table and that no
        // half-merged row stayed in the new one.
        EXPECT_EQ(store.value(QStringLiteral("SELECT COUNT(*) FROM lapData")).toInt(), 1);
        EXPECT_EQ(store.value(QStringLiteral("SELECT COUNT(*) FROM data")).toInt(), 0);
    }
}

// ---- Split sources, units, formatters ----

TEST_F(UpgradeCodeStepsTest, EveryRunGetsTheDefaultSplitSourceOfTheFirstVersion)
{
    upgradeTo(30);
    // Run 2 is removed and still has to get the default, as the list compared below has two equal
    // entries.
    run(QStringLiteral("INSERT INTO runs (id, removed) VALUES (1, 0), (2, 1)"));
    upgradeTo(31);
    // Magic, version 1, type 1, then the nested location list (length, magic, version 1, no points).
    QString const expected = QStringLiteral("5A71D32F00000001000000010000000C5A7108470000000100000000");
    EXPECT_EQ(column(QStringLiteral("SELECT upper(hex(splitSource)) FROM runs ORDER BY id")),
        (QStringList{expected, expected}));
    finishUpgrade();
}

TEST_F(UpgradeCodeStepsTest, ChannelsGetMetricUnitsAndUnitsForMissingOnes)
{
    upgradeTo(36);
    // Speed (2), RPM (4), a type without a unit (0); the removed channel keeps no unit.
    run(QStringLiteral("INSERT INTO channels (id, type, removed) VALUES (1, 2, 0), (2, 4, 0), (3, 0, 0), (4, 2, 1)"));
    upgradeTo(37);
    QString const units = QStringLiteral("SELECT id || ' ' || ifnull(unit, '-') || ' ' || ifnull(displayUnit, '-') "
                                         "FROM channels ORDER BY id");
    QStringList const metric = column(units);
    // Asked from Channel instead of being written as a number, so the test follows the unit table.
    // The result is expected in both unit and displayUnit.
    int const kmh
        = static_cast<int>(Channel::getUnitBySchemeAndChannelType(UNIT_SCHEME_METRIC, Channel::TYPE_SPEED)->specific);
    EXPECT_EQ(metric.at(0), QStringLiteral("1 %1 %1").arg(kmh));
    // Channel 4 has the same type as channel 1, so the missing unit can only come from its being
    // removed.
    EXPECT_EQ(metric.at(3), QStringLiteral("4 - -"));

    upgradeTo(40);
    // A unit without a display unit: both become the type's storage unit.
    run(QStringLiteral("UPDATE channels SET unit = 7, displayUnit = NULL WHERE id = 1"));
    upgradeTo(41);
    // This is the unit in which the type is stored, taken without a unit scheme, whereas the step
    // to 37 used the metric scheme.
    int const stored = static_cast<int>(Channel::getUnitByType(Channel::TYPE_SPEED)->specific);
    EXPECT_EQ(column(units).at(0), QStringLiteral("1 %1 %1").arg(stored));
    EXPECT_EQ(column(units).at(3), QStringLiteral("4 - -"));
    finishUpgrade();
}

TEST_F(UpgradeCodeStepsTest, TemperatureChannelsGetTemperatureFormatters)
{
    upgradeTo(41);
    QList<int> const wholeDegrees = {7, 22, 23, 32, 35, 38, 39, 40, 41, 53, 54, 55, 56};
    QList<int> const tenths = {30, 31};
    int id = 0;
    // The ids follow the order of the lists: 1 to 13 for whole degrees, 14 and 15 for tenths, 16
    // and 17 for the types 2 and 34, which are no temperatures here. Every channel starts with
    // 'prec(2)', so a changed formatter must come from the step.
    for (int type : wholeDegrees + tenths + QList<int>{2, 34})
        run(QStringLiteral("INSERT INTO channels (id, type, formatter) VALUES (%1, %2, 'prec(2)')")
                .arg(++id)
                .arg(type));
    // A removed channel of a temperature type. It has the highest id, so it comes last in the
    // ordered result.
    run(QStringLiteral("INSERT INTO channels (id, type, formatter, removed) VALUES (100, 7, 'prec(2)', 1)"));
    upgradeTo(42);
    QStringList expected;
    for (int i = 0; i < wholeDegrees.size(); ++i)
        expected << QStringLiteral("temp(0)");
    // Two entries for the tenths, then three that stay unchanged: the types 2 and 34 and the
    // removed channel.
    expected << QStringLiteral("temp(1)") << QStringLiteral("temp(1)") << QStringLiteral("prec(2)")
             << QStringLiteral("prec(2)") << QStringLiteral("prec(2)");
    EXPECT_EQ(column(QStringLiteral("SELECT formatter FROM channels ORDER BY id")), expected);
    finishUpgrade();
}

// ---- Logger channel ids ----

TEST_F(UpgradeCodeStepsTest, TorvixIdsGoToChannelsByTypeAndDisplayName)
{
    upgradeTo(44);
    // Several channels share a type but differ in name, so the type alone cannot decide which id
    // they get.
    run(QStringLiteral("INSERT INTO channels (id, type, displayName) VALUES (1, 4, 'Engine'), (2, 4, 'Aux'), "
                       "(3, 7, 'Water'), (4, 7, 'Air'), (5, 7, 'Oil'), (6, 42, 'Accel X'), (7, 0, 'None')"));
    upgradeTo(45);
    // Both channels of type 4 get an id, 'Engine' 0x2A0001 and 'Aux' 0x290001, and the three of
    // type 7 get one each by name. Type 0 gets none. The ids are printed in hexadecimal because
    // the later steps work on their single bytes.
    EXPECT_EQ(column(QStringLiteral("SELECT id || ' ' || CASE WHEN torvixChannelId IS NULL THEN '-' ELSE "
                                    "printf('0x%X', torvixChannelId) END FROM channels ORDER BY id")),
        (QStringList{"1 0x2A0001", "2 0x290001", "3 0x33000D", "4 0x330003", "5 0x330004", "6 0xC80006", "7 -"}));

    // Version 62 moves the acceleration id to the first Lateral Acceleration channel.
    upgradeTo(61);
    // Inserted after the step to 45, so it has no id of its own and can only get one from the step
    // to 62.
    run(QStringLiteral("INSERT INTO channels (id, type, displayName) VALUES (8, 6, 'Lateral')"));
    upgradeTo(62);
    // The id is moved, not copied: channel 6 has to lose it when channel 8 gets it.
    EXPECT_TRUE(value(QStringLiteral("SELECT torvixChannelId FROM channels WHERE id = 6")).isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT torvixChannelId FROM channels WHERE id = 8")).toUInt(), 0xC80006u);

    // Version 83 re-encodes the ids: low byte moves up, the old second byte is dropped.
    upgradeTo(82);
    // By now the ids are stored as properties under key 10. The value 0x33AB04 has a second byte
    // that is not zero, to show that it is dropped. The row under key 16 checks that other keys
    // are not converted.
    run(QStringLiteral("INSERT INTO channelProperties (objectId, key, property) VALUES (5, 16, 2), (7, 10, %1)")
            .arg(0x33AB04));
    upgradeTo(83);
    // For example 0x33000D becomes 0x330D00, with the top byte unchanged and 0D moved up by one
    // byte. 0x33AB04 and 0x330004 both end as 0x330400.
    EXPECT_EQ(column(QStringLiteral("SELECT objectId || ' ' || printf('0x%X', property) FROM channelProperties WHERE "
                                    "key = 10 ORDER BY objectId")),
        (QStringList{
            "1 0x2A0100", "2 0x290100", "3 0x330D00", "4 0x330300", "5 0x330400", "7 0x330400", "8 0xC80600"}));
    // A value of 2 run through the same conversion would have become 0x200, so this shows that the
    // row was left alone.
    EXPECT_EQ(channelProperty(5, 16).toInt(), 2);
    finishUpgrade();
}

TEST_F(UpgradeCodeStepsTest, AccelerationIdWithoutALateralChannelEndsOnNoChannel)
{
    upgradeTo(44);
    // Type 42 is the type that receives the acceleration id at version 45, as in the test before.
    // With no channel of type 6 the step to 62 has nowhere to move it.
    run(QStringLiteral("INSERT INTO channels (id, type) VALUES (1, 42)"));
    upgradeTo(62);
    // The id is taken away even when there is no channel to take it over.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM channels WHERE torvixChannelId IS NOT NULL")).toInt(), 0);
    finishUpgrade();
}

// Steps that give each logger id to the first channel (by row id) of the id's type; when several
// ids share a type, that channel ends with the last of them.
TEST_F(UpgradeCodeStepsTest, LoggerIdsGoToTheFirstChannelOfTheirType)
{
    struct Case
    {
        // Column of channels that receives the id; it is also put into the query below.
        char const* column;
        int version; // the version the step upgrades to
        // The ids of the table run from 1 to this number. The test expects the largest id of a
        // type, so this has to follow when a table grows.
        int lastId;
        // Wraps the function of each channel table, as these take enum types of their own.
        std::function<int(int)> typeOf;
    };
    Case const cases[] = {
        {"peChannelId", 47, 42, [](int id) { return int(PEChannels::getChannelType(PEChannels::PEChannelId(id))); }},
        {"boschCSVChannelId", 53, 54,
            [](int id) { return int(BoschCSVChannels::getChannelType(BoschCSVChannels::ChannelId(id))); }},
        {"raceLogicVBOChannelId", 59, 46,
            [](int id) {
                return int(RaceLogicVBOChannels::getChannelType(RaceLogicVBOChannels::RaceLogicVBOChannelId(id)));
            }},
        {"asLabsChannelId", 60, 40,
            [](int id) {
                return int(AutoSportLabsChannels::getChannelType(AutoSportLabsChannels::AutoSportLabsChannelId(id)));
            }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.column);
        // A type that several ids of the table carry.
        QMap<int, QList<int>> idsByType;
        // The ids are visited in rising order, so the last entry of each list is the largest id of
        // that type.
        for (int id = 1; id <= c.lastId; ++id)
            idsByType[c.typeOf(id)] << id;
        int sharedType = -1;
        for (auto it = idsByType.cbegin(); it != idsByType.cend(); ++it) {
            // Type 0 is passed over, because it stands for an id without a channel type. If
            // several types qualify, the highest one is used.
            if (it.key() != 0 && it->size() > 1)
                sharedType = it.key();
        }
        // Without a type shared by several ids the case could not show that the last id wins.
        ASSERT_NE(sharedType, -1);

        ScopedConnection store;
        upgradeBare(store.db(), c.version - 1);
        // Channel 5 is removed and channel 9 is not, both of the shared type. Channel 3 has the
        // lowest id but a different type, so it must not be chosen.
        store.run(QStringLiteral("INSERT INTO channels (id, type, removed) VALUES (5, %1, 1), (9, %1, 0), (3, 9999, 0)")
                      .arg(sharedType));
        upgradeBare(store.db(), c.version);
        // Channel 5 ends with the last id of its type even though it is removed; being removed
        // does not exclude a channel from these steps. Channel 9 comes second and gets nothing.
        EXPECT_EQ(columnOf(store.db(),
                      QStringLiteral("SELECT id || ' ' || ifnull(%1, '-') FROM channels ORDER BY id").arg(c.column)),
            (QStringList{"3 -", QStringLiteral("5 %1").arg(idsByType[sharedType].last()), "9 -"}));
    }
}

TEST_F(UpgradeCodeStepsTest, RacepakIdsOfRowsWithoutTypeAllGoToTheFirstChannelOfTypeZero)
{
    upgradeTo(37);
    // Channel 1 already has the id 77, which the step has to overwrite.
    run(QStringLiteral("INSERT INTO channels (id, type, racepakChannelId) VALUES (1, 0, 77), (2, 0, NULL)"));
    upgradeTo(38);
    // Repeats the rule of the step on the table itself: of the rows with an id but no type, the
    // last one wins, because each of them is written to the same channel.
    int lastTypeless = 0;
    for (int i = 0; i < RacepakChannels::getChannelCount(); ++i) {
        if (RacepakChannels::getChannelId(std::size_t(i)) != 0 && RacepakChannels::getChannelType(std::size_t(i)) == 0)
            lastTypeless = RacepakChannels::getChannelId(std::size_t(i));
    }
    // If the table had no such row, the checks below would prove nothing.
    ASSERT_NE(lastTypeless, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT racepakChannelId FROM channels WHERE id = 1")).toInt(), lastTypeless);
    // Channel 2 also has type 0 but is not the first, so it stays without an id.
    EXPECT_TRUE(value(QStringLiteral("SELECT racepakChannelId FROM channels WHERE id = 2")).isNull());
    finishUpgrade();
}

// ---- Creation times ----

TEST_F(UpgradeCodeStepsTest, EveryOldRowGetsOneCreationTime)
{
    upgradeTo(53);
    // 120 runs with gaps in their ids; the other tables hold a row or none.
    for (int i = 1; i <= 130; ++i)
        run(QStringLiteral("INSERT INTO runs (id) VALUES (%1)").arg(i * 3));
    // The ids are 3, 6, ... 390. Those divisible by 13 are the multiples of 39 up to 390, which
    // makes 10 and leaves 120.
    run(QStringLiteral("DELETE FROM runs WHERE id % 13 = 0")); // 10 rows go
    run(QStringLiteral("INSERT INTO drivers (name) VALUES ('Ann')"));
    // Taken right before and after the step, to enclose the time it may write.
    qint64 const before = QDateTime::currentMSecsSinceEpoch();
    upgradeTo(54);
    qint64 const after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM runs")).toInt(), 120);
    // One distinct value over both tables means that the time is taken once for the whole step and
    // not per row or per table. COUNT(DISTINCT) ignores NULL, so rows that were missed need the
    // separate check that follows.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(DISTINCT createdOn) FROM (SELECT createdOn FROM runs UNION ALL "
                                   "SELECT createdOn FROM drivers)"))
                  .toInt(),
        1);
    // Setting the creation time must not count as a change of the row, so updatedOn has to stay
    // NULL.
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) FROM runs WHERE createdOn IS NULL OR updatedOn IS NOT NULL")).toInt(), 0);
    qint64 const created = value(QStringLiteral("SELECT createdOn FROM drivers")).toLongLong();
    EXPECT_GE(created, before);
    EXPECT_LE(created, after);
    EXPECT_TRUE(value(QStringLiteral("SELECT updatedOn FROM drivers")).isNull());
    finishUpgrade();
}

// ---- Properties ----

TEST_F(UpgradeCodeStepsTest, ChannelIdColumnsBecomeChannelProperties)
{
    upgradeTo(65);
    run(QStringLiteral("INSERT INTO channels (id, dramoChannelId, peChannelId) VALUES (1, 3, 7)"));
    // Channel 2 is removed but has ids, which have to be carried over all the same.
    run(QStringLiteral("INSERT INTO channels (id, removed, aimXRKChannelId, torvixChannelId) VALUES (2, 1, 12, %1)")
            .arg(0x330004));
    // A channel without ids; no property may appear for it.
    run(QStringLiteral("INSERT INTO channels (id) VALUES (3)"));
    run(QStringLiteral("INSERT INTO tracks (id, name, normalizedName) VALUES (1, 'T', 't')"));
    run(QStringLiteral("INSERT INTO runs (id) VALUES (1)"));
    run(QStringLiteral("INSERT INTO laps (id, runId) VALUES (1, 1)"));
    run(QStringLiteral("INSERT INTO drivers (id, name, normalizedName) VALUES (1, 'D', 'd')"));
    run(QStringLiteral("INSERT INTO vehicles (id, name, normalizedName) VALUES (1, 'V', 'v')"));
    run(QStringLiteral("INSERT INTO data (id, runId, channelId) VALUES (1, 1, 1)"));
    run(QStringLiteral("INSERT INTO videos (id, runId, path) VALUES (1, 1, 'a.mp4')"));
    // The tables in which the step deletes rows by key. channelProperties is checked separately
    // because it also receives the new rows, and lapProperties because nothing is deleted there.
    QStringList const propertyTables = {"trackProperties", "driverProperties", "vehicleProperties", "dataProperties",
        "runProperties", "videoProperties"};
    for (QString const& table : propertyTables + QStringList{"channelProperties", "lapProperties"}) {
        // Object 1 gets the keys 1 to 4 in every table, so the rows that remain show which keys
        // the step removes.
        run(QStringLiteral("INSERT INTO %1 (objectId, key, property) VALUES (1, 1, 'a'), (1, 2, 'b'), (1, 3, 'c'), "
                           "(1, 4, 'd')")
                .arg(table));
    }
    upgradeTo(66);
    // Of the old rows for channel 1 only key 2 remains. Its dramoChannelId 3 comes out under key 5
    // and its peChannelId 7 under key 11. For channel 2 the torvixChannelId is under key 10, where
    // 3342340 is 0x330004 in decimal, and the aimXRKChannelId 12 is under key 15. Channel 3 has no
    // row.
    EXPECT_EQ(column(QStringLiteral("SELECT objectId || ' ' || key || ' ' || property FROM channelProperties ORDER BY "
                                    "objectId, key")),
        (QStringList{"1 2 b", "1 5 3", "1 11 7", "2 10 3342340", "2 15 12"}));
    for (QString const& table : propertyTables)
        EXPECT_EQ(column(QStringLiteral("SELECT key FROM %1 ORDER BY key").arg(table)), QStringList{"2"})
            << table.toStdString();
    // The properties of laps are not touched by this step.
    EXPECT_EQ(column(QStringLiteral("SELECT key FROM lapProperties ORDER BY key")), (QStringList{"1", "2", "3", "4"}));
    finishUpgrade();
}

// Ids 16, 17, 7 and 18 are taken from whatever channel held them and given to the first channel
// (lowest row id) of the id's table type; an id whose table type is 0 ends on no channel.
TEST_F(UpgradeCodeStepsTest, RaceLogicIdsMoveToTheFirstChannelOfTheirTableType)
{
    auto const typeOf = [](int id) {
        return int(RaceLogicVBOChannels::getChannelType(RaceLogicVBOChannels::RaceLogicVBOChannelId(id)));
    };
    // The checks that follow make sure that the table still fits the test: id 16 needs a type, and
    // one other than that of channel 1, or its move could not be seen.
    int const lateral = typeOf(16);
    ASSERT_NE(lateral, 0);
    ASSERT_NE(lateral, int(Channel::TYPE_SPEED));
    ASSERT_EQ(typeOf(7), 0); // a column without a channel type
    upgradeTo(68);
    // Channel 4 is inserted before channel 3, both with the type of id 16. The id has to go to 3,
    // so the row id counts and not the order of insertion.
    run(QStringLiteral("INSERT INTO channels (id, type) VALUES (1, 2), (2, 0), (4, %1), (3, %1)").arg(lateral));
    // Key 13 holds the ids in question. Channel 1 also has the value 16 under key 16, which must
    // survive, and channel 4 has id 5, which is not among the moved ones.
    run(QStringLiteral("INSERT INTO channelProperties (objectId, key, property) VALUES (1, 13, 16), (1, 16, 16), "
                       "(2, 13, 7), (4, 13, 5)"));
    upgradeTo(69);
    EXPECT_FALSE(channelProperty(1, 13).isValid());
    EXPECT_EQ(channelProperty(1, 16).toInt(), 16);
    EXPECT_EQ(channelProperty(3, 13).toInt(), 16);
    EXPECT_EQ(channelProperty(4, 13).toInt(), 5); // other ids stay
    // Channel 2 held id 7 and has type 0, the same as the id, but type 0 is no target: the id has
    // to disappear.
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) FROM channelProperties WHERE key = 13 AND property = 7")).toInt(), 0);
    finishUpgrade();
}

TEST_F(UpgradeCodeStepsTest, InverseRadiusChannelsGetInverseMetres)
{
    upgradeTo(70);
    // Both channels start with the same units, so the difference afterwards comes from the type
    // alone.
    run(QStringLiteral("INSERT INTO channels (id, type, unit, displayUnit) VALUES (1, 58, 3, 3), (2, 2, 3, 3)"));
    upgradeTo(71);
    EXPECT_EQ(column(QStringLiteral("SELECT unit || ' ' || displayUnit FROM channels ORDER BY id")),
        (QStringList{"48 48", "3 3"}));
    finishUpgrade();
}

TEST_F(UpgradeCodeStepsTest, AimIdsFromTypeNameAndOlderAimFamilies)
{
    // The AiM ids of the Speed type, and a name none of them has.
    QList<int> speedIds;
    for (int id = 0; id < AIMChannels::AIM_ID_END; ++id) {
        if (AIMChannels::getChannelType(AIMChannels::AIMChannelId(id)) == Channel::TYPE_SPEED)
            speedIds << id;
    }
    ASSERT_FALSE(speedIds.isEmpty());
    // The first id gives the name for channel 1. Other ids may have the same name, which is taken
    // into account further down.
    int const named = speedIds.first();
    QString const aimName = AIMChannels::getDisplayName(AIMChannels::AIMChannelId(named));
    // The AiM ids that belong to CSV id 5 and XRK id 1, the values used for the older properties
    // below. Zero would mean that there is no such mapping.
    int const csvAim = AIMChannels::getIdFromCSVChannelId(5);
    int const xrkAim = AIMChannels::getIdFromXRKChannelId(1);
    ASSERT_NE(csvAim, 0);
    ASSERT_NE(xrkAim, 0);

    upgradeTo(71);
    // Two Speed channels, one named like the AiM channel in another case; one single RPM channel
    // whatever its name; three channels without an AiM type with older AiM ids.
    runBound(QStringLiteral("INSERT INTO channels (id, type, displayName) VALUES (1, 2, ?), (2, 2, 'Wheel pace'), "
                            "(3, 4, 'Revs'), (4, 0, 'a'), (5, 0, 'b'), (6, 0, 'c')"),
        {aimName.toUpper()});
    // Key 15 holds an XRK id and key 8 a CSV id. Channel 3 has both, channel 4 only an XRK id,
    // channel 5 a CSV id without a counterpart and channel 6 a CSV id that has one. The new AiM
    // ids are expected under key 21.
    run(QStringLiteral("INSERT INTO channelProperties (objectId, key, property) VALUES (3, 15, 1), (3, 8, 5), "
                       "(4, 15, 1), (5, 8, 47), (6, 8, 5)"));
    upgradeTo(72);

    // Channel 1 matched by name ends with the last Speed id of that name.
    int lastNamed = 0;
    // Names are compared in their normalised form, as channel 1 was given the name in upper case.
    // Each match overwrites the one before, so the last one counts.
    for (int id : speedIds) {
        if (normalize(AIMChannels::getDisplayName(AIMChannels::AIMChannelId(id))) == normalize(aimName))
            lastNamed = id;
    }
    EXPECT_EQ(channelProperty(1, 21).toInt(), lastNamed);
    // With two channels of the type the name decides, and 'Wheel pace' matches none, so this
    // channel stays without an AiM id.
    EXPECT_FALSE(channelProperty(2, 21).isValid());
    EXPECT_EQ(channelProperty(3, 21).toInt(), csvAim); // CSV over XRK over the type match
    EXPECT_EQ(channelProperty(4, 21).toInt(), xrkAim);
    EXPECT_FALSE(channelProperty(5, 21).isValid()); // CSV id 47 is no AiM id
    EXPECT_EQ(channelProperty(6, 21).toInt(), csvAim);
    EXPECT_EQ(channelProperty(3, 15).toInt(), 1); // the older ids stay
    EXPECT_EQ(channelProperty(3, 8).toInt(), 5);
    finishUpgrade();
}

TEST_F(UpgradeCodeStepsTest, AimIdOfASingleChannelOfTheTypeIsWrittenWhateverItsName)
{
    // Starts at 0, which the ASSERT below takes as not found.
    int lastSpeed = 0;
    for (int id = 0; id < AIMChannels::AIM_ID_END; ++id) {
        if (AIMChannels::getChannelType(AIMChannels::AIMChannelId(id)) == Channel::TYPE_SPEED)
            lastSpeed = id;
    }
    ASSERT_NE(lastSpeed, 0);
    upgradeTo(71);
    // The name fits no AiM channel. As it is the only channel of its type, the type is enough, and
    // it ends with the last id of that type.
    run(QStringLiteral("INSERT INTO channels (id, type, displayName) VALUES (1, 2, 'Wheel pace')"));
    upgradeTo(72);
    EXPECT_EQ(channelProperty(1, 21).toInt(), lastSpeed);
}

TEST_F(UpgradeCodeStepsTest, RunsBecomePrivateAndDirty)
{
    upgradeTo(78);
    run(QStringLiteral("INSERT INTO runs (id, visibility, updatedOn) VALUES (1, 1, 5), (2, 2, 5)"));
    // Key 16 starts with two different values, and run 2 also has a row under key 17 that the step
    // has to leave alone.
    run(QStringLiteral(
        "INSERT INTO runProperties (objectId, key, property) VALUES (1, 16, 2), (2, 16, 1), (2, 17, 9)"));
    qint64 const before = QDateTime::currentMSecsSinceEpoch();
    upgradeTo(79);
    EXPECT_EQ(column(QStringLiteral("SELECT visibility FROM runs ORDER BY id")), (QStringList{"0", "0"}));
    // Both runs started with updatedOn = 5. The smaller of the two values being a current time
    // shows that both were stamped.
    EXPECT_GE(value(QStringLiteral("SELECT MIN(updatedOn) FROM runs")).toLongLong(), before);
    // Key 16 becomes 0 for both runs, whether it was 2 or 1 before.
    EXPECT_EQ(column(QStringLiteral("SELECT objectId || ' ' || key || ' ' || property FROM runProperties ORDER BY "
                                    "objectId, key")),
        (QStringList{"1 16 0", "2 16 0", "2 17 9"}));
    finishUpgrade();
}

TEST_F(UpgradeCodeStepsTest, MotecHardwareIdsBecomeMotecChannelIds)
{
    int knownHardware = -1;
    // Finds the lowest hardware id that the table knows and stops there, so the test does not
    // depend on a particular entry.
    for (int hardware = 0; hardware < 100000 && knownHardware < 0; ++hardware) {
        if (MotecChannels::getIdFromHardwareId(hardware) > 0)
            knownHardware = hardware;
    }
    ASSERT_GE(knownHardware, 0);
    upgradeTo(83);
    run(QStringLiteral("INSERT INTO channels (id) VALUES (1), (2), (3)"));
    // Channel 1 has a known hardware id, channel 2 one that the table does not know, and channel 3
    // the value -1. The last row has the unknown number under key 16, to show that only key 22 is
    // converted.
    run(QStringLiteral("INSERT INTO channelProperties (objectId, key, property) VALUES (1, 22, %1), (2, 22, 987654), "
                       "(3, 22, -1), (3, 16, 987654)")
            .arg(knownHardware));
    upgradeTo(84);
    EXPECT_EQ(channelProperty(1, 22).toInt(), int(MotecChannels::getIdFromHardwareId(knownHardware)));
    // An unknown hardware id becomes -1, and the -1 of channel 3 stays as it is.
    EXPECT_EQ(channelProperty(2, 22).toInt(), -1);
    EXPECT_EQ(channelProperty(3, 22).toInt(), -1);
    EXPECT_EQ(channelProperty(3, 16).toInt(), 987654);
    finishUpgrade();
}

// ---- Failures ----

// A failing statement ends the step with its message; the version step is rolled back.
TEST_F(UpgradeCodeStepsTest, FailingStepsReportTheirVersionAndChangeNothing)
{
    struct Case
    {
        // The store is brought to this version first; the step to the next one has to fail.
        int from;
        // The separator is '|' because the body of a CREATE TRIGGER contains a ';' itself.
        char const* setup; // statements separated by '|'
        char const* message;
    };
    // The steps are made to fail in two ways. A renamed column makes a statement fail even on an
    // empty table. A trigger with RAISE(ABORT) needs a row to fire on, so those cases insert one
    // first.
    Case const cases[] = {
        {14,
            "INSERT INTO drivers (name) VALUES ('Ann')|"
            "CREATE TRIGGER refuse BEFORE UPDATE ON drivers BEGIN SELECT RAISE(ABORT, 'no'); END",
            "Unable to update store to version 16."},
        {16, "ALTER TABLE runs RENAME COLUMN startTime TO began", "Unable to update store to version 17."},
        {30,
            "INSERT INTO runs (id) VALUES (1)|"
            "CREATE TRIGGER refuse BEFORE UPDATE ON runs BEGIN SELECT RAISE(ABORT, 'no'); END",
            "Unable to update store to version 31."},
        {44,
            "INSERT INTO channels (id, type) VALUES (1, 4)|"
            "CREATE TRIGGER refuse BEFORE UPDATE ON channels BEGIN SELECT RAISE(ABORT, 'no'); END",
            "Unable to update store to version 45."},
        {53,
            "INSERT INTO tracks (name) VALUES ('T')|"
            "CREATE TRIGGER refuse BEFORE UPDATE ON tracks BEGIN SELECT RAISE(ABORT, 'no'); END",
            "Unable to update store to version 54."},
        {65, "ALTER TABLE channels RENAME COLUMN peChannelId TO pe", "Unable to update store to version 66."},
        {70, "ALTER TABLE channels RENAME COLUMN unit TO u", "Unable to update sore to version 71."},
        {71, "ALTER TABLE channels RENAME COLUMN displayName TO dn", "Unable to update store to version 72."},
        {78,
            "INSERT INTO runs (id) VALUES (1)|"
            "CREATE TRIGGER refuse BEFORE UPDATE ON runs BEGIN SELECT RAISE(ABORT, 'no'); END",
            "Unable to update store to version 79."},
        {82,
            "INSERT INTO channels (id) VALUES (1)| INSERT INTO channelProperties VALUES (1, 10, 5)|"
            "CREATE TRIGGER refuse BEFORE UPDATE ON channelProperties BEGIN SELECT RAISE(ABORT, 'no'); END",
            "Unable to update store to version 83."},
        {83,
            "INSERT INTO channels (id) VALUES (1)| INSERT INTO channelProperties VALUES (1, 22, 5)|"
            "CREATE TRIGGER refuse BEFORE UPDATE ON channelProperties BEGIN SELECT RAISE(ABORT, 'no'); END",
            "Unable to update store to version 84."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.from);
        // A new store for each case, because the setup leaves triggers or renamed columns behind.
        ScopedConnection store;
        upgradeBare(store.db(), c.from);
        // Some parts start with a blank after the '|', which SQLite ignores.
        for (QString const& statement : QString::fromUtf8(c.setup).split(QLatin1Char('|'), Qt::SkipEmptyParts))
            store.run(statement);
        Thrown const thrown = expectThrows<StoreException>([&] { upgradeBare(store.db(), c.from + 1); });
        // The line break is part of the comparison, so the message has to end where the case says
        // and not merely begin the same way.
        EXPECT_TRUE(thrown.detail.startsWith(QString::fromUtf8(c.message) + QLatin1Char('\n')))
            << thrown.detail.toStdString();
        // The version is written as part of the step, so finding the old one shows that the step
        // did not go through.
        EXPECT_EQ(UpgradeFunctions::getVersionNumber(store.db()), c.from);
    }
}

} // namespace upgrade_code_steps_test
