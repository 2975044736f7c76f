// The cloud's channel-data message: decoding hand-encoded messages as the service sends them,
// telling failures apart from empty series, the encoder's bytes and round trip, and the decoder
// thread's one result signal.

#include "HeapCount.h"
#include "QuorvaneData.pb.h"
#include "cloud/data/ChannelDataCodec.h"
#include "cloud/data/ProtobufParser.h"
#include "model/platform/AvailableMemory.h"
#include "store/codecs/SqliteBlobCodecs.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>


namespace {

QByteArray hex(char const* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Speed (sub-category 2004, varint D4 0F), msSinceEpoch 1, then:
//   time 1000 (E8 07), value 1.5
//   time -5 (ten-byte varint), value 2.0          -> dropped
//   time 0 (absent), value 3.0                    -> kept at 0
//   an unknown top-level field 4 (varint 7)       -> skipped
//   time 1000 again, value -1.0                   -> kept, after the others
char const* const SPEED_MESSAGE = "08D40F"
                                  "1001"
                                  "1A0C" "08E807" "11000000000000F83F"
                                  "1A14" "08FBFFFFFFFFFFFFFFFF01" "110000000000000040"
                                  "1A09" "110000000000000840"
                                  "2007"
                                  "1A0C" "08E807" "11000000000000F0BF";

TEST(ChannelDataDecode, ServiceMessageKeepsOrderAndDuplicatesAndDropsNegativeTimes)
{
    ChannelDataCodec::Decoded const decoded = ChannelDataCodec::decode(hex(SPEED_MESSAGE), Channel::TYPE_SPEED);
    ASSERT_TRUE(decoded.ok) << decoded.error.toStdString();
    EXPECT_TRUE(decoded.error.isEmpty());
    QVector<Measurement> const expected{{1000, 1.5}, {0, 3.0}, {1000, -1.0}};
    EXPECT_EQ(decoded.measurements, expected);
    EXPECT_EQ(ProtobufParser::protobufToMeasurements(hex(SPEED_MESSAGE), Channel::TYPE_SPEED), expected);
}

TEST(ChannelDataDecode, ValidMessageWithoutSamplesIsNoFailure)
{
    for (char const* bytes : {"08D40F", "08D40F10FFFFFFFFFF1F"}) {
        ChannelDataCodec::Decoded const decoded = ChannelDataCodec::decode(hex(bytes), Channel::TYPE_SPEED);
        EXPECT_TRUE(decoded.ok) << bytes;
        EXPECT_TRUE(decoded.measurements.isEmpty()) << bytes;
    }
}

TEST(ChannelDataDecode, FailuresAreReported)
{
    struct Case
    {
        char const* what;
        QByteArray bytes;
        Channel::Type type;
        char const* errorPart;
    };
    QByteArray const truncated = hex(SPEED_MESSAGE).left(12);
    Case const cases[] = {
        {"empty", QByteArray(), Channel::TYPE_SPEED, "empty"},
        {"garbage", hex("FFFFFF"), Channel::TYPE_SPEED, "could not be read"},
        {"cut inside a sample", truncated, Channel::TYPE_SPEED, "could not be read"},
        {"length beyond the end", hex("08D40F1A7F0801"), Channel::TYPE_SPEED, "could not be read"},
        {"other sub-category", hex(SPEED_MESSAGE), Channel::TYPE_RPM, "sub-category 2004, not 2015"},
        {"no sub-category", hex("1A0C08E80711000000000000F83F"), Channel::TYPE_SPEED, "sub-category 0, not 2004"},
        // Each empty entry would cost a sample of 16 bytes for its 2.
        {"a million empty samples", hex("08D40F") + hex("1A00").repeated(1000000), Channel::TYPE_SPEED,
            "declares 1000000 samples, more than its 2000003 bytes can hold"},
        {"four empty samples", hex("08D40F1A001A001A001A00"), Channel::TYPE_SPEED, "declares 4 samples, more than its 11 bytes"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ChannelDataCodec::Decoded const decoded = ChannelDataCodec::decode(c.bytes, c.type);
        EXPECT_FALSE(decoded.ok);
        EXPECT_TRUE(decoded.measurements.isEmpty());
        EXPECT_TRUE(decoded.error.contains(QLatin1String(c.errorPart))) << decoded.error.toStdString();
        EXPECT_TRUE(ProtobufParser::protobufToMeasurements(c.bytes, c.type).isEmpty());
    }
}

// The decoder reads the wire form itself; for every message protobuf's own parser reads, it
// must agree with it, and fail where it fails.
TEST(ChannelDataDecode, ReadsTheWireFormAsProtobufDoes)
{
    char const* const messages[] = {
        SPEED_MESSAGE,
        // the sub-category twice (the last counts), a sample's time twice
        "08011004" "08D40F" "1A06" "0801" "0802" "0803",
        // unknown fields of every wire type, at the top and inside a sample
        "08D40F" "2501020304" "290102030405060708" "32020102" "38FF01"
        "1A1D" "2501020304" "290102030405060708" "32020102" "0864" "11000000000000F03F",
        // known fields with another wire type are unknown ones
        "08D40F" "0D01020304" "1805" "1A09" "0D01020304" "1001" "0807",
        // time 0 in an empty entry, then samples of four bytes each, the smallest there are
        "08D40F" "1A00" "1A020801" "1A020802" "1A020803",
        // an int32 sub-category written sign-extended to ten bytes (-1)
        "08FFFFFFFFFFFFFFFFFF01",
        // failures: field number 0, a varint that never ends, one of eleven bytes, wire type 7,
        // a sample longer than the message, a fixed64 value cut short
        "0001", "08D4", "088080808080808080808001", "0F", "08D40F1A05080108", "08D40F1A051100000000",
    };
    for (char const* text : messages) {
        SCOPED_TRACE(text);
        QByteArray const bytes = hex(text);
        ChannelData reference;
        bool const parsed = reference.ParseFromArray(bytes.constData(), bytes.size());
        ChannelDataCodec::Decoded const decoded = ChannelDataCodec::decode(bytes, Channel::TYPE_SPEED);
        if (!parsed) {
            EXPECT_FALSE(decoded.ok);
            EXPECT_TRUE(decoded.error.contains(QLatin1String("could not be read"))) << decoded.error.toStdString();
            continue;
        }
        if (reference.subcategoryid() != Channel::getQuorvaneIdByType(Channel::TYPE_SPEED)) {
            EXPECT_FALSE(decoded.ok);
            EXPECT_TRUE(decoded.error.contains(QStringLiteral("sub-category %1,").arg(reference.subcategoryid())))
                << decoded.error.toStdString();
            continue;
        }
        ASSERT_TRUE(decoded.ok) << decoded.error.toStdString();
        QVector<Measurement> expected;
        for (ChannelData_Measurement const& entry : reference.measurements()) {
            if (entry.timeinns() >= 0)
                expected.append(Measurement(entry.timeinns(), entry.value()));
        }
        EXPECT_EQ(decoded.measurements, expected);
    }
}

TEST(ChannelDataEncode, WritesTheWireForm)
{
    QByteArray const bytes = ChannelDataCodec::measurementsToProtobuf(
        {{1000, 1.5}, {0, 3.0}}, Channel::TYPE_SPEED, QDateTime::fromMSecsSinceEpoch(1, Qt::UTC));
    EXPECT_EQ(bytes.toHex().toUpper(), QByteArray("08D40F"
                                                  "1001"
                                                  "1A0C08E80711000000000000F83F"
                                                  "1A09110000000000000840"));
    // A type without a sub-category writes nothing.
    EXPECT_TRUE(ChannelDataCodec::measurementsToProtobuf({{1000, 1.5}}, Channel::TYPE_NONE, QDateTime::currentDateTime())
                    .isEmpty());
}

// The encoder writes the wire form itself: byte for byte what the generated message writes, for
// every sub-category and the samples and start times at the edges of their encodings.
TEST(ChannelDataEncode, SameBytesAsTheGeneratedMessage)
{
    double const nan = std::nan("");
    qint64 const maxTime = std::numeric_limits<qint64>::max();
    qint64 const minTime = std::numeric_limits<qint64>::min();
    QVector<Measurement> longSeries;
    for (int i = 0; i < 5000; ++i)
        longSeries.append(Measurement(qint64(i) * 100000000, 50.0 * std::sin(i * 0.01) + (i % 7 == 0 ? 0.0 : i)));
    QVector<QVector<Measurement>> const series{
        {},
        {{0, 0.0}},
        {{0, -0.0}, {0, nan}, {-1, 0.0}, {1, -1.0}},
        {{127, 1.0}, {128, 2.0}, {16383, 3.0}, {16384, 4.0}, {maxTime, 1e300}, {minTime, -1e-300}},
        {{1000, std::numeric_limits<double>::infinity()}, {2000, std::numeric_limits<double>::denorm_min()}},
        longSeries,
    };
    QList<QDateTime> const starts{QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), QDateTime::fromMSecsSinceEpoch(1, Qt::UTC),
        QDateTime::fromMSecsSinceEpoch(-86400000LL, Qt::UTC), QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC)};
    int typesChecked = 0;
    for (int t = 0; t < Channel::TYPE_COUNT; ++t) {
        auto const type = static_cast<Channel::Type>(t);
        int const subCategory = Channel::getQuorvaneIdByType(type);
        if (subCategory == 2000)
            continue;
        ++typesChecked;
        for (QDateTime const& start : starts) {
            for (int s = 0; s < series.size(); ++s) {
                // The long series for one type and start is enough.
                if (s == series.size() - 1 && (typesChecked > 1 || start != starts.last()))
                    continue;
                ChannelData reference;
                reference.set_subcategoryid(subCategory);
                reference.set_mssinceepoch(start.toMSecsSinceEpoch());
                for (Measurement const& sample : series.at(s)) {
                    ChannelData_Measurement* const entry = reference.add_measurements();
                    entry->set_timeinns(sample.time);
                    entry->set_value(sample.value);
                }
                std::string const expected = reference.SerializeAsString();
                QByteArray const bytes = ChannelDataCodec::measurementsToProtobuf(series.at(s), type, start);
                ASSERT_EQ(bytes.toHex().toStdString(), QByteArray::fromStdString(expected).toHex().toStdString())
                    << "type " << t << ", series " << s << ", start " << start.toMSecsSinceEpoch();
            }
        }
    }
    EXPECT_GT(typesChecked, 10);
}

TEST(ChannelDataEncode, RoundTrip)
{
    double const nan = std::nan("");
    QVector<Measurement> const series{{-5, 1.0}, {0, -0.0}, {7, nan}, {7, 2.5}, {1000000000000LL, -3.25},
        {std::numeric_limits<qint64>::max(), 1e300}};
    for (QDateTime const& start :
        {QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC)}) {
        QByteArray const bytes = ChannelDataCodec::measurementsToProtobuf(series, Channel::TYPE_RPM, start);
        ChannelDataCodec::Decoded const decoded = ChannelDataCodec::decode(bytes, Channel::TYPE_RPM);
        ASSERT_TRUE(decoded.ok);
        ASSERT_EQ(decoded.measurements.size(), series.size() - 1);
        for (int i = 0; i < decoded.measurements.size(); ++i) {
            Measurement const& in = series.at(i + 1);
            Measurement const& out = decoded.measurements.at(i);
            EXPECT_EQ(out.time, in.time) << i;
            // Bit for bit: NaN stays NaN, and the runtime writes -0.0, which comes back negative.
            EXPECT_EQ(std::memcmp(&out.value, &in.value, sizeof(double)), 0) << i;
        }
        EXPECT_TRUE(std::signbit(decoded.measurements.at(0).value));
    }
}

// What one decoder thread sent, and on which threads.
struct Outcome
{
    int ready = 0;
    int failed = 0;
    int encodings = 0;
    QVector<Measurement> measurements;
    QByteArray encoded;
    int count = 0;
    QString error;
    QThread* emittingThread = nullptr;
    QThread* receivingThread = nullptr;
};

Outcome runParser(QByteArray const& bytes, Channel::Type type, ProtobufParser::Output output = ProtobufParser::SAMPLES)
{
    qRegisterMetaType<QVector<Measurement>>("QVector<Measurement>");
    Outcome outcome;
    QObject receiver;
    auto* const parser = new ProtobufParser(bytes, type, nullptr, output);
    QObject::connect(parser, &ProtobufParser::measurementsReady, parser,
        [&](QVector<Measurement> const&) { outcome.emittingThread = QThread::currentThread(); }, Qt::DirectConnection);
    QObject::connect(parser, &ProtobufParser::decodingFailed, parser,
        [&](QString const&) { outcome.emittingThread = QThread::currentThread(); }, Qt::DirectConnection);
    QObject::connect(parser, &ProtobufParser::measurementsReady, &receiver,
        [&](QVector<Measurement> const& measurements) {
            ++outcome.ready;
            outcome.measurements = measurements;
            outcome.receivingThread = QThread::currentThread();
        },
        Qt::QueuedConnection);
    QObject::connect(parser, &ProtobufParser::encodingReady, parser,
        [&](QByteArray const&, int) { outcome.emittingThread = QThread::currentThread(); }, Qt::DirectConnection);
    QObject::connect(parser, &ProtobufParser::encodingReady, &receiver,
        [&](QByteArray const& encoded, int count) {
            ++outcome.encodings;
            outcome.encoded = encoded;
            outcome.count = count;
            outcome.receivingThread = QThread::currentThread();
        },
        Qt::QueuedConnection);
    QObject::connect(parser, &ProtobufParser::decodingFailed, &receiver,
        [&](QString const& error) {
            ++outcome.failed;
            outcome.error = error;
            outcome.receivingThread = QThread::currentThread();
        },
        Qt::QueuedConnection);
    parser->start();
    EXPECT_TRUE(parser->wait(30000));
    // Nothing arrives before the receiver's thread turns to its events.
    EXPECT_EQ(outcome.ready + outcome.failed + outcome.encodings, 0);
    QCoreApplication::sendPostedEvents();
    delete parser;
    return outcome;
}

TEST(ProtobufParser, EmitsExactlyOneResultFromItsOwnThread)
{
    struct Case
    {
        char const* what;
        QByteArray bytes;
        Channel::Type type;
        int ready;
        int samples;
    };
    Case const cases[] = {
        {"samples", hex(SPEED_MESSAGE), Channel::TYPE_SPEED, 1, 3},
        {"valid without samples", hex("08D40F"), Channel::TYPE_SPEED, 1, 0},
        {"empty input", QByteArray(), Channel::TYPE_SPEED, 0, 0},
        {"garbage", hex("FFFFFF"), Channel::TYPE_SPEED, 0, 0},
        {"other sub-category", hex(SPEED_MESSAGE), Channel::TYPE_RPM, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome const outcome = runParser(c.bytes, c.type);
        EXPECT_EQ(outcome.ready, c.ready);
        EXPECT_EQ(outcome.failed, 1 - c.ready);
        EXPECT_EQ(outcome.measurements.size(), c.samples);
        EXPECT_EQ(outcome.error.isEmpty(), c.ready == 1);
        EXPECT_NE(outcome.emittingThread, nullptr);
        EXPECT_NE(outcome.emittingThread, QThread::currentThread());
        EXPECT_EQ(outcome.receivingThread, QThread::currentThread());
    }
}

// Asked for the stored encoding, the parser hands a series in strictly ascending time as a data
// row's blob: big-endian magic, version and count, then the samples as they lie in memory.
TEST(ProtobufParser, HandsAnAscendingSeriesAsTheRowEncoding)
{
    // Speed: time 1000 value 1.5, time 2000 value 2.0.
    QByteArray const ascending = hex("08D40F" "1A0C" "08E807" "11000000000000F83F" "1A0C" "08D00F" "110000000000000040");
    Outcome const stored = runParser(ascending, Channel::TYPE_SPEED, ProtobufParser::STORED_ENCODING);
    EXPECT_EQ(stored.encodings, 1);
    EXPECT_EQ(stored.ready + stored.failed, 0);
    EXPECT_NE(stored.emittingThread, QThread::currentThread());
    EXPECT_EQ(stored.count, 2);
    // Magic, version 4, count 2; then each sample's time and value, little-endian.
    QByteArray const expected = hex("5A783458" "00000004" "00000002"
                                    "E803000000000000" "000000000000F83F"
                                    "D007000000000000" "0000000000000040");
    EXPECT_EQ(stored.encoded.toHex(), expected.toHex());
    EXPECT_EQ(SqliteBlobCodecs::parseMeasurements(QVariant(stored.encoded)),
        (QVector<Measurement>{{1000, 1.5}, {2000, 2.0}}));

    // Any other series with samples comes in the row's order too: sorted by time, and of equal
    // times only the one of least value (as SqliteData keeps a series). A series without samples
    // comes as such, a failure as a failure.
    struct Case
    {
        char const* what;
        QByteArray bytes;
        int ready;
        int failed;
        QByteArray encoded;
    };
    Case const cases[] = {
        // (1000, 1.5), (0, 3.0), (1000, -1.0): the later 1000 has the lesser value.
        {"out of order, a time repeated", hex(SPEED_MESSAGE), 0, 0,
            hex("5A783458" "00000004" "00000002"
                "0000000000000000" "0000000000000840"
                "E803000000000000" "000000000000F0BF")},
        {"one time twice", hex("08D40F" "1A03" "08E807" "1A03" "08E807"), 0, 0,
            hex("5A783458" "00000004" "00000001" "E803000000000000" "0000000000000000")},
        // Times 3, 1, 2; a negative time among them is dropped.
        {"descending with a negative time", hex("08D40F" "1A02" "0803" "1A0B" "08FFFFFFFFFFFFFFFFFF01" "1A02" "0801" "1A0B" "0802" "110000000000001040"), 0, 0,
            hex("5A783458" "00000004" "00000003"
                "0100000000000000" "0000000000000000"
                "0200000000000000" "0000000000001040"
                "0300000000000000" "0000000000000000")},
        // Time 1000 with NaN, 2.0, then 1.0: a NaN value orders after every number.
        {"one time with a NaN value", hex("08D40F" "1A0C" "08E807" "11000000000000F87F" "1A0C" "08E807" "110000000000000040"
                                          "1A0C" "08E807" "11000000000000F03F"), 0, 0,
            hex("5A783458" "00000004" "00000001" "E803000000000000" "000000000000F03F")},
        {"valid without samples", hex("08D40F"), 1, 0, QByteArray()},
        {"only negative times", hex("08D40F" "1A0B" "08FFFFFFFFFFFFFFFFFF01"), 1, 0, QByteArray()},
        {"garbage", hex("FFFFFF"), 0, 1, QByteArray()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome const outcome = runParser(c.bytes, Channel::TYPE_SPEED, ProtobufParser::STORED_ENCODING);
        EXPECT_EQ(outcome.encodings, c.encoded.isEmpty() ? 0 : 1);
        EXPECT_EQ(outcome.ready, c.ready);
        EXPECT_EQ(outcome.failed, c.failed);
        EXPECT_TRUE(outcome.measurements.isEmpty());
        EXPECT_EQ(outcome.encoded.toHex(), c.encoded.toHex());
        if (!c.encoded.isEmpty()) {
            EXPECT_EQ(outcome.count, SqliteBlobCodecs::parseMeasurements(QVariant(c.encoded)).size());
        }
    }

    // Time 0 (an empty entry), a negative time between ascending ones (dropped, so the rest
    // still ascends), a value of -0.0, the largest time: the row's encoding of the samples kept.
    Outcome const dropped = runParser(hex("08D40F" "1A00"
                                          "1A0B" "08FFFFFFFFFFFFFFFFFF01"
                                          "1A0B" "0801" "110000000000000080"
                                          "1A0A" "08FFFFFFFFFFFFFFFF7F"),
        Channel::TYPE_SPEED, ProtobufParser::STORED_ENCODING);
    EXPECT_EQ(dropped.encodings, 1);
    EXPECT_EQ(dropped.count, 3);
    EXPECT_EQ(dropped.encoded.toHex(),
        SqliteBlobCodecs::formatMeasurements({{0, 0.0}, {1, -0.0}, {std::numeric_limits<qint64>::max(), 0.0}})
            .toByteArray()
            .toHex());
}

// A message whose samples its bytes hold, but whose series the memory there is would not, is a
// failed decode for want of memory, in every form of the decoder, before the series is made; so
// is a message in parts that the memory would not hold put together. With the memory there, the
// same message decodes.
TEST(ChannelDataDecode, ASeriesBeyondTheMemoryThereIsIsAFailedDecode)
{
    constexpr int COUNT = 1000;
    QVector<Measurement> series;
    for (int i = 0; i < COUNT; ++i)
        series.append(Measurement(i * 1000, double(i)));
    QByteArray const message = ChannelDataCodec::measurementsToProtobuf(
        series, Channel::TYPE_SPEED, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    QList<QByteArray> const parts{message.left(100), message.mid(100)};
    // Times of nine varint bytes: a message longer than its series, in two parts.
    QVector<Measurement> wideSeries = series;
    for (Measurement& sample : wideSeries)
        sample.time += qint64(1) << 62;
    QByteArray const wide = ChannelDataCodec::measurementsToProtobuf(
        wideSeries, Channel::TYPE_SPEED, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    ASSERT_GT(wide.size(), 16 * COUNT + 100);
    QList<QByteArray> const wideParts{wide.left(100), wide.mid(100)};
    QString const outOfMemory = QStringLiteral("There is not enough memory to read the downloaded channel data.");
    struct Case
    {
        char const* what;
        qint64 memory;
        std::function<ChannelDataCodec::Decoded()> decode;
    };
    Case const cases[] = {
        {"samples", 16 * COUNT - 1, [&] { return ChannelDataCodec::decode(message, Channel::TYPE_SPEED); }},
        {"row encoding", 16 * COUNT - 1,
            [&] { return ProtobufParser::decodeForRow(message, Channel::TYPE_SPEED).decoded; }},
        {"parts", 16 * COUNT - 1,
            [&] { return ProtobufParser::decodePartsForRow(parts, Channel::TYPE_SPEED).decoded; }},
        {"parts not put together", 16 * COUNT + 100,
            [&] { return ProtobufParser::decodePartsForRow(wideParts, Channel::TYPE_SPEED).decoded; }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        {
            AvailableMemoryOverride const little(c.memory);
            ChannelDataCodec::Decoded const decoded = c.decode();
            EXPECT_FALSE(decoded.ok);
            EXPECT_TRUE(decoded.outOfMemory);
            EXPECT_EQ(decoded.error.toStdString(), outOfMemory.toStdString());
            EXPECT_TRUE(decoded.measurements.isEmpty());
        }
        AvailableMemoryOverride const enough(16 * COUNT + wide.size());
        ChannelDataCodec::Decoded const decoded = c.decode();
        EXPECT_TRUE(decoded.ok) << decoded.error.toStdString();
        EXPECT_FALSE(decoded.outOfMemory);
    }
    // A message its bytes do not hold stays a failure of the message.
    AvailableMemoryOverride const none(0);
    ChannelDataCodec::Decoded const damaged = ChannelDataCodec::decode(hex("FFFFFF"), Channel::TYPE_SPEED);
    EXPECT_FALSE(damaged.ok);
    EXPECT_FALSE(damaged.outOfMemory);
}

// A message that came in parts, cut anywhere, decodes as the whole message does: the same row
// encoding, the same samples, the same failure.
TEST(ProtobufParser, AMessageInPartsDecodesAsTheWholeOne)
{
    // Out of order, ascending, valid without samples, garbage, nothing.
    QByteArray const messages[] = {hex(SPEED_MESSAGE),
        hex("08D40F" "1A0C" "08E807" "11000000000000F83F" "1A0C" "08D00F" "110000000000000040"), hex("08D40F"),
        hex("FFFFFF"), QByteArray()};
    for (QByteArray const& message : messages) {
        ProtobufParser::RowDecoding const whole = ProtobufParser::decodeForRow(message, Channel::TYPE_SPEED);
        // Whole, cut in two at every byte, a part per byte.
        QList<QList<QByteArray>> cuts = {{message}};
        for (int at = 0; at <= message.size(); ++at)
            cuts.append({message.left(at), message.mid(at)});
        QList<QByteArray> bytes;
        for (char const byte : message)
            bytes.append(QByteArray(1, byte));
        cuts.append(bytes);
        for (QList<QByteArray> const& parts : qAsConst(cuts)) {
            SCOPED_TRACE(message.toHex().toStdString() + " in " + std::to_string(parts.size()) + " parts");
            ProtobufParser::RowDecoding const row = ProtobufParser::decodePartsForRow(parts, Channel::TYPE_SPEED);
            EXPECT_EQ(row.decoded.ok, whole.decoded.ok);
            EXPECT_EQ(row.decoded.handedToSink, whole.decoded.handedToSink);
            EXPECT_EQ(row.decoded.error, whole.decoded.error);
            EXPECT_EQ(row.decoded.measurements, whole.decoded.measurements);
            EXPECT_EQ(row.encoded.toHex(), whole.encoded.toHex());
            EXPECT_EQ(row.count, whole.count);
        }
    }
}

// The cheapest messages in ascending time (every time from 0 up, value 0) reach the bound
// exactly, across the lengths of the times' varints; one byte less does not hold them.
TEST(ChannelDataDecode, AscendingSamplesPerByteBound)
{
    for (int samples : {1, 2, 128, 129, 16384, 16385, 100000}) {
        SCOPED_TRACE(samples);
        QVector<Measurement> series(samples);
        for (int i = 0; i < samples; ++i)
            series[i] = Measurement(i, 0.0);
        QByteArray const bytes = ChannelDataCodec::measurementsToProtobuf(
            series, Channel::TYPE_SPEED, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
        // The sub-category's three bytes hold no sample.
        qint64 const entries = bytes.size() - 3;
        EXPECT_EQ(ChannelDataCodec::maxAscendingSamples(entries), samples);
        EXPECT_EQ(ChannelDataCodec::maxAscendingSamples(entries - 1), samples - 1);
        EXPECT_LE(ChannelDataCodec::maxAscendingSamples(entries), ChannelDataCodec::maxSamples(entries));
    }
    EXPECT_EQ(ChannelDataCodec::maxAscendingSamples(0), 0);
    EXPECT_EQ(ChannelDataCodec::maxAscendingSamples(1), 0);
    // The largest message: its encoding with the message itself stays under 3.3 times it.
    qint64 const largest = ChannelDataCodec::MAX_MESSAGE_BYTES;
    EXPECT_LT(largest + 12 + 16 * ChannelDataCodec::maxAscendingSamples(largest), largest * 33 / 10);
}

// A hostile message costs the most memory per byte when each sample is as short as it can be.
// In ascending time (time 0 in an empty entry, then every time from 1 up, value 0), decoded
// into the row's encoding, it must cost that encoding and no series beside it. Out of order,
// the samples are put in order inside the encoding itself: distinct times in descending order
// cost the encoding alone, not a series beside it; the one time repeated in four-byte entries
// (16 bytes a sample) costs no more room than the message can carry distinct times and an
// eighth of its samples, not all its samples, and a one-sample encoding is all that reaches
// the receiver.
TEST(ProtobufParser, HoldsOnlyTheRowEncodingWhileDecoding)
{
#ifndef PELLWICK_COUNTS_HEAP
    GTEST_SKIP() << "the heap is counted by the sanitizer's allocator";
#else
    ASSERT_TRUE(pellwick::test::heap::start());
    qRegisterMetaType<QVector<Measurement>>("QVector<Measurement>");
    int const samples = 400000;
    QByteArray ascending;
    {
        QVector<Measurement> series(samples);
        for (int i = 0; i < samples; ++i)
            series[i] = Measurement(i, 0.0);
        ascending = ChannelDataCodec::measurementsToProtobuf(series, Channel::TYPE_SPEED, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    }
    QByteArray descending;
    {
        QVector<Measurement> series(samples / 2);
        for (int i = 0; i < series.size(); ++i)
            series[i] = Measurement(series.size() - i, 0.0);
        descending = ChannelDataCodec::measurementsToProtobuf(series, Channel::TYPE_SPEED, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    }
    QByteArray repeated = hex("08D40F");
    for (int i = 0; i < samples; ++i)
        repeated += hex("1A020801");

    struct Case
    {
        char const* what;
        QByteArray bytes;
        int kept;
        // What the decoder may hold beside the encoding: a series of that many samples.
        qint64 series;
    };
    Case const cases[] = {
        // Six bytes of message make a sample of 16: the encoding is near 2.7 times the message.
        {"ascending", ascending, samples, 0},
        {"descending", descending, samples / 2, 0},
        {"one time repeated", repeated, 1, ChannelDataCodec::maxAscendingSamples(repeated.size()) + samples / 8},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        pellwick::test::heap::start();
        qint64 const before = pellwick::test::heap::held();
        Outcome const outcome = runParser(c.bytes, Channel::TYPE_SPEED, ProtobufParser::STORED_ENCODING);
        qint64 const peak = pellwick::test::heap::peak() - before;
        qint64 const held = pellwick::test::heap::held() - before;
        qint64 const encoding = 12 + 16 * c.kept;
        EXPECT_LT(peak, encoding + 16 * c.series + c.bytes.size() / 8)
            << "message " << c.bytes.size() << " bytes, encoding " << encoding << ", peak " << peak << ", held after " << held;
        EXPECT_LT(held, encoding + c.bytes.size() / 8) << "message " << c.bytes.size() << " bytes, held after " << held;
        EXPECT_EQ(outcome.count, c.kept);
        EXPECT_EQ(outcome.encoded.size(), encoding);
    }
#endif
}

} // namespace
