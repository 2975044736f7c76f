// Stored blobs, checked against records written out by hand byte for byte: header fields are
// big-endian, version-4 and version-3 sample records are the raw little-endian 16-byte samples.

#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QVariant>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using pellwick::test::MessageCatcher;

namespace {

// Bytes from hex digits; blanks are ignored.
QByteArray hex(char const* digits)
{
    return QByteArray::fromHex(QByteArray(digits).replace(' ', ""));
}

QVariant blob(char const* digits)
{
    // The parsers take a QVariant, the form in which a database column value arrives.
    return QVariant(hex(digits));
}

QString const MEASUREMENTS_ERROR = QStringLiteral("Could not parse Measurements from SQL. Returning empty.");

// The blob parses to an empty series with exactly the given critical messages and nothing else.
void expectEmptySeries(QVariant const& value, QStringList const& critical)
{
    // Has to exist before the parser runs, since it collects the messages logged during its
    // lifetime.
    MessageCatcher catcher;
    EXPECT_TRUE(SqliteStore::parseMeasurements(value).isEmpty());
    // The whole list is compared, so an extra or repeated message fails just as a missing one
    // does.
    EXPECT_EQ(catcher.texts(QtCriticalMsg), critical);
    EXPECT_TRUE(catcher.texts(QtWarningMsg).isEmpty());
}

} // namespace

// Measurement series -------------------------------------------------------------------------

TEST(MeasurementBlob, Version4RoundTripsBitForBitWithNaNAndEqualTimes)
{
    // Header 5A783458, 4, 2; then time 1000 with a NaN carrying a payload, time 1000 with 1.5.
    QByteArray const stored = hex("5A783458 00000004 00000002"
                                  "E803000000000000 010000000000F87F"
                                  "E803000000000000 000000000000F83F");
    QVector<Measurement> const samples = SqliteStore::parseMeasurements(QVariant(stored));
    ASSERT_EQ(samples.size(), 2);
    // The bytes E8 03 read little-endian are 0x03E8 = 1000, whereas the header words before them
    // are big-endian.
    EXPECT_EQ(samples[0].time, 1000);
    EXPECT_TRUE(qIsNaN(samples[0].value));
    EXPECT_EQ(samples[1].time, 1000);
    EXPECT_EQ(samples[1].value, 1.5);
    // Compares bytes because NaN never equals itself and the payload bit would go unnoticed. The
    // 12 skipped bytes are the header, and 32 is two samples of 16, which requires a Measurement
    // to be the time followed by the value without padding.
    EXPECT_EQ(std::memcmp(samples.constData(), stored.constData() + 12, 32), 0);

    QVariant const written = SqliteStore::formatMeasurements(samples);
    EXPECT_EQ(written.userType(), int(QMetaType::QByteArray));
    // Writing gives back the same bytes, so version 4 is what the writer produces and the NaN
    // payload survives both ways.
    EXPECT_EQ(written.toByteArray(), stored);
}

TEST(MeasurementBlob, EmptySeriesIsTheTwelveByteHeader)
{
    // An empty series is written as a header with count 0 and not as NULL. Reading it back is no
    // error and logs nothing.
    EXPECT_EQ(SqliteStore::formatMeasurements({}).toByteArray(), hex("5A783458 00000004 00000000"));
    expectEmptySeries(blob("5A783458 00000004 00000000"), {});
}

TEST(MeasurementBlob, Version1MapComesBackInAscendingTime)
{
    // Map {5: 0.5, 3: 0.3}, greatest key first as the stream writes maps.
    QVector<Measurement> const samples = SqliteStore::parseMeasurements(blob("5A783458 00000001 00000002"
                                                                             "0000000000000005 3FE0000000000000"
                                                                             "0000000000000003 3FD3333333333333"));
    ASSERT_EQ(samples.size(), 2);
    // Both numbers of an entry are big-endian here, and the entry stored last comes out first.
    EXPECT_EQ(samples[0], Measurement(3, 0.3));
    EXPECT_EQ(samples[1], Measurement(5, 0.5));
}

TEST(MeasurementBlob, Version1KeepsOneSamplePerEntryOfARepeatedTime)
{
    // Stored are 7: 2.0, 2: 1.0 and 2: 3.0. The result is the exact reverse, so the two samples at
    // time 2 change places; a plain map insert would have kept just one of them.
    QVector<Measurement> const samples = SqliteStore::parseMeasurements(blob("5A783458 00000001 00000003"
                                                                             "0000000000000007 4000000000000000"
                                                                             "0000000000000002 3FF0000000000000"
                                                                             "0000000000000002 4008000000000000"));
    ASSERT_EQ(samples.size(), 3);
    EXPECT_EQ(samples[0], Measurement(2, 3.0));
    EXPECT_EQ(samples[1], Measurement(2, 1.0));
    EXPECT_EQ(samples[2], Measurement(7, 2.0));
}

TEST(MeasurementBlob, Version2PairsAreBigEndianInStoredOrder)
{
    QVector<Measurement> const samples = SqliteStore::parseMeasurements(blob("5A783458 00000002 00000002"
                                                                             "0000000000000009 4048400000000000"
                                                                             "0000000000000004 4022800000000000"));
    // Time 9 stays ahead of 4: unlike version 1, nothing is sorted.
    ASSERT_EQ(samples.size(), 2);
    EXPECT_EQ(samples[0], Measurement(9, 48.5));
    EXPECT_EQ(samples[1], Measurement(4, 9.25));
}

TEST(MeasurementBlob, Version3DropsOnlyConsecutiveRepeatsOfTheLastKeptTime)
{
    // Times 1, 1, 2, 2, 1 with values 1, 2, 3, 4, 5 as raw little-endian records.
    QVector<Measurement> const samples = SqliteStore::parseMeasurements(blob("5A783458 00000003 00000005"
                                                                             "0100000000000000 000000000000F03F"
                                                                             "0100000000000000 0000000000000040"
                                                                             "0200000000000000 0000000000000840"
                                                                             "0200000000000000 0000000000001040"
                                                                             "0100000000000000 0000000000001440"));
    // The second samples at times 1 and 2 are dropped and their first values 1 and 3 kept. The
    // final time 1 stays because it is compared with the last kept time, 2, and not with all
    // earlier ones. Version 4 drops nothing.
    ASSERT_EQ(samples.size(), 3);
    EXPECT_EQ(samples[0], Measurement(1, 1.0));
    EXPECT_EQ(samples[1], Measurement(2, 3.0));
    EXPECT_EQ(samples[2], Measurement(1, 5.0));
}

TEST(MeasurementBlob, SilentAndCriticalFailures)
{
    // Silent: NULL, zero length, a wrong magic, an unknown version, a version-1 map cut short.
    expectEmptySeries(QVariant(), {});
    // A typed but null byte array must be treated like a QVariant that has no type at all.
    expectEmptySeries(QVariant(QVariant::ByteArray), {});
    expectEmptySeries(QVariant(QByteArray("")), {});
    // The magic is off by one in its last digit, so the full word has to be compared.
    expectEmptySeries(blob("5A783459 00000004 00000000"), {});
    expectEmptySeries(blob("5A783458 00000005 00000000"), {});
    expectEmptySeries(blob("5A783458 00000000 00000000"), {});
    // One of the two announced entries is complete, yet it is not returned: a damaged map gives
    // nothing rather than a part.
    expectEmptySeries(blob("5A783458 00000001 00000002 0000000000000005 3FE0000000000000"), {});

    // Critical: a short header, a count that the bytes cannot hold, a short record.
    struct Case
    {
        char const* name;
        char const* digits;
    };
    // In the case with two pairs for a count of 3, both pairs are readable and still discarded.
    // The version 4 record has 15 of its 16 bytes, and the negative counts are -1 and the smallest
    // 32-bit number.
    Case const cases[] = {
        {"three bytes", "5A7834"},
        {"no version", "5A783458"},
        {"no count", "5A783458 00000004"},
        {"v2 count 3 with two pairs",
            "5A783458 00000002 00000003"
            "0000000000000001 3FF0000000000000 0000000000000002 4000000000000000"},
        {"v4 record cut short", "5A783458 00000004 00000001 0100000000000000 000000000000F0"},
        {"v4 negative count", "5A783458 00000004 FFFFFFFF"},
        {"v3 negative count", "5A783458 00000003 80000000"},
    };
    for (Case const& c : cases) {
        // Adds the case name to a failure message, which would otherwise point at the shared
        // helper for all cases.
        SCOPED_TRACE(c.name);
        expectEmptySeries(blob(c.digits), {MEASUREMENTS_ERROR});
    }
}

TEST(MeasurementBlob, HugeCountsAllocateNothing)
{
    // A count of 0x7FFFFFFF would ask for 32 GiB of samples; under the address sanitizer such an
    // allocation aborts the program, so passing shows that nothing was sized from the count.
    for (char const* digits : {"5A783458 00000004 7FFFFFFF 0100000000000000 000000000000F03F",
             "5A783458 00000003 7FFFFFFF 0100000000000000 000000000000F03F",
             "5A783458 00000002 7FFFFFFF 0000000000000001 3FF0000000000000"}) {
        SCOPED_TRACE(digits);
        // The size has to be worked out in 64 bits. In 32 bits, 0x7FFFFFFF * 16 wraps around to
        // -16, which is below any number of bytes left and would let the count through.
        expectEmptySeries(blob(digits), {MEASUREMENTS_ERROR});
    }
    // A version-1 map is a container: its excessive count reads as an empty map, silently.
    expectEmptySeries(blob("5A783458 00000001 7FFFFFFF 0000000000000001 3FF0000000000000"), {});
    // The word that is a critical negative count in version 4 is silent in a version 1 map, even
    // with no entry behind it.
    expectEmptySeries(blob("5A783458 00000001 FFFFFFFF"), {});
}

TEST(MeasurementBlob, BytesAfterTheLastSampleAreIgnored)
{
    // The count decides where reading stops: 12 + 16 = 28 bytes are used, and the last four are
    // left over without a message.
    QVector<Measurement> const samples
        = SqliteStore::parseMeasurements(blob("5A783458 00000004 00000001 0200000000000000 000000000000F03F DEADBEEF"));
    ASSERT_EQ(samples.size(), 1);
    EXPECT_EQ(samples[0], Measurement(2, 1.0));
}

TEST(MeasurementBlob, SeriesOfSeveralMegabytesKeepEveryByte)
{
    // 300,000 samples (4.8 MB): blob and series are large enough to be given huge pages.
    int const count = 300000;
    QVector<Measurement> series;
    series.reserve(count);
    // Times and values differ for every i, so a swapped or repeated block would show. The cast
    // comes before the multiplication because the times reach about 3 * 10^11, beyond 32 bits.
    for (int i = 0; i < count; ++i)
        series.append(Measurement(qint64(i) * 1000003 - 7, i * -0.375 + 1e-9 * i));

    QByteArray const written = SqliteStore::formatMeasurements(series).toByteArray();
    ASSERT_EQ(written.size(), 12 + count * 16);
    // 0x000493E0 is 300,000.
    EXPECT_EQ(written.left(12), hex("5A783458 00000004 000493E0"));
    EXPECT_EQ(std::memcmp(written.constData() + 12, series.constData(), size_t(count) * 16), 0);

    QVector<Measurement> const read = SqliteStore::parseMeasurements(QVariant(written));
    ASSERT_EQ(read.size(), count);
    // Compared as raw bytes, which also catches a change in the last bit of a value.
    EXPECT_EQ(std::memcmp(read.constData(), series.constData(), size_t(count) * 16), 0);
}

// Split times ---------------------------------------------------------------------------------

TEST(SplitTimesBlob, WritesEmptySectorsButNoNegativeTimes)
{
    // The -1 is dropped before the count is written, so the header says 3 for four given times. A
    // 0 is a real, empty sector and has to stay, or the sectors after it would move up.
    EXPECT_EQ(SqliteStore::formatSplitTimes({-1, 0, 5, 7}).toByteArray(),
        hex("5A758117 00000002 00000003 0000000000000000 0000000000000005 0000000000000007"));
    EXPECT_EQ(SqliteStore::formatSplitTimes({0, 0, 9}).toByteArray(),
        hex("5A758117 00000002 00000003 0000000000000000 0000000000000000 0000000000000009"));
    EXPECT_EQ(SqliteStore::formatSplitTimes({}).toByteArray(), hex("5A758117 00000002 00000000"));
}

TEST(SplitTimesBlob, ReadsBothVersions)
{
    MessageCatcher catcher;
    // The stored times are 0, 4, -2 and 9. Version 1 drops zero along with negative times, while
    // version 2 below keeps the zero.
    EXPECT_EQ(SqliteStore::parseSplitTimes(blob(
                  "5A758117 00000001 00000004 0000000000000000 0000000000000004 FFFFFFFFFFFFFFFE 0000000000000009")),
        (QList<qint64>{4, 9}));
    EXPECT_EQ(SqliteStore::parseSplitTimes(blob("5A758117 00000002 00000002 0000000000000000 0000000000000004")),
        (QList<qint64>{0, 4}));

    // Damaged blobs read as empty without a word.
    for (char const* digits : {"", "5A7581", "5A758117", "5A758118 00000002 00000000", "5A758117 00000003 00000000",
             "5A758117 00000002 00000002 0000000000000005", "5A758117 00000002 7FFFFFFF 0000000000000005"}) {
        SCOPED_TRACE(digits);
        EXPECT_TRUE(SqliteStore::parseSplitTimes(blob(digits)).isEmpty());
    }
    EXPECT_TRUE(SqliteStore::parseSplitTimes(QVariant()).isEmpty());
    // The catcher was created at the top of the test, so this also covers the two good blobs.
    EXPECT_TRUE(catcher.messages().isEmpty());
}

// Setup ---------------------------------------------------------------------------------------

TEST(SetupBlob, WritesGreatestKeyFirstAndReadsBack)
{
    QMap<QString, QString> const setup{
        {QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}};
    // A text is its length in bytes followed by big-endian UTF-16, so "b" is 00000002 0062. The
    // map iterates upwards, but b is stored before a.
    QByteArray const stored = hex("5A753788 00000001 00000002"
                                  "00000002 0062 00000002 0032"
                                  "00000002 0061 00000002 0031");
    EXPECT_EQ(SqliteStore::formatSetup(setup).toByteArray(), stored);
    // The stored order is lost again on reading, as the map sorts its keys.
    EXPECT_EQ(SqliteStore::parseSetup(QVariant(stored)), setup);
    EXPECT_EQ(SqliteStore::formatSetup({}).toByteArray(), hex("5A753788 00000001 00000000"));
}

TEST(SetupBlob, NullStringsAndDamagedBlobs)
{
    // A null value text (0xFFFFFFFF) reads as a null string.
    QMap<QString, QString> const read
        = SqliteStore::parseSetup(blob("5A753788 00000001 00000001 00000002 0078 FFFFFFFF"));
    ASSERT_EQ(read.size(), 1);
    // The default "unset" would come back if the key were absent, so a null result proves that x
    // is there with a null value.
    EXPECT_TRUE(read.value(QStringLiteral("x"), QStringLiteral("unset")).isNull());

    MessageCatcher catcher;
    // After the header errors come an entry without its value, a count far beyond the data, a text
    // length of nearly 2 GiB and an odd length of 3, which cannot be whole UTF-16 units. Where a
    // good entry precedes the damage, it is discarded too.
    for (char const* digits :
        {"", "5A7537", "5A753789 00000001 00000000", "5A753788 00000002 00000000", "5A753788 00000001",
            "5A753788 00000001 00000001 00000002 0062", "5A753788 00000001 7FFFFFFF 00000002 0062 00000002 0032",
            "5A753788 00000001 00000001 7FFFFFFE 0062 00000002 0032",
            "5A753788 00000001 00000001 00000003 006200 00000002 0032"}) {
        SCOPED_TRACE(digits);
        EXPECT_TRUE(SqliteStore::parseSetup(blob(digits)).isEmpty());
    }
    EXPECT_TRUE(catcher.messages().isEmpty());
}

// Location list -------------------------------------------------------------------------------

TEST(LocationListBlob, WrittenLayoutAndSkippedWords)
{
    // A record takes 20 bytes: two 16-bit words, then latitude and longitude as big-endian
    // doubles.
    EXPECT_EQ(SqliteStore::formatLocationList({Location2D(1.5, -2.25)}).toByteArray(),
        hex("5A710847 00000001 00000001 102D 0001 3FF8000000000000 C002000000000000"));
    EXPECT_EQ(SqliteStore::formatLocationList({}).toByteArray(), hex("5A710847 00000001 00000000"));

    // Any two leading words are skipped.
    LocationList const read
        = SqliteStore::parseLocationList(blob("5A710847 00000001 00000002 1234 5678 3FF8000000000000 C002000000000000"
                                              "FFFF 0000 4048400000000000 4022800000000000"));
    EXPECT_EQ(read, (LocationList{Location2D(1.5, -2.25), Location2D(48.5, 9.25)}));
}

TEST(LocationListBlob, LongListReadsEveryRecord)
{
    // 1,001 points built field by field: an odd count, so no record is left to a loop's tail.
    // The reader skips any two leading words; the writer writes those a position writes.
    int const count = 1001;
    // The same points are built in two forms. The stored form alternates the leading words to show
    // that the reader ignores them, and the canonical form has the words the writer uses.
    LocationList points;
    QByteArray stored = hex("5A710847 00000001 000003E9");
    QByteArray canonical = stored;
    for (int i = 0; i < count; ++i) {
        // Latitude runs from -89.5 to 81.5 and longitude from 179.25 to -178.65, so all points
        // stay within the valid degrees.
        Location2D const point(-89.5 + i * 0.171, 179.25 - i * 0.3579);
        points.append(point);
        QByteArray fields;
        for (double field : {point.latitude, point.longitude}) {
            quint64 bits;
            // Copies the bit pattern of the double into an integer, which can be shifted without
            // breaking the aliasing rules.
            std::memcpy(&bits, &field, sizeof bits);
            // Takes the top byte first, which gives big-endian order on any machine and does not
            // depend on the code under test.
            for (int shift = 56; shift >= 0; shift -= 8)
                fields += char(bits >> shift);
        }
        stored += hex(i % 2 ? "102D 0001" : "ABCD EF01") + fields;
        canonical += hex("102D 0001") + fields;
    }
    EXPECT_EQ(SqliteStore::parseLocationList(QVariant(stored)), points);
    EXPECT_EQ(SqliteStore::formatLocationList(points).toByteArray(), canonical);

    // One byte short of the last record: empty, silently.
    MessageCatcher catcher;
    // The blob is 12 + 1001 * 20 = 20,032 bytes long. Without the last one, 1000 records are still
    // whole, yet none of them is returned.
    EXPECT_TRUE(SqliteStore::parseLocationList(QVariant(stored.left(stored.size() - 1))).isEmpty());
    EXPECT_TRUE(catcher.messages().isEmpty());
}

TEST(LocationListBlob, DamagedBlobs)
{
    {
        // Each block has its own catcher, as damage to the length must be silent while a wrong
        // magic or version is reported.
        MessageCatcher catcher;
        // Fewer than 9 bytes, a count beyond the points present, a huge count, a cut count.
        for (char const* digits :
            {"", "5A710847 00000001", "5A710847 00000001 00000002 102D 0001 3FF8000000000000 C002000000000000",
                "5A710847 00000001 7FFFFFFF 102D 0001 3FF8000000000000 C002000000000000", "5A710847 00000001 0000"}) {
            SCOPED_TRACE(digits);
            EXPECT_TRUE(SqliteStore::parseLocationList(blob(digits)).isEmpty());
        }
        EXPECT_TRUE(SqliteStore::parseLocationList(QVariant()).isEmpty());
        EXPECT_TRUE(catcher.messages().isEmpty());
    }
    {
        MessageCatcher catcher;
        // The magic appears in decimal in the warning: 0x12345678 is 305419896, and the expected
        // 0x5A710847 is 1517357127.
        EXPECT_TRUE(SqliteStore::parseLocationList(blob("12345678 00000001 00000000")).isEmpty());
        EXPECT_TRUE(SqliteStore::parseLocationList(blob("5A710847 00000002 00000000")).isEmpty());
        EXPECT_EQ(catcher.texts(QtWarningMsg),
            (QStringList{QStringLiteral("Bad location list magic during parsing: 305419896. Expected: 1517357127"),
                QStringLiteral("Bad location list version during parsing: 2")}));
    }
}

// Double list ---------------------------------------------------------------------------------

TEST(DoubleListBlob, LayoutAndDamagedBlobs)
{
    // The 12-byte header is followed by bare big-endian doubles, with no extra words between them
    // as in the location list.
    QByteArray const stored = hex("5A716393 00000001 00000002 3FF8000000000000 C002000000000000");
    EXPECT_EQ(SqliteStore::formatDoubleList({1.5, -2.25}).toByteArray(), stored);
    EXPECT_EQ(SqliteStore::parseDoubleList(QVariant(stored)), (QList<double>{1.5, -2.25}));

    {
        MessageCatcher catcher;
        // A wrong magic or version is silent here, in contrast to the location list. The last blob
        // has 8 bytes and lacks its count, which is silent as well.
        for (char const* digits : {"", "5A716394 00000001 00000000", "5A716393 00000002 00000000",
                 "5A716393 00000001 00000002 3FF8000000000000", "5A716393 00000001 7FFFFFFF 3FF8000000000000",
                 "5A716393 00000001"}) {
            SCOPED_TRACE(digits);
            EXPECT_TRUE(SqliteStore::parseDoubleList(blob(digits)).isEmpty());
        }
        EXPECT_TRUE(catcher.messages().isEmpty());
    }
    {
        MessageCatcher catcher;
        // Seven bytes, too short for magic and version, are the case that is reported.
        EXPECT_TRUE(SqliteStore::parseDoubleList(blob("5A716393 000000")).isEmpty());
        EXPECT_EQ(catcher.texts(QtWarningMsg),
            QStringList{QStringLiteral("Could not parse list of doubles from SQL. Returning empty.")});
    }
}

// Pair of doubles -----------------------------------------------------------------------------

TEST(PairOfDoublesBlob, LayoutShortBlobsAndLocations)
{
    QByteArray const stored = hex("4048400000000000 4022800000000000");
    // Sixteen bytes without magic, version or count, so a reader has nothing but the length to
    // judge the blob by.
    EXPECT_EQ(SqliteStore::formatPairOfDoubles(qMakePair(48.5, 9.25)).toByteArray(), stored);
    // A location uses the same layout, latitude first, so the two kinds of blob can be read by
    // either parser.
    EXPECT_EQ(SqliteStore::formatLocation2D(Location2D(48.5, 9.25)).toByteArray(), stored);
    // Three extra bytes behind the pair are ignored.
    EXPECT_EQ(SqliteStore::parsePairOfDoubles(QVariant(stored + "xyz")), qMakePair(48.5, 9.25));
    EXPECT_EQ(SqliteStore::parseLocation2D(QVariant(stored)), Location2D(48.5, 9.25));

    MessageCatcher catcher;
    // One byte short of a pair: the first double is complete, but both come back as NaN.
    QVariant const fifteen = QVariant(stored.left(15));
    for (QVariant const& value : {fifteen, QVariant(), QVariant(QByteArray())}) {
        QPair<double, double> const pair = SqliteStore::parsePairOfDoubles(value);
        EXPECT_TRUE(qIsNaN(pair.first));
        EXPECT_TRUE(qIsNaN(pair.second));
        // The two parsers report missing data differently, NaN for the pair and (0, 0) for the
        // location, so a caller cannot tell a missing location from a stored (0, 0).
        EXPECT_EQ(SqliteStore::parseLocation2D(value), Location2D(0, 0));
    }
    // One NaN is enough for a location to read as (0, 0).
    EXPECT_EQ(SqliteStore::parseLocation2D(blob("7FF8000000000000 4022800000000000")), Location2D(0, 0));
    EXPECT_TRUE(catcher.messages().isEmpty());
}

// Track receiver info and split source --------------------------------------------------------

namespace {

// Split source version 2: type 7; receiver info 2 (GPS) and 1 (magnet), empty nested lists,
// IR delay 5, loop delay 6, three magnets with delay 4.
char const* const SPLIT_SOURCE_V2 = "5A71D32F 00000002 00000007 00000048"
                                    "5A72C430 00000001 00000002 00000001"
                                    "0000000C 5A716393 00000001 00000000"
                                    "0000000C 5A710847 00000001 00000000"
                                    "0000000000000005 0000000000000006 00000003 00000004";

} // namespace

TEST(SplitSourceBlob, HandWrittenVersion2)
{
    // The two split point lists are not set and keep their default, matching the empty nested
    // lists of the blob.
    SplitSource expected;
    expected.type = 7;
    expected.info.startFinishReceiver = TrackReceiver::GPS;
    expected.info.splitReceiver = TrackReceiver::MAGNET;
    expected.info.irDelayTime = 5;
    expected.info.loopDelayTime = 6;
    expected.info.magnetCount = 3;
    expected.info.magnetDelay = 4;
    EXPECT_EQ(SqliteStore::parseSplitSource(blob(SPLIT_SOURCE_V2)), expected);
    // The length word 0x48 is the 72 bytes of receiver info behind it: 16 for magic, version and
    // receivers, 32 for two nested lists with their lengths, 16 for the delays and 8 for the
    // magnet numbers.
    EXPECT_EQ(SqliteStore::formatSplitSource(expected).toByteArray(), hex(SPLIT_SOURCE_V2));
}

TEST(SplitSourceBlob, RoundTripsEveryField)
{
    SplitSource source;
    source.type = 3;
    // The two receivers differ, as do the other fields, so fields read in a wrong order would not
    // go unnoticed.
    source.info.startFinishReceiver = TrackReceiver::IR;
    source.info.splitReceiver = TrackReceiver::LOOP;
    source.info.distanceSplitPoints = {120.5, 880.25};
    source.info.splitPoints = {Location2D(48.1, 11.5), Location2D(-33.9, 151.2)};
    // Too large for 32 bits, and the next delay is negative, so both must be stored as signed
    // 64-bit numbers.
    source.info.irDelayTime = 1234567890123LL;
    source.info.loopDelayTime = -42;
    source.info.magnetCount = 2;
    source.info.magnetDelay = 17;
    EXPECT_EQ(SqliteStore::parseSplitSource(SqliteStore::formatSplitSource(source)), source);
    // Receiver info can also be stored on its own, without the split source around it.
    EXPECT_EQ(SqliteStore::parseTrackReceiverInfo(SqliteStore::formatTrackReceiverInfo(source.info)), source.info);
}

TEST(SplitSourceBlob, DefaultsAndErrors)
{
    SplitSourceV1 old;
    old.type = 1;
    // The argument type selects the layout: a SplitSourceV1 is written as type and location list,
    // without receiver info. The parser answers such a version 1 blob with a default SplitSource.
    QVariant const version1 = SqliteStore::formatSplitSource(old);
    EXPECT_EQ(version1.toByteArray(), hex("5A71D32F 00000001 00000001 0000000C 5A710847 00000001 00000000"));
    EXPECT_EQ(SqliteStore::parseSplitSource(version1), SplitSource());
    EXPECT_EQ(SqliteStore::parseSplitSource(QVariant()), SplitSource());
    // The magic is checked first, so the blob gives defaults although it also ends too early,
    // which would otherwise throw.
    EXPECT_EQ(SqliteStore::parseSplitSource(blob("5A71D330 00000002 00000007")), SplitSource());
    EXPECT_EQ(SqliteStore::parseTrackReceiverInfo(QVariant()), TrackReceiverInfo());
    // An unknown version likewise gives defaults before the missing fields are noticed.
    EXPECT_EQ(SqliteStore::parseTrackReceiverInfo(blob("5A72C430 00000002")), TrackReceiverInfo());

    // Short reads reach the caller: cut after the type, a short magic, a cut receiver info.
    for (char const* digits : {"5A71D32F 00000002 00000007", "5A71", "5A71D32F 00000002 00000007 00000048 5A72C430"}) {
        SCOPED_TRACE(digits);
        // Unlike the list parsers, which turn damage into an empty list, this one lets the
        // exception through, so callers have to be ready for it.
        EXPECT_THROW(SqliteStore::parseSplitSource(blob(digits)), DataException);
    }
    // The start and finish receiver is present, but the data ends before the split receiver.
    EXPECT_THROW(SqliteStore::parseTrackReceiverInfo(blob("5A72C430 00000001 00000002")), DataException);
    // A nested array whose length runs past the blob throws instead of allocating.
    EXPECT_THROW(SqliteStore::parseSplitSource(blob("5A71D32F 00000002 00000007 7FFFFFFF 5A72C430")), DataException);
}

TEST(SplitSourceBlob, BadNestedListsReadAsEmpty)
{
    // The receiver info of SPLIT_SOURCE_V2 with a nested double list of the wrong magic and a
    // nested location list that announces more points than it holds.
    SplitSource const read = SqliteStore::parseSplitSource(blob("5A71D32F 00000002 00000009 00000048"
                                                                "5A72C430 00000001 00000002 00000001"
                                                                "0000000C 5A716394 00000001 00000000"
                                                                "0000000C 5A710847 00000001 00000005"
                                                                "0000000000000005 0000000000000006 00000003 00000004"));
    // A nested list is read from its own byte array of 12 announced bytes, so its damage stays
    // inside and the outer reading goes on.
    EXPECT_EQ(read.type, 9);
    EXPECT_TRUE(read.info.distanceSplitPoints.isEmpty());
    EXPECT_TRUE(read.info.splitPoints.isEmpty());
    // The last field of the receiver info still reads 4, which shows that the position after both
    // bad lists was right.
    EXPECT_EQ(read.info.magnetDelay, 4);
}
