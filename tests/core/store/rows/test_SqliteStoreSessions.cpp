// Recent sessions on a track layout and the run import of the SQLite store.

#include "TestSupport.h"
#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/storage/memory/MemoryRun.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteDriver.h"
#include "store/rows/SqliteRun.h"
#include "store/rows/SqliteTrackLayout.h"
#include "support_StoreFixture.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

// Milliseconds since the epoch, the unit in which startTime is bound below and read back through
// toMSecsSinceEpoch. The other start times are set off from it by MINUTE or by a single
// millisecond.
qint64 const TEN_O_CLOCK = 1700042400000LL;
qint64 const MINUTE = 60000LL;

// Rows go in by plain SQL and are read back through the store, so the queries under test meet rows
// that no setter has shaped. SetUp gives every test one track with two layouts and two drivers.
class SqliteStoreSessionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = SqliteStore::getStore(true);
        // The id is fixed at 1 because both layout rows below name it as their trackId. The ids of
        // layouts and drivers are taken from the inserts instead.
        sql(QStringLiteral("INSERT INTO tracks (id, name) VALUES (1, 'Track')"));
        layoutId = sql(QStringLiteral("INSERT INTO trackLayouts (trackId, name) VALUES (1, 'Full')"));
        otherLayoutId = sql(QStringLiteral("INSERT INTO trackLayouts (trackId, name) VALUES (1, 'Short')"));
        annId = sql(QStringLiteral("INSERT INTO drivers (name) VALUES ('Ann')"));
        bobId = sql(QStringLiteral("INSERT INTO drivers (name) VALUES ('Bob')"));
    }
    void TearDown() override
    {
        // Closing goes through the reference, so it has to come before the reference is cleared.
        store->close();
        store.clear();
    }

    // Binds the values in list order to the question marks of the text and returns the row id of
    // the insert. An empty QVariant is bound as SQL NULL, which is how a run gets no start time.
    int sql(QString const& text, QVariantList const& values = {})
    {
        SqliteStore::Query query = store->makeQuery(text);
        for (QVariant const& value : values)
            query.addBindValue(value);
        query.exec();
        return query.lastInsertId().toInt();
    }
    // Writes a run row with a chosen id, so that ties can be settled by ids known in advance. The
    // start time is a QVariant and not a number so that QVariant() can stand for NULL.
    void run(int id, QVariant const& startTime, int layout, int driver, int parserType = 0, bool removed = false)
    {
        sql(QStringLiteral("INSERT INTO runs (id, startTime, trackLayoutId, driverId, parserType, removed) VALUES (?, "
                           "?, ?, ?, ?, ?)"),
            {id, startTime, layout, driver, parserType, removed ? 1 : 0});
    }
    JyxReference<TrackLayout> layout(int id) { return JyxReference<TrackLayout>(store->getObject<SqliteTrackLayout>(id)); }
    JyxReference<Driver> driver(int id) { return JyxReference<Driver>(store->getObject<SqliteDriver>(id)); }
    JyxReference<::Run> runObject(int id) { return JyxReference<::Run>(store->getObject<SqliteRun>(id)); }
    // Turns a null reference into 0, so that "no session" can be compared like an id. The run ids
    // used in these tests start at 3, so 0 cannot be mistaken for one of them.
    static int idOf(JyxReference<::Run> const& run) { return run ? run->getId() : 0; }
    // The table name is put into the text with arg because SQL takes no bound value in place of a
    // table name.
    int count(QString const& table) { return selectValue(store->getConnection(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }

    JyxReference<SqliteStore> store;
    int layoutId = 0, otherLayoutId = 0, annId = 0, bobId = 0;
};

// Three runs can be found on the full layout: 5 and 7 at ten o'clock and 3 a minute before. The
// higher id wins the tie although run 3 is inserted last, so insertion order plays no part.
TEST_F(SqliteStoreSessionsTest, MostRecentSessionTiesGoToTheHigherId)
{
    run(5, TEN_O_CLOCK, layoutId, annId);
    run(7, TEN_O_CLOCK, layoutId, bobId);
    run(3, TEN_O_CLOCK - MINUTE, layoutId, annId);
    // Never counted: no start time, removed, an unreadable parser type, another layout.
    run(9, QVariant(), layoutId, annId);
    // Runs 10, 11 and 12 start a minute after the others. If one of them were counted by mistake,
    // it would be the latest and take the place of run 7.
    run(10, TEN_O_CLOCK + MINUTE, layoutId, annId, 0, true);
    run(11, TEN_O_CLOCK + MINUTE, layoutId, annId, 25);
    run(12, TEN_O_CLOCK + MINUTE, otherLayoutId, annId);

    JyxReference<Driver> const none;
    JyxReference<TrackLayout> const full = layout(layoutId);
    EXPECT_EQ(idOf(store->getMostRecentSession(full, none, JyxReference<::Run>::null)), 7);
    // The given run is left out itself, but its start time still lies within the bound. Run 5
    // starts at the same moment as run 7 and is found, and the next line shows the same the other
    // way round.
    EXPECT_EQ(idOf(store->getMostRecentSession(full, none, runObject(7))), 5);
    EXPECT_EQ(idOf(store->getMostRecentSession(full, none, runObject(5))), 7);
    // Run 3 is the earliest one that counts. Runs 5 and 7 start after it, so nothing is left and
    // the result is null.
    EXPECT_EQ(idOf(store->getMostRecentSession(full, none, runObject(3))), 0);
    // A run without a start time has no bound: the latest other run.
    EXPECT_EQ(idOf(store->getMostRecentSession(full, none, runObject(9))), 7);
    // With a driver given, the same bound applies to that driver's runs. Ann has 5 and 3 up to ten
    // o'clock, so 5 wins; Bob has just run 7, which is the excluded one, and gets nothing.
    EXPECT_EQ(idOf(store->getMostRecentSession(full, driver(annId), runObject(7))), 5);
    EXPECT_EQ(idOf(store->getMostRecentSession(full, driver(bobId), runObject(7))), 0);
    // The bound is one millisecond before ten, which shuts out 5 and 7 and leaves run 3.
    EXPECT_EQ(idOf(store->getMostRecentSession(
                  full, none, QDateTime::fromMSecsSinceEpoch(TEN_O_CLOCK - 1), JyxReference<::Run>::null)),
        3);
    // A null date and time sets no bound, so the result is that of the first call, run 7.
    EXPECT_EQ(idOf(store->getMostRecentSession(full, none, QDateTime(), JyxReference<::Run>::null)), 7);
    EXPECT_FALSE(store->getMostRecentSession(JyxReference<TrackLayout>::null, none, JyxReference<::Run>::null));

    // The time follows the same choice of runs as the session: 10 and 11 are a minute later on
    // this layout and must not raise it.
    EXPECT_EQ(store->getMostRecentDriven(full, none).toMSecsSinceEpoch(), TEN_O_CLOCK);
    EXPECT_EQ(store->getMostRecentDriven(full, driver(annId)).toMSecsSinceEpoch(), TEN_O_CLOCK);
    // Run 12 counts on its own layout, so the later time appears here and nowhere above.
    EXPECT_EQ(store->getMostRecentDriven(layout(otherLayoutId), none).toMSecsSinceEpoch(), TEN_O_CLOCK + MINUTE);
    // Carl is a driver without runs. The answer is then a null date and not the start of the
    // epoch.
    int const carl = sql(QStringLiteral("INSERT INTO drivers (name) VALUES ('Carl')"));
    EXPECT_TRUE(store->getMostRecentDriven(full, driver(carl)).isNull());
    EXPECT_TRUE(store->getMostRecentDriven(JyxReference<TrackLayout>::null, none).isNull());
}

// In the test above run 9 might merely have lost to runs with a time. Here it is the sole
// candidate, so a NULL start time that was sorted last instead of left out would be found.
TEST_F(SqliteStoreSessionsTest, OnlyRunWithoutStartTimeIsNeverFound)
{
    run(9, QVariant(), layoutId, annId);
    EXPECT_FALSE(store->getMostRecentSession(layout(layoutId), JyxReference<Driver>::null, JyxReference<::Run>::null));
    EXPECT_TRUE(store->getMostRecentDriven(layout(layoutId), JyxReference<Driver>::null).isNull());
}

// A source run that fails once its data have been copied.
class FailingRun : public MemoryRun
{
public:
    using MemoryRun::MemoryRun;
    // The inherited constructors and everything else work as in MemoryRun, so the import gets
    // through the earlier steps normally. The exception has the type the test expects to come out
    // of importRun.
    VideoMultiMap getVideos() override { throw StoreException(QStringLiteral("The video list broke.")); }
};

// The import must undo the rows it has already written when the source throws. Row counts before
// and after are compared table by table, and the store's own list of runs is asked as well.
TEST_F(SqliteStoreSessionsTest, FailedImportLeavesNoRowBehind)
{
    JyxReference<MemoryStore> const memory(new MemoryStore);
    JyxReference<Channel> const channel = memory->newChannel();
    channel->setDisplayName(QStringLiteral("Temperature"));
    channel->setType(Channel::TYPE_OTHER);
    // Built directly and not through newRun, because the memory store would make its own kind of
    // run. The store pointer and the id 1 are the arguments of the inherited constructor.
    JyxReference<::Run> const source(new FailingRun(&*memory, 1));
    source->setName(QStringLiteral("Source"));
    // One series on one channel gives the import something to write before it reaches the failing
    // video list. Without it there would be less to roll back.
    source->newData(channel, false)->setRawValues({Measurement(0, 1.0), Measurement(1000000000LL, 2.0)});

    // The counts are taken beforehand and not assumed to be 0, so the test holds even if a new
    // store already has rows in one of the tables.
    QMap<QString, int> before;
    QStringList const tables{QStringLiteral("runs"), QStringLiteral("laps"), QStringLiteral("data"),
        QStringLiteral("videos"), QStringLiteral("channels"), QStringLiteral("runTags")};
    for (QString const& table : tables)
        before.insert(table, count(table));
    Thrown const thrown = expectThrows<StoreException>([&] {
        store->importRun(source, layout(layoutId), JyxReference<Vehicle>::null, driver(annId));
    });
    EXPECT_FALSE(thrown.message.isEmpty());
    for (QString const& table : tables)
        EXPECT_EQ(count(table), before.value(table)) << table.toStdString();
    EXPECT_TRUE(store->getRuns().isEmpty());
}

// The copy tells how far it has come before each series and once it is whole; a progress that
// throws stops it wherever it stands, and every table is as it was.
TEST_F(SqliteStoreSessionsTest, ACopyStoppedByItsProgressLeavesNoRowBehind)
{
    JyxReference<MemoryStore> const memory(new MemoryStore);
    // A plain memory run will do here, since the failure comes from the progress function and not
    // from the source.
    JyxReference<::Run> const source = memory->newRun();
    source->setName(QStringLiteral("Source"));
    for (QString const& name : {QStringLiteral("Oil"), QStringLiteral("Water"), QStringLiteral("Air")}) {
        JyxReference<Channel> const channel = memory->newChannel();
        channel->setDisplayName(name);
        channel->setType(Channel::TYPE_OTHER);
        source->newData(channel, false)->setRawValues({Measurement(0, 1.0), Measurement(1000000000LL, 2.0)});
    }
    // A lap is added so that the laps table, too, has a row that must vanish when the copy is
    // stopped.
    source->newLaps(1).first()->setSplitTimes({1000000000LL});

    QStringList const tables{QStringLiteral("runs"), QStringLiteral("laps"), QStringLiteral("data"),
        QStringLiteral("videos"), QStringLiteral("channels"), QStringLiteral("runTags")};
    QMap<QString, int> before;
    for (QString const& table : tables)
        before.insert(table, count(table));

    // A type unrelated to StoreException. EXPECT_THROW passes only if exactly this type comes out,
    // which shows that the import lets the exception of the progress function through unchanged.
    struct Stop
    {
    };
    // The reports expected for a source with three series: quarter steps from 0 to 1, five in all.
    // Another number of channels above would need another list here.
    QList<double> const told{0.0, 0.25, 0.5, 0.75, 1.0};
    // Stops the copy once at each report. With stopAt 0 the first report, 0.0, throws; with stopAt
    // 4 the last one, 1.0, does, so even a copy that has reported itself whole is still undone.
    for (int stopAt = 0; stopAt < told.size(); ++stopAt) {
        QList<double> heard;
        EXPECT_THROW(store->importRun(source, layout(layoutId), JyxReference<Vehicle>::null, driver(annId),
                         [&](double fraction) {
                             heard.append(fraction);
                             // The fraction is appended first, so the size is already 1 at the
                             // first report and the one that throws is in the list too.
                             if (heard.size() > stopAt)
                                 throw Stop();
                         }),
            Stop);
        // For stopAt 2 this is 0.0, 0.25 and 0.5. A longer list would mean that the copy went on
        // after the exception.
        EXPECT_EQ(heard, told.mid(0, stopAt + 1));
        for (QString const& table : tables)
            EXPECT_EQ(count(table), before.value(table)) << table.toStdString() << " stopped at " << stopAt;
        EXPECT_TRUE(store->getRuns().isEmpty());
        // As after every rolled-back change, the caller has the store forget the rows it cached.
        store->clearCache();
    }

    // The same source now goes through in the same store. This shows that the five stopped copies
    // left nothing behind that hinders a later one, and that one run exists afterwards and not
    // several.
    QList<double> heard;
    JyxReference<::Run> const copy = store->importRun(source, layout(layoutId), JyxReference<Vehicle>::null,
        driver(annId), [&](double fraction) { heard.append(fraction); });
    EXPECT_EQ(heard, told);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getChannelsWithData().size(), 3);
    EXPECT_EQ(store->getRuns().size(), 1);
}

} // namespace

// ---- Best times -----------------------------------------------------------------------------

namespace {

// Describes one lap for addRun, in plain values that belong to no store. The same list can thus be
// laid into both stores.
struct LapSpec
{
    // Whole seconds; addRun multiplies them by TD_ONE_SECOND to get the unit of the split times.
    qint64 seconds; // 0: a lap without time
    bool hidden;
    Lap::Type type;
    bool fullLap;
};


// One run with the laps on the layout, built through the store interface alone, so that a memory
// store and the SQLite store hold the same.
JyxReference<::Run> addRun(Store& store, JyxReference<TrackLayout> const& layout, QList<LapSpec> const& laps)
{
    // The layout given must come from the same store, as the new run is tied to it on the next
    // line. The callers make one layout per store for this reason.
    JyxReference<::Run> const run = store.newRun();
    run->setTrackLayout(layout);
    // The laps are made in one go and filled by index, so lap i of the run is entry i of the list.
    // An empty list leaves a run without laps.
    LapList const made = run->newLaps(laps.size());
    for (int i = 0; i < laps.size(); ++i) {
        LapSpec const& spec = laps.at(i);
        // One split time makes up the whole lap: 62 becomes a list with 62 * TD_ONE_SECOND. For 0
        // the list is empty, which is how a lap without time is made.
        made.at(i)->setSplitTimes(spec.seconds > 0 ? QList<qint64>{spec.seconds * TD_ONE_SECOND} : QList<qint64>{});
        made.at(i)->setHidden(spec.hidden);
        made.at(i)->setLapType(spec.type);
        made.at(i)->setIsFullLap(spec.fullLap);
    }
    return run;
}

// Makes a new track along with the layout, so runs added for an earlier case cannot affect the
// best time of a later one.
JyxReference<TrackLayout> storeSessionsNewLayout(Store& store)
{
    return store.newTrack()->newTrackLayout();
}

} // namespace

// The memory store serves as the measure for the SQLite store: both get the same laps and must
// name the same best time. A change to the rule in one of them must be made in the other as well.
TEST_F(SqliteStoreSessionsTest, BestTimeOnLayoutAgreesWithTheModel)
{
    Lap::Type const normal = Lap::NORMAL_LAP;
    struct Case
    {
        char const* what;
        // The outer list holds runs, the inner ones their laps. The case "plain laps" has two
        // runs, with 62 and 61 seconds in the first and 60 in the second, so the best time must be
        // sought across runs.
        QList<QList<LapSpec>> runs;
    };
    QList<Case> const cases = {
        {"no runs", {}},
        {"plain laps", {{{62, false, normal, true}, {61, false, normal, true}}, {{60, false, normal, true}}}},
        {"hidden fastest", {{{50, true, normal, true}, {61, false, normal, true}}}},
        {"pit laps", {{{55, false, Lap::IN_LAP, true}, {70, false, normal, true}, {45, false, Lap::OUT_LAP, true}}}},
        {"zero-time laps", {{{0, false, normal, true}, {0, false, normal, true}}, {{0, false, normal, true}, {64, false, normal, true}}}},
        {"only hidden", {{{50, true, normal, true}}}},
        {"not full laps", {{{40, false, normal, false}, {66, false, normal, true}}}},
    };
    JyxReference<MemoryStore> const memory(new MemoryStore);
    for (Case const& item : cases) {
        // Both layouts are new for each case, while the stores themselves are kept for the whole
        // test.
        JyxReference<TrackLayout> const sqliteLayout = storeSessionsNewLayout(*store);
        JyxReference<TrackLayout> const memoryLayout = storeSessionsNewLayout(*memory);
        for (QList<LapSpec> const& laps : item.runs) {
            addRun(*store, sqliteLayout, laps);
            addRun(*memory, memoryLayout, laps);
        }
        // This compares the two stores with each other and fixes no number. If both gave the same
        // wrong value it would pass, which is why a fixed time is checked after the loop.
        EXPECT_EQ(store->getBestTime(sqliteLayout), memory->getBestTime(memoryLayout)) << item.what;
    }
    // The plain case gives a real time, not -1 from a column nobody writes.
    JyxReference<TrackLayout> const layout = storeSessionsNewLayout(*store);
    addRun(*store, layout, {{62, false, normal, true}, {61, false, normal, true}});
    EXPECT_EQ(store->getBestTime(layout), 61 * TD_ONE_SECOND);
}

// The best laps are 70, 60, none and 66 seconds in order of creation. Neither expected order
// equals that order, so a list that is not sorted at all fails both ways.
TEST_F(SqliteStoreSessionsTest, BestLapSortPutsRunsWithoutBestLapFirst)
{
    Lap::Type const normal = Lap::NORMAL_LAP;
    JyxReference<TrackLayout> const layout = storeSessionsNewLayout(*store);
    int const slow = addRun(*store, layout, {{70, false, normal, true}, {72, false, normal, true}})->getId();
    int const fast = addRun(*store, layout, {{65, false, normal, true}, {60, false, normal, true}})->getId();
    int const none = addRun(*store, layout, {})->getId();
    int const middle = addRun(*store, layout, {{66, false, normal, true}})->getId();
    // Reduces the runs to their ids, so that a failed comparison prints numbers.
    auto ids = [](RunList const& runs) {
        QList<int> result;
        for (JyxReference<::Run> const& run : runs)
            result.append(run->getId());
        return result;
    };
    // With true the order rises: the run without a best lap, then 60, 66 and 70 seconds. With
    // false it is the exact reverse, so the run without a best lap comes last there.
    EXPECT_EQ(ids(store->getRunsSortedByBestLap({}, {}, {}, true)), (QList<int>{none, fast, middle, slow}));
    EXPECT_EQ(ids(store->getRunsSortedByBestLap({}, {}, {}, false)), (QList<int>{slow, middle, fast, none}));
    // The empty arguments above let all four runs through, whereas a text that matches none of
    // them leaves an empty list.
    EXPECT_EQ(ids(store->getRunsSortedByBestLap({QStringLiteral("nothing")}, {}, {}, true)), QList<int>{});
}
