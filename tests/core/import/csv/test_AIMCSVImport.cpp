// An AiM export imported as a new user would: through the import driver, and with the parser of
// the registry building its run in the in-memory SQLite scratch store.

#include "support_CSVFiles.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/csv/AIMCSVParser.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/ParserRegistry.h"
#include "model/foundation/Exception.h"

#include <gtest/gtest.h>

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

TEST_F(AIMCSVImport, RegisteredParserWithTheSqliteScratchStore)
{
    Parser const* parser = nullptr;
    for (Parser const* registered : getRegisteredParsers()) {
        if (registered->getType() == PARSER_TYPE_AIM_CSV)
            parser = registered;
    }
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

    // A failure while the run is being built (row times past what a time holds) is reported the
    // same way, the scratch store's writes undone; the next file parses as before.
    QByteArray slow = "Format,AiM CSV File\nSample Rate,1e-9\n\nDistance,RPM\nm,rpm\n\n";
    for (int row = 0; row < 12; ++row)
        slow += QByteArray::number(row) + ",1000\n";
    EXPECT_EQ(thrownMessage([&] {
        parser->parseFile(write(slow, "slow.csv"), sources, {}, warnings, unmapped, nullptr, nullptr);
    }),
        "I'm sorry. There is a formatting problem in this file.");
    unmapped.clear();
    JyxReference<Store> const again
        = parser->parseFile(write(EXPORT), sources, {}, warnings, unmapped, nullptr, nullptr);
    ASSERT_TRUE(again);
    EXPECT_EQ(unmapped.firstKey()->getLaps().size(), 3);
    again->close();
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
    Parser const* parser = nullptr;
    for (Parser const* registered : getRegisteredParsers()) {
        if (registered->getType() == PARSER_TYPE_AIM_CSV)
            parser = registered;
    }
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

} // namespace
