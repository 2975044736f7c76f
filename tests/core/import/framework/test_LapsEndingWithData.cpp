// Where the laps of a file end against its data. A recording stops between two samples, so a
// real export's last lap ends up to one sample step after its last row (one step when it stops
// at a crossing); a file cut short ends far inside a lap. The real-shaped files here are written
// byte by byte at test time and imported through the registered readers.

#include "import/framework/ImportDriver.h"

#include "aim/support_DrkImage.h"
#include "support_LoggerFiles.h"
#include "torvix/support_TorvixFiles.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "model/entities/Lap.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace laps_ending_with_data_test {

namespace {

namespace drk = pellwick::test::drk;
namespace torvix = pellwick::test::torvix;

using RunRef = JyxReference<::Run>;

constexpr qint64 MS = TD_ONE_MSECOND;
constexpr qint64 S = TD_ONE_SECOND;
constexpr qint64 MAX = std::numeric_limits<qint64>::max();
constexpr qint64 MIN = std::numeric_limits<qint64>::min();

// Times from 0 to last, one step apart.
QVector<qint64> grid(qint64 step, qint64 last)
{
    QVector<qint64> times;
    for (qint64 t = 0; t <= last; t += step)
        times.append(t);
    return times;
}

// A run of a memory store with one series per list of times (each of a channel type of its own)
// and laps of the split times given.
JyxReference<Store> runWith(QList<QVector<qint64>> const& series, QList<QList<qint64>> const& laps)
{
    JyxReference<Store> const store(new MemoryStore);
    RunRef const run = store->newRun();
    LapList const made = run->newLaps(laps.size());
    for (int i = 0; i < laps.size(); ++i)
        made.at(i)->setSplitTimes(laps.at(i));
    Channel::Type const types[] = {Channel::TYPE_RPM, Channel::TYPE_WATER_TEMPERATURE, Channel::TYPE_SPEED};
    for (int i = 0; i < series.size(); ++i) {
        QVector<Measurement> samples;
        for (qint64 const t : series.at(i))
            samples.append(Measurement(t, 1.0));
        run->newData(store->getChannelByType(types[i]), false)->setRawValues(samples);
    }
    return store;
}

QList<QList<qint64>> splitsOf(Run& run)
{
    QList<QList<qint64>> splits;
    for (JyxReference<Lap> const& lap : run.getLaps())
        splits.append(lap->getSplitTimes());
    return splits;
}

TEST(LapsEndingWithData, TheStepIsThatOfTheSeriesThatEndsLast)
{
    // 30 Hz rows written to the millisecond: 33 or 34 ms apart.
    QVector<qint64> rounded;
    for (int k = 0; k <= 144; ++k)
        rounded.append(std::llround(k * 1000.0 / 30.0) * MS);
    struct Case
    {
        char const* what;
        QList<QVector<qint64>> series;
        qint64 time;
        qint64 step;
    };
    Case const cases[] = {
        {"one rate", {grid(50 * MS, 4750 * MS)}, 4750 * MS, 50 * MS},
        {"a slow channel ending earlier", {grid(S, 4 * S), grid(10 * MS, 4790 * MS)}, 4790 * MS, 10 * MS},
        {"a slow channel ending last", {grid(10 * MS, 3990 * MS), grid(S, 4 * S)}, 4 * S, S},
        {"channels ending together", {grid(S, 4 * S), grid(10 * MS, 4 * S), grid(50 * MS, 4 * S)}, 4 * S, 10 * MS},
        {"times rounded to the millisecond", {rounded}, 4800 * MS, 34 * MS},
        {"the last time twice", {grid(50 * MS, 4750 * MS) << 4750 * MS}, 4750 * MS, 50 * MS},
        // A text file whose time restarts every lap: the row closing a lap and the next lap's first
        // row lie on the lap's end.
        {"rows on a lap's end", {{0, 65200 * MS, 130900 * MS, 130900 * MS, 160900 * MS}}, 160900 * MS, 30 * S},
        {"one sample", {{2 * S}}, 2 * S, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        {
            JyxReference<Store> const store = runWith(c.series, {{S}});
            DataEnd const end = dataEndOf(*store->getRunsOfAllParsers().first());
            EXPECT_EQ(end.time, c.time);
            EXPECT_EQ(end.step, c.step);
            store->close();
        }
        // Laps that end a step past the last sample are the logger's own timing; a millisecond more
        // is a file cut short.
        {
            JyxReference<Store> const store = runWith(c.series, {{S}, {c.time + c.step - S}});
            RunRef const run = store->getRunsOfAllParsers().first();
            EXPECT_EQ(endLapsWithData(*run), 0);
            EXPECT_EQ(splitsOf(*run), (QList<QList<qint64>>{{S}, {c.time + c.step - S}}));
            store->close();
        }
        {
            JyxReference<Store> const store = runWith(c.series, {{S}, {c.time + c.step + MS - S}});
            RunRef const run = store->getRunsOfAllParsers().first();
            EXPECT_EQ(endLapsWithData(*run), c.step + MS);
            EXPECT_EQ(splitsOf(*run), (QList<QList<qint64>>{{S}, {c.time - S}}));
            store->close();
        }
    }
}

TEST(LapsEndingWithData, LapsThatEndOnTheLastSampleKeepTheLapsAfterThem)
{
    // A recording that stopped at a crossing: the lap it ends with and the in lap after it, which
    // holds no data, stay; so do laps of no time after a lap that ends on the last sample.
    struct Case
    {
        char const* what;
        QList<QList<qint64>> laps;
    };
    Case const cases[] = {
        {"a step past", {{S}, {120 * S}, {}}},
        {"on the last sample", {{S}, {119 * S}, {0}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        JyxReference<Store> const store = runWith({grid(S, 120 * S)}, c.laps);
        RunRef const run = store->getRunsOfAllParsers().first();
        EXPECT_EQ(endLapsWithData(*run), 0);
        EXPECT_EQ(splitsOf(*run), c.laps);
        store->close();
    }
}

TEST(LapsEndingWithData, SumsOfLapTimesNeverOverflow)
{
    // Samples to 10 s; laps whose times add up past the range of a run time. They reach past the
    // data by as much as the range holds, and the lap the data end in ends with them.
    QList<qint64> const days = QVector<qint64>(110000, 86400 * S).toList();
    struct Case
    {
        char const* what;
        QList<QList<qint64>> laps;
        QList<QList<qint64>> kept;
    };
    Case const cases[] = {
        {"a lap of 110,000 one-day splits", {days}, {{10 * S}}},
        {"laps past the range together", {{MAX / 2 + 1}, {MAX / 2 + 1}, {S}}, {{10 * S}}},
        {"splits that cancel and pass the range", {{MIN + 1, MAX, MAX}}, {{MIN + 1, MAX, 10 * S}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        JyxReference<Store> const store = runWith({{0, 5 * S, 10 * S}}, c.laps);
        RunRef const run = store->getRunsOfAllParsers().first();
        EXPECT_EQ(endLapsWithData(*run), MAX - 10 * S);
        EXPECT_EQ(splitsOf(*run), c.kept);
        store->close();
    }
}

// Real-shaped exports ---------------------------------------------------------------------------

// Laps of an out lap, a timed lap and an in lap, in milliseconds.
QList<int> const ONE_STEP = {1534, 2071, 1195}; // to 4.800 s: at 10, 20 and 100 Hz on a sample
QList<int> const PART_OF_A_STEP = {1534, 2071, 1152}; // to 4.757 s

int total(QList<int> const& lapsMs)
{
    int sum = 0;
    for (int const ms : lapsMs)
        sum += ms;
    return sum;
}

// The samples at `hertz` from the start that lie before `ms`: the last of them up to a step before.
int samplesBefore(int ms, int hertz)
{
    return (ms * hertz + 999) / 1000;
}

QByteArray seconds(qint64 ms)
{
    return QByteArray::number(double(ms) / 1000.0, 'f', 3);
}

QByteArray quotedLine(QList<QByteArray> const& cells)
{
    QByteArray line;
    for (QByteArray const& cell : cells)
        line += (line.isEmpty() ? "\"" : ",\"") + cell + "\"";
    return line + "\r\n";
}

// An AiM CSV export as the analysis software writes it: every cell quoted, the beacon markers
// over several cells, the distance counted from every lap's start. With a time column, rows every
// step from the start of the session; without one, rows every step from each lap's start (the
// reader times them so), the last lap a whole number of steps.
QByteArray aimCsv(QList<int> const& lapsMs, int hertz, bool timeColumn)
{
    QList<QByteArray> markers{"Beacon Markers"};
    QList<QByteArray> segments{"Segment Times"};
    int end = 0;
    for (int const ms : lapsMs) {
        end += ms;
        markers.append(seconds(end));
        segments.append(QByteArray("0:") + QByteArray::number(ms / 1000).rightJustified(2, '0') + "."
            + QByteArray::number(ms % 1000).rightJustified(3, '0'));
    }
    QByteArray text = quotedLine({"Format", "AiM CSV File"}) + quotedLine({"Venue", "Lonato"})
        + quotedLine({"Vehicle", "Kart 7"}) + quotedLine({"User", "Ann"}) + quotedLine({"Date", "Saturday, April 25, 2026"})
        + quotedLine({"Time", "2:58 PM"}) + quotedLine({"Sample Rate", QByteArray::number(hertz)})
        + quotedLine({"Duration", seconds(end)}) + quotedLine({"Segment", "Session"}) + quotedLine(markers)
        + quotedLine(segments) + "\r\n";
    QList<QByteArray> names{"Distance", "RPM", "Water Temp"};
    QList<QByteArray> units{"km", "rpm", "C"};
    if (timeColumn) {
        names.prepend("Time");
        units.prepend("s");
    }
    text += quotedLine(names) + quotedLine(units) + "\r\n";
    qint64 const stepMs = 1000 / hertz;
    int row = 0;
    auto addRow = [&](qint64 timeMs, qint64 intoLapMs) {
        QList<QByteArray> cells{QByteArray::number(double(intoLapMs) * 0.012 / 1000.0, 'f', 6),
            QByteArray::number(8000 + row % 400), "80"};
        if (timeColumn)
            cells.prepend(seconds(timeMs));
        text += quotedLine(cells);
        ++row;
    };
    if (timeColumn) {
        int start = 0;
        int lap = 0;
        for (int k = 0; k < samplesBefore(end, hertz); ++k) {
            qint64 const t = k * stepMs;
            while (lap < lapsMs.size() - 1 && t > start + lapsMs.at(lap))
                start += lapsMs.at(lap++);
            addRow(t, t - start);
        }
    } else {
        int start = 0;
        for (int lap = 0; lap < lapsMs.size(); ++lap) {
            for (int k = 0; k < samplesBefore(lapsMs.at(lap), hertz); ++k)
                addRow(start + k * stepMs, k * stepMs);
            start += lapsMs.at(lap);
        }
    }
    return text;
}

// An AiM logger file: RPM at `hertz` and the water temperature once a second, the lap records of
// the laps, and its GPS companion without solutions.
QByteArray drkFile(QList<int> const& lapsMs, int hertz)
{
    quint16 const period = hertz == 10 ? 2 : hertz == 20 ? 3 : 5;
    int const end = total(lapsMs);
    drk::Channel rpm;
    rpm.name = "RPM";
    rpm.period = period;
    for (int k = 0; k < samplesBefore(end, hertz); ++k)
        rpm.samples.append(qint16(8000 + k % 400));
    drk::Channel water;
    water.name = "Water Temp";
    water.period = 0; // 1 s
    water.samples = QVector<qint16>(samplesBefore(end, 1), 80);
    drk::Session session;
    session.channels = {rpm, water};
    for (int i = 0; i < lapsMs.size(); ++i)
        session.laps.append({quint32(lapsMs.at(i)), i + 1, 0});
    return drk::drkImage(session);
}

// A lap timer's downloaded run: RPM at `hertz`, a lap marker at every lap's end timed by its
// sector record (the sample clock goes on from the marker's time).
QByteArray torvixRun(QList<int> const& lapsMs, int hertz)
{
    using namespace torvix;
    QByteArray record = Header(Header::BRENLOW).channel(1, 41).trigger(1, 1).period(quint8(100 / hertz)).bytes;
    QByteArray sectors;
    for (int lap = 0; lap < lapsMs.size(); ++lap) {
        for (int k = 0; k < samplesBefore(lapsMs.at(lap), hertz); ++k)
            record += le16(quint16(8000 + k));
        record += lapMarker(quint32(sectors.size()));
        sectors += sectorRecord(quint8(lap + 1), 1, quint32(lapsMs.at(lap)));
    }
    return container(record, &sectors);
}

// A lap timer's zipped CSV export: the lap times in the metadata, a row every 0.1 s.
QByteArray torvixCsv(QList<int> const& lapsMs)
{
    QByteArray metadata = "17-05-2024,14:30,SN 4711,1.2,Genk\r\nLap,Time\r\n";
    for (int i = 0; i < lapsMs.size(); ++i)
        metadata += QByteArray::number(i + 1) + "," + QByteArray::number(lapsMs.at(i)) + "\r\n";
    QByteArray data = "RPM\r\n";
    for (int k = 0; k < samplesBefore(total(lapsMs), 10); ++k)
        data += QByteArray::number(8000 + k) + "\r\n";
    return torvix::zipArchive({{"SN4711.csv", metadata}, {"LAP_1_A.csv", data}});
}

using RealShapedExports = pellwick::test::LoggerFilesTest;

TEST_F(RealShapedExports, EveryLapAsTheFileListsItWithoutAWarning)
{
    struct LapShape
    {
        int ms; // -1: no split time
        Lap::Type type;
        bool hidden;
    };
    auto outTimedIn = [](QList<int> const& ms) {
        return QList<LapShape>{{ms.at(0), Lap::OUT_LAP, true}, {ms.at(1), Lap::NORMAL_LAP, false},
            {ms.at(2), Lap::IN_LAP, true}};
    };
    // The lap timer's run ends at its last marker: its laps stay timed laps, and the in lap after
    // them holds no data.
    auto timedThenIn = [](QList<int> const& ms) {
        QList<LapShape> laps;
        for (int const lap : ms)
            laps.append({lap, Lap::NORMAL_LAP, false});
        laps.append({-1, Lap::IN_LAP, true});
        return laps;
    };
    struct Case
    {
        QString what;
        QString name;
        QByteArray bytes;
        QList<LapShape> laps;
    };
    QList<Case> cases;
    // One lap of 89 s, rows to 88.950 s.
    cases.append({"AiM CSV of one lap", "one lap.csv", aimCsv({89000}, 20, true), {{89000, Lap::IN_LAP, true}}});
    cases.append({"AiM CSV of one lap without time", "one lap, distance.csv", aimCsv({89000}, 20, false),
        {{89000, Lap::IN_LAP, true}}});
    // One lap of 121 s, a sample every second to 120 s.
    cases.append({"lap timer stopped at a crossing", "crossing.jyxtvx", torvixRun({121000}, 1), timedThenIn({121000})});
    cases.append({"Torvix CSV, a step", "step.zip", torvixCsv(ONE_STEP), outTimedIn(ONE_STEP)});
    cases.append({"Torvix CSV, part of a step", "part.zip", torvixCsv(PART_OF_A_STEP), outTimedIn(PART_OF_A_STEP)});
    QList<int> const wholeSteps = {1534, 2071, 1200};
    for (int const hertz : {10, 20, 100}) {
        QString const rate = QString(" at %1 Hz").arg(hertz);
        struct Shape
        {
            char const* name;
            QList<int> laps;
        };
        for (Shape const& shape : {Shape{"a step", ONE_STEP}, Shape{"part of a step", PART_OF_A_STEP}}) {
            QList<int> const& laps = shape.laps;
            QString const what = rate + ", " + shape.name;
            cases.append({"AiM CSV" + what, "aim " + what + ".csv", aimCsv(laps, hertz, true), outTimedIn(laps)});
            cases.append({"DRK" + what, "drk " + what + ".drk", drkFile(laps, hertz), outTimedIn(laps)});
            cases.append({"Torvix" + what, "torvix " + what + ".jyxtvx", torvixRun(laps, hertz), timedThenIn(laps)});
        }
        cases.append({"AiM CSV without time" + rate, "aim distance" + rate + ".csv", aimCsv(wholeSteps, hertz, false),
            outTimedIn(wholeSteps)});
    }
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        QString const path = write(c.name, c.bytes);
        if (c.name.endsWith(".drk"))
            write(QString(c.name).replace(".drk", ".gpk"), drk::gpkImage({50.3356, 6.9475, 600.0}, {}, 0));
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<RunRef, ParserUnmappedData> unmapped;
        JyxReference<Store> const store
            = ImportDriver().parseFile(path, sources, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr);
        ASSERT_TRUE(store);
        RunRef const run = store->getRunsOfAllParsers().first();
        LapList const laps = run->getLaps();
        EXPECT_EQ(laps.size(), c.laps.size());
        for (int i = 0; i < std::min(laps.size(), c.laps.size()); ++i) {
            LapShape const& expected = c.laps.at(i);
            EXPECT_EQ(laps.at(i)->getSplitTimes(),
                expected.ms < 0 ? QList<qint64>() : QList<qint64>{expected.ms * MS})
                << "lap " << i;
            EXPECT_EQ(laps.at(i)->getLapType(), expected.type) << "lap " << i;
            EXPECT_EQ(laps.at(i)->isHidden(), expected.hidden) << "lap " << i;
        }
        QStringList given;
        for (QStringList const& list : warnings)
            given += list;
        EXPECT_EQ(given, QStringList());
        store->close();
    }
}

} // namespace

} // namespace laps_ending_with_data_test
