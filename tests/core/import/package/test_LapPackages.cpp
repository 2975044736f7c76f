// Packages of chosen laps of one session (an out lap, six timed laps, an in lap), read back
// through the import: each chosen lap over its own samples with its own time, number and type,
// the laps not chosen hidden in their places, and the best, rolling best and theoretical best
// laps made of the chosen laps only. The laps of such an import export to the same laps again.

#include "support_PackageFixture.h"
#include "support_ShownLapTimes.h"
#include "support_SyntheticTrace.h"

#include "import/framework/ImportDriver.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"

#include <QFile>

#include <algorithm>

using namespace pellwick::test;

namespace {

constexpr qint64 MS = TD_ONE_MSECOND;
constexpr qint64 STEP = 100 * MS;

QString const MARK = QStringLiteral("Lap mark");

// Sector times in ms of the out lap, laps 1 to 6 and the in lap. Lap 2 is the fastest, the best
// sectors come from laps 3, 1 and 2, and the fastest three sectors in a row run from lap 2's
// last sector into lap 3. The in lap ends on a sample, as an import leaves it.
QList<QList<qint64>> const SECTORS{
    {31017, 35223, 29311}, // out
    {20311, 21002, 20950}, // 1
    {20105, 21388, 19577}, // 2
    {19966, 21519, 20473}, // 3
    {20020, 21206, 19944}, // 4
    {20488, 21690, 20311}, // 5
    {20207, 21355, 20679}, // 6
    {24406, 25987, 27565}, // in
};

// A session of the sectors above with a series that marks every sample with the index of its
// lap (0 the out lap ... 7 the in lap), as an import leaves it: the data end where the in lap
// ends.
JyxReference<::Run> buildMotorcycleSession(JyxReference<Store> const& store)
{
    JyxReference<::Run> const run = store->newRun();
    run->setName(QStringLiteral("Motorcycle"));
    run->setStartTime(QDateTime(QDate(2024, 6, 2), QTime(14, 5), Qt::UTC));
    run->setParserType(PARSER_TYPE_AIM_CSV);
    LapList const laps = run->newLaps(SECTORS.size());
    QList<qint64> ends;
    qint64 end = 0;
    for (int i = 0; i < laps.size(); ++i) {
        QList<qint64> splits;
        for (qint64 const sector : SECTORS.at(i))
            splits.append(sector * MS);
        laps.at(i)->setSplitTimes(splits);
        laps.at(i)->setLapType(i == 0 ? Lap::OUT_LAP : i == laps.size() - 1 ? Lap::IN_LAP : Lap::NORMAL_LAP);
        laps.at(i)->setIsFullLap(i > 0 && i < laps.size() - 1);
        end += laps.at(i)->getLapTime();
        ends.append(end);
    }
    JyxReference<Channel> const mark = store->newChannel();
    mark->setType(Channel::TYPE_OTHER);
    mark->setDisplayName(MARK);
    QVector<Measurement> marks;
    int lap = 0;
    for (qint64 t = 0; t <= end; t += STEP) {
        while (lap < ends.size() - 1 && t >= ends.at(lap))
            ++lap;
        marks.append(Measurement(t, lap));
    }
    run->newData(mark, false)->setRawValues(marks);
    return run;
}

QVector<Measurement> marksOf(JyxReference<::Run> const& run)
{
    for (JyxReference<Channel> const& channel : run->getChannelsWithData()) {
        if (channel->getDisplayName() == MARK)
            return run->getData(channel, false)->getRawValues();
    }
    ADD_FAILURE() << "no marked series";
    return {};
}

// The values of the samples in [from, to).
QList<double> marksIn(QVector<Measurement> const& marks, qint64 from, qint64 to)
{
    QList<double> values;
    for (Measurement const& m : marks) {
        if (m.time >= from && m.time < to)
            values.append(m.value);
    }
    return values;
}

// What a lap of a read-back session is, for comparing two read-backs.
struct LapShape
{
    QList<qint64> splits;
    Lap::Type type;
    bool hidden;
    bool operator==(LapShape const& other) const
    {
        return splits == other.splits && type == other.type && hidden == other.hidden;
    }
};

QList<LapShape> shapes(JyxReference<::Run> const& run)
{
    QList<LapShape> result;
    for (JyxReference<Lap> const& lap : run->getLaps())
        result.append({lap->getSplitTimes(), lap->getLapType(), lap->isHidden()});
    return result;
}

int indexOf(JyxReference<::Run> const& run, JyxReference<Lap> const& lap)
{
    return lap ? run->getLaps().indexOf(lap) : -1;
}

class LapPackages : public PackageTest
{
protected:
    void SetUp() override
    {
        PackageTest::SetUp();
        source.store = SqliteStore::getStore(true);
    }

    // The package file read through the import's driver with the package parser.
    static ClosingStore import(QString const& fileName)
    {
        JyxParser parser;
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        return ClosingStore(ImportDriver({&parser}).parseFile(
            fileName, sources, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr));
    }

    static QList<JyxReference<JyxExportableObject>> exportables(LapList const& laps)
    {
        QList<JyxReference<JyxExportableObject>> objects;
        for (JyxReference<Lap> const& lap : laps)
            objects.append(lap);
        return objects;
    }

    ClosingStore source;
};

TEST_F(LapPackages, ChosenLapsComeBackAsTheyWereAndTheOthersHidden)
{
    JyxReference<::Run> const original = buildMotorcycleSession(source.store);
    LapList const laps = original->getLaps();
    QVector<Measurement> const originalMarks = marksOf(original);

    struct Case
    {
        char const* name;
        QList<int> chosen; // indexes into the session's laps: 0 the out lap, 7 the in lap
    };
    QList<Case> const cases{
        {"out lap", {0}},
        {"lap 3", {3}},
        {"last timed lap", {6}},
        {"in lap", {7}},
        {"laps 2 and 6", {6, 2}},
        {"laps 2 to 4", {2, 3, 4}},
        {"all", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"all but the in lap", {0, 1, 2, 3, 4, 5, 6}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        LapList chosen;
        for (int i : c.chosen)
            chosen.append(laps.at(i));
        QString const fileName = writePackage(exportables(chosen), QStringLiteral("%1.jyx").arg(c.name));
        ClosingStore const read = import(fileName);
        RunList const runs = read->getRunsOfAllParsers();
        ASSERT_EQ(runs.size(), 1);
        JyxReference<::Run> const run = runs.first();
        LapList const back = run->getLaps();
        ASSERT_EQ(back.size(), laps.size());
        QVector<Measurement> const marks = marksOf(run);
        ASSERT_EQ(marks.size(), originalMarks.size());

        for (int i = 0; i < laps.size(); ++i) {
            SCOPED_TRACE(i);
            JyxReference<Lap> const& lap = back.at(i);
            bool const wasChosen = c.chosen.contains(i);
            EXPECT_EQ(lap->isHidden(), !wasChosen);
            EXPECT_EQ(lap->getLapType(), laps.at(i)->getLapType());
            EXPECT_EQ(lap->getLapNumberInRun(), laps.at(i)->getLapNumberInRun());
            EXPECT_EQ(lap->getLapTime(), laps.at(i)->getLapTime());
            qint64 const start = run->getLapStartInRun(lap);
            EXPECT_EQ(start, original->getLapStartInRun(laps.at(i)));
            if (!wasChosen)
                continue;
            EXPECT_EQ(lap->getSplitTimes(), laps.at(i)->getSplitTimes());
            QList<double> const own = marksIn(marks, start, start + lap->getLapTime());
            EXPECT_EQ(own, marksIn(originalMarks, start, start + lap->getLapTime()));
            EXPECT_FALSE(own.isEmpty());
            EXPECT_TRUE(std::all_of(own.begin(), own.end(), [i](double v) { return v == i; }));
        }

        // The best laps of the session with exactly the laps not chosen hidden.
        for (int i = 0; i < laps.size(); ++i)
            laps.at(i)->setHidden(!c.chosen.contains(i));
        EXPECT_EQ(indexOf(run, run->getBestLap(false)), indexOf(original, original->getBestLap(false)));
        EXPECT_EQ(run->getBestRollingLap(false), original->getBestRollingLap(false));
        EXPECT_EQ(run->getBestTheoreticalLap(false, false), original->getBestTheoreticalLap(false, false));
        EXPECT_EQ(run->getBestTheoreticalLap(true, false), original->getBestTheoreticalLap(true, false));
        EXPECT_EQ(run->getSplitCount(false), original->getSplitCount(false));
        for (JyxReference<Lap> const& lap : laps)
            lap->setHidden(false);

        // The visible laps of the import, exported again, come back the same.
        ClosingStore const again
            = import(writePackage(exportables(run->getNonHiddenLaps()), QStringLiteral("%1 again.jyx").arg(c.name)));
        ASSERT_EQ(again->getRunsOfAllParsers().size(), 1);
        EXPECT_TRUE(shapes(again->getRunsOfAllParsers().first()) == shapes(run));
    }
}

// Two laps of 10 s in data of 30 s (laps cut again after the import): a package of either lap,
// or of both, ends the last lap where it ended; a hidden lap holds the rest of the data.
// Split points placed on the track after a session was recorded leave its out lap with fewer
// sectors than the timed laps (it starts past the first split). The import lines the out lap's
// sectors up with the timed laps' once (it used to pad for ever): empty sectors in front, its
// time unchanged.
TEST_F(LapPackages, AnOutLapWithFewerSectorsIsLinedUpInFront)
{
    JyxReference<::Run> const original = buildMotorcycleSession(source.store);
    LapList const laps = original->getLaps();
    laps.first()->setSplitTimes({95551 * MS});
    for (QList<int> const& chosen : QList<QList<int>>{{2, 3, 4}, {0, 3}}) {
        SCOPED_TRACE(chosen.size());
        LapList picked;
        for (int i : chosen)
            picked.append(laps.at(i));
        ClosingStore const read = import(writePackage(exportables(picked), QStringLiteral("fewer.jyx")));
        RunList const runs = read->getRunsOfAllParsers();
        ASSERT_EQ(runs.size(), 1);
        LapList const back = runs.first()->getLaps();
        ASSERT_EQ(back.size(), laps.size());
        EXPECT_EQ(back.first()->getSplitTimes(), (QList<qint64>{0, 0, 95551 * MS}));
        EXPECT_EQ(back.first()->getLapTime(), 95551 * MS);
        EXPECT_EQ(back.at(3)->getSplitTimes(), laps.at(3)->getSplitTimes());
    }
}

TEST_F(LapPackages, DataAfterTheLastLapStaysOutsideIt)
{
    JyxReference<::Run> const original = source->newRun();
    original->setParserType(PARSER_TYPE_AIM_CSV);
    LapList const laps = original->newLaps(2);
    for (JyxReference<Lap> const& lap : laps)
        lap->setSplitTimes({10 * TD_ONE_SECOND});
    JyxReference<Channel> const channel = source->newChannel();
    channel->setType(Channel::TYPE_RPM);
    QVector<Measurement> samples;
    for (qint64 t = 0; t <= 30 * TD_ONE_SECOND; t += STEP)
        samples.append(Measurement(t, 3000.0));
    original->newData(channel, false)->setRawValues(samples);

    QList<LapList> const cases{{laps.at(1)}, {laps.at(0)}, laps};
    for (LapList const& chosen : cases) {
        ClosingStore const read = import(writePackage(exportables(chosen)));
        JyxReference<::Run> const run = read->getRunsOfAllParsers().first();
        LapList const back = run->getLaps();
        ASSERT_EQ(back.size(), 3);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(back.at(i)->getLapTime(), 10 * TD_ONE_SECOND) << i;
            EXPECT_EQ(back.at(i)->isHidden(), !chosen.contains(laps.at(i))) << i;
        }
        EXPECT_EQ(back.at(2)->getLapTime(), 10 * TD_ONE_SECOND);
        EXPECT_TRUE(back.at(2)->isHidden());
        EXPECT_EQ(back.at(2)->getLapType(), Lap::NORMAL_LAP);
    }
}

// The records as the format has them: a package of lap 3 holds, after lap 3's own record, the
// in lap's stand-in: run id, three split times, lap type 1 as an int variant, not a full lap,
// hidden, no tags. The file keeps the format's version.
TEST_F(LapPackages, StandInRecordsAreLapRecordsOfTheCurrentVersion)
{
    JyxReference<::Run> const original = buildMotorcycleSession(source.store);
    QFile file(writePackage(exportables({original->getLaps().at(3)})));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray const bytes = file.readAll();

    QByteArray const version = QByteArray::fromHex("00000027");
    EXPECT_EQ(bytes.mid(30, 4), version);
    QByteArray inLap;
    auto int32 = [&inLap](quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            inLap.append(char((v >> shift) & 0xff));
    };
    int32(quint32(original->getId()));
    int32(3);
    for (qint64 const sector : SECTORS.last()) {
        qint64 const ns = sector * MS;
        int32(quint32(ns >> 32));
        int32(quint32(ns & 0xffffffff));
    }
    inLap.append(QByteArray::fromHex("000000020000000001")); // lap type: int variant (2), not null, 1
    inLap.append(QByteArray::fromHex("000100000000")); // not a full lap, hidden, no tags
    EXPECT_TRUE(bytes.endsWith(inLap)) << bytes.right(inLap.size()).toHex().toStdString();
}

} // namespace

// A session timed from GPS at its start/finish line goes through a package and back; the same
// line with one split point added times it again: every lap keeps its time to the millisecond.
TEST_F(LapPackages, TheSameLineTimesTheLapsAgainToTheMillisecondAfterARoundTrip)
{
    SyntheticTrace trace;
    trace.laps = 8;
    trace.lapTime = 58.8791234;
    trace.leadIn = 12.3456789;
    trace.noise = 0.4;
    JyxReference<TrackLayout> const layout = source->newTrack()->newTrackLayout();
    layout->setType(TrackLayout::KART);
    layout->setStartFinishReceiver(TrackReceiver::GPS);
    layout->setSplitReceiver(TrackReceiver::GPS);
    layout->setSplitPoints({trace.pointAt(0.0)});
    JyxReference<::Run> const original = trace.makeRun(source.store, true, layout);
    original->setParserType(PARSER_TYPE_AIM_CSV);
    ASSERT_TRUE(original->recalculateLapsWithGPSTiming());
    QList<qint64> const timed = shownLapTimes(original);
    ASSERT_EQ(timed.size(), trace.laps + 2);

    ClosingStore const read = import(writePackage({JyxReference<JyxExportableObject>(original)}));
    JyxReference<::Run> const run = read->getRunsOfAllParsers().first();
    EXPECT_EQ(shownLapTimes(run), timed);
    JyxReference<TrackLayout> const back = run->getTrackLayout();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getSplitPoints(), layout->getSplitPoints());
    back->setSplitPoints({back->getSplitPoints().first(), trace.pointAt(0.37)});
    ASSERT_TRUE(run->recalculateLapsWithGPSTiming());
    ASSERT_EQ(run->getLaps().at(1)->getSplitTimes().size(), 2);
    EXPECT_EQ(shownLapTimes(run).mid(1, trace.laps), timed.mid(1, trace.laps));
}
