// An AiM export imported as a new user would: through the import driver, and with the parser of
// the registry building its run in the in-memory SQLite scratch store.

#include "support_CSVFiles.h"
#include "support_GzipFiles.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/csv/AIMCSVParser.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/ImportedFiles.h"
#include "import/framework/ParserRegistry.h"
#include "model/foundation/Exception.h"
#include "model/platform/AvailableMemory.h"
#include "model/storage/MemoryStore.h"
#include "store/engine/SqliteStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <cstring>
#include <utility>

using namespace pellwick::test;

namespace {

// The current analysis software's export: time running on, beacon markers over several cells.
QByteArray const EXPORT = "Format,AiM CSV File,,,,\n"
                          "Session,Spa,,,,\n"
                          "Vehicle,Kart 1,,,,\n"
                          "Racer,Ann,,,,\n"
                          "Date,\"Saturday, April 25, 2026\",,,\n"
                          "Time,2:58 PM,,,,\n"
                          "Sample Rate,2,,,,\n"
                          "\"Beacon Markers\",\"1.5\",\"3.0\"\n"
                          ",,,,,\n"
                          "Time,Distance,RPM,Water Temp,Oil Sensor X,,\n"
                          "s,m,rpm,degF,bar,,\n"
                          ",,,,,,\n"
                          "0.0,0,1000,212,1.0,,\n"
                          "0.5,5,1100,212,1.1,,\n"
                          "1.0,10,1200,212,1.2,,\n"
                          "1.5,15,1300,212,1.3,,\n"
                          "2.0,20,1400,212,1.4,,\n"
                          "2.5,25,1500,212,1.5,,\n"
                          "3.0,30,1600,212,1.6,,\n"
                          "3.5,35,1700,212,1.7,,\n"
                          "4.0,40,1800,212,1.8,,\n";

class AIMCSVImport : public CSVFiles
{
protected:
    void SetUp() override { installLoggerChannelTables(); }
};

// The AiM CSV parser of the registry, which builds its runs in SQLite scratch stores; null when
// none is registered.
Parser const* registeredAimParser()
{
    for (Parser const* registered : getRegisteredParsers()) {
        if (registered->getType() == PARSER_TYPE_AIM_CSV)
            return registered;
    }
    return nullptr;
}

TEST_F(AIMCSVImport, ThroughTheImportDriver)
{
    InMemory<AIMCSVParser> parser;
    ImportDriver const driver({&parser});
    QString const path = write(EXPORT, "Spa 25 April.csv");
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const scratch
        = driver.parseFile(path, sources, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr);
    ASSERT_TRUE(scratch);
    RunList const runs = scratch->getRunsOfAllParsers();
    ASSERT_EQ(runs.size(), 1);
    JyxReference<::Run> const run = runs.first();
    EXPECT_EQ(run->getParserType(), PARSER_TYPE_AIM_CSV);
    EXPECT_EQ(run->getName(), "Spa 25 April");
    EXPECT_EQ(run->getTrackLayoutName(), "Spa");
    QList<qint64> laps;
    for (JyxReference<Lap> const& lap : run->getLaps())
        laps.append(lap->getLapTime());
    EXPECT_EQ(laps, (QList<qint64>{1500 * MS, 1500 * MS, SEC}));
    EXPECT_EQ(sources, QList<QString>{path});
    ASSERT_EQ(unmapped.size(), 1);
    EXPECT_EQ(unmapped.first().channels.keys(), QStringList{"Oil Sensor X"});
    EXPECT_EQ(unmapped.first().channels.value("Oil Sensor X").sampleCount(), 9);
    scratch->close();
}

TEST_F(AIMCSVImport, AnExportCutShortEndsItsLastLapAndItsResampledRowsWithItsData)
{
    // The recording stopped 16.05 s into the third lap; the header still lists the marker that
    // would have ended it 49.698 s in.
    InMemory<AIMCSVParser> parser;
    ImportDriver const driver({&parser});
    QString const path = write("Format,AIM CSV File\nBeacon Markers,\"65.2, 130.9, 180.598\"\n\n"
                               "Time,Speed\ns,km/h\n\n"
                               "0,0\n65.2,120\n100,140\n130.9,110\n140,95\n146.95,102\n",
        "cut.csv");
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const scratch
        = driver.parseFile(path, sources, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr);
    ASSERT_TRUE(scratch);
    ASSERT_EQ(warnings.keys(), QStringList{path});
    ASSERT_EQ(warnings.value(path).size(), 1);
    EXPECT_TRUE(warnings.value(path).first().startsWith("This file ends 33.648 s before its beacon markers"));
    JyxReference<::Run> const run = scratch->getRunsOfAllParsers().first();
    JyxReference<Lap> const last = run->getLastLap();
    EXPECT_EQ(run->getLapStartInRun(last), 130900 * MS);
    EXPECT_EQ(last->getLapTime(), 16050 * MS);

    // Resampled at 10 Hz: grid rows from 131.0 s up to the last sample, then the lap's end row
    // there; no row repeats the last sample past the data.
    QString text;
    QTextStream stream(&text);
    stream.setRealNumberNotation(QTextStream::FixedNotation);
    stream.setLocale(QLocale::c());
    last->exportRawDataToStream(stream, ChannelList(run->getChannelsWithData().values()), QStringLiteral(","), 10.0);
    stream.flush();
    QStringList const rows = text.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 1 + 160 + 1);
    EXPECT_EQ(rows.at(1).section(',', 3, 3), "131000000000");
    EXPECT_EQ(rows.at(160).section(',', 3, 3), "146900000000");
    EXPECT_EQ(rows.last().section(',', 3, 4), "146950000000,16050000000");
    scratch->close();
}

TEST_F(AIMCSVImport, ACompressedExportOfMoreValuesThanALoggerWritesIsRefused)
{
    // One mapped channel, RPM: 8,388,609 rows of zeros (33 MB) from 35 KiB compressed. It inflates
    // within the import's budget and is refused by the reader: its rows are too short for the values
    // they claim. Nothing reaches the user's store, nothing is left in the temporary folders.
    int const header = EXPORT.indexOf("Time,Distance");
    QByteArray const head = EXPORT.left(header) + "Time,RPM\ns,rpm\n,\n";
    QString const path = m_dir.filePath("many.csv.gz");
    ASSERT_TRUE(writeGzipRepeating(path, head, "0,0\n", 8388609));
    EXPECT_LT(QFileInfo(path).size(), 1 << 20);
    JyxReference<Store> const user(new MemoryStore);
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    EXPECT_EQ(thrownMessage([&] { ImportDriver().parseFile(path, sources, warnings, unmapped, user, nullptr, nullptr); }),
        QString("I'm sorry. The rows of this file are too short for the values of its channels: every value takes at "
                "least two characters."));
    EXPECT_TRUE(user->getRunsOfAllParsers().isEmpty());
    EXPECT_TRUE(QDir(importTemporaryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    user->close();
}

// The parser reading the data rows in the stretches of a large file, whatever the file's size.
class InStretches : public InMemory<AIMCSVParser>
{
protected:
    int dataChunks(qint64) const override { return 4; }
};

// What an export may hold is bounded by its bytes: every row holds a value of each mapped
// channel and two of its own, and beyond 1,048,576 values its data rows must bring two bytes for
// each. Rows of four channels take 12 bytes at least ("1.0,1,2,3,4" and the line end): 174,763 of
// them, 1,048,578 values, are read whole, one byte less in all is refused, read row by row or in
// stretches. The memory the parse will hold is asked for before it is taken.
TEST_F(AIMCSVImport, ValuesAreBoundedByTheBytesOfTheRowsAndTheMemory)
{
    QByteArray const head = "Format,AiM CSV File\nSample Rate,100\n\n"
                            "Distance,RPM,Throttle,Water Temp,Oil Pressure\nm,rpm,%,C,bar\n,,,,\n";
    int const count = 174763;
    QByteArray const rows = QByteArray("1.0,1,2,3,4\n").repeated(count);
    QByteArray shorter = rows;
    shorter.remove(shorter.size() - 2, 1); // the last row's last value gone
    QString const whole = write(head + rows, "whole.csv");
    QString const refused = write(head + shorter, "short.csv");
    InMemory<AIMCSVParser> const byRows;
    InStretches const inStretches;
    for (GenericCSVParser const* parser : QList<GenericCSVParser const*>{&byRows, &inStretches}) {
        EXPECT_EQ(parse(*parser, whole)->samples(Channel::TYPE_RPM).size(), count);
        EXPECT_EQ(thrownMessage([&] { parse(*parser, refused); }),
            "I'm sorry. The rows of this file are too short for the values of its channels: every value takes at "
            "least two characters.");
    }

    // A file of a few short rows is never refused for its values.
    QString const small = write(head + "1,1,2,3,4\n1,1,2,3,\n", "small.csv");
    EXPECT_EQ(parse(byRows, small)->samples(Channel::TYPE_RPM).size(), 2);
    {
        AvailableMemoryOverride const memory(1000);
        EXPECT_EQ(thrownMessage([&] { parse(byRows, small); }), "There is not enough memory to read that file.");
    }
    AvailableMemoryOverride const unknown(-1);
    EXPECT_EQ(parse(byRows, small)->samples(Channel::TYPE_RPM).size(), 2);
}

// The channel a column goes to follows from the logger's channel table (and the user's own
// mappings), not from the channels of its type the store happened to hold: the car's external
// voltage goes to the same channel at both imports, although an export with both battery
// columns came in between, and never to the internal battery.
TEST_F(AIMCSVImport, TwoImportsOfOneExportIntoOneStoreMapAlike)
{
    auto exportOf = [](QList<QByteArray> const& columns, QList<QByteArray> const& values) {
        QByteArray text = "\"Format\",\"AiM CSV File\"\n\"Sample Rate\",\"20\"\n\n\"Time\"";
        for (QByteArray const& column : columns)
            text += ",\"" + column + "\"";
        text += "\n\"s\"" + QByteArray(",\"V\"").repeated(columns.size()) + "\n\n";
        for (int row = 0; row < 40; ++row) {
            text += "\"" + QByteArray::number(row * 0.05, 'f', 2) + "\"";
            for (QByteArray const& value : values)
                text += ",\"" + value + "\"";
            text += "\n";
        }
        return text;
    };
    QString const kart = write(exportOf({"Internal Battery"}, {"4.1"}), "kart.csv");
    QString const car = write(exportOf({"External Voltage", "Ave Acc", "Coolant Dt"}, {"13.8", "0.5", "2"}), "car.csv");
    QString const both = write(exportOf({"Internal Battery", "External Voltage"}, {"4.2", "13.9"}), "both.csv");

    JyxReference<Store> const user = SqliteStore::getStore(true);
    AIMCSVParser parser;
    // Imports the file as the import window does; the channel names by the value they took.
    auto import = [&](QString const& path) {
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        JyxReference<Store> const scratch
            = ImportDriver({&parser}).parseFile(path, sources, warnings, unmapped, user, nullptr, nullptr);
        JyxReference<::Run> const run = user->importRun(scratch->getRunsOfAllParsers().first(), {}, {}, {});
        scratch->close();
        QMap<double, QString> names;
        for (JyxReference<Channel> const& channel : run->getChannelsWithData())
            names.insert(run->getData(channel, false)->getRawValues().first().value, channel->getDisplayName());
        return names;
    };
    QString const internal = import(kart).value(4.1);
    QString const external = import(car).value(13.8);
    EXPECT_NE(external, internal);
    QMap<double, QString> const twoBatteries = import(both);
    EXPECT_EQ(twoBatteries.value(4.2), internal);
    EXPECT_EQ(twoBatteries.value(13.9), external);
    EXPECT_EQ(import(car).value(13.8), external);
    user->close();
}

TEST_F(AIMCSVImport, RegisteredParserWithTheSqliteScratchStore)
{
    Parser const* const parser = registeredAimParser();
    ASSERT_NE(parser, nullptr);
    ASSERT_TRUE(parser->parsesExtension(".csv"));
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store
        = parser->parseFile(write(EXPORT), sources, {}, warnings, unmapped, nullptr, nullptr);
    ASSERT_TRUE(store);
    ASSERT_EQ(unmapped.size(), 1);
    JyxReference<::Run> const run = unmapped.firstKey();
    QList<QList<qint64>> splits;
    for (JyxReference<Lap> const& lap : run->getLaps())
        splits.append(lap->getSplitTimes());
    EXPECT_EQ(splits, (QList<QList<qint64>>{{1500 * MS}, {1500 * MS}, {SEC}}));
    EXPECT_EQ(run->getLaps().first()->getLapType(), Lap::OUT_LAP);
    EXPECT_EQ(run->getLaps().last()->getLapType(), Lap::IN_LAP);
    JyxReference<Channel> const water
        = run->getChannelsWithData().getFirstChannelWithType(Channel::TYPE_WATER_TEMPERATURE);
    ASSERT_TRUE(water);
    QVector<Measurement> const samples = run->getData(water, false)->getRawValues();
    ASSERT_EQ(samples.size(), 9);
    EXPECT_NEAR(samples.first().value, 100.0, 1e-9);
    EXPECT_EQ(samples.last().time, 4 * SEC);
    EXPECT_EQ(run->getSourceFileChecksum().size(), 64);
    store->close();

    // A damaged export is refused with the format's own words.
    EXPECT_EQ(thrownMessage([&] {
        parser->parseFile(write(EXPORT + "later,1,1,1,1\n"), sources, {}, warnings, unmapped, nullptr, nullptr);
    }),
        "I'm sorry. There is a formatting problem in this file.");

    // A failure while the run is being built (row times past a session's time) is reported in
    // its own words, the scratch store's writes undone; the next file parses as before.
    QByteArray slow = "Format,AiM CSV File\nSample Rate,1e-9\n\nDistance,RPM\nm,rpm\n\n";
    for (int row = 0; row < 12; ++row)
        slow += QByteArray::number(row) + ",1000\n";
    EXPECT_EQ(thrownMessage([&] {
        parser->parseFile(write(slow, "slow.csv"), sources, {}, warnings, unmapped, nullptr, nullptr);
    }),
        "The rows of this file run past a week, longer than a session lasts. I cannot read that file.");
    unmapped.clear();
    JyxReference<Store> const again
        = parser->parseFile(write(EXPORT), sources, {}, warnings, unmapped, nullptr, nullptr);
    ASSERT_TRUE(again);
    EXPECT_EQ(unmapped.firstKey()->getLaps().size(), 3);
    again->close();
}

TEST_F(AIMCSVImport, LapsPastWhatASessionHoldsAreJoinedIntoItsLast)
{
    // A session holds 16,384 laps; the laps a file closes after that are joined into the last one,
    // their times added up, with a warning. Markers 1 ms apart from 30 s on, 20 Hz rows to 100 s:
    // all 20,000 markers end a lap. A time column restarting 16,389 times: every row stays where
    // the laps before it put it.
    QByteArray markers;
    for (int i = 0; i < 20000; ++i)
        markers += (i > 0 ? ", " : "") + QByteArray::number(30 + i / 1000.0, 'f', 3);
    QByteArray running;
    for (int t = 0; t <= 100000; t += 50)
        running += QByteArray::number(t / 1000.0, 'f', 3) + ",1000\n";
    QByteArray restarting;
    for (int lap = 0; lap < 16390; ++lap)
        restarting += "0,1000\n1,1000\n";
    struct Case
    {
        char const* name;
        QByteArray file;
        int laps;
        qint64 lastStart;
        QList<qint64> last;
        qint64 lastSample;
    };
    Case const cases[] = {
        {"markers 1 ms apart", "Format,AiM CSV File\nBeacon Markers,\"" + markers + "\"\n\nTime,RPM\ns,rpm\n\n" + running,
            20001, 30 * SEC + 16382 * MS, {3617 * MS}, 100 * SEC},
        {"time restarting", "Format,AiM CSV File\n\nTime,RPM\ns,rpm\n\n" + restarting, 16390, 16383 * SEC,
            {7 * SEC}, 16390 * SEC},
    };
    Parser const* const parser = registeredAimParser();
    ASSERT_NE(parser, nullptr);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QString const path = write(c.file);
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        JyxReference<Store> const store = parser->parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
        ASSERT_TRUE(store);
        ASSERT_EQ(unmapped.size(), 1);
        JyxReference<::Run> const run = unmapped.firstKey();
        EXPECT_EQ(run->getLapCount(), 16384);
        EXPECT_EQ(run->getLastLap()->getSplitTimes(), c.last);
        EXPECT_EQ(run->getLapStartInRun(run->getLastLap()), c.lastStart);
        QVector<Measurement> const rpm
            = run->getData(run->getChannelsWithData().getFirstChannelWithType(Channel::TYPE_RPM), false)->getRawValues();
        ASSERT_FALSE(rpm.isEmpty());
        EXPECT_EQ(rpm.last().time, c.lastSample);
        EXPECT_EQ(warnings.value(path), QStringList{QString("This file has %1 laps, more than a session holds: laps "
                                                            "16384 to %1 were joined into one.")
                                                        .arg(c.laps)});
        store->close();
    }
}

TEST_F(AIMCSVImport, SqliteScratchStoreHoldsTheSeriesAsRead)
{
    // Thousands of rows, time running on, channels with gaps: the series the SQLite scratch store
    // holds (read back from its rows) are the ones the parse gives an in-memory store.
    QByteArray file = "Format,AiM CSV File\nBeacon Markers,\"60.0, 120.0\"\n\n"
                      "Time,Distance,RPM,Water Temp,Throttle,Oil Sensor X\ns,m,rpm,degC,%,bar\n\n";
    for (int row = 0; row < 4000; ++row) {
        file += QByteArray::number(row * 0.05, 'f', 2) + ',' + QByteArray::number(row) + ','
            + QByteArray::number(1000 + row % 700) + ','
            + (row % 9 == 4 ? QByteArray("--") : QByteArray::number(row % 90)) + ','
            + (row % 5 == 0 ? QByteArray() : QByteArray::number(row % 100)) + ",1.5\n";
    }
    QString const path = write(file);
    Parser const* const parser = registeredAimParser();
    ASSERT_NE(parser, nullptr);
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store = parser->parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
    ASSERT_TRUE(store);
    JyxReference<::Run> const run = unmapped.firstKey();
    InMemory<AIMCSVParser> inMemory;
    auto const expected = parse(inMemory, path);
    ChannelSet const channels = expected->run->getChannelsWithData();
    ASSERT_EQ(channels.size(), 3);
    ASSERT_EQ(run->getChannelsWithData().size(), 3);
    for (JyxReference<Channel> const& channel : channels) {
        QVector<Measurement> const want = expected->samples(channel->getType());
        JyxReference<Channel> const stored = run->getChannelsWithData().getFirstChannelWithType(channel->getType());
        ASSERT_TRUE(stored);
        EXPECT_EQ(run->getData(stored, false)->getRawValues(), want) << channel->getType();
    }
    EXPECT_EQ(expected->samples(Channel::TYPE_WATER_TEMPERATURE).size(), 4000 - 4000 / 9);
    EXPECT_EQ(run->getLaps().size(), 3);
    EXPECT_EQ(unmapped.first().channels.value("Oil Sensor X").sampleCount(), 4000);
    store->close();
}

// An export as the maker's software writes it (every cell quoted) and the same export without
// quotes give the same run: the same laps and, series by series, the same samples bit for bit,
// each value the double its text spells.
TEST_F(AIMCSVImport, QuotedAndBareCopiesOfAnExportGiveTheSameSeries)
{
    char const* const names[] = {"GPS Speed", "GPS Nsat", "GPS LatAcc", "GPS LonAcc", "GPS Slope", "GPS Heading",
        "GPS Altitude", "GPS Latitude", "GPS Longitude", "Distance", "Internal Battery", "RPM dup 2", "Gear", "TPS",
        "Water Temp", "LateralAcc", "InlineAcc", "Brake_Pressure", "Fork Pot"};
    int const columns = int(sizeof names / sizeof names[0]);
    int const ROWS = 4500;
    // The text of a data cell: numbers of up to five places, some empty, some text.
    auto cell = [](int row, int column) -> QByteArray {
        int const k = (row * 37 + column * 101) % 1999;
        if (k % 97 == 3)
            return "";
        if (k % 89 == 5)
            return "--";
        return QByteArray::number((k - 700) / std::pow(10.0, column % 6), 'f', column % 6);
    };
    auto exportText = [&](bool quoted) {
        QByteArray const q = quoted ? "\"" : "";
        auto line = [&q](QList<QByteArray> const& cells) {
            QByteArray out;
            for (QByteArray const& cell : cells)
                out += (out.isEmpty() ? "" : ",") + q + cell + q;
            return out + "\n";
        };
        QByteArray text = line({"Format", "AiM CSV File"}) + line({"Session", "Spa"}) + line({"Racer", "Ann"})
            + "\"Date\",\"Saturday, April 25, 2026\"\n" + line({"Time", "2:58 PM"}) + line({"Sample Rate", "20"})
            + line({"Beacon Markers", "66.100", "132.300", "198.450"}) + "\n";
        QList<QByteArray> header{"Time"};
        QList<QByteArray> units{"s"};
        for (char const* name : names) {
            header.append(name);
            units.append(QByteArray(name) == "TPS" ? "%" : QByteArray(name).startsWith("GPS L") ? "deg" : "");
        }
        text += line(header) + line(units) + "\n";
        for (int row = 0; row < ROWS; ++row) {
            QList<QByteArray> cells{QByteArray::number(row * 0.05, 'f', 3)};
            for (int c = 0; c < columns; ++c)
                cells.append(cell(row, c));
            text += line(cells);
        }
        return text;
    };

    Parser const* const parser = registeredAimParser();
    ASSERT_NE(parser, nullptr);
    auto parseCopy = [&](bool quoted) {
        Parsed result;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        result.store = parser->parseFile(write(exportText(quoted), quoted ? "quoted.csv" : "bare.csv"),
            result.sourceFiles, {}, result.warnings, unmapped, nullptr, nullptr);
        result.takeUnmapped(unmapped);
        return result;
    };
    Parsed const quoted = parseCopy(true);
    Parsed const bare = parseCopy(false);

    QList<QList<qint64>> const quotedLaps = quoted.splits();
    EXPECT_EQ(quotedLaps, bare.splits());
    ASSERT_EQ(quotedLaps.size(), 4);
    EXPECT_EQ(quotedLaps.at(0), QList<qint64>{66100 * MS});
    EXPECT_EQ(quotedLaps.at(1), QList<qint64>{66200 * MS});
    // The last lap runs to the run's end, as the run itself works it out from its series.
    JyxReference<Lap> const last = quoted.run->getLastLap();
    EXPECT_EQ(quoted.run->getLapStartInRun(last) + last->getLapTime(), quoted.run->getRunTime());

    ChannelSet const channels = quoted.run->getChannelsWithData();
    EXPECT_EQ(channels.size(), 16);
    EXPECT_EQ(bare.run->getChannelsWithData().size(), channels.size());
    for (JyxReference<Channel> const& channel : channels) {
        JyxReference<Channel> const other = bare.run->getChannelsWithData().getFirstChannelWithType(channel->getType());
        ASSERT_TRUE(other) << channel->getType();
        QVector<Measurement> const a = quoted.run->getData(channel, false)->getRawValues();
        QVector<Measurement> const b = bare.run->getData(other, false)->getRawValues();
        ASSERT_EQ(a.size(), b.size()) << channel->getType();
        EXPECT_EQ(std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(Measurement)), 0)
            << channel->getType();
    }
    // RPM comes from the column the export named "RPM dup 2", and the water temperature from a
    // column further on: their values are those their texts spell, at the times of their rows.
    for (auto const& [type, column] :
        {std::pair{Channel::TYPE_RPM, 11}, std::pair{Channel::TYPE_WATER_TEMPERATURE, 14}}) {
        QVector<Measurement> expected;
        for (int row = 0; row < ROWS; ++row) {
            bool ok = false;
            double const value = cell(row, column).toDouble(&ok);
            if (ok)
                expected.append(Measurement(row * 50 * MS, value));
        }
        JyxReference<Channel> const channel = channels.getFirstChannelWithType(type);
        ASSERT_TRUE(channel) << type;
        EXPECT_EQ(quoted.run->getData(channel, false)->getRawValues(), expected) << type;
    }
    EXPECT_EQ(cell(0, 11), "0.00411");

    QStringList unmappedNames = quoted.runUnmapped().channels.keys();
    EXPECT_EQ(unmappedNames, bare.runUnmapped().channels.keys());
    EXPECT_EQ(unmappedNames, (QStringList{"Fork Pot", "GPS Slope"}));
    for (QString const& name : unmappedNames) {
        EXPECT_EQ(quoted.runUnmapped().channels.value(name).samples(), bare.runUnmapped().channels.value(name).samples())
            << name.toStdString();
    }
}

// An export from the size on at which the parse builds its run in a store file: the run is the
// one the in-memory store gets, the file lies in the data folder's Temp (nothing reaches the
// system's temporary folder) and goes with the store.
TEST_F(AIMCSVImport, LargeExportIsParsedIntoAStoreFileWithTheSameRun)
{
    QTemporaryDir systemTemp;
    struct TemporaryFolderRedirect
    {
        QByteArray const previous = qgetenv("TMPDIR");
        explicit TemporaryFolderRedirect(QString const& path) { qputenv("TMPDIR", QFile::encodeName(path)); }
        ~TemporaryFolderRedirect() { qputenv("TMPDIR", previous); }
    } const redirect(systemTemp.path());
    QDir const systemTempDir(systemTemp.path());
    auto systemTempEntries = [&systemTempDir] {
        return systemTempDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(" ").toStdString();
    };

    class FileStoreParser : public AIMCSVParser
    {
    public:
        mutable QString fileName;

    protected:
        qint64 fileStoreThreshold() const override { return EXPORT.size(); }
        JyxReference<Store> newFileScratchStore() const override
        {
            JyxReference<Store> const store = AIMCSVParser::newFileScratchStore();
            fileName = JyxReference<SqliteStore>(store)->getConnection().databaseName();
            return store;
        }
    };
    class SmallerThresholdParser : public FileStoreParser
    {
        qint64 fileStoreThreshold() const override { return EXPORT.size() + 1; }
    };
    QString const path = write(EXPORT, "spa.csv");
    auto parse = [&path](Parser const& parser) {
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        JyxReference<Store> const store = parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
        return std::pair{store, unmapped.firstKey()};
    };

    SmallerThresholdParser const below;
    FileStoreParser const from;
    {
        auto const inMemory = parse(below);
        EXPECT_TRUE(below.fileName.isEmpty());
        EXPECT_EQ(JyxReference<SqliteStore>(inMemory.first)->getConnection().databaseName(),
            SqliteStore::MEMORY_STORE_FILENAME);

        auto const inFile = parse(from);
        ASSERT_FALSE(from.fileName.isEmpty());
        EXPECT_NE(from.fileName, SqliteStore::MEMORY_STORE_FILENAME);
        EXPECT_TRUE(QFile::exists(from.fileName));
        EXPECT_EQ(QFileInfo(from.fileName).absolutePath().toStdString(), QDir(importTemporaryFolder()).absolutePath().toStdString());
        EXPECT_EQ(systemTempEntries(), "");

        QList<QList<qint64>> memoryLaps;
        QList<QList<qint64>> fileLaps;
        for (JyxReference<Lap> const& lap : inMemory.second->getLaps())
            memoryLaps.append(lap->getSplitTimes());
        for (JyxReference<Lap> const& lap : inFile.second->getLaps())
            fileLaps.append(lap->getSplitTimes());
        EXPECT_EQ(fileLaps, memoryLaps);
        EXPECT_EQ(fileLaps.size(), 3);
        ChannelSet const channels = inMemory.second->getChannelsWithData();
        EXPECT_EQ(inFile.second->getChannelsWithData().size(), channels.size());
        EXPECT_EQ(channels.size(), 2);
        for (JyxReference<Channel> const& channel : channels) {
            JyxReference<Channel> const other
                = inFile.second->getChannelsWithData().getFirstChannelWithType(channel->getType());
            ASSERT_TRUE(other) << channel->getType();
            EXPECT_EQ(inFile.second->getData(other, false)->getRawValues(),
                inMemory.second->getData(channel, false)->getRawValues())
                << channel->getType();
        }
        inMemory.first->close();
        inFile.first->close();
    }
    // The file goes with the store.
    EXPECT_FALSE(QFile::exists(from.fileName));
    EXPECT_EQ(systemTempEntries(), "");
}

// The rows a parse writes for its laps, read from the SQLite scratch store: each lap's columns
// and the split times it was given (a listed duration, one of 0 s, none for laps past the list,
// the rest of the data for the last), and what the laps' triggers leave on the run's properties.
TEST_F(AIMCSVImport, LapRowsAsStored)
{
    // Time restarting at every lap; markers list two laps, the second of 0 s; four laps in all.
    QByteArray const file = "Format,AiM CSV File\nBeacon Markers,\"1.5, 1.5\"\n\n"
                            "Time,RPM\ns,rpm\n\n"
                            "0.0,1000\n0.5,1100\n1.0,1200\n1.5,1300\n"
                            "0.0,1400\n0.5,1500\n1.0,1600\n"
                            "0.0,1700\n0.5,1800\n"
                            "0.0,1900\n0.5,2000\n1.0,2100\n";
    Parser const* const parser = registeredAimParser();
    ASSERT_NE(parser, nullptr);
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store = parser->parseFile(write(file), sources, {}, warnings, unmapped, nullptr, nullptr);
    ASSERT_TRUE(store);
    QSqlDatabase const connection = JyxReference<SqliteStore>(store)->getConnection();
    auto rows = [&connection](QString const& sql) {
        QStringList result;
        QSqlQuery query(connection);
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        while (query.next()) {
            QStringList cells;
            for (int i = 0; i < query.record().count(); ++i)
                cells.append(query.value(i).isNull() ? QStringLiteral("NULL") : query.value(i).toString());
            result.append(cells.join(QLatin1Char('|')));
        }
        return result;
    };
    // Removed, run, full lap, start, lap time, split times (a count and nanoseconds, big-endian,
    // after the blob's header), hidden, type: the out lap of 1.5 s, the lap of 0 s (one empty
    // sector), the lap past the listed ones (no split times at all), the in lap to the end.
    EXPECT_EQ(rows("SELECT removed, runId, isFullLap, startTime, lapTime, quote(splitTimes), isHidden, lapType "
                   "FROM laps ORDER BY id"),
        QStringList({"0|1|0|NULL|NULL|X'5A75811700000002000000010000000059682F00'|1|2",
            "0|1|1|NULL|NULL|X'5A75811700000002000000010000000000000000'|0|NULL", "0|1|1|NULL|NULL|NULL|0|NULL",
            "0|1|0|NULL|NULL|X'5A7581170000000200000001000000009502F900'|1|1"}));
    // The laps' triggers only reset a run property the new run does not have.
    EXPECT_EQ(rows("SELECT objectId, key, quote(property) FROM runProperties"), QStringList());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM lapProperties"), QStringList{"0"});
    store->close();
}

} // namespace
