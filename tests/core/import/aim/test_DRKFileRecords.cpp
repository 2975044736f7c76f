// The DRK and GPK readers on byte images written from the record layouts, and the decoding
// rules: sample periods, value conversions, the session date and the GPS solutions.

#include "PipeDevice.h"
#include "support_DrkImage.h"

#include "import/aim/DRKFileRecords.h"
#include "import/framework/ImportMemory.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/platform/AvailableMemory.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace drk = pellwick::test::drk;

namespace {

// Record offsets in a file with one channel, one lap and one RRX record.
constexpr int PPX_AT = 1056;
// Each offset is the sum of the sizes of the records before it. RDX and PPX take 1056 bytes each,
// so IIX starts at 2112, and its 160 bytes put MMX at 2272. These hold for one channel, one lap
// and one RRX record; any other session moves what follows.
constexpr int IIX_AT = 2112;
constexpr int MMX_AT = 2272;
constexpr int GGX_AT = MMX_AT + 1056;
constexpr int RRX_AT = GGX_AT + 288;
// Works out to 7744: 2272 + 1056 = 3328 for GGX, + 288 = 3616 for RRX, + 4128 = 7744. The sample
// arrays come after the last record.
constexpr int SAMPLES_AT = RRX_AT + 4128;

// The smallest session in which every record kind occurs once, so it matches the offset constants
// above. Its three samples take 6 bytes.
drk::Session oneOfEach()
{
    drk::Session session;
    drk::Channel rpm;
    rpm.name = "RPM";
    rpm.samples = {1000, -2, 3000};
    session.channels = {rpm};
    session.laps = {drk::Lap{61000, 1, 0, 0}};
    session.rrxCount = 1;
    return session;
}

// Takes the bytes by value because QBuffer needs a pointer to an array it may modify. A
// DataException from the reader passes through to the caller; drkFailure turns it into text.
DRKFileRecords readDrk(QByteArray bytes, bool sequential = false)
{
    pellwick::test::PipeDevice pipe(bytes);
    QBuffer plainBuffer(&bytes);
    plainBuffer.open(QIODevice::ReadOnly);
    // The cast gives both arms the type QIODevice&, so the result refers to one of the two local
    // devices. Sequential reading matters because such a device cannot tell its total size ahead.
    QIODevice& buffer = sequential ? static_cast<QIODevice&>(pipe) : plainBuffer;
    QDataStream stream(&buffer);
    DRKFileRecords records;
    readInDRKFileRecords(records, stream);
    return records;
}

GPKFileRecords readGpk(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    GPKFileRecords records;
    readInGPKFileRecords(records, stream);
    return records;
}

// Gives the message of the failure, or a null string if the file was read, so one comparison
// covers both outcomes. Other exception types are not caught and fail the test by themselves.
QString drkFailure(QByteArray const& bytes)
{
    try {
        readDrk(bytes);
    } catch (DataException const& e) {
        EXPECT_EQ(e.getCode(), 0);
        return e.getMessage();
    }
    return QString();
}

QString gpkFailure(QByteArray const& bytes)
{
    try {
        readGpk(bytes);
    } catch (DataException const& e) {
        return e.getMessage();
    }
    return QString();
}

// Changes one byte of the record at `at` and writes its checksum again.
QByteArray resealed(QByteArray bytes, int at, int size, int offset, char value)
{
    // The offset counts from the start of the record, not of the file. Sealing the record again
    // leaves the changed byte as the only fault, so a rejection comes from the check on that byte
    // and not from the checksum.
    bytes[at + offset] = value;
    QByteArray record = bytes.mid(at, size);
    drk::seal(record);
    // The record goes back at its old place and length, which keeps the offsets of the later
    // records valid.
    bytes.replace(at, size, record);
    return bytes;
}

TEST(DRKFileRecords, ReadsEveryRecordAndTheSamples)
{
    drk::Session session = oneOfEach();
    session.vehicle = "Kart";
    session.channels[0].conversion = 341;
    // The appended text shows that the reader stops after the last sample array and does not
    // insist on the end of the file.
    DRKFileRecords const records = readDrk(drk::drkImage(session) + "trailing bytes are ignored");
    EXPECT_EQ(records.rdx.channelRecordCount(), 1);
    EXPECT_EQ(records.ppx.vehicleName(), "Kart");
    ASSERT_EQ(records.mmx.size(), 1);
    EXPECT_EQ(records.mmx.at(0).channelName(), "RPM");
    EXPECT_EQ(records.mmx.at(0).conversionCode(), 341);
    ASSERT_EQ(records.samples.size(), 1);
    EXPECT_EQ(records.samples.at(0), (QVector<short>{1000, -2, 3000}));
    ASSERT_EQ(records.ggx.size(), 1);
    EXPECT_EQ(records.ggx.at(0).lapTimeMilliseconds(), 61000u);
    EXPECT_EQ(records.rrx.size(), 1);
}

TEST(DRKFileRecords, EveryFailureHasItsMessage)
{
    QByteArray const good = drk::drkImage(oneOfEach());
    // Guards the positions used below: 7744 + 6 = 7750 bytes. If the layout of the image moved,
    // the cuts and changed bytes would hit other records and the messages would mislead.
    ASSERT_EQ(good.size(), SAMPLES_AT + 6);
    // Toggles the lowest bit of one byte and leaves the checksum as it was, so the stored sum no
    // longer fits the contents.
    auto flip = [&](int at) {
        QByteArray bytes = good;
        bytes[at] = char(bytes.at(at) ^ 0x01);
        return bytes;
    };
    // The opposite of flip: the contents stay intact and the stored checksum, two little-endian
    // bytes at offset 4 of the record, is raised by one. The cast lets 65535 wrap to 0 instead of
    // leaving the 16-bit range.
    auto checksumOneOff = [&](int at) {
        QByteArray bytes = good;
        drk::put16(bytes, at + 4, quint16(qFromLittleEndian<quint16>(bytes.constData() + at + 4) + 1));
        return bytes;
    };
    struct Case
    {
        char const* what;
        QByteArray bytes;
        char const* message;
    };
    // Records are read in file order, so the message names the first one that is short or damaged.
    // Several cuts leave a record just one byte short, such as 1055 of the 1056 bytes of RDX. A
    // cut within the samples is missing here because it is not a failure;
    // SampleCountsAreBoundedByTheBytesPresent covers it.
    QList<Case> const cases = {
        {"empty file", QByteArray(), "Unable to read complete RDX record."},
        {"cut in RDX", good.left(1055), "Unable to read complete RDX record."},
        {"cut in PPX", good.left(PPX_AT + 1000), "Unable to read complete PPX record."},
        {"cut in IIX", good.left(IIX_AT + 159), "Unable to read complete IIX record."},
        {"cut in MMX", good.left(MMX_AT + 10), "Unable to read complete MMX record."},
        {"cut in GGX", good.left(GGX_AT + 287), "Unable to read complete GGX record."},
        {"cut in RRX", good.left(RRX_AT + 4000), "Unable to read complete RRX record."},
        {"first tag", resealed(good, 0, 1056, 0, 'X'), "Malformed RDX record."},
        {"second RDX tag", resealed(good, 0, 1056, 34, 'Y'), "Malformed RDX record."},
        {"RDX checksum one off", checksumOneOff(0), "Malformed RDX record."},
        {"RDX body byte", flip(500), "Malformed RDX record."},
        {"PPX tag", resealed(good, PPX_AT, 1056, 0, 'Q'), "Malformed PPX record."},
        {"PPX tag in lower case", resealed(good, PPX_AT, 1056, 1, 'p'), "Malformed PPX record."},
        {"PPX checksum one off", checksumOneOff(PPX_AT), "Malformed PPX record."},
        {"IIX tag", resealed(good, IIX_AT, 160, 2, 'Z'), "Malformed IIX record."},
        {"IIX checksum one off", checksumOneOff(IIX_AT), "Malformed IIX record."},
        {"MMX tag", resealed(good, MMX_AT, 1056, 0, 'R'), "Malformed MMX record."},
        {"MMX checksum one off", checksumOneOff(MMX_AT), "Malformed MMX record."},
        {"MMX last byte", flip(MMX_AT + 1055), "Malformed MMX record."},
        {"GGX tag", resealed(good, GGX_AT, 288, 1, 'X'), "Malformed GGX record."},
        {"GGX checksum one off", checksumOneOff(GGX_AT), "Malformed GGX record."},
        {"RRX tag", resealed(good, RRX_AT, 4128, 0, 'M'), "Malformed RRX record."},
        {"RRX checksum one off", checksumOneOff(RRX_AT), "Malformed RRX record."},
    };
    for (Case const& c : cases)
        EXPECT_EQ(drkFailure(c.bytes), c.message) << c.what;
}

TEST(DRKFileRecords, ByteThreeIsOutsideTheChecksum)
{
    QByteArray bytes = drk::drkImage(oneOfEach());
    // Byte 3 directly follows the three tag letters. The records are deliberately not sealed
    // again: were the byte part of the sum or of the tag comparison, one of the six changes would
    // raise a "Malformed" message.
    for (int at : {0, PPX_AT, IIX_AT, MMX_AT, GGX_AT, RRX_AT})
        bytes[at + 3] = char(0xA7);
    EXPECT_EQ(drkFailure(bytes), QString());
}

TEST(DRKFileRecords, SecondAndThirdRecordsMayBeTaggedRDX)
{
    drk::Session session = oneOfEach();
    // With both tags replaced, position alone tells these records apart. The vehicle name read
    // back shows that the second record is still taken as PPX.
    session.ppxTag = "RDX";
    session.iixTag = "RDX";
    session.vehicle = "Tagged RDX";
    EXPECT_EQ(readDrk(drk::drkImage(session)).ppx.vehicleName(), "Tagged RDX");
}

TEST(DRKFileRecords, AllCountsZeroIsTheFirstThreeRecords)
{
    QByteArray const bytes = drk::drkImage(drk::Session());
    // The file ends right after IIX, at 2272 bytes, so an attempt to read one more record would
    // fail as incomplete.
    ASSERT_EQ(bytes.size(), 1056 + 1056 + 160);
    DRKFileRecords const records = readDrk(bytes);
    EXPECT_TRUE(records.mmx.isEmpty());
    EXPECT_TRUE(records.samples.isEmpty());
    EXPECT_TRUE(records.ggx.isEmpty());
    EXPECT_TRUE(records.rrx.isEmpty());
}

TEST(DRKFileRecords, SampleCountsAreBoundedByTheBytesPresent)
{
    drk::Session session;
    drk::Channel first;
    first.name = "A";
    first.samples = {1, 2, 3, 4};
    drk::Channel second;
    second.name = "B";
    second.samples = {5, 6, 7, 8};
    session.channels = {first, second};
    QByteArray const full = drk::drkImage(session);

    // Cut inside the last array: only the whole samples present remain, no zeros appended.
    DRKFileRecords cut = readDrk(full.left(full.size() - 3));
    // The cut takes 3 of the last array's 8 bytes. The 5 left hold two whole samples, 5 and 6, and
    // the odd byte is dropped. The first array lies before the cut and stays complete.
    EXPECT_EQ(cut.samples.at(0), (QVector<short>{1, 2, 3, 4}));
    EXPECT_EQ(cut.samples.at(1), (QVector<short>{5, 6}));
    // The record keeps the count it states, 4, although only 2 samples were read. Code that walks
    // the samples must go by the size of the array, not by sampleCount().
    EXPECT_EQ(cut.mmx.at(1).sampleCount(), 4);

    // A count far beyond the file (2^31 - 1 samples, 4 GiB) allocates only what is there.
    session.channels[1].countGiven = true;
    // The image still carries the four samples of this channel; only the stated count changes.
    session.channels[1].count = std::numeric_limits<qint32>::max();
    // On the sequential device the size of the file cannot serve as the bound, so the limit has to
    // come from the bytes that actually arrive.
    for (bool const sequential : {false, true}) {
        DRKFileRecords const huge = readDrk(drk::drkImage(session), sequential);
        EXPECT_EQ(huge.samples.at(0), (QVector<short>{1, 2, 3, 4})) << sequential;
        EXPECT_EQ(huge.samples.at(1), (QVector<short>{5, 6, 7, 8})) << sequential;
    }

    // A negative count is a damaged record.
    session.channels[1].count = -1;
    // Here only the count is wrong, so the message comes from the check on its sign. Too large a
    // count is cut down, but a negative one rejects the file.
    EXPECT_EQ(drkFailure(drk::drkImage(session)), "Malformed MMX record.");
}

TEST(DRKFileRecords, NoCountBeyondTheBytesAndNoFileBeyondTheMemory)
{
    // Channels "C0", "C1", … of the stated counts, their samples zero and `present` of them in
    // the file.
    auto zeros = [](QList<qint32> const& counts, qint64 present) {
        // The channels get a count but no samples, so drkImage writes the records alone. The
        // sample bytes can then simply be appended, because the arrays are the last part of the
        // file.
        drk::Session session;
        for (qint32 const count : counts) {
            drk::Channel channel;
            channel.name = "C" + QByteArray::number(session.channels.size());
            channel.countGiven = true;
            channel.count = count;
            session.channels.append(channel);
        }
        // Two bytes for each sample. The product must fit an int: the largest use here, 16777217
        // samples, needs 33554434 bytes.
        return drk::drkImage(session) + QByteArray(int(present * 2), '\0');
    };
    auto sizes = [](DRKFileRecords const& records) {
        QList<int> result;
        for (QVector<short> const& samples : records.samples)
            result.append(samples.size());
        return result;
    };

    // No bound but the bytes: a channel of 2^23 + 1 samples, and more than 2^24 samples in all,
    // as long sessions of fast channels have, are read whole.
    QByteArray const longSession = zeros({8388609, 8388608}, 16777217);
    for (bool const sequential : {false, true})
        EXPECT_EQ(sizes(readDrk(longSession, sequential)), (QList<int>{8388609, 8388608})) << sequential;

    // Before the arrays are held, the import of the samples present must fit the memory
    // available: counts beyond the file are not charged, each sample costs what the parse holds
    // for it, the longest series its write, and a series that the run's preparation reads back
    // (a speed decoded; coordinates decoded, searched for stray fixes and written again) its share
    // of that, whichever moment holds more.
    qint64 const perSample = DRK_IMPORT_BYTES_PER_SAMPLE;
    qint64 const write = ImportMemory::SERIES_WRITE_BYTES_PER_SAMPLE;
    qint64 const stored = ImportMemory::STORED_BYTES_PER_SAMPLE;
    // Channels of the given names (AiM's) and counts, their samples zero and `present` of them in
    // the file.
    auto named = [](QList<QPair<QByteArray, qint32>> const& channels, qint64 present) {
        // Differs from zeros in the names, which matter here: they decide whether a series counts
        // as a speed or a coordinate and so what its preparation is charged.
        drk::Session session;
        for (auto const& named : channels) {
            drk::Channel channel;
            channel.name = named.first;
            channel.countGiven = true;
            channel.count = named.second;
            session.channels.append(channel);
        }
        return drk::drkImage(session) + QByteArray(int(present * 2), '\0');
    };
    struct Case
    {
        char const* name;
        QByteArray file;
        QList<int> sizes;
        // The smallest amount of available memory with which the file is still read; one byte less
        // must be refused.
        qint64 needed;
    };
    // In the first case the second channel claims 2^31 - 1 samples, but after the 600 of the first
    // only 400 of the 1000 present are left. The charge is therefore for 1000 samples, plus the
    // write of the longest series, 600. In the last case both coordinates are prepared together,
    // 1000 samples, while the write is charged for one series of 500.
    Case const cases[] = {
        {"unknown channels, one claiming far more than the file holds",
            zeros({600, std::numeric_limits<qint32>::max()}, 1000), {600, 400}, 1000 * perSample + 600 * write},
        {"one speed channel: its write while parsing", named({{"Speed", 1000}}, 1000), {1000},
            1000 * perSample + 1000 * write},
        {"two coordinates: the preparation", named({{"GPS Latitude", 500}, {"GPS Longitude", 500}}, 1000),
            {500, 500},
            1000 * stored + 1000 * ImportMemory::preparationBytesPerSample(Channel::TYPE_LATITUDE) + 500 * write},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Each override object lives only in its own block, so the limits do not overlap.
            AvailableMemoryOverride const memory(c.needed);
            EXPECT_EQ(sizes(readDrk(c.file)), c.sizes);
        }
        {
            // One byte below the need: the plain file is refused before its arrays are held, while
            // the same bytes from a sequential device are still read in full.
            AvailableMemoryOverride const memory(c.needed - 1);
            EXPECT_EQ(drkFailure(c.file), "There is not enough memory to read that file.");
            // A device of unknown size is not asked ahead: its arrays grow as the bytes arrive.
            EXPECT_EQ(sizes(readDrk(c.file, true)), c.sizes);
        }
        {
            // A value of -1 stands for an unknown amount. The reader then goes ahead instead of
            // refusing.
            AvailableMemoryOverride const unknown(-1);
            EXPECT_EQ(sizes(readDrk(c.file)), c.sizes);
        }
    }
}

TEST(DRKFileRecords, FieldsAtTheirOffsets)
{
    // A GGX record poked byte by byte: low part -2 (FE FF FF FF) at 48, high part 1 at the odd
    // offset 115, lap time 0x0001D4C0 = 120000 ms at 36.
    GGXRecord lap;
    unsigned char const low[] = {0xFE, 0xFF, 0xFF, 0xFF};
    std::memcpy(lap.bytes.data() + 48, low, 4);
    lap.bytes[115] = 0x01;
    lap.bytes[116] = 0x00;
    unsigned char const time[] = {0xC0, 0xD4, 0x01, 0x00};
    std::memcpy(lap.bytes.data() + 36, time, 4);
    // The key is high part * 2^32 + low part, with the low part signed: 4294967296 - 2 =
    // 4294967294. Read as unsigned, FE FF FF FF would add almost another 2^32.
    EXPECT_EQ(lap.orderKey(), (qint64(1) << 32) - 2);
    EXPECT_EQ(lap.lapTimeMilliseconds(), 120000u);
    lap.bytes[115] = 0xFF;
    lap.bytes[116] = 0xFF;
    // The high part is signed as well: FF FF is -1, so the key is -4294967296 - 2 = -4294967298.
    EXPECT_EQ(lap.orderKey(), -(qint64(1) << 32) - 2);

    // Texts end at their first zero byte, at the latest where the next field starts.
    PPXRecord texts;
    // Fills bytes 32 to 71 without a closing zero, so the vehicle name can end only where the
    // track name begins, at 72.
    std::memset(texts.bytes.data() + 32, 'v', 40);
    std::memcpy(texts.bytes.data() + 72, "Trk\0junk", 8);
    EXPECT_EQ(texts.vehicleName(), QString(40, QLatin1Char('v')));
    EXPECT_EQ(texts.trackName(), "Trk");
    // Six bytes in UTF-8 that decode to five characters. Byte 118 is not written here, so the
    // comparison relies on it being zero in a fresh record.
    std::memcpy(texts.bytes.data() + 112, "P\xC3\xA9rez", 6);
    EXPECT_EQ(texts.driverName(), QString::fromUtf8("P\xC3\xA9rez"));
}

TEST(DRKFileRecords, GPKReaderAndItsFailures)
{
    drk::Reference const reference{50.0, 6.0, 400.0};
    QList<drk::GpsPoint> const points = {{50.001, 6.001, 401.0, 100}, {50.002, 6.002, 402.0, 200}};
    QByteArray const good = drk::gpkImage(reference, points);
    EXPECT_EQ(readGpk(good).psol.size(), 2);
    EXPECT_EQ(readGpk(good + QByteArray(100, 'x')).psol.size(), 2);
    // With a count of zero or below, no solution is read and no error raised, even though two are
    // in the file.
    for (qint32 count : {0, -1, std::numeric_limits<qint32>::min()})
        EXPECT_TRUE(readGpk(drk::gpkImage(reference, points, count)).psol.isEmpty()) << count;

    auto changed = [&](int at, char value) {
        QByteArray bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct Case
    {
        char const* what;
        QByteArray bytes;
        char const* message;
    };
    // In this image the PSOL records start at byte 96 and take 144 bytes each, so 96 + 144 + 143
    // is one byte short of the second. Unlike the samples of a DRK file, solutions that are
    // counted but absent are a failure and are not cut down to those present.
    QList<Case> const cases = {
        {"empty", QByteArray(), "Unable to read complete PROV record."},
        {"cut in PROV", good.left(79), "Unable to read complete PROV record."},
        {"cut in PSOL", good.left(96 + 144 + 143), "Unable to read complete PSOL record."},
        {"count beyond the file", drk::gpkImage(reference, points, 524289), "Unable to read complete PSOL record."},
        {"PROV tag", changed(19, 'W'), "Malformed PROV record."},
        {"PROV tag case", changed(16, 'p'), "Malformed PROV record."},
        {"PSOL tag", changed(96 + 144 + 3, 'X'), "Malformed PSOL record."},
    };
    for (Case const& c : cases)
        EXPECT_EQ(gpkFailure(c.bytes), c.message) << c.what;
}

TEST(DRKFileRecords, SamplePeriods)
{
    struct Case
    {
        quint16 code;
        qint64 period;
    };
    // The codes follow no order: 7 is 2 ms, yet 9 is 200 ms. Codes 10 and 110 give 0, which is
    // distinct from TD_INVALID for codes not known, so callers must tell the two apart. Code 102
    // equals code 2, but 101 has no such counterpart.
    QList<Case> const cases = {{0, TD_ONE_SECOND}, {1, 500 * TD_ONE_MSECOND}, {2, 100 * TD_ONE_MSECOND},
        {3, 50 * TD_ONE_MSECOND}, {4, 20 * TD_ONE_MSECOND}, {5, 10 * TD_ONE_MSECOND}, {6, 5 * TD_ONE_MSECOND},
        {7, 2 * TD_ONE_MSECOND}, {8, 1000000}, {9, 200 * TD_ONE_MSECOND}, {11, 250 * TD_ONE_MSECOND},
        {12, 125 * TD_ONE_MSECOND}, {102, 100 * TD_ONE_MSECOND}, {10, 0}, {110, 0}, {13, TD_INVALID},
        {101, TD_INVALID}, {65535, TD_INVALID}};
    for (Case const& c : cases)
        EXPECT_EQ(getDRKSamplePeriod(c.code), c.period) << c.code;
}

TEST(DRKFileRecords, SampleConversions)
{
    struct Case
    {
        char const* what;
        std::function<void(drk::Channel&)> setUp;
        qint16 raw;
        double expected;
    };
    // None of these values is exact in binary, so rounding in single precision shows in the
    // results. The expected values below repeat the same float steps for that reason.
    float const a = 1.1f;
    float const b = 3.3f;
    float const c = 0.7f;
    QList<Case> const cases = {
        {"raw value", [](drk::Channel&) {}, -123, -123.0},
        {"code 92", [](drk::Channel& ch) { ch.conversion = 92; }, -123, -12.3},
        {"code 3001", [](drk::Channel& ch) { ch.conversion = 3001; }, 55, 5.5},
        {"code 341", [](drk::Channel& ch) { ch.conversion = 341; }, 1234, 1.234},
        {"code 3003", [](drk::Channel& ch) { ch.conversion = 3003; }, 16000, 0.0},
        {"code 3004", [](drk::Channel& ch) { ch.conversion = 3004; }, 8000, -50.0},
        {"code 3006", [](drk::Channel& ch) { ch.conversion = 3006; }, 10000, 2.0 * 57.29577951308232 - 180.0},
        {"code 7 single precision",
            [&](drk::Channel& ch) {
                // The raw value is taken as unsigned, so -1 counts as 65535. That gives (1.1 -
                // 65535) / ((1.1 - 0.7) / 3.3), about -540655.
                ch.conversion = 7;
                ch.a = a;
                ch.b = b;
                ch.c = c;
            },
            -1, double(float(a - 65535.0f)) / double(float((a - c) / b))},
        {"code 10 above the guard",
            [&](drk::Channel& ch) {
                // The result is (raw - a) / 437, here (-100 - 1.1) / 437, about -0.231. The
                // following cases fix the guard: -12288 is still converted, and from -12289 down
                // the result is 0. Codes 11 and 79 subtract the other way round, a - raw.
                ch.conversion = 10;
                ch.a = a;
            },
            -100, double(float(-100.0f - a)) / 437.0},
        {"code 10 at -12288", [&](drk::Channel& ch) { ch.conversion = 10; ch.a = a; }, -12288,
            double(float(-12288.0f - a)) / 437.0},
        {"code 10 at -12289", [&](drk::Channel& ch) { ch.conversion = 10; ch.a = a; }, -12289, 0.0},
        {"code 10 at -20000", [&](drk::Channel& ch) { ch.conversion = 10; ch.a = a; }, -20000, 0.0},
        {"code 78 at -32768", [&](drk::Channel& ch) { ch.conversion = 78; ch.a = a; }, -32768, 0.0},
        {"code 198", [&](drk::Channel& ch) { ch.conversion = 198; ch.a = a; }, 1000, double(1000.0f - a) / 437.0},
        {"code 11 at -12288", [&](drk::Channel& ch) { ch.conversion = 11; ch.a = a; }, -12288,
            double(a + 12288.0f) / 437.0},
        {"code 11 at -12289", [&](drk::Channel& ch) { ch.conversion = 11; ch.a = a; }, -12289, 0.0},
        {"code 79", [&](drk::Channel& ch) { ch.conversion = 79; ch.a = a; }, 300, double(a - 300.0f) / 437.0},
        {"code 999 at 0",
            [](drk::Channel& ch) {
                // The raw value, again unsigned, is spread from low to high: 0 gives low, -1
                // (65535) gives the upper end, and 32767 of 65535 between 0 and 10 gives about
                // 4.99992.
                ch.conversion = 999;
                ch.low = -1.3f;
                ch.high = 7.9f;
            },
            0, double(-1.3f)},
        {"code 999 at -1", [](drk::Channel& ch) { ch.conversion = 999; ch.low = -1.3f; ch.high = 7.9f; }, -1,
            double(-1.3f) + double(7.9f - -1.3f)},
        {"code 999 midway", [](drk::Channel& ch) { ch.conversion = 999; ch.low = 0.0f; ch.high = 10.0f; }, 0x7FFF,
            10.0 * 32767.0 / 65535.0},
        {"gain and offset",
            [](drk::Channel& ch) {
                ch.gain = 2.5f;
                ch.offset = -1.0f;
            },
            10, 24.0},
        {"inverted before the offset",
            [](drk::Channel& ch) {
                // The sign changes after the gain and before the offset: -(10 * 2) + 1 = -19,
                // where inverting last would give -21. The 7 shows that a flag other than 1 also
                // inverts.
                ch.gain = 2.0f;
                ch.offset = 1.0f;
                ch.invert = 7;
            },
            10, -19.0},
    };
    for (Case const& t : cases) {
        drk::Channel channel;
        t.setUp(channel);
        MMXRecord record;
        QByteArray const bytes = drk::mmx(channel);
        // Copies a full MMXRecord::BYTES, so the image from drk::mmx must be at least that long.
        std::memcpy(record.bytes.data(), bytes.constData(), std::size_t(MMXRecord::BYTES));
        EXPECT_DOUBLE_EQ(DRKSampleScale(record).scaledValue(t.raw), t.expected) << t.what;
    }
    // The single-precision steps are visible: in double precision code 10 gives another value.
    drk::Channel channel;
    channel.conversion = 10;
    channel.a = 0.1f;
    MMXRecord record;
    QByteArray const bytes = drk::mmx(channel);
    std::memcpy(record.bytes.data(), bytes.constData(), std::size_t(MMXRecord::BYTES));
    // Compared exactly, without the few units of tolerance of EXPECT_DOUBLE_EQ. Near 12345 floats
    // lie 1/1024 apart, so 12345 - 0.1 becomes 12344.900390625, and the difference survives the
    // division by 437.
    EXPECT_EQ(DRKSampleScale(record).baseValue(12345), double(12345.0f - 0.1f) / 437.0);
    EXPECT_NE(DRKSampleScale(record).baseValue(12345), (12345.0 - double(0.1f)) / 437.0);
}

TEST(DRKFileRecords, SessionDateAndTime)
{
    struct Case
    {
        char const* text;
        QDateTime expected;
    };
    // The capital letters A, B and C count as the digits 1, 2 and 3: "BC-0B-C0 0A:BC:00" is
    // 23-02-30 01:23:00. The order is day, month, year, and the year is added to 2000, so 99 is
    // 2099. A lower-case letter, a four-digit year, slashes or an impossible day give an invalid
    // QDateTime.
    QList<Case> const cases = {
        {"05-0A-09 14:03:07", QDateTime(QDate(2009, 1, 5), QTime(14, 3, 7), Qt::LocalTime)},
        {"BC-0B-C0 0A:BC:00", QDateTime(QDate(2030, 2, 23), QTime(1, 23, 0), Qt::LocalTime)},
        // 29 February exists in 2000 (not in 1900).
        {"29-02-00 23:59:59", QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59), Qt::LocalTime)},
        {"31-12-99 00:00:00", QDateTime(QDate(2099, 12, 31), QTime(0, 0, 0), Qt::LocalTime)},
        {"", QDateTime()},
        {"05-0a-09 14:03:07", QDateTime()},
        {"32-01-09 14:03:07", QDateTime()},
        {"05-01-2009 14:03:07", QDateTime()},
        {"05/01/09 14:03:07", QDateTime()},
    };
    for (Case const& c : cases) {
        QDateTime const parsed = parseDRKSessionDateTime(QString::fromLatin1(c.text));
        EXPECT_EQ(parsed, c.expected) << c.text;
        if (parsed.isValid()) {
            // Needs its own check because QDateTime compares points in time, so an equal value
            // could still carry another time specification.
            EXPECT_EQ(parsed.timeSpec(), Qt::LocalTime) << c.text;
        }
    }
}

TEST(DRKFileRecords, GPSSolutionsBecomeTheGeneratingPoints)
{
    struct Case
    {
        drk::Reference reference;
        QList<drk::GpsPoint> points;
    };
    // The references lie north-east, south-east and north-west, so both signs of latitude and
    // longitude pass through the conversion from local offsets and back.
    QList<Case> const cases = {
        {{50.33, 6.94, 620.0},
            {{50.3312345, 6.9398765, 615.5, 1000, 10.0, -20.0, 1.5}, {50.3287, 6.9456, 633.0, 1100, 0.0, 0.0, 0.0}}},
        {{-33.85, 151.21, 40.0}, {{-33.8512, 151.2187, 12.0, 5, 3.0, 4.0, 0.0}}},
        {{64.1, -21.9, 10.0}, {{64.1023, -21.9044, 0.0, 4294967, 0.0, -7.0, 0.0}}},
    };
    for (Case const& c : cases) {
        GPKFileRecords const records = readGpk(drk::gpkImage(c.reference, c.points));
        DRKGPSSeries const series = decodeGPKSolutions(records);
        // Must stop the test on a mismatch, as the loop indexes the series by the number of
        // points. It also shows that none of these solutions was dropped.
        ASSERT_EQ(series.latitude.size(), c.points.size());
        for (int i = 0; i < c.points.size(); ++i) {
            drk::GpsPoint const& point = c.points.at(i);
            // Widened before the multiplication, since 4294967 ms in the finer time unit can
            // exceed 32 bits.
            qint64 const time = qint64(point.milliseconds) * TD_ONE_MSECOND;
            EXPECT_EQ(series.latitude.at(i).time, time);
            EXPECT_EQ(series.speed.at(i).time, time);
            // A tolerance of 1e-7 degrees is about 1 cm on the ground in latitude.
            EXPECT_NEAR(series.latitude.at(i).value, point.latitude, 1e-7);
            EXPECT_NEAR(series.longitude.at(i).value, point.longitude, 1e-7);
            // The one-step geodetic formula (with b rounded to 0.1 m) is good to a few cm in height.
            EXPECT_NEAR(series.altitude.at(i).value, point.height, 0.05);
            // The speed is the length of the three components times 3.6, so their signs do not
            // matter: 3, 4 and 0 give 5 * 3.6 = 18.
            double const speed = std::sqrt(point.v1 * point.v1 + point.v2 * point.v2 + point.v3 * point.v3) * 3.6;
            EXPECT_DOUBLE_EQ(series.speed.at(i).value, speed);
        }
    }
}

TEST(DRKFileRecords, SolutionsOnTheEquatorOrThePrimeMeridianAreDropped)
{
    // A reference on the equator: a solution without a north offset lies exactly on it.
    drk::Reference const equator{0.0, 10.0, 0.0};
    QByteArray bytes = drk::gpkImage(equator, {{0.0, 10.001, 0.0, 1}, {0.001, 10.001, 0.0, 2}});
    // Only the north offset (and up) decide latitude 0 here: set the first solution's to 0 exactly.
    drk::putDouble(bytes, 96 + 24, 0.0);
    DRKGPSSeries series = decodeGPKSolutions(readGpk(bytes));
    ASSERT_EQ(series.latitude.size(), 1);
    // The time tells which solution survived: the one stamped 2 ms, off the equator.
    EXPECT_EQ(series.latitude.at(0).time, 2 * TD_ONE_MSECOND);

    // A reference on the prime meridian: a solution without an east offset lies on it.
    drk::Reference const meridian{51.48, 0.0, 0.0};
    bytes = drk::gpkImage(meridian, {{51.481, 0.0, 0.0, 1}, {51.481, 0.001, 0.0, 2}, {51.482, -0.001, 0.0, 3}});
    // The east offset is the double at byte 16 of a solution, ahead of the north offset at 24. Set
    // to exactly 0, it puts the first solution on the meridian without any rounding residue.
    drk::putDouble(bytes, 96 + 16, 0.0);
    series = decodeGPKSolutions(readGpk(bytes));
    // The third point, at longitude -0.001, is kept: only a longitude of zero drops a solution,
    // not a negative one.
    ASSERT_EQ(series.longitude.size(), 2);
    EXPECT_EQ(series.longitude.at(0).time, 2 * TD_ONE_MSECOND);
    // A dropped solution leaves all the series together, so one index keeps meaning the same
    // solution in each of them.
    EXPECT_EQ(series.altitude.size(), 2);
    EXPECT_EQ(series.speed.size(), 2);
}

} // namespace
