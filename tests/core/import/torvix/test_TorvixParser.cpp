// Torvix download containers written byte by byte and read by the container reader: sample
// records, GPS values, lap markers timed by sector records or by the sample clock, the header's
// run set-up, damaged files, and the driver name read from the header alone.

#include "TestSupport.h"
#include "support_GzipFiles.h"
#include "support_TorvixFiles.h"
#include "support_TorvixParse.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/channels/TorvixChannels.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/ParserRegistry.h"
#include "import/torvix/TorvixParser.h"
#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace pellwick::test::torvix;
using pellwick::test::MessageCatcher;

namespace {

// Tests build a container's bytes in memory, write them to a temporary folder and read them back,
// mostly through parse(), which leaves store, run, warnings and source files in a Parsed. In a
// record, samples and lap markers share one stream. A sample takes the clock's time and moves the
// clock on by one PERIOD; a marker ends a sector, timed by its sector record or, without a usable
// one, by that clock. Expected times are therefore sums of PERIOD and sector times. TD_ONE_MSECOND
// is 1,000,000 units, so PERIOD is 50,000,000.
constexpr qint64 PERIOD = 50 * TD_ONE_MSECOND; // the fixtures' 20 samples per second

using MemoryTorvixParser = InMemory<TorvixParser>;

// Supplies a parser with an in-memory store and a folder of its own to every test. Tests that need
// the path, a channel map or another parser call write() and parseFile() themselves instead of
// going through parse().
class TorvixParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installLoggerChannelTables();
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // without a folder to write to.
        ASSERT_TRUE(m_folder.isValid());
    }

    // The QFile is closed and flushed by its destructor on return, before a parser opens the path.
    // A second call with the same name truncates the first file, so a test that needs two files at
    // once must pass a name.
    QString write(QByteArray const& bytes, QString const& name = QStringLiteral("Run1.jyxtvx"))
    {
        QString const path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Returns void because the ASSERT macros need it; the result goes out through `parsed`. A
    // fatal failure here leaves only this function, not the calling test. It fits only input that
    // gives exactly one run and no unmapped data.
    void parse(Parsed& parsed, QByteArray const& bytes)
    {
        QString const path = write(bytes);
        // The empty third argument is the map of the user's channels, so the parser has to make
        // every channel itself.
        parsed.store
            = m_parser.parseFile(path, parsed.sourceFiles, {}, parsed.warnings, parsed.unmapped, nullptr, nullptr);
        ASSERT_TRUE(parsed.store);
        EXPECT_TRUE(parsed.unmapped.isEmpty());
        RunList const runs = parsed.store->getRuns();
        ASSERT_EQ(runs.size(), 1);
        parsed.run = runs.first();
    }

    // The failure of a parse: message and code.
    QPair<QString, int> failure(QByteArray const& bytes)
    {
        QString const path = write(bytes);
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        try {
            JyxReference<Store> const store
                = m_parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
            // Reached only when the parse did not fail; the unwanted store is closed before the
            // result below reports that.
            store->close();
        } catch (DataException const& e) {
            return {e.getMessage(), e.getCode()};
        }
        // Code -1 is none of the codes the tests expect (0, 4 and 12), so a parse that succeeds
        // cannot pass for an expected failure.
        return {QStringLiteral("no failure"), -1};
    }

    MemoryTorvixParser m_parser;
    QTemporaryDir m_folder;
};

// RPM on position 1 and the GPS block on position 63 of a Brenlow: 12 bytes per record.
Header brenlowGps()
{
    // Position 0 with code 31 is the time count and takes no bytes in a record. The 12 bytes are 2
    // for RPM and 4 + 4 + 2 for latitude, longitude and altitude.
    return Header(Header::BRENLOW).channel(0, 31).channel(1, 41).channel(63, 171);
}

TEST_F(TorvixParserTest, BrenlowRecordsOfRpmAndGps)
{
    QByteArray record = brenlowGps().bytes;
    // A Brenlow stores degrees as signed millionths: -33800000 is -33.8. The double cast keeps the
    // two's complement bits of a negative value. Altitude is in tenths and unsigned, so 1234 is
    // 123.4 and 65535 in the next record is 6553.5, not a negative height.
    record += le16(3000) + le32(quint32(qint32(-33800000))) + le32(quint32(qint32(-70512345))) + le16(1234);
    record += le16(3100) + le32(quint32(qint32(50335600))) + le32(6947500) + le16(65535);
    Parsed parsed;
    parse(parsed, container(record));

    EXPECT_EQ(parsed.values(Channel::TYPE_RPM), (QList<double>{3000, 3100}));
    EXPECT_EQ(parsed.values(Channel::TYPE_LATITUDE), (QList<double>{-33.8, 50.3356}));
    EXPECT_EQ(parsed.values(Channel::TYPE_LONGITUDE), (QList<double>{-70.512345, 6.9475}));
    EXPECT_EQ(parsed.values(Channel::TYPE_ALTITUDE), (QList<double>{123.4, 6553.5}));
    EXPECT_EQ(parsed.times(Channel::TYPE_ALTITUDE), (QList<qint64>{0, PERIOD}));
    JyxReference<Channel> const latitude
        = parsed.run->getChannelsWithData().getFirstChannelWithType(Channel::TYPE_LATITUDE);
    // One GPS block yields three channels, so its parts need ids of their own: latitude has port
    // 66 and channel 258, not the position 63 and code 171 that the header lists.
    EXPECT_EQ(latitude->getTorvixChannelId(), TorvixChannels::ChannelIdUnion(3, 66, 258).toInt());
    // RPM and the three GPS channels; the time count on position 0 makes no channel.
    EXPECT_EQ(parsed.run->getChannelsWithData().size(), 4);
}

// The stored coordinates carry no sign here: the same bytes are parsed four times, and only the
// quadrant in the header decides which of the two values turns negative.
TEST_F(TorvixParserTest, DastikDegreesAndMinutesFollowTheQuadrant)
{
    struct Case
    {
        quint8 quadrant;
        double latitude;
        double longitude;
    };
    // 45 degrees 30.1234 minutes, 7 degrees 0.5 minutes.
    double const lat = 45 + 30.1234 / 60;
    double const lon = 7 + 0.5 / 60;
    for (Case const& c : {Case{1, lat, lon}, Case{2, lat, -lon}, Case{3, -lat, lon}, Case{4, -lat, -lon}}) {
        SCOPED_TRACE(int(c.quadrant));
        QByteArray record = Header(Header::DASTIK).channel(5, 171).quadrant(c.quadrant).bytes;
        // Degrees and minutes are packed in decimal: 45301234 is 45 degrees and 30.1234 minutes,
        // that is 45 * 1000000 + 301234. Likewise 7005000 is 7 degrees and 0.5000 minutes.
        record += le32(45301234) + le32(7005000) + le16(100);
        Parsed parsed;
        parse(parsed, container(record));
        ASSERT_EQ(parsed.values(Channel::TYPE_LATITUDE).size(), 1);
        // Minutes are divided by 60, which gives no exact double, hence a tolerance where the
        // altitude below is compared exactly.
        EXPECT_NEAR(parsed.values(Channel::TYPE_LATITUDE).first(), c.latitude, 1e-12);
        EXPECT_NEAR(parsed.values(Channel::TYPE_LONGITUDE).first(), c.longitude, 1e-12);
        EXPECT_EQ(parsed.values(Channel::TYPE_ALTITUDE), QList<double>{10.0});
    }
    // Checks the formula behind the expected values against a figure worked out separately; the
    // parser has no part in it.
    EXPECT_NEAR(-(45 + 30.1234 / 60), -45.50205667, 1e-8);
}

TEST_F(TorvixParserTest, SamplesWithoutMarkersMakeOneHiddenInLap)
{
    // Speed on port 27 (factor 10), lambda on port 4 (code 116: factor 1000), steering on port 10.
    QByteArray record = Header(Header::DASTIK).channel(27, 48).channel(4, 116).channel(10, 142).bytes;
    // Values lie in the record by rising position, not in the order of the channel() calls: lambda
    // (port 4), steering (port 10), then speed (port 27). The 600 of steering reads as 10.0, so
    // that port divides by 60.
    for (quint16 i = 0; i < 3; ++i)
        record += le16(987) + le16(600) + le16(quint16(1000 + i));
    Parsed parsed;
    parse(parsed, container(record));

    EXPECT_EQ(parsed.times(Channel::TYPE_SPEED), (QList<qint64>{0, PERIOD, 2 * PERIOD}));
    EXPECT_EQ(parsed.values(Channel::TYPE_SPEED), (QList<double>{100.0, 100.1, 100.2}));
    EXPECT_EQ(parsed.values(Channel::TYPE_LAMBDA), (QList<double>{0.987, 0.987, 0.987}));
    EXPECT_EQ(parsed.values(Channel::TYPE_STEERING), (QList<double>{10.0, 10.0, 10.0}));
    // With no marker to close a lap, the whole run is one lap, and the last lap of a run is its
    // hidden in lap.
    ASSERT_EQ(parsed.run->getLapCount(), 1);
    JyxReference<Lap> const lap = parsed.run->getLastLap();
    EXPECT_EQ(lap->getLapType(), Lap::IN_LAP);
    EXPECT_TRUE(lap->isHidden());
    EXPECT_EQ(parsed.run->getStartTime(), QDateTime(QDate(2024, 5, 17), QTime(14, 30, 5), Qt::LocalTime));
    EXPECT_EQ(parsed.sourceFiles, QList<QString>{m_folder.filePath("Run1.jyxtvx")});
    // The warnings map that came in empty goes out empty.
    EXPECT_TRUE(parsed.warnings.isEmpty());
}

TEST_F(TorvixParserTest, ValuesOfChannelsWithoutTypeAreReadAndDropped)
{
    // Code 131 on port 26 is known but has no type: two bytes skipped per record.
    QByteArray record = Header(Header::BRENLOW).channel(1, 41).channel(26, 131).channel(28, 47).bytes;
    // The untyped value lies between RPM and speed. If its two bytes were not consumed, speed
    // would read 0xBEEF, which is 4887.9, instead of 123, which is 12.3.
    record += le16(5000) + le16(0xBEEF) + le16(123);
    Parsed parsed;
    parse(parsed, container(record));
    EXPECT_EQ(parsed.values(Channel::TYPE_RPM), QList<double>{5000});
    EXPECT_EQ(parsed.values(Channel::TYPE_SPEED), QList<double>{12.3});
    EXPECT_EQ(parsed.run->getChannelsWithData().size(), 2);
}

// A Brenlow with RPM, three magnet splits per lap and sector records at 0, 100 and 200.
struct MagnetRun
{
    // The header opens the data block, so the first sample follows it directly. trigger(1, 3)
    // gives split source type 1 with three magnets, hence three sectors a lap.
    QByteArray record = Header(Header::BRENLOW).channel(1, 41).trigger(1, 3).layoutName("Kerpen").bytes;
    QByteArray sectors;

    // Values start again at 4000 on each call, so tests tell samples apart by their times, not by
    // RPM.
    void samples(int count)
    {
        for (int i = 0; i < count; ++i)
            record += le16(quint16(4000 + i));
    }
    // A marker whose record sits at `offset` of the sectors block.
    void marker(quint32 offset) { record += lapMarker(offset); }
    // Grows the block when the record reaches past its end, then overwrites in place; the
    // replacement has the length it replaces, so records already placed keep their offsets. The
    // calls may come in any order.
    void sector(int offset, QByteArray const& bytes)
    {
        if (sectors.size() < offset + bytes.size())
            sectors.resize(offset + bytes.size());
        sectors.replace(offset, bytes.size(), bytes);
    }
};

TEST_F(TorvixParserTest, SectorRecordsTimeTheMarkers)
{
    MagnetRun run;
    // The arguments are lap number, sector number within the lap and time in milliseconds. Both
    // numbers count from 1 and have to match the marker's place in the run for the record to be
    // used.
    run.sector(0, sectorRecord(1, 1, 61234));
    run.sector(100, sectorRecord(1, 2, 20000));
    run.sector(200, sectorRecord(1, 3, 30500));
    run.sector(300, sectorRecord(2, 1, 15000));
    run.samples(3);
    run.marker(0);
    run.samples(2);
    run.marker(100);
    // Two markers with no sample between them still make two sectors, since their times come from
    // the records and not from counting samples.
    run.marker(200);
    run.samples(1);
    run.marker(300);
    run.samples(1);
    Parsed parsed;
    parse(parsed, container(run.record, &run.sectors));

    qint64 const first = 61234 * TD_ONE_MSECOND;
    EXPECT_EQ(first, 61234000000);
    // The third sector closes the lap: the next marker goes to lap 2.
    EXPECT_EQ(parsed.splits(), (QList<QList<qint64>>{{first, 20000 * TD_ONE_MSECOND, 30500 * TD_ONE_MSECOND},
                                   {15000 * TD_ONE_MSECOND}}));
    // Samples after a marker are timed from the sum of the sector times.
    qint64 const lap = first + 20000 * TD_ONE_MSECOND + 30500 * TD_ONE_MSECOND;
    // A marker sets the clock to the sum of the sector times so far, and the next sample gets
    // exactly that time. Here: 61.234 s after the first marker, 61.234 + 20 + 30.5 = 111.734 s
    // after the third, and 126.734 s after the fourth.
    EXPECT_EQ(parsed.times(Channel::TYPE_RPM),
        (QList<qint64>{0, PERIOD, 2 * PERIOD, first, first + PERIOD, lap, lap + 15000 * TD_ONE_MSECOND}));
    EXPECT_EQ(parsed.run->getSplitSource().info.magnetCount, 3);
    EXPECT_EQ(parsed.run->getSplitSource().type, 1);
    JyxReference<TrackLayout> const layout = parsed.run->getTrackLayout();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->getName(), "Kerpen");
    EXPECT_EQ(layout->getSplitReceiver(), TrackReceiver::MAGNET);
    EXPECT_EQ(layout->getMagnetCount(), 3);
    // The last lap is the hidden in lap.
    EXPECT_EQ(parsed.run->getLastLap()->getLapType(), Lap::IN_LAP);
}

// The laps have four sectors although trigger() is given 3 as in the magnet runs: with GPS points
// it is the points, start/finish included, that are counted. Were 3 the count, the fourth sector
// would already belong to lap 2.
TEST_F(TorvixParserTest, GpsSplitPointsDecideTheSectorsPerLap)
{
    // Start/finish and three splits: four sectors a lap.
    Header header = Header(Header::BRENLOW).channel(1, 41).trigger(3, 3).startFinish(3);
    header.startFinishPoint(50335600, 6947500).splitOffset(0, 100, 100).splitOffset(1, 200, 0).splitOffset(2, 0, 300);
    header.layoutName("Spa");
    QByteArray record = header.bytes;
    // There is no sectors block, so each marker falls back to the sample clock. One sample before
    // each marker makes every sector one PERIOD long; the fifth marker is the first sector of lap
    // 2.
    for (int i = 0; i < 5; ++i)
        record += le16(9000) + lapMarker(0);
    record += le16(9000);
    Parsed parsed;
    parse(parsed, container(record));
    QList<QList<qint64>> const splits = parsed.splits();
    ASSERT_EQ(splits.size(), 2);
    EXPECT_EQ(splits.at(0), (QList<qint64>{PERIOD, PERIOD, PERIOD, PERIOD}));
    EXPECT_EQ(splits.at(1), (QList<qint64>{PERIOD}));
    SplitSource const source = parsed.run->getSplitSource();
    EXPECT_EQ(source.info.splitPoints.size(), 4);
    EXPECT_EQ(source.info.splitReceiver, TrackReceiver::GPS);
    EXPECT_EQ(parsed.run->getTrackLayout()->getSplitPoints(), source.info.splitPoints);
}

// The first record that does not fit ends the use of sector records for the rest of the run, so
// the fitting one at 200 is ignored as well.
TEST_F(TorvixParserTest, UnusableSectorRecordSwitchesToTheSampleClockForGood)
{
    MagnetRun run;
    run.sector(0, sectorRecord(1, 1, 61234));
    run.sector(100, sectorRecord(5, 2, 99999)); // wrong lap number
    run.sector(200, sectorRecord(1, 3, 30500)); // would fit, but the block is closed
    run.samples(2);
    run.marker(0);
    run.samples(3);
    run.marker(100);
    run.samples(4);
    run.marker(200);
    run.samples(2);
    Parsed parsed;
    parse(parsed, container(run.record, &run.sectors));
    // Only the first sector has its recorded time. The others are counted in samples since the
    // marker before: 3 * PERIOD is 150 ms and 4 * PERIOD is 200 ms. The third sector closes lap 1,
    // so the last two samples make a lap without splits.
    EXPECT_EQ(parsed.splits(), (QList<QList<qint64>>{{61234 * TD_ONE_MSECOND, 3 * PERIOD, 4 * PERIOD}, {}}));
}

TEST_F(TorvixParserTest, SectorRecordPastTheBlockEndUsesTheSampleClock)
{
    // The record's min/max area (RPM on port 1: 4 bytes) runs past the end of the block; with no
    // sectors block at all a marker at 0 is past the end too. The run goes on either way.
    QByteArray const cut = sectorRecord(1, 1, 61234, 0x2, 0, QByteArray(4, '\0')).left(50);
    for (QByteArray const* sectors : {&cut, static_cast<QByteArray const*>(nullptr)}) {
        MagnetRun run;
        run.samples(2);
        run.marker(0);
        run.samples(1);
        Parsed parsed;
        parse(parsed, container(run.record, sectors));
        EXPECT_EQ(parsed.splits(), (QList<QList<qint64>>{{2 * PERIOD}}));
        // The marker falls at 2 * PERIOD, where the clock already stands, so the sample after it
        // follows without a gap.
        EXPECT_EQ(parsed.times(Channel::TYPE_RPM), (QList<qint64>{0, PERIOD, 2 * PERIOD}));
    }
    // The same record whole is used.
    MagnetRun whole;
    whole.sector(0, sectorRecord(1, 1, 61234, 0x2, 0, QByteArray(4, '\0')));
    whole.samples(2);
    whole.marker(0);
    whole.samples(1);
    Parsed parsed;
    parse(parsed, container(whole.record, &whole.sectors));
    EXPECT_EQ(parsed.splits().first(), QList<qint64>{61234 * TD_ONE_MSECOND});
}

TEST_F(TorvixParserTest, MarkersPastTheLastSampleEndNoLap)
{
    // Recordings that stopped right after a lap marker, one sector a lap.
    struct Case
    {
        char const* what;
        bool sectors; // timed by sector records (the last 61.234 s), else by the sample clock
        QList<QList<qint64>> splits;
        char const* shortBy; // null: no warning
    };
    Case const cases[] = {
        // The sample clock puts the marker one period after the last sample: the recording
        // stopped at the crossing. The lap keeps its time and stays a timed lap, and the in lap
        // after it, of no data, stays.
        {"sample clock", false, {{3 * PERIOD}, {2 * PERIOD}, {}}, nullptr},
        // A marker far past the last sample: the lap it would close ends with the last sample
        // instead, as the in lap, and no lap follows it.
        {"sector record", true, {{3 * PERIOD}, {PERIOD}}, "61.184"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray record = Header(Header::BRENLOW).channel(1, 41).trigger(1, 1).bytes;
        for (int i = 0; i < 3; ++i)
            record += le16(quint16(4000 + i));
        record += lapMarker(0);
        record += le16(4100) + le16(4101);
        record += lapMarker(100);
        // 150 ms is three periods, the time the sample clock would give as well, so both cases
        // share their sample times and differ only at the second marker.
        QByteArray sectors = sectorRecord(1, 1, 150);
        // Fills the block up to offset 100, where the second marker looks for its record.
        sectors.resize(100);
        sectors += sectorRecord(2, 1, 61234);
        Parsed parsed;
        // Parsed here rather than through parse() because the path is needed below as the key of
        // the warnings.
        QString const path = write(container(record, c.sectors ? &sectors : nullptr));
        parsed.store
            = m_parser.parseFile(path, parsed.sourceFiles, {}, parsed.warnings, parsed.unmapped, nullptr, nullptr);
        ASSERT_TRUE(parsed.store);
        parsed.run = parsed.store->getRuns().first();
        // The last sample is at 200 ms. By the sample clock the second marker is at 250 ms, one
        // period later. By the sector records it is at 0.150 + 61.234 = 61.384 s, which is the
        // 61.184 s of the warning past the last sample.
        EXPECT_EQ(parsed.times(Channel::TYPE_RPM), (QList<qint64>{0, PERIOD, 2 * PERIOD, 3 * PERIOD, 4 * PERIOD}));
        EXPECT_EQ(parsed.splits(), c.splits);
        EXPECT_EQ(parsed.run->getLastLap()->getLapType(), Lap::IN_LAP);
        EXPECT_TRUE(parsed.run->getLastLap()->isHidden());
        // Three laps mean the sample clock case, where lap 2 was closed by its marker and so must
        // be neither hidden nor an in lap.
        if (c.splits.size() == 3) {
            EXPECT_EQ(parsed.run->getLaps().at(1)->getLapType(), Lap::NORMAL_LAP);
            EXPECT_FALSE(parsed.run->getLaps().at(1)->isHidden());
        }
        if (c.shortBy) {
            QString const expected = QString("This run ends %1 s before its lap markers.").arg(c.shortBy);
            EXPECT_EQ(parsed.warnings, (QMap<QString, QStringList>{{path, {expected}}}));
        } else {
            EXPECT_TRUE(parsed.warnings.isEmpty());
        }
    }
}

TEST_F(TorvixParserTest, TruncatedRecordKeepsWhatWasRead)
{
    QByteArray record = Header(Header::BRENLOW).channel(1, 41).channel(28, 47).bytes;
    // The second record ends after its RPM and one of the two bytes of its speed. The RPM stays,
    // so the series of one run can differ in length.
    record += le16(5000) + le16(100) + le16(5100) + QByteArray(1, '\x01');
    Parsed parsed;
    parse(parsed, container(record));
    EXPECT_EQ(parsed.values(Channel::TYPE_RPM), (QList<double>{5000, 5100}));
    EXPECT_EQ(parsed.values(Channel::TYPE_SPEED), QList<double>{10.0});

    // A marker cut after its magic ends the run too.
    Parsed marker;
    // The marker keeps its four magic bytes and one byte of its offset. It must end neither a
    // sector nor the lap, which is why one lap without splits remains.
    parse(marker, container(Header(Header::BRENLOW).channel(1, 41).bytes + le16(1) + QByteArray("\x80\x80\x80\x80\x01", 5)));
    EXPECT_EQ(marker.values(Channel::TYPE_RPM), QList<double>{1});
    EXPECT_EQ(marker.splits(), QList<QList<qint64>>{{}});
}

TEST_F(TorvixParserTest, SqliteScratchStoreGetsTheSameSeries)
{
    // The registered parser writes series straight into its SQLite store's encoding; what it
    // stores must be what the in-memory store is given: with times in order, where the sector
    // time moves the clock back (times out of order), and where the data ends inside a record.
    Parser const* registered = nullptr;
    // The fixture's parser keeps its store in memory, so the one that writes to SQLite has to come
    // from the registry.
    for (Parser const* parser : getRegisteredParsers()) {
        if (parser->getType() == PARSER_TYPE_TORVIX)
            registered = parser;
    }
    ASSERT_NE(registered, nullptr);
    // Five samples before the marker end at 200 ms. With 400 ms the clock jumps forward; with 120
    // ms it goes back, and the samples after the marker fall among those before it.
    for (quint32 sectorMilliseconds : {400u, 120u}) {
        SCOPED_TRACE(sectorMilliseconds);
        MagnetRun run;
        // Replaces the default record, header included, because this run needs speed and GPS too.
        // A record is 2 + 2 + 10 = 14 bytes.
        run.record = Header(Header::BRENLOW).channel(1, 41).channel(28, 47).channel(63, 171).trigger(1, 3).bytes;
        run.sector(0, sectorRecord(1, 1, sectorMilliseconds));
        auto const samples = [&run](int count, int base) {
            for (int i = 0; i < count; ++i) {
                run.record += le16(quint16(base + i)) + le16(quint16(10 * i)) + le32(quint32(50000000 + i))
                    + le32(quint32(6000000 - i)) + le16(quint16(300 + i));
            }
        };
        samples(5, 1000);
        run.marker(0);
        samples(4, 2000);
        // A last record cut after 7 of its 14 bytes: RPM and speed are whole, the latitude has
        // three of its four bytes. RPM and speed thus get a tenth sample, while the GPS channels
        // stay at nine.
        run.record += le16(7) + le16(8) + QByteArray(3, '\0');
        QByteArray const bytes = container(run.record, &run.sectors);

        Parsed memory;
        parse(memory, bytes);
        Parsed sqlite;
        sqlite.store = registered->parseFile(
            write(bytes, "Sqlite.jyxtvx"), sqlite.sourceFiles, {}, sqlite.warnings, sqlite.unmapped, nullptr, nullptr);
        sqlite.run = sqlite.store->getRuns().first();

        qint64 const m = sectorMilliseconds * TD_ONE_MSECOND;
        QList<qint64> expected{0, PERIOD, 2 * PERIOD, 3 * PERIOD, 4 * PERIOD, m, m + PERIOD, m + 2 * PERIOD,
            m + 3 * PERIOD, m + 4 * PERIOD};
        // Series come back in time order whatever the order in the file. For 120 ms the times are
        // 0, 50, 100, 120, 150, 170, 200, 220, 270 and 320 ms.
        std::stable_sort(expected.begin(), expected.end());
        EXPECT_EQ(memory.times(Channel::TYPE_RPM), expected);
        EXPECT_EQ(memory.values(Channel::TYPE_SPEED).size(), 10);
        EXPECT_EQ(memory.values(Channel::TYPE_LATITUDE).size(), 9);
        for (Channel::Type type : {Channel::TYPE_RPM, Channel::TYPE_SPEED, Channel::TYPE_LATITUDE,
                 Channel::TYPE_LONGITUDE, Channel::TYPE_ALTITUDE}) {
            SCOPED_TRACE(int(type));
            EXPECT_EQ(sqlite.samples(type), memory.samples(type));
        }
    }
}

TEST_F(TorvixParserTest, ChecksumIsThatOfTheFile)
{
    QByteArray const bytes = container(Header(Header::DASTIK).channel(1, 41).bytes + le16(1));
    Parsed parsed;
    parse(parsed, bytes);
    // The hash covers the whole container, block magics and sizes included, not just the data
    // block. predictChecksum() has to give the same text from the path as the parse stores in the
    // run.
    QString const expected = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(parsed.run->getSourceFileChecksum(), expected);
    EXPECT_EQ(m_parser.predictChecksum(m_folder.filePath("Run1.jyxtvx")), expected);
}

TEST_F(TorvixParserTest, InvalidDateStartsTheRunItsDurationBeforeNow)
{
    // A day of 0 makes the date invalid. period(100) is one sample a second, so the header counts
    // the period in units of 10 ms.
    QByteArray record = Header(Header::DASTIK).channel(1, 41).date(0, 5, 24).period(100).bytes;
    for (int i = 0; i < 60; ++i)
        record += le16(1);
    QDateTime const before = QDateTime::currentDateTime();
    Parsed parsed;
    parse(parsed, container(record));
    QDateTime const after = QDateTime::currentDateTime();
    // 59 s of samples (one a second).
    qint64 const duration = parsed.run->getRunTime() / TD_ONE_MSECOND;
    EXPECT_EQ(duration, 59000);
    // The parser reads the current time somewhere between `before` and `after`, so the start can
    // only be bracketed, not compared exactly.
    EXPECT_GE(parsed.run->getStartTime(), before.addMSecs(-duration));
    EXPECT_LE(parsed.run->getStartTime(), after.addMSecs(-duration));
}

TEST_F(TorvixParserTest, UnsupportedDeviceIsReadAsDastik)
{
    // Must exist before the parse, since the unknown device is also reported as a program message
    // and not only in the warnings.
    MessageCatcher catcher;
    // Device code 3; the Dastik's GPS decoding and port table (port 17 divides by 1000).
    QByteArray record = Header(3).channel(2, 171).channel(17, 142).quadrant(3).driverName("Ann").bytes;
    // Position 2 comes before 17, so the ten GPS bytes lead. Quadrant 3 turns the latitude
    // negative. The code 142 that means steering on port 10 means a ratio on port 17, where 2500
    // reads as 2.5.
    record += le32(45301234) + le32(7005000) + le16(100) + le16(2500);
    Parsed parsed;
    parse(parsed, container(record));
    QString const path = m_folder.filePath("Run1.jyxtvx");
    EXPECT_EQ(parsed.warnings,
        (QMap<QString, QStringList>{{path,
            {"This file was created on an unsupported device. It was created using device type: 3"}}}));
    EXPECT_TRUE(catcher.problems().contains("Unknown torvix device type: 3"));
    ASSERT_EQ(parsed.values(Channel::TYPE_LATITUDE).size(), 1);
    EXPECT_NEAR(parsed.values(Channel::TYPE_LATITUDE).first(), -(45 + 30.1234 / 60), 1e-12);
    EXPECT_EQ(parsed.values(Channel::TYPE_RATIO), QList<double>{2.5});
    JyxReference<Channel> const ratio = parsed.run->getChannelsWithData().getFirstChannelWithType(Channel::TYPE_RATIO);
    // The first number of the id is 0 for a device read as a Dastik and 3 for a Brenlow's
    // channels. It is not the device code of the header, which is 3 in this test.
    EXPECT_EQ(ratio->getTorvixChannelId(), TorvixChannels::ChannelIdUnion(0, 17, 142).toInt());
    EXPECT_EQ(parsed.run->getDriver()->getName(), "Ann");
}

TEST_F(TorvixParserTest, ChannelsOfTheUserAreUsed)
{
    JyxReference<Store> const user(new MemoryStore);
    JyxReference<Channel> const mine = user->createDeviceChannel(Channel::TYPE_RPM, "Engine", "Eng");
    mine->setTorvixChannelId(TorvixChannels::ChannelIdUnion(3, 1, 41).toInt());
    user->createChannel(Channel::TYPE_SPEED); // no Torvix id: not handed over
    // The map is keyed by Torvix id, the key by which the parser finds a channel of the user for a
    // position and code in the header.
    QMap<int, JyxReference<Channel>> const map = m_parser.getChannelMap(user->getChannels());
    EXPECT_EQ(map.keys(), QList<int>{mine->getTorvixChannelId()});

    QString const path = write(container(Header(Header::BRENLOW).channel(1, 41).bytes + le16(7)));
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store = m_parser.parseFile(path, sources, map, warnings, unmapped, nullptr, nullptr);
    JyxReference<::Run> const run = store->getRuns().first();
    ASSERT_EQ(run->getChannelsWithData().size(), 1);
    // The name shows that the run uses the user's channel instead of one the parser made for RPM.
    EXPECT_EQ((*run->getChannelsWithData().begin())->getDisplayName(), "Engine");
    store->close();
    user->close();
}

TEST_F(TorvixParserTest, DamagedFilesFailClearly)
{
    QByteArray const header = Header(Header::DASTIK).channel(1, 41).bytes;
    QByteArray const good = header + le16(1);
    QByteArray negative = block("TORVIXData", good);
    // The size follows the magic, which is 24 bytes long for TORVIXData and 30 for TORVIXSectors,
    // hence the two replace positions. Read as signed, 0xFFFFFFF0 is -16.
    negative.replace(24, 4, le32(0xFFFFFFF0));
    QByteArray tooLong = block("TORVIXSectors", QByteArray(10, '\0')) + block("TORVIXData", good);
    // One million bytes is more than the file holds but less than the lap timer's memory, so the
    // length of the file is what refuses this block.
    tooLong.replace(30, 4, le32(1000000));
    QByteArray wrongHeaderMagic = header;
    // Changes the last of the four magic bytes that open the run header. The block around it stays
    // well formed, so the failure comes from the header reader, with a code of its own.
    wrongHeaderMagic[3] = char(0xFC);
    QString const tooLongText = "Invalid formatting. A block of this file is longer than the file.";

    struct Case
    {
        char const* name;
        QByteArray bytes;
        QString message;
        int code;
    };
    // The codes are part of what is checked: 0 for damage to the container or the run set-up, 4
    // for the header's magic, 12 for values whose size cannot be used. The 4294967295 in one
    // message is -1 shown as an unsigned 32-bit number.
    Case const cases[] = {
        {"other magic", block("TORVIXOther", good), "Invalid formatting. Incorrect magic.", 0},
        {"no data block after the sectors", block("TORVIXSectors", {}) + block("TORVIXSectors", good),
            "Invalid formatting. Incorrect magic.", 0},
        {"empty file", QByteArray(), "Invalid formatting. Incorrect magic.", 0},
        {"negative size", negative, tooLongText, 0},
        {"size past the end", tooLong, tooLongText, 0},
        {"short header", container(header.left(305)), "Unable to read session header", 0},
        {"header magic", container(wrongHeaderMagic), "Unexpected magic", 4},
        {"sampling period 0", container(Header(Header::DASTIK).channel(1, 41).period(0).bytes + le16(1)),
            "The run in this file has no sampling period.", 0},
        // Position 40 is no Dastik port: its values cannot be sized.
        {"no port", container(Header(Header::DASTIK).channel(40, 44).bytes + le16(1)),
            "Unexpected data size: 4294967295 for port 64 and channel 44", 12},
        {"ten-byte port", container(Header(Header::BRENLOW).channel(63, 50).bytes + QByteArray(10, '\0')),
            "Invalid data size: 10", 12},
        // Nothing but the time count: a record of no bytes would never end.
        {"no channels", container(Header(Header::BRENLOW).channel(0, 31).bytes + le16(1)),
            "The run header of this file lists no channels, but the file holds samples.", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(c.bytes), qMakePair(c.message, c.code));
    }
    // Markers alone need no channels.
    Parsed markers;
    parse(markers, container(Header(Header::BRENLOW).bytes + lapMarker(0)));
    // No sample has moved the clock, so the only sector lasts 0. The marker still closes its lap,
    // and an empty lap follows.
    EXPECT_EQ(markers.splits(), (QList<QList<qint64>>{{0}, {}}));
}

TEST_F(TorvixParserTest, BlocksLargerThanTheLapTimersMemoryAreRefused)
{
    // Containers through the import driver, their blocks' bytes zero: a block one byte
    // larger than the lap timer's memory (11,665,408 bytes) is refused before it is held, and
    // nothing reaches the user's store; a sectors block of the memory's size is read.
    quint32 const memory = 11665408;
    QByteArray const header = Header(Header::DASTIK).channel(1, 41).bytes;
    QByteArray const smallData = block("TORVIXData", header + le16(1));
    QString const refused
        = "Invalid formatting. A block of this file is larger than the lap timer's memory (11665408 bytes).";
    struct Case
    {
        char const* name;
        QByteArray head;
        qint64 zeros;
        QByteArray tail;
        QString message; // empty: read
    };
    // The zeros fill each block to the size it declares, so the check against the file's length
    // cannot be what refuses it. In the first case the header counts towards the block and is
    // taken off the zeros.
    Case const cases[] = {
        {"data block", magic("TORVIXData") + le32(memory + 1) + header, memory + 1 - header.size(), {}, refused},
        {"sectors block", magic("TORVIXSectors") + le32(memory + 1), memory + 1, smallData, refused},
        {"sectors block of the memory's size", magic("TORVIXSectors") + le32(memory), memory, smallData, QString()},
    };
    JyxReference<Store> const user(new MemoryStore);
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QString const path = m_folder.filePath(QString("Large%1.jyxtvx").arg(n++));
        ASSERT_TRUE(pellwick::test::writeWithZeros(path, c.head, c.zeros, c.tail));
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        try {
            JyxReference<Store> const store
                = ImportDriver().parseFile(path, sources, warnings, unmapped, user, nullptr, nullptr);
            // Fails if a block that should be refused was read. The opposite mistake shows in the
            // handler below, where a message is compared with the empty expected text.
            EXPECT_TRUE(c.message.isEmpty());
            EXPECT_EQ(store->getRunsOfAllParsers().size(), 1);
            store->close();
        } catch (DataException const& e) {
            EXPECT_EQ(e.getMessage(), c.message);
        }
        // Holds for the block that is read as well: the driver hands its run back in a store of
        // its own and does not add it to the user's.
        EXPECT_TRUE(user->getRunsOfAllParsers().isEmpty());
    }
    user->close();
}

TEST_F(TorvixParserTest, DriverNameFromTheHeaderAlone)
{
    // A byte of value 5 in the stored name comes out as the digit "5", so "Jo" and that byte read
    // as "Jo5".
    QByteArray const header = Header(Header::BRENLOW).driverName("Jo\x05").bytes;
    // Bytes that must be skipped by the size of their block: the header is found only behind the
    // sectors block when there is one.
    QByteArray const sectors(64, '\x09');
    EXPECT_EQ(TorvixParser::readDriverNameFromFile(write(container(header))), "Jo5");
    EXPECT_EQ(TorvixParser::readDriverNameFromFile(write(container(header, &sectors), "b.jyxtvx")), "Jo5");
    // The data block need not hold more than the header.
    EXPECT_EQ(TorvixParser::readDriverNameFromFile(write(container(header + QByteArray(100, '\0')), "c.jyxtvx")),
        "Jo5");

    auto const failureOf = [](QString const& path) {
        try {
            TorvixParser::readDriverNameFromFile(path);
        } catch (DataException const& e) {
            return e.getMessage();
        }
        return QStringLiteral("no failure");
    };
    EXPECT_EQ(failureOf(write(block("Other", header), "d.jyxtvx")), "Invalid formatting. Incorrect magic.");
    EXPECT_EQ(failureOf(write(container(header.left(200)), "e.jyxtvx")), "Unable to read session header");
    // Error code 5 is QFile's OpenError, which a path that does not exist gives.
    EXPECT_EQ(failureOf(m_folder.filePath("missing.jyxtvx")), "I could not open that file. Error code: 5");
}

TEST_F(TorvixParserTest, ImportedThroughTheDriver)
{
    QByteArray record = Header(Header::DASTIK).channel(1, 41).layoutName("Genk").driverName("Max").bytes;
    for (int i = 0; i < 10; ++i)
        record += le16(quint16(6000 + i));
    // The extension is in capitals, so the driver has to find the parser for it whatever its case;
    // the parser type of the run below shows which one it took.
    QString const path = write(container(record), "Heat.JYXTVX");
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store = ImportDriver().parseFile(path, sources, warnings, unmapped, {}, nullptr, nullptr);
    ASSERT_TRUE(store);
    RunList const runs = store->getRunsOfAllParsers();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first()->getParserType(), PARSER_TYPE_TORVIX);
    EXPECT_EQ(runs.first()->getTrackLayout()->getName(), "Genk");
    EXPECT_EQ(runs.first()->getDriver()->getName(), "Max");
    EXPECT_TRUE(warnings.isEmpty());
    store->close();
}

} // namespace
