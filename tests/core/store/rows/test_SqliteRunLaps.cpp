// A run's laps (list loading with its bound, creation, positions), its videos, its tags, and the
// run's reactions to changes of its laps and videos.

#include "TestSupport.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteLap.h"
#include "store/rows/SqliteRun.h"
#include "store/rows/SqliteVideo.h"
#include "support_StoreFixture.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

struct RunLapsRecorder : ChangeMonitor
{
    QList<QVariant> values;
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        values.append(value);
    }
    // Run::Fields numbers; 1 for the update stamp; 0 for an empty value.
    QList<int> fields() const
    {
        QList<int> result;
        for (QVariant const& value : values)
            result.append(value.isValid() ? value.toInt() : 0);
        return result;
    }
};

class SqliteRunLapsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = SqliteStore::getStore(true);
        run = JyxReference<SqliteRun>(store->newRun());
    }
    void TearDown() override
    {
        run.clear();
        store->close();
        store.clear();
    }

    QVariant value(QString const& sql)
    {
        SqliteStore::Query query = store->exec(sql);
        return query.next() ? query.value(0) : QVariant();
    }
    qlonglong changes() { return value(QStringLiteral("SELECT total_changes()")).toLongLong(); }
    int liveLaps() { return value(QStringLiteral("SELECT COUNT(*) FROM laps WHERE removed = 0")).toInt(); }
    // Inserts count laps of the run by SQL, each with one split of a second; returns the first id.
    int insertLaps(int count)
    {
        SqliteStore::Query query = store->makeQuery(QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < :count) "
            "INSERT INTO laps (runId, splitTimes) SELECT :runId, :splits FROM n"));
        query.bindValue(QStringLiteral(":count"), count);
        query.bindValue(QStringLiteral(":runId"), run->getId());
        query.bindValue(QStringLiteral(":splits"), SqliteStore::formatSplitTimes({TD_ONE_SECOND}));
        query.exec();
        return value(QStringLiteral("SELECT MIN(id) FROM laps")).toInt();
    }
    void setSplits(int lapId, QList<qint64> const& splits)
    {
        SqliteStore::Query query = store->makeQuery(QStringLiteral("UPDATE laps SET splitTimes = ? WHERE id = ?"));
        query.addBindValue(SqliteStore::formatSplitTimes(splits));
        query.addBindValue(lapId);
        query.exec();
    }
    JyxReference<SqliteRun> freshRun() { return JyxReference<SqliteRun>(new SqliteRun(store, run->getId())); }

    JyxReference<SqliteStore> store;
    JyxReference<SqliteRun> run;
};

TEST_F(SqliteRunLapsTest, SurplusLapsAreFoldedIntoTheLastLapKept)
{
    int const first = insertLaps(16390);
    int const lastKept = first + 16383;
    setSplits(lastKept, {TD_ONE_SECOND, 2 * TD_ONE_SECOND});
    qint64 surplus = 0;
    for (int i = 1; i <= 6; ++i) {
        setSplits(lastKept + i, {i * TD_ONE_SECOND, 3});
        surplus += i * TD_ONE_SECOND + 3;
    }
    EXPECT_EQ(run->getLapCount(), 16384);
    EXPECT_EQ(liveLaps(), 16384);
    EXPECT_EQ(run->getLastLap()->getId(), lastKept);
    QList<qint64> const folded{TD_ONE_SECOND, 2 * TD_ONE_SECOND + surplus};
    EXPECT_EQ(run->getLastLap()->getSplitTimes(), folded);
    EXPECT_EQ(JyxReference<SqliteLap>(new SqliteLap(store, lastKept))->getSplitTimes(), folded);

    // A second load finds the bound kept and writes nothing.
    qlonglong const before = changes();
    EXPECT_EQ(freshRun()->getLapCount(), 16384);
    EXPECT_EQ(changes(), before);
}

TEST_F(SqliteRunLapsTest, FoldingIsAllOrNothing)
{
    int const first = insertLaps(16386);
    store->exec(QStringLiteral("CREATE TEMP TRIGGER refuseFold BEFORE UPDATE OF splitTimes ON laps "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    {
        MessageCatcher catcher;
        EXPECT_THROW(run->getLapCount(), StoreException);
    }
    EXPECT_FALSE(run->areLapIdsLoaded());
    // The surplus laps were removed inside the savepoint: the file and their objects are back.
    EXPECT_EQ(liveLaps(), 16386);
    EXPECT_FALSE(store->getObject<SqliteLap>(first + 16384)->isRemoved());
    EXPECT_FALSE(store->getObject<SqliteLap>(first + 16385)->isRemoved());
    store->exec(QStringLiteral("DROP TRIGGER refuseFold"));
    EXPECT_EQ(run->getLapCount(), 16384);
}

TEST_F(SqliteRunLapsTest, NewLapsStopAtTheBound)
{
    insertLaps(16380);
    RunLapsRecorder recorder;
    run->getName();
    run->addMonitor(&recorder);
    LapList created;
    {
        MessageCatcher catcher;
        created = run->newLaps(10);
        EXPECT_EQ(catcher.texts(QtWarningMsg),
            QStringList{QStringLiteral("Cannot create more than 16384 laps. Creating only 4.")});
    }
    EXPECT_EQ(created.size(), 4);
    EXPECT_EQ(run->getLapCount(), 16384);
    EXPECT_EQ(run->getLapAt(16380).data(), created.first().data());
    EXPECT_EQ(recorder.fields(), (QList<int>{1, Run::LAPS}));

    recorder.values.clear();
    qlonglong const before = changes();
    {
        MessageCatcher catcher;
        EXPECT_TRUE(run->newLaps(10).isEmpty());
        EXPECT_TRUE(run->newLap().isNull());
        EXPECT_EQ(catcher.texts(QtWarningMsg).size(), 2);
    }
    EXPECT_EQ(changes(), before);
    EXPECT_TRUE(recorder.values.isEmpty());
    run->removeMonitor(&recorder);
}

// Laps made with their split times are the rows that making the laps and then setting their split
// times gives (a time of 0 s kept as an empty list, no list as none at all), and the laps'
// triggers reset the run's dirty flag alike.
TEST_F(SqliteRunLapsTest, NewLapsWithSplitTimesAreLapsGivenThemAfterwards)
{
    QList<QList<qint64>> const splitTimes{{TD_ONE_SECOND}, {0}, {}, {2 * TD_ONE_SECOND, 3 * TD_ONE_SECOND}};
    JyxReference<SqliteRun> const other(store->newRun());
    for (JyxReference<SqliteRun> const& each : {run, other}) {
        SqliteStore::Query query = store->makeQuery(
            QStringLiteral("INSERT INTO runProperties (objectId, key, property) VALUES (?, ?, 1)"));
        query.addBindValue(each->getId());
        query.addBindValue(int(WithProperties::DIRTY_FLAG));
        query.exec();
    }
    LapList const given = run->newLaps(splitTimes.size());
    for (int i = 0; i < given.size(); ++i) {
        if (!splitTimes.at(i).isEmpty())
            given.at(i)->setSplitTimes(splitTimes.at(i));
    }
    RunLapsRecorder recorder;
    other->getName();
    other->addMonitor(&recorder);
    LapList const made = other->newLapsWithSplitTimes(splitTimes);
    other->removeMonitor(&recorder);
    EXPECT_EQ(made.size(), splitTimes.size());
    EXPECT_EQ(recorder.fields(), (QList<int>{1, Run::LAPS}));
    auto rows = [this](JyxReference<SqliteRun> const& of) {
        QStringList result;
        SqliteStore::Query query = store->makeQuery(QStringLiteral(
            "SELECT removed, isFullLap, startTime, lapTime, quote(splitTimes), isHidden, lapType FROM laps "
            "WHERE runId = ? ORDER BY id"));
        query.addBindValue(of->getId());
        query.exec();
        while (query.next()) {
            QStringList cells;
            for (int i = 0; i < 7; ++i)
                cells.append(query.value(i).isNull() ? QStringLiteral("NULL") : query.value(i).toString());
            result.append(cells.join(QLatin1Char('|')));
        }
        return result;
    };
    EXPECT_EQ(rows(other), rows(run));
    EXPECT_EQ(rows(other).at(2), QStringLiteral("0|1|NULL|NULL|NULL|0|NULL"));
    EXPECT_NE(rows(other).at(1), rows(other).at(2));
    QList<QList<qint64>> read;
    for (JyxReference<Lap> const& lap : other->getLaps())
        read.append(lap->getSplitTimes());
    EXPECT_EQ(read, (QList<QList<qint64>>{{TD_ONE_SECOND}, {0}, {}, {2 * TD_ONE_SECOND, 3 * TD_ONE_SECOND}}));
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(property) FROM runProperties WHERE key = 16")), "0,0");
}

// New laps join the loaded list in memory: it reads as a fresh load of the file would, each new
// lap is watched, and a rollback that takes new rows away makes the list be read again.
TEST_F(SqliteRunLapsTest, NewLapsJoinTheLoadedListAndARollbackIsSeen)
{
    insertLaps(3);
    ASSERT_EQ(run->getLapCount(), 3);
    for (int call = 0; call < 4; ++call)
        run->newLaps(call % 2 + 1);
    auto ids = [](LapList const& laps) {
        QList<int> result;
        for (JyxReference<Lap> const& lap : laps)
            result.append(JyxReference<SqliteLap>(lap)->getId());
        return result;
    };
    EXPECT_EQ(ids(run->getLaps()), ids(freshRun()->getLaps()));
    EXPECT_EQ(run->getLapCount(), 9);

    RunLapsRecorder recorder;
    run->addMonitor(&recorder);
    JyxReference<Lap> const last = run->getLastLap();
    ASSERT_FALSE(last->isHidden()); // loaded: the change is sent
    last->setHidden(true);
    EXPECT_FALSE(recorder.values.isEmpty());
    run->removeMonitor(&recorder);

    // Laps made inside a transaction that is rolled back are gone from the list too.
    store->beginTransaction(QStringLiteral("outer"), 1);
    run->newLaps(2);
    EXPECT_EQ(run->getLapCount(), 11);
    store->rollback(QStringLiteral("outer"), 1);
    EXPECT_EQ(run->getLapCount(), 9);
    EXPECT_EQ(ids(run->getLaps()), ids(freshRun()->getLaps()));
}

// The best lap times of many runs come from few queries, without lap objects, and are what each
// run answers itself: hidden laps left out, normal laps before out and in laps, laps without time
// last, the first of equal laps, pre-rounded to the millisecond.
TEST_F(SqliteRunLapsTest, BestTimesOfManyRunsAreWhatEachRunAnswers)
{
    struct LapSpec
    {
        QList<qint64> splits;
        bool hidden;
        Lap::Type type;
    };
    qint64 const ms = TD_ONE_MSECOND;
    QList<QList<LapSpec>> const specs = {
        {},
        {{{61000 * ms + 499999}, false, Lap::NORMAL_LAP}, {{60000 * ms, 400 * ms}, false, Lap::NORMAL_LAP}},
        {{{55000 * ms}, true, Lap::NORMAL_LAP}, {{62000 * ms}, false, Lap::NORMAL_LAP}},
        {{{30000 * ms}, false, Lap::OUT_LAP}, {{65000 * ms + 500000}, false, Lap::NORMAL_LAP}},
        {{{40000 * ms}, false, Lap::IN_LAP}, {{}, false, Lap::NORMAL_LAP}},
        {{{}, false, Lap::NORMAL_LAP}},
        {{{70000 * ms}, false, Lap::NORMAL_LAP}, {{70000 * ms}, false, Lap::NORMAL_LAP}},
    };
    RunList runs;
    for (QList<LapSpec> const& laps : specs) {
        JyxReference<::Run> const other = store->newRun();
        for (LapSpec const& spec : laps) {
            JyxReference<Lap> const lap = other->newLap();
            lap->setSplitTimes(spec.splits);
            lap->setHidden(spec.hidden);
            lap->setLapType(spec.type);
        }
        runs.append(other);
    }
    // Another store's run answers itself.
    JyxReference<SqliteStore> const otherStore = SqliteStore::getStore(true);
    JyxReference<::Run> const foreign = otherStore->newRun();
    foreign->newLap()->setSplitTimes({90000 * ms});
    runs.append(foreign);

    QList<qint64> expected;
    for (JyxReference<::Run> const& each : runs)
        expected.append(each->getBestPreRoundedTime());
    EXPECT_EQ(expected, (QList<qint64>{-1, 60400 * ms, 62000 * ms, 65001 * ms, 40000 * ms, 0, 70000 * ms, 90000 * ms}));
    EXPECT_EQ(store->getBestPreRoundedTimes(runs), expected);
    EXPECT_TRUE(store->getBestPreRoundedTimes(RunList()).isEmpty());

    // More runs than one statement takes, a run given twice.
    RunList many = runs;
    for (int r = 0; r < 130; ++r) {
        JyxReference<::Run> const other = store->newRun();
        other->newLap()->setSplitTimes({(50000 + r) * ms});
        many.append(other);
        expected.append((50000 + r) * ms);
    }
    many.append(runs.at(1));
    expected.append(60400 * ms);
    EXPECT_EQ(store->getBestPreRoundedTimes(many), expected);
    otherStore->close();
}

TEST_F(SqliteRunLapsTest, LapsByPosition)
{
    EXPECT_TRUE(run->getFirstLap().isNull());
    EXPECT_TRUE(run->getLastLap().isNull());
    LapList const laps = run->newLaps(3);
    ASSERT_EQ(laps.size(), 3);
    EXPECT_LT(laps.at(0)->getId(), laps.at(1)->getId());
    EXPECT_EQ(run->getLaps(), laps);
    EXPECT_EQ(run->getFirstLap().data(), laps.first().data());
    EXPECT_EQ(run->getLastLap().data(), laps.last().data());
    EXPECT_EQ(run->getLapAt(1).data(), laps.at(1).data());
    EXPECT_TRUE(run->getLapAt(-1).isNull());
    EXPECT_TRUE(run->getLapAt(run->getLapCount()).isNull());
    // A new lap does not announce itself to the store's observers, and reads its run.
    EXPECT_EQ(laps.first()->getRun().data(), static_cast<::Run*>(run.data()));

    // A removed lap drops out of the list and the run says so.
    RunLapsRecorder recorder;
    run->addMonitor(&recorder);
    laps.at(1)->remove();
    EXPECT_TRUE(recorder.fields().contains(Run::LAPS));
    EXPECT_EQ(run->getLaps(), (LapList{laps.at(0), laps.at(2)}));
    run->removeMonitor(&recorder);
}

TEST_F(SqliteRunLapsTest, LapChangesReachTheRun)
{
    LapList const laps = run->newLaps(3);
    for (int i = 0; i < laps.size(); ++i)
        laps.at(i)->setSplitTimes({(i + 1) * 10 * TD_ONE_SECOND});
    for (JyxReference<Lap> const& lap : laps)
        lap->isHidden();
    run->getName();
    EXPECT_EQ(run->getLapCount(), 3);
    RunLapsRecorder recorder;
    run->addMonitor(&recorder);

    // Colour: nothing at all.
    laps.at(0)->setColor(Qt::blue);
    EXPECT_TRUE(recorder.values.isEmpty());

    // Hiding a lap that is not the best stamps the run; the best lap is now held.
    laps.at(2)->setHidden(true);
    EXPECT_EQ(recorder.fields(), QList<int>{1});
    // Hiding the best lap changes it: the run sends the empty value.
    recorder.values.clear();
    laps.at(0)->setHidden(true);
    EXPECT_EQ(recorder.fields(), (QList<int>{1, 0}));
    EXPECT_EQ(run->getBestLap(false).data(), laps.at(1).data());

    // New split times clear the run's lap start times.
    EXPECT_EQ(run->getLapStartInRun(laps.at(2)), 30 * TD_ONE_SECOND);
    laps.at(0)->setSplitTimes({5 * TD_ONE_SECOND});
    EXPECT_EQ(run->getLapStartInRun(laps.at(2)), 25 * TD_ONE_SECOND);
    run->removeMonitor(&recorder);
}

// The run follows its best lap through changes of split times, comparing a changed lap with the
// held best where that is enough: the empty value is sent exactly when the best lap changes, an
// earlier lap equal to the best taking its place, and a lap change the run does not check (its
// type) is not overlooked by the next one.
TEST_F(SqliteRunLapsTest, TheBestLapIsFollowedThroughSplitTimeChanges)
{
    LapList const laps = run->newLaps(4);
    QList<int> const start{40, 30, 20, 50};
    for (int i = 0; i < laps.size(); ++i)
        laps.at(i)->setSplitTimes({start.at(i) * TD_ONE_SECOND});
    ASSERT_EQ(run->getBestLap(false).data(), laps.at(2).data());
    RunLapsRecorder recorder;
    run->addMonitor(&recorder);

    struct Step
    {
        int lap;
        int seconds;
        // -1: the lap's type becomes an out lap instead.
        int bestAfter;
    };
    Step const steps[] = {
        {3, 25, 2}, // slower than the best
        {0, 20, 0}, // equal to the best and earlier
        {0, 35, 2}, // the best gets slower
        {1, 10, 1}, // faster
        {3, 10, 1}, // equal to the best and later
        {1, -1, 3}, // the best lap becomes an out lap, which the run does not check...
        {2, 15, 3}, // ...but the next change finds lap 3 best
        {3, 60, 2},
    };
    JyxReference<Lap> held = laps.at(2);
    for (Step const& step : steps) {
        SCOPED_TRACE(QStringLiteral("lap %1 to %2 s").arg(step.lap).arg(step.seconds).toStdString());
        recorder.values.clear();
        if (step.seconds < 0)
            laps.at(step.lap)->setLapType(Lap::OUT_LAP);
        else
            laps.at(step.lap)->setSplitTimes({step.seconds * TD_ONE_SECOND});
        JyxReference<Lap> const best = run->getBestLap(false);
        EXPECT_EQ(best.data(), laps.at(step.bestAfter).data());
        if (step.seconds >= 0) {
            EXPECT_EQ(recorder.fields().count(0), best.data() == held.data() ? 0 : 1);
            held = best;
        }
    }
    run->removeMonitor(&recorder);
}

// Moving magnet splits shifts every sector by whole places, across laps, through empty sectors
// in front: the file keeps them, and the run reads as the memory store's does.
TEST_F(SqliteRunLapsTest, MagnetSplitsMovedForwardAndBackKeepTheirEmptySectors)
{
    auto seconds = [](QList<qint64> values) {
        for (qint64& value : values)
            value *= TD_ONE_SECOND;
        return values;
    };
    LapList const laps = run->newLaps(2);
    laps.at(0)->setSplitTimes(seconds({10, 20, 30}));
    laps.at(1)->setSplitTimes(seconds({11, 21, 31}));
    SplitSource source;
    source.info.magnetCount = 3;
    source.info.magnetDelay = 2;
    run->setSplitSource(source);

    // (2 + 1) mod 3 = 0: two splits of 0 ns go into the first sector.
    run->moveSplitsForward();
    EXPECT_EQ(run->getSplitTimes(), seconds({0, 0, 10, 20, 30, 11, 21, 31}));
    QList<qint64> reloaded;
    for (JyxReference<Lap> const& lap : run->getLaps())
        reloaded += JyxReference<SqliteLap>(new SqliteLap(store, int(lap->getId())))->getSplitTimes();
    EXPECT_EQ(reloaded, seconds({0, 0, 10, 20, 30, 11, 21, 31}));

    // And back: the first sector is merged with the next one twice.
    run->moveSplitsBackward();
    EXPECT_EQ(run->getSplitTimes(), seconds({10, 20, 30, 11, 21, 31}));
}

TEST_F(SqliteRunLapsTest, Videos)
{
    RunLapsRecorder recorder;
    run->getName();
    run->addMonitor(&recorder);
    JyxReference<Video> const older = run->newVideo();
    JyxReference<Video> const newer = run->newVideo();
    JyxReference<Video> const other = run->newVideo();
    other->setAngle(QStringLiteral("onboard"));
    EXPECT_EQ(recorder.fields().count(Run::VIDEOS), 3);

    VideoMultiMap const videos = run->getVideos();
    EXPECT_EQ(videos.size(), 3);
    QList<JyxReference<Video>> const sameKey = videos.values(qMakePair(Video::DEFAULT_ANGLE, Video::QUALITY_ORIGINAL));
    ASSERT_EQ(sameKey.size(), 2);
    EXPECT_EQ(sameKey.at(0).data(), newer.data());
    EXPECT_EQ(sameKey.at(1).data(), older.data());

    // A removed video drops out of the list.
    newer->remove();
    EXPECT_FALSE(run->areVideoIdsLoaded());
    EXPECT_EQ(run->getVideos().values(qMakePair(Video::DEFAULT_ANGLE, Video::QUALITY_ORIGINAL)),
        QList<JyxReference<Video>>{older});
    run->removeMonitor(&recorder);
}

TEST_F(SqliteRunLapsTest, Tags)
{
    int const id = run->getId();
    auto tagRows = [&] { return value(QStringLiteral("SELECT COUNT(*) FROM runTags WHERE runId = %1").arg(id)).toInt(); };
    run->getName();
    RunLapsRecorder recorder;
    run->addMonitor(&recorder);

    // Never read: written, and the update stamp and the field are sent.
    run->setTags({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(tagRows(), 2);
    EXPECT_EQ(recorder.fields(), (QList<int>{1, int(Run::TAGS)}));
    EXPECT_EQ(freshRun()->getTags(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));

    // Loaded and equal: no SQL, nothing sent.
    recorder.values.clear();
    qlonglong const before = changes();
    run->setTags({QStringLiteral("b"), QStringLiteral("a")});
    run->addTag(QStringLiteral("a"));
    EXPECT_EQ(changes(), before);
    EXPECT_TRUE(recorder.values.isEmpty());

    run->addTag(QStringLiteral("c"));
    EXPECT_EQ(recorder.fields(), (QList<int>{1, Run::TAGS}));

    // A failing insert leaves the old tags, in the file and in memory.
    store->exec(QStringLiteral("CREATE TEMP TRIGGER refuseTag BEFORE INSERT ON runTags WHEN NEW.tag = 'bad' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    {
        MessageCatcher catcher;
        EXPECT_THROW(run->setTags({QStringLiteral("bad")}), StoreException);
    }
    EXPECT_EQ(tagRows(), 3);
    EXPECT_EQ(run->getTags().size(), 3);

    run->setTags({});
    EXPECT_EQ(tagRows(), 0);
    EXPECT_EQ(recorder.fields().last(), int(Run::TAGS));

    // An existing tag added to a run whose tags were never read: the table drops the row; the
    // update stamp and the field are sent.
    run->addTag(QStringLiteral("x"));
    JyxReference<SqliteRun> const other = freshRun();
    other->getName();
    RunLapsRecorder otherRecorder;
    other->addMonitor(&otherRecorder);
    other->addTag(QStringLiteral("x"));
    EXPECT_EQ(tagRows(), 1);
    EXPECT_EQ(otherRecorder.fields(), (QList<int>{1, int(Run::TAGS)}));
    other->removeMonitor(&otherRecorder);
    run->removeMonitor(&recorder);
}

} // namespace
