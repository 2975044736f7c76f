// AiM CSV exports written by hand in both dialects: the older one ("Venue", "User", three header
// rows, one cell per value) and the current one ("Session", "Racer", values over several cells,
// padded rows, two header rows); laps from beacon markers and time restarts, units, channel
// lookups, and every refusal.

#include "support_CSVFiles.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/csv/AIMCSVParser.h"
#include "model/entities/Driver.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/Exception.h"

#include <QBuffer>
#include <QTextCodec>

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

class ExposedAIMCSVParser : public InMemory<AIMCSVParser>
{
public:
    using AIMCSVParser::readColumnHeaders;
};

class AIMCSV : public CSVFiles
{
protected:
    void SetUp() override { installLoggerChannelTables(); }

    ExposedAIMCSVParser parser;
};

QString const FORMATTING = QStringLiteral("I'm sorry. There is a formatting problem in this file.");
QString const TRUNCATED = QStringLiteral("This file is truncated!");
QString const WRONG_FORMAT = QStringLiteral("wrong format: This parser can't parse that file.");

// The older dialect: quoted cells, three header rows, a further line before the empty one.
QByteArray const OLD_DIALECT = "\"Format\",\"AIM CSV File\"\n"
                               "\"Venue\",\"Spa\"\n"
                               "\"Vehicle\",\"Kart 1\"\n"
                               "\"User\",\"Ann\"\n"
                               "\"Date\",\"03/04/2017\"\n"
                               "\"Time\",\"19:05\"\n"
                               "\"Comment\",\"wet\"\n"
                               "\"Beacon Markers\",\"65.2, 130.9, 197.0\"\n"
                               "\n"
                               "\"Time\",\"Distance\",\"RPM\"\n"
                               "\"\",\"\",\"\"\n"
                               "\"s\",\"m\",\"rpm\"\n"
                               "\"further\",\"line\",\"\"\n"
                               "\n";

// The current dialect: bare padded cells, values over several cells, two header rows, a row of
// commas closing each block.
QByteArray const NEW_DIALECT = "Format,AiM CSV File,,,,\n"
                               "Session,Spa,,,,\n"
                               "Vehicle,Kart 1,,,,\n"
                               "Racer,Ann,,,,\n"
                               "Date,\"Saturday, April 25, 2026\",,,\n"
                               "Time,2:58 PM,,,,\n"
                               "Comment,wet,,,,\n"
                               "\"Beacon Markers\",\"65.2\",\"130.9\",\"197.0\"\n"
                               "\"Segment Times\",\"1:05.200\",\"1:05.700\",\"1:06.100\"\n"
                               ",,,,,\n"
                               "Time,Distance,RPM,,,\n"
                               "s,m,rpm,,,\n"
                               ",,,,,\n";

// Rows of a time column running on, every `stepMs` from 0 to `lastMs`, RPM beside it.
QByteArray rowsEvery(int stepMs, int lastMs)
{
    QByteArray rows;
    for (int t = 0; t <= lastMs; t += stepMs)
        rows += QByteArray::number(t / 1000.0, 'f', 3) + ",1000\n";
    return rows;
}

// An export of a time column and RPM with the beacon markers given (none: no marker line).
QByteArray markedExport(QByteArray const& markers, QByteArray const& rows)
{
    QByteArray const line = markers.isNull() ? QByteArray() : "Beacon Markers,\"" + markers + "\"\n";
    return "Format,AIM CSV File\n" + line + "\nTime,RPM\ns,rpm\n\n" + rows;
}

QString leftOut(int count, int of)
{
    return QStringLiteral("Left out %1 of the %2 lap markers of this file: each lies before the start of the session "
                          "or before a marker listed earlier.")
        .arg(count)
        .arg(of);
}

TEST_F(AIMCSV, BothDialectsGiveTheirMetadataAndLaps)
{
    struct Case
    {
        char const* name;
        QByteArray head;
        // Time restarting at every lap, or running on through the session.
        QByteArray rows;
        QDateTime start;
        QList<qint64> rpmTimes;
    };
    QByteArray const restarting = "0,0,1000\n65.2,1000,1100\n0,0,1200\n65.7,1000,1300\n"
                                  "0,0,1400\n66.1,1000,1500\n0,0,1600\n10,100,1700\n";
    QByteArray const continuous = "0,0,1000\n65.2,1000,1100\n70,1100,1200\n130,2000,1300\n"
                                  "131,2010,1400\n197,3000,1500\n200,3030,1600\n207,3100,1700\n";
    QList<qint64> const restartingTimes{0, 65200 * MS, 65200 * MS, 130900 * MS, 130900 * MS, 197 * SEC,
        197 * SEC, 207 * SEC};
    QList<qint64> const continuousTimes{0, 65200 * MS, 70 * SEC, 130 * SEC, 131 * SEC, 197 * SEC, 200 * SEC,
        207 * SEC};
    Case const cases[] = {
        {"old, restarting", OLD_DIALECT, restarting, QDateTime(QDate(2017, 3, 4), QTime(19, 5)), restartingTimes},
        {"new, restarting", NEW_DIALECT, restarting, QDateTime(QDate(2026, 4, 25), QTime(14, 58)), restartingTimes},
        {"old, continuous", OLD_DIALECT, continuous, QDateTime(QDate(2017, 3, 4), QTime(19, 5)), continuousTimes},
        {"new, continuous", NEW_DIALECT, continuous, QDateTime(QDate(2026, 4, 25), QTime(14, 58)), continuousTimes},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const parsed = parseText(parser, c.head + c.rows);
        JyxReference<::Run> const& run = parsed->run;
        EXPECT_EQ(run->getTrackLayoutName(), "Spa");
        EXPECT_EQ(run->getDriver()->getName(), "Ann");
        EXPECT_EQ(run->getVehicle()->getName(), "Kart 1");
        EXPECT_EQ(run->getNotes(), "wet");
        EXPECT_EQ(run->getStartTime().date(), c.start.date());
        EXPECT_EQ(run->getStartTime().time(), c.start.time());
        // Beacon markers 65.2, 130.9, 197.0: laps of 65.2, 65.7 and 66.1 s, and the rest of the
        // data after the last one.
        EXPECT_EQ(parsed->splits(), (QList<QList<qint64>>{{65200 * MS}, {65700 * MS}, {66100 * MS}, {10 * SEC}}));
        EXPECT_EQ(parsed->times(Channel::TYPE_RPM), c.rpmTimes);
        // Time and distance only order the rows.
        EXPECT_EQ(run->getChannelsWithData().size(), 1);
        EXPECT_TRUE(parsed->runUnmapped().channels.isEmpty());
        EXPECT_EQ(parsed->runUnmapped().parserType, PARSER_TYPE_AIM_CSV);
    }
}

TEST_F(AIMCSV, TimeThatNeverFallsWithoutMarkersIsOneInLap)
{
    auto const parsed = parseText(parser,
        "Format,AIM CSV File\n\nTime,RPM\ns,rpm\n\n0,1\n1,2\n2.5,3\n");
    EXPECT_EQ(parsed->splits(), (QList<QList<qint64>>{{2500 * MS}}));
    EXPECT_EQ(parsed->run->getLaps().first()->getLapType(), Lap::IN_LAP);
}

TEST_F(AIMCSV, MarkersAtOrPastTheLastSampleEndNoLap)
{
    // Exports cut short: their headers still list beacon markers past the last sample. The last
    // lap ends with the data, and the file is warned of by how far it falls short of its last
    // marker.
    struct Case
    {
        char const* name;
        QByteArray markers;
        QByteArray rows;
        QList<QList<qint64>> splits;
        char const* shortBy; // null: no warning
    };
    Case const cases[] = {
        // Cut 16.05 s into the third lap, whose marker would come 49.698 s in; one more after it,
        // 98.05 s past the data.
        {"time running on", "65.2, 130.9, 180.598, 245.0",
            "0,1000\n65.2,1100\n100,1200\n130.9,1300\n140,1400\n146.95,1500\n",
            {{65200 * MS}, {65700 * MS}, {16050 * MS}}, "98.050"},
        {"time restarting every lap", "65.2, 130.9, 197.0",
            "0,1000\n65.2,1100\n0,1200\n65.7,1300\n0,1400\n30,1500\n",
            {{65200 * MS}, {65700 * MS}, {30 * SEC}}, "36.100"},
        {"every marker past the data", "65.2, 130.9", "0,1000\n10,1100\n20,1200\n", {{20 * SEC}}, "110.900"},
        // A marker on the last sample ends the last lap there; the markers after it still lie past
        // the data.
        {"markers after the one on the last sample", "65.2, 130.9, 180.598, 245.0",
            "0,1000\n65.2,1100\n100,1200\n130.9,1300\n", {{65200 * MS}, {65700 * MS}}, "114.100"},
        {"time restarting, a marker after the one on the last sample", "65.2, 130.9, 197.0",
            "0,1000\n65.2,1100\n0,1200\n65.7,1300\n", {{65200 * MS}, {65700 * MS}}, "66.100"},
        // The last marker on the last sample: nothing past the data.
        {"marker on the last sample", "65.2, 130.9", "0,1000\n65.2,1100\n100,1200\n130.9,1300\n",
            {{65200 * MS}, {65700 * MS}}, nullptr},
        // 20 Hz rows to 100 s and one stray row at 3,700 s: the step before it is still 50 ms, so
        // the lap that would end at 7,000 s ends with the data.
        {"a stray row far past the others", "50, 7000", rowsEvery(50, 100000) + "3700,1000\n",
            {{50 * SEC}, {3650 * SEC}}, "3300.000"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QString const path = write(markedExport(c.markers, c.rows));
        auto const parsed = parseWarned(parser, path);
        EXPECT_EQ(parsed->splits(), c.splits);
        EXPECT_EQ(parsed->run->getLastLap()->getLapType(), Lap::IN_LAP);
        if (!c.shortBy) {
            EXPECT_TRUE(parsed->warnings.isEmpty());
            continue;
        }
        QString const expected
            = QStringLiteral("This file ends %1 s before its beacon markers.").arg(QLatin1String(c.shortBy));
        EXPECT_EQ(parsed->warnings, (QMap<QString, QStringList>{{path, {expected}}}));
    }
}

TEST_F(AIMCSV, EveryMarkerALapOrAWarning)
{
    // 20 Hz rows to 100 s. Markers that one step between two rows passes end a lap each, however
    // many; markers that go back or lie before the session's start end none and are warned of.
    QByteArray const running = rowsEvery(50, 100000);
    // Time restarting every lap: laps of 60 and 40 s of rows, then 10 s.
    QByteArray const restarting = "0,1\n60,2\n0,3\n40,4\n0,5\n10,6\n";
    struct Case
    {
        char const* name;
        QByteArray markers;
        QByteArray rows;
        QList<QList<qint64>> splits;
        QStringList warnings;
    };
    Case const cases[] = {
        {"one marker a lap", "30, 60, 90", running, {{30 * SEC}, {30 * SEC}, {30 * SEC}, {10 * SEC}}, {}},
        {"a beacon read twice, 20 ms apart", "30, 30.02, 60, 90", running,
            {{30 * SEC}, {20 * MS}, {29980 * MS}, {30 * SEC}, {10 * SEC}}, {}},
        {"three markers within one step", "30.01, 30.02, 30.03", running,
            {{30010 * MS}, {10 * MS}, {10 * MS}, {69970 * MS}}, {}},
        {"one marker twice", "30, 30, 60", running, {{30 * SEC}, {0}, {30 * SEC}, {40 * SEC}}, {}},
        {"markers going back", "60, 30, 100", running, {{60 * SEC}, {40 * SEC}}, {leftOut(1, 3)}},
        {"markers going back twice", "60, 30, 45, 90", running, {{60 * SEC}, {30 * SEC}, {10 * SEC}},
            {leftOut(2, 4)}},
        {"a negative marker first", "-100, 50", running, {{50 * SEC}, {50 * SEC}}, {leftOut(1, 2)}},
        {"markers going back, time restarting", "60, 30, 100", restarting, {{60 * SEC}, {40 * SEC}, {10 * SEC}},
            {leftOut(1, 3)}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QString const path = write(markedExport(c.markers, c.rows));
        auto const parsed = parseWarned(parser, path);
        EXPECT_EQ(parsed->splits(), c.splits);
        EXPECT_EQ(parsed->warnings.value(path), c.warnings);
    }
    // A second marker line goes on with further laps, its markers counted from 0 again.
    QString const path = write("Format,AIM CSV File\nBeacon Markers,\"30, 60\"\nBeacon Markers,\"25\"\n\nTime,RPM\n"
                               "s,rpm\n\n"
        + running);
    auto const parsed = parseWarned(parser, path);
    EXPECT_EQ(parsed->splits(), (QList<QList<qint64>>{{30 * SEC}, {30 * SEC}, {25 * SEC}, {15 * SEC}}));
    EXPECT_EQ(parsed->warnings.value(path), QStringList());
}

TEST_F(AIMCSV, LapsAndRowsAreHeldToAWeek)
{
    // As every reader holds a session: its laps add up to a week at most, and its rows end within
    // it.
    QString const laps = QStringLiteral(
        "The laps of this file add up to more than a week, longer than a session lasts. I cannot read that file.");
    QString const rows = QStringLiteral(
        "The rows of this file run past a week, longer than a session lasts. I cannot read that file.");
    struct Case
    {
        char const* name;
        QByteArray markers; // none: no marker line
        QByteArray rows;
        QString message; // empty: read
    };
    Case const cases[] = {
        {"a session of a week", "604800", "0,1\n604800,2\n", {}},
        {"markers past a week", "10, 604800.001", "0,1\n20,2\n", laps},
        {"a lap of 282 years", "8.9e9", "0,1\n20,2\n", laps},
        {"time restarting after more than a week", {}, "0,1\n604800.001,2\n0,3\n1,4\n", laps},
        {"rows past a week", "10", "0,1\n20,2\n604800.001,3\n", rows},
        {"rows 282 years long", {}, "0,1\n8.9e9,2\n", laps},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QString const path = write(markedExport(c.markers, c.rows));
        if (c.message.isEmpty()) {
            auto const parsed = parse(parser, path);
            EXPECT_EQ(parsed->splits(), (QList<QList<qint64>>{{604800 * SEC}}));
            continue;
        }
        parser.lastStore = JyxReference<Store>();
        EXPECT_EQ(thrownMessage([&] { parse(parser, path); }), c.message);
        if (parser.lastStore)
            EXPECT_TRUE(isClosed(parser.lastStore));
    }
}

TEST_F(AIMCSV, ALastRowCutShortIsLeftOut)
{
    // An export that ends in the middle of its last row, without a line end after it: a row with
    // fewer cells than the column names and the row before it is left out (its last number may
    // be cut, its missing cells are no values) and the file is warned of. A whole last row
    // without a line end is read, and so is a short row with its line end.
    QByteArray const padded = "Format,AiM CSV File,,,,\n,,,,,\n"
                              "Time,Distance,RPM,Oil Sensor X,,\ns,m,rpm,bar,,\n,,,,,\n"
                              "0.0,0,1000,1.0,,\n0.5,5,1100,1.1,,\n";
    QByteArray const bare = "Format,AIM CSV File\n\nTime,Distance,RPM,Oil Sensor X\ns,m,rpm,bar\n\n"
                            "0.0,0,1000,1.0\n0.5,5,1100,1.1\n";
    // Every row shorter than the column names, which name one column more.
    QByteArray const shortRows = "Format,AIM CSV File\n\nTime,Distance,RPM,Oil Sensor X,Spare\ns,m,rpm,bar,\n\n"
                                 "0.0,0,1000,1.0\n0.5,5,1100,1.1\n";
    struct Case
    {
        char const* name;
        QByteArray file;
        bool read; // the last row read, else left out with a warning
    };
    Case const cases[] = {
        {"cut in a number", padded + "1.0,10,12", false},
        {"cut after a cell", padded + "1.0,10,1200,", false},
        {"cut in the key", padded + "1.", false},
        {"cut in a number, CRLF line ends", QByteArray(padded).replace("\n", "\r\n") + "1.0,10,12", false},
        {"cut in the quoted cells", padded + "\"1.0\",\"10\",\"12", false},
        {"cut, bare cells", bare + "1.0,10,1200", false},
        {"cut after blank lines", padded + "\n,,,,,\n\n1.0,10,12", false},
        {"whole row", padded + "1.0,10,1200,1.2,,", true},
        {"whole row, bare cells", bare + "1.0,10,1200,1.2", true},
        {"whole row, CRLF line ends", QByteArray(padded).replace("\n", "\r\n") + "1.0,10,1200,1.2,,", true},
        {"whole row, as long as the rows before it", shortRows + "1.0,10,1200,1.2", true},
        {"short row with its line end", padded + "1.0,10,1200\n", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QString const path = write(c.file);
        auto const parsed = parseWarned(parser, path);
        bool const whole = c.file.endsWith("1.2,,") || c.file.endsWith("1.2");
        QList<double> const rpm = c.read ? QList<double>{1000, 1100, 1200} : QList<double>{1000, 1100};
        QList<double> const oil = whole ? QList<double>{1.0, 1.1, 1.2} : QList<double>{1.0, 1.1};
        EXPECT_EQ(parsed->values(Channel::TYPE_RPM), rpm);
        EXPECT_EQ(parsed->unmappedValues("Oil Sensor X"), oil);
        EXPECT_EQ(parsed->splits(), (QList<QList<qint64>>{{(c.read ? 1000 : 500) * MS}}));
        if (c.read) {
            EXPECT_TRUE(parsed->warnings.isEmpty());
        } else {
            EXPECT_EQ(parsed->warnings, (QMap<QString, QStringList>{
                                            {path, {"This file ends in the middle of its last row, which was left out."}}}));
        }
    }
}

TEST_F(AIMCSV, DistanceKeyedFileStepsByTheSampleRate)
{
    // No beacon markers: the laps that the distance's falls make have no listed duration.
    auto const parsed = parseText(parser,
        "Format,AIM CSV File\nSample Rate,20\n\nDistance,RPM\nm,rpm\n\n0,1\n10,2\n0,3\n10,4\n0,5\n");
    EXPECT_EQ(parsed->times(Channel::TYPE_RPM), (QList<qint64>{0, 50 * MS, 50 * MS, 100 * MS, 100 * MS}));
    EXPECT_EQ(parsed->run->getLapCount(), 3);
}

TEST_F(AIMCSV, HeaderRowsAndUnits)
{
    QTextCodec* codec = QTextCodec::codecForName("ISO-8859-1");
    JyxReference<Store> const store(new MemoryStore);
    QByteArray const header = "Time,GPS_Heading,Throttle,RPM,Speed,Oil Pressure,Water Temp,Gear\n"
                              "s,deg,%,furlongs,mph,#,degF, \n"
                              "\n"
                              "0,1,2,3,4,5,6,7\n";
    QBuffer buffer;
    buffer.setData(header);
    buffer.open(QIODevice::ReadOnly);
    GenericCSVParser::LineReader reader(&buffer, codec);
    QMap<int, GenericCSVParser::ParserChannel> channels;
    QMap<int, QString> unmappedColumns;
    ParserUnmappedData unmapped;
    int keyColumn = -1;
    int timeColumn = -1;
    parser.readColumnHeaders(reader, channels, unmappedColumns, unmapped, keyColumn, timeColumn, store, std::nan(""));
    EXPECT_EQ(timeColumn, 0);
    EXPECT_EQ(keyColumn, 0);
    // The stream stands at the first data row.
    QString line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "0,1,2,3,4,5,6,7");

    auto unitOf = [&](int column) { return channels.value(column).unit; };
    auto ownUnit = [&](int column) { return Channel::getUnitByType(channels.value(column).channel->getType()); };
    EXPECT_EQ(unitOf(1), Unit::getSpecificUnit(Unit::DEGREES));
    EXPECT_EQ(unitOf(2), Unit::getSpecificUnit(Unit::PERCENT));
    // An unknown unit, or one of another kind, gives the channel type's own unit.
    EXPECT_EQ(unitOf(3), ownUnit(3));
    EXPECT_EQ(unitOf(4), Unit::getSpecificUnit(Unit::MILES_PER_HOUR));
    // "#" and a blank are no unit.
    EXPECT_EQ(unitOf(5), nullptr);
    EXPECT_EQ(unitOf(6), Unit::getSpecificUnit(Unit::FAHRENHEIT));
    EXPECT_EQ(unitOf(7), nullptr);
    store->close();
}

TEST_F(AIMCSV, ChannelsTheExportWritesTwice)
{
    // The export names a channel's second column "<name> dup <N>": read as <name> while no other
    // column takes that channel, else offered for manual mapping.
    struct Case
    {
        char const* name;
        QByteArray header;
        QList<double> rpm;
        QStringList unmapped;
    };
    QByteArray const rows = "0,1000,2000,3000\n0.5,1100,2100,3100\n";
    Case const cases[] = {
        {"only a duplicate", "Time,RPM dup 2,Oil X,Oil Y", {1000, 1100}, {"Oil X", "Oil Y"}},
        {"the channel and its duplicate", "Time,RPM,RPM dup 2,Oil X", {1000, 1100}, {"Oil X", "RPM dup 2"}},
        {"the duplicate first", "Time,RPM dup 2,RPM,Oil X", {2000, 2100}, {"Oil X", "RPM dup 2"}},
        {"another name of the channel", "Time,Engine,RPM dup 2,Oil X", {1000, 1100}, {"Oil X", "RPM dup 2"}},
        {"two duplicates", "Time,RPM dup 2,RPM dup 3,Oil X", {}, {"Oil X", "RPM dup 2", "RPM dup 3"}},
        {"a duplicate of no channel", "Time,Oil dup 2,RPM,Oil X", {2000, 2100}, {"Oil X", "Oil dup 2"}},
        {"not the export's own form", "Time,RPM dup,RPM dup x,RPM Dup 2", {}, {"RPM Dup 2", "RPM dup", "RPM dup x"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const parsed = parseText(parser, "Format,AIM CSV File\n\n" + c.header + "\ns,rpm,rpm,bar\n\n" + rows);
        EXPECT_EQ(parsed->values(Channel::TYPE_RPM), c.rpm);
        QStringList unmapped = parsed->runUnmapped().channels.keys();
        unmapped.sort();
        EXPECT_EQ(unmapped, c.unmapped);
    }
    // A duplicate of the time column orders the rows as the time column would.
    auto const parsed = parseText(parser, "Format,AIM CSV File\n\nTime dup 2,RPM\ns,rpm\n\n0,1\n2.5,2\n");
    EXPECT_EQ(parsed->times(Channel::TYPE_RPM), (QList<qint64>{0, 2500 * MS}));
    EXPECT_TRUE(parsed->runUnmapped().channels.isEmpty());
}

TEST_F(AIMCSV, HeaderShapesNeverSwallowData)
{
    struct Case
    {
        char const* name;
        QByteArray header;
        double first;
    };
    Case const cases[] = {
        {"names, units", "Time,Water Temp\ns,degF\n\n", 100},
        {"names, unused, units", "Time,Water Temp\nx,y\ns,degF\n\n", 100},
        {"further lines", "Time,Water Temp\nx,y\ns,degF\nfurther,line\n\n", 100},
        {"empty unused row", "Time,Water Temp\n\ns,degF\n\n", 100},
        {"empty unused row, further lines", "Time,Water Temp\n\ns,degF\nmore\n\n", 100},
        {"no units", "Time,Water Temp\n\n", 212},
        {"rows of commas", "Time,Water Temp,,\ns,degF,,\n,,,\n", 100},
        {"CRLF", "Time,Water Temp\r\ns,degF\r\n\r\n", 100},
    };
    for (Case const& c : cases) {
        auto const parsed = parseText(parser, "Format,AIM CSV File\n\n" + c.header + "0,212\n1,32\n");
        QList<double> const values = parsed->values(Channel::TYPE_WATER_TEMPERATURE);
        ASSERT_EQ(values.size(), 2) << c.name;
        EXPECT_NEAR(values.first(), c.first, 1e-9) << c.name;
        EXPECT_EQ(parsed->times(Channel::TYPE_WATER_TEMPERATURE), (QList<qint64>{0, SEC})) << c.name;
    }
}

TEST_F(AIMCSV, ValuesConvertedByTheirUnits)
{
    auto const parsed = parseText(parser,
        "Format,AIM CSV File\n\n"
        "Time,Throttle,Water Temp,Speed,RPM,Engine,Foo\n"
        "s,%,degF,mph,rpm,rpm,bar\n"
        "\n"
        "0,50,212,100,1000,2000,1.5\n"
        "1,100,32,0,1000,n/a,x\n");
    EXPECT_EQ(parsed->values(Channel::TYPE_THROTTLE_POSITION), (QList<double>{0.5, 1.0}));
    QList<double> const water = parsed->values(Channel::TYPE_WATER_TEMPERATURE);
    ASSERT_EQ(water.size(), 2);
    EXPECT_NEAR(water.at(0), 100.0, 1e-9);
    EXPECT_NEAR(water.at(1), 0.0, 1e-9);
    QVector<Measurement> const speed = parsed->samples(Channel::TYPE_SPEED);
    ASSERT_EQ(speed.size(), 2);
    JyxReference<Channel> const speedChannel
        = parsed->run->getChannelsWithData().getFirstChannelWithType(Channel::TYPE_SPEED);
    EXPECT_NEAR(speed.at(0).value, Unit::getSpecificUnit(Unit::MILES_PER_HOUR)->convertTo(speedChannel->getUnit(), 100),
        1e-9);
    EXPECT_NE(speed.at(0).value, 100.0);
    // "RPM" and "Engine" name one channel: the later column wins where it has a number.
    EXPECT_EQ(parsed->values(Channel::TYPE_RPM), (QList<double>{2000, 1000}));
    // An unknown column keeps its numbers unconverted for manual mapping.
    QVector<Measurement> const foo = parsed->runUnmapped().channels.value("Foo").samples();
    EXPECT_EQ(foo, (QVector<Measurement>{Measurement(0, 1.5)}));
}

TEST_F(AIMCSV, UserChannelsAreCopiedAndLapChannelsRunOn)
{
    // The user's channel for the "Speed" column counts distance from zero every lap.
    JyxReference<Store> const user(new MemoryStore);
    JyxReference<Channel> const lapDistance = user->createChannel(Channel::TYPE_DISTANCE);
    lapDistance->setAIMChannelId(5);
    int const userChannels = user->getChannels().size();
    auto const parsed = parse(parser,
        write("Format,AIM CSV File\nBeacon Markers,2, 4\n\nTime,Speed\ns,m\n\n0,0\n2,20\n0,0\n2,25\n"),
        {{5, lapDistance}});
    EXPECT_EQ(parsed->values(Channel::TYPE_DISTANCE), (QList<double>{0, 20, 20, 45}));
    EXPECT_EQ(parsed->times(Channel::TYPE_DISTANCE), (QList<qint64>{0, 2 * SEC, 2 * SEC, 4 * SEC}));
    // The user's store is left as it was.
    EXPECT_EQ(user->getChannels().size(), userChannels);
    EXPECT_FALSE(lapDistance->hasData());
    user->close();
}

TEST_F(AIMCSV, Refusals)
{
    struct Case
    {
        char const* name;
        QByteArray file;
        QString message;
    };
    Case const cases[] = {
        {"no format line, no empty line", "a,b\nc,d\n", WRONG_FORMAT},
        {"another format", "Format,Other CSV\n\nTime\n\ns\n\n0\n", WRONG_FORMAT},
        {"blank before the format", "Format, AIM CSV File\n\nTime\n\ns\n\n0\n", WRONG_FORMAT},
        {"metadata without end", "Format,AIM CSV File\nVenue,Spa\n", TRUNCATED},
        {"no header", "Format,AIM CSV File\n\n", TRUNCATED},
        {"header without end", "Format,AIM CSV File\n\nTime,RPM\ns,rpm\n", TRUNCATED},
        {"no time and no rate", "Format,AIM CSV File\n\nDistance,RPM\n\n", "This file needs either a time column or a data rate."},
        {"no key", "Format,AIM CSV File\nSample Rate,10\n\nRPM\n\n", "This file needs a key column (either time or distance)."},
        {"zero rate", "Format,AIM CSV File\nSample Rate,0\n\nDistance\n\n0\n", "The sample rate of this file is not above zero."},
        {"negative rate", "Format,AIM CSV File\nSample Rate,-10\n\nDistance\n\n0\n", "The sample rate of this file is not above zero."},
        {"rate not a number", "Format,AIM CSV File\nSample Rate,nan\n\nDistance\n\n0\n", FORMATTING},
        {"bad date", "Format,AIM CSV File\nDate,2017-03-04\n\n", FORMATTING},
        {"bad time", "Format,AIM CSV File\nTime,7.05\n\n", FORMATTING},
        {"bad marker", "Format,AIM CSV File\nBeacon Markers,\"1.5, x\"\n\n", FORMATTING},
        {"infinite marker", "Format,AIM CSV File\nBeacon Markers,1e400\n\nTime\n\n0\n", FORMATTING},
        {"text key", "Format,AIM CSV File\n\nTime,RPM\ns,rpm\n\n0,1\nlater,2\n", FORMATTING},
    };
    for (Case const& c : cases) {
        parser.lastStore = JyxReference<Store>();
        QString const path = write(c.file);
        EXPECT_EQ(thrownMessage([&] { parse(parser, path); }), c.message) << c.name;
        if (parser.lastStore) {
            EXPECT_TRUE(isClosed(parser.lastStore)) << c.name;
        }
    }
}

// A logger exports hundreds of channels at most: a file may name 4,096 columns (blank cells that
// pad the row aside), every unknown one offered for manual mapping with the values of its own
// column; a file that names more is refused before its columns are looked up.
TEST_F(AIMCSV, ColumnsUpToTheBound)
{
    // Time, then sensors no table knows; the data row holds each sensor's number as its value.
    auto const file = [](int columns, int padding, bool quoted) {
        QByteArray names = quoted ? "\"Time\"" : "Time";
        QByteArray row = "0";
        for (int i = 1; i < columns; ++i) {
            QByteArray const name = "Sensor " + QByteArray::number(i);
            names += "," + (quoted ? "\"" + name + "\"" : name);
            row += "," + QByteArray::number(i);
        }
        names += QByteArray(padding, ',');
        return "Format,AIM CSV File\nSample Rate,10\n\n" + names + "\n\n" + row + "\n";
    };
    QString const tooMany = QStringLiteral("I'm sorry. This file has more than 4,096 columns, more than a logger exports.");
    struct Case
    {
        char const* name;
        QByteArray file;
        int sensors; // read, or 0 for a refusal
    };
    Case const cases[] = {
        {"4,096 columns", file(4096, 0, false), 4095},
        {"4,096 quoted columns", file(4096, 0, true), 4095},
        {"4,096 columns and 500 blank cells", file(4096, 500, false), 4095},
        {"4,097 columns", file(4097, 0, false), 0},
        {"4,097 quoted columns", file(4097, 0, true), 0},
        {"120,000 columns", file(120000, 0, false), 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        parser.lastStore = JyxReference<Store>();
        QString const path = write(c.file);
        if (c.sensors == 0) {
            EXPECT_EQ(thrownMessage([&] { parse(parser, path); }), tooMany);
            if (parser.lastStore) {
                EXPECT_TRUE(isClosed(parser.lastStore));
            }
            continue;
        }
        auto const parsed = parse(parser, path);
        QMap<QString, ParserSrcChannelInfo> const unmapped = parsed->runUnmapped().channels;
        EXPECT_EQ(unmapped.size(), c.sensors);
        for (int sensor : {1, 2048, c.sensors}) {
            EXPECT_EQ(unmapped.value(QStringLiteral("Sensor %1").arg(sensor)).samples(),
                QVector<Measurement>{Measurement(0, sensor)})
                << sensor;
        }
    }
}

TEST_F(AIMCSV, MetadataLinesOfSeveralCells)
{
    // A value over several cells is read as its non-empty cells joined; one cell stays as it is.
    auto const parsed = parseText(parser,
        "Format,AIM CSV File\nVehicle,Kart,,2,\nUser, Ann\nVenue,\"A, B\"\n\nTime\ns\n\n0\n1\n");
    EXPECT_EQ(parsed->run->getVehicle()->getName(), "Kart, 2");
    EXPECT_EQ(parsed->run->getDriver()->getName(), " Ann");
    EXPECT_EQ(parsed->run->getTrackLayoutName(), "A, B");
}

// Current exports are UTF-8, older ones Latin-1: a session name and a column name with a degree
// sign read the same from either.
TEST_F(AIMCSV, NamesReadTheSameFromUtf8AndLatin1Files)
{
    QString const session = QStringLiteral("23.077\u00b0N, 113.530\u00b0E");
    QString const probe = QStringLiteral("Probe \u00b0C");
    for (char const* encoding : {"UTF-8", "ISO-8859-1"}) {
        SCOPED_TRACE(encoding);
        QTextCodec* const codec = QTextCodec::codecForName(encoding);
        QByteArray const text = codec->fromUnicode(QStringLiteral("\"Format\",\"AiM CSV File\"\n\"Session\",\"%1\"\n"
                                                                  "\"Sample Rate\",\"20\"\n\n\"Time\",\"Water Temp\",\"%2\"\n"
                                                                  "\"s\",\"\u00b0C\",\"\u00b0C\"\n\n\"0.00\",\"80\",\"1\"\n"
                                                                  "\"0.05\",\"81\",\"2\"\n")
                                                       .arg(session, probe));
        auto const parsed = parseText(parser, text);
        EXPECT_EQ(parsed->run->getTrackLayoutName(), session);
        EXPECT_EQ(parsed->runUnmapped().channels.keys(), QStringList{probe});
        JyxReference<Channel> const water
            = parsed->run->getChannelsWithData().getFirstChannelWithType(Channel::TYPE_WATER_TEMPERATURE);
        ASSERT_TRUE(water);
        EXPECT_EQ(parsed->run->getData(water, false)->getRawValues().first().value, 80.0);
    }
}

TEST_F(AIMCSV, RecognisedOnceTheFormatFits)
{
    struct Case
    {
        QByteArray file;
        bool recognised;
    };
    Case const cases[] = {
        {"Format,Other\n\nTime\ns\n\n0\n", false},
        {"Format,AIM CSV File\n\nTime\ns\n\nx\n", true},
    };
    for (Case const& c : cases) {
        QString const path = write(c.file);
        Parser::RecognitionScope scope;
        EXPECT_FALSE(thrownMessage([&] { parse(parser, path); }).isEmpty());
        EXPECT_EQ(scope.recognised(), c.recognised);
    }
}

TEST_F(AIMCSV, ChannelMapLeavesOutChannelsWithoutAnAimId)
{
    JyxReference<Store> const store(new MemoryStore);
    JyxReference<Channel> const none = store->createChannel(Channel::TYPE_SPEED);
    JyxReference<Channel> const rpm = store->createChannel(Channel::TYPE_RPM);
    rpm->setAIMChannelId(4);
    JyxReference<Channel> const water = store->createChannel(Channel::TYPE_WATER_TEMPERATURE);
    water->setAIMChannelId(20);
    QMap<int, JyxReference<Channel>> const map = parser.getChannelMap(store->getChannels());
    EXPECT_EQ(map, (QMap<int, JyxReference<Channel>>{{4, rpm}, {20, water}}));
    EXPECT_EQ(none->getAIMChannelId(), 0);
    store->close();
}

} // namespace
