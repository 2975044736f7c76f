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
#include "model/foundation/Exception.h"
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

// Times at `hertz` from the start written to the millisecond, up to sample `last`: at 30 Hz
// 33 or 34 ms apart, one spacing of 34 ms in every three.
QVector<qint64> rounded(int hertz, int last)
{
    QVector<qint64> times;
    for (int k = 0; k <= last; ++k)
        times.append(std::llround(k * 1000.0 / hertz) * MS);
    return times;
}

TEST(LapsEndingWithData, TheStepIsThatOfTheSeriesThatEndsLast)
{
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
        {"times rounded to the millisecond", {rounded(30, 144)}, 4800 * MS, 34 * MS},
        {"the last time twice", {grid(50 * MS, 4750 * MS) << 4750 * MS}, 4750 * MS, 50 * MS},
        // Ending 33 and 33 ms after a spacing of 34 ms: the spacing before those must be read.
        {"times rounded to the millisecond, the last time twice", {rounded(30, 145) << 4833 * MS}, 4833 * MS,
            34 * MS},
        // One row far past the others, last or last but one, does not widen the step.
        {"a stray last row", {grid(50 * MS, 100 * S) << 3700 * S}, 3700 * S, 50 * MS},
        {"a stray row before the last", {grid(50 * MS, 100 * S) << 3700 * S << 3700 * S + 50 * MS},
            3700 * S + 50 * MS, 50 * MS},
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
QList<int> const ONE_STEP = {1534, 2071, 1195}; // to 4.800 s: at 10, 20, 100 and 1000 Hz on a sample
QList<int> const PART_OF_A_STEP = {1534, 2071, 1152}; // to 4.757 s
QList<int> const MARKER_43_MS_PAST = {1534, 2071, 1188}; // to 4.793 s: 0.043 s past a 20 Hz row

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
    return int((qint64(ms) * hertz + 999) / 1000);
}

// The time of sample k at `hertz`, in milliseconds as an export writes it.
qint64 sampleMs(int k, int hertz)
{
    return std::llround(k * 1000.0 / hertz);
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
// step from the start of the session, their times written to the millisecond, up to
// `missingMs` before the last marker (a file cut short); without one, rows every step from each
// lap's start (the reader times them so), the last lap a whole number of steps.
QByteArray aimCsv(QList<int> const& lapsMs, int hertz, bool timeColumn, int missingMs = 0)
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
        for (int k = 0; k < samplesBefore(end - missingMs, hertz); ++k) {
            qint64 const t = sampleMs(k, hertz);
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

// An AiM logger file: RPM at `hertz` and the water temperature once a second up to `missingMs`
// before the laps' end, and the lap records of the laps (its GPS companion is written beside it).
QByteArray drkFile(QList<int> const& lapsMs, int hertz, int missingMs = 0)
{
    quint16 const period = hertz == 10 ? 2 : hertz == 20 ? 3 : hertz == 100 ? 5 : 8;
    int const end = total(lapsMs) - missingMs;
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

// A lap timer's zipped CSV export: the lap times in the metadata, a row every 0.1 s up to
// `missingMs` before the laps' end.
QByteArray torvixCsv(QList<int> const& lapsMs, int missingMs = 0)
{
    QByteArray metadata = "17-05-2024,14:30,SN 4711,1.2,Genk\r\nLap,Time\r\n";
    for (int i = 0; i < lapsMs.size(); ++i)
        metadata += QByteArray::number(i + 1) + "," + QByteArray::number(lapsMs.at(i)) + "\r\n";
    QByteArray data = "RPM\r\n";
    for (int k = 0; k < samplesBefore(total(lapsMs) - missingMs, 10); ++k)
        data += QByteArray::number(8000 + k) + "\r\n";
    return torvix::zipArchive({{"SN4711.csv", metadata}, {"LAP_1_A.csv", data}});
}

class RealShapedExports : public pellwick::test::LoggerFilesTest
{
protected:
    // Writes the file (a DRK with its GPS companion) and imports it as the import window does.
    JyxReference<Store> import(QString const& name, QByteArray const& bytes, QString& path,
        QMap<QString, QStringList>& warnings)
    {
        path = write(name, bytes);
        if (name.endsWith(".drk"))
            write(QString(name).replace(".drk", ".gpk"), drk::gpkImage({50.3356, 6.9475, 600.0}, {}, 0));
        QList<QString> sources;
        QMap<RunRef, ParserUnmappedData> unmapped;
        return ImportDriver().parseFile(path, sources, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr);
    }
};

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
    // A 30 Hz export writes its times rounded to the millisecond; the DRK has no such rate, nor
    // 30 Hz and 1 kHz the lap timer.
    for (int const hertz : {10, 20, 30, 100, 1000}) {
        QString const rate = QString(" at %1 Hz").arg(hertz);
        struct Shape
        {
            char const* name;
            QList<int> laps;
        };
        for (Shape const& shape : {Shape{"a step", ONE_STEP}, Shape{"part of a step", PART_OF_A_STEP},
                 Shape{"0.043 s past a 20 Hz row", MARKER_43_MS_PAST}}) {
            QList<int> const& laps = shape.laps;
            QString const what = rate + ", " + shape.name;
            cases.append({"AiM CSV" + what, "aim " + what + ".csv", aimCsv(laps, hertz, true), outTimedIn(laps)});
            if (hertz != 30)
                cases.append({"DRK" + what, "drk " + what + ".drk", drkFile(laps, hertz), outTimedIn(laps)});
            if (hertz <= 100 && hertz != 30) {
                cases.append(
                    {"Torvix" + what, "torvix " + what + ".jyxtvx", torvixRun(laps, hertz), timedThenIn(laps)});
            }
        }
        if (hertz != 30) {
            cases.append({"AiM CSV without time" + rate, "aim distance" + rate + ".csv",
                aimCsv(wholeSteps, hertz, false), outTimedIn(wholeSteps)});
        }
    }
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        QString path;
        QMap<QString, QStringList> warnings;
        JyxReference<Store> const store = import(c.name, c.bytes, path, warnings);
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

TEST_F(RealShapedExports, AFileCutShortInsideALapIsWarnedOf)
{
    // Copied while written: the rows stop 25 s before the last listed lap end. The lap the data end
    // in ends with them, and the file is warned of by how far its laps reach past its last row.
    QList<int> const laps = {60000, 62000, 58000};
    int const missing = 25000;
    struct Case
    {
        QString name;
        QByteArray bytes;
        int hertz;
        char const* warning;
    };
    Case const cases[] = {
        {"aim 20 Hz.csv", aimCsv(laps, 20, true, missing), 20, "This file ends %1 s before its beacon markers."},
        {"aim 30 Hz.csv", aimCsv(laps, 30, true, missing), 30, "This file ends %1 s before its beacon markers."},
        {"aim 1 kHz.csv", aimCsv(laps, 1000, true, missing), 1000, "This file ends %1 s before its beacon markers."},
        {"drk 20 Hz.drk", drkFile(laps, 20, missing), 20, "This file ends %1 s before its lap records."},
        {"drk 1 kHz.drk", drkFile(laps, 1000, missing), 1000, "This file ends %1 s before its lap records."},
        {"torvix.zip", torvixCsv(laps, missing), 10, "This file ends %1 s before its lap times."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString path;
        QMap<QString, QStringList> warnings;
        JyxReference<Store> const store = import(c.name, c.bytes, path, warnings);
        ASSERT_TRUE(store);
        qint64 const lastRow = sampleMs(samplesBefore(total(laps) - missing, c.hertz) - 1, c.hertz);
        QString const shortBy = QString::number(double(total(laps) - lastRow) / 1000.0, 'f', 3);
        EXPECT_EQ(warnings.value(path), QStringList{QString(c.warning).arg(shortBy)});
        RunRef const run = store->getRunsOfAllParsers().first();
        EXPECT_EQ(run->getLapCount(), 3);
        EXPECT_EQ(run->getLapEndInRun(run->getLastLap()), lastRow * MS);
        store->close();
    }
}

TEST_F(RealShapedExports, EveryReaderHoldsItsLapsToAWeek)
{
    // Crafted files whose laps add up to more than a week, longer than any session: 37 laps of
    // 16,777.215 s (the longest sector a lap timer's record holds), 620,757 s, a few samples in
    // all. Every reader refuses them as the logger file's reader does.
    int const lapMs = 16777215;
    int const lapCount = 37;
    QList<int> const laps = QVector<int>(lapCount, lapMs).toList();
    QByteArray markers = "Beacon Markers";
    for (int i = 1; i <= lapCount; ++i)
        markers += ",\"" + seconds(qint64(i) * lapMs) + "\"";
    QByteArray const aim = "Format,AiM CSV File\n" + markers + "\n\nTime,RPM\ns,rpm\n\n0,8000\n1,8100\n";
    using namespace torvix;
    QByteArray record = Header(Header::BRENLOW).channel(1, 41).trigger(1, 1).period(100).bytes;
    QByteArray sectors;
    for (int lap = 0; lap < lapCount; ++lap) {
        record += le16(8000) + lapMarker(quint32(sectors.size()));
        sectors += sectorRecord(quint8(lap + 1), 1, quint32(lapMs));
    }
    drk::Channel rpm;
    rpm.name = "RPM";
    rpm.samples = QVector<qint16>(100, 8000);
    drk::Session session;
    session.channels = {rpm};
    for (int i = 0; i < lapCount; ++i)
        session.laps.append({quint32(lapMs), i + 1, 0});
    QString const week = " add up to more than a week, longer than a session lasts. I cannot read that file.";
    struct Case
    {
        QString name;
        QByteArray bytes;
        QString message;
    };
    Case const cases[] = {
        {"aim.csv", aim, "The laps of this file" + week},
        {"drk.drk", drk::drkImage(session), "The lap records" + week},
        {"run.jyxtvx", container(record, &sectors), "The lap markers of this run" + week},
        {"export.zip", torvixCsv(laps, lapCount * lapMs - 1000), "The lap times of this file" + week},
        {"negative.zip", torvixCsv({-5000, 10000, 2000}), "I'm sorry. There is a formatting problem in this file."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString path;
        QMap<QString, QStringList> warnings;
        try {
            import(c.name, c.bytes, path, warnings)->close();
            ADD_FAILURE() << "read";
        } catch (DataException const& e) {
            EXPECT_EQ(e.getMessage(), c.message);
        }
    }
}

} // namespace

} // namespace laps_ending_with_data_test
