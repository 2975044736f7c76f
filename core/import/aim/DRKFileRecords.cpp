/*
 * Reads the records of a DRK file or its GPK companion in file order into memory and turns the raw
 * fields into times, scaled values and GPS positions. The DRK reader depends on the stream
 * position: the header supplies the record counts, the channel records supply the sample counts,
 * and the sample arrays come last. Before the first of those arrays is allocated, the memory the
 * import will need is estimated from the bytes left in the file. The conversions below the readers
 * keep no state and work on records already loaded, so they can be called in any order.
 */
#include "import/aim/DRKFileRecords.h"

#include "import/channels/AIMChannels.h"
#include "import/framework/ImportMemory.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/platform/AvailableMemory.h"

#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

char const* const RDXRECORD_MAGIC = "RDX";
char const* const PPXRECORD_MAGIC = "PPX";
char const* const IIXRECORD_MAGIC = "IIX";
char const* const MMXRECORD_MAGIC = "MMX";
char const* const GGXRECORD_MAGIC = "GGX";
char const* const RRXRECORD_MAGIC = "RRX";
char const* const PROVRECORD_MAGIC = "PROV";
char const* const PSOLRECORD_MAGIC = "PSOL";

namespace {

[[noreturn]] void throwIncomplete(char const* kind)
{
    throw DataException(QStringLiteral("Unable to read complete %1 record.").arg(QLatin1String(kind)), 0);
}

[[noreturn]] void throwMalformed(char const* kind)
{
    throw DataException(QStringLiteral("Malformed %1 record.").arg(QLatin1String(kind)), 0);
}

// readRawData returns -1 on an error and a smaller count at the end of the data; both differ from
// the record size and so end in the same exception.
template <typename Record> void readRecord(QDataStream& stream, Record& record, char const* kind)
{
    if (stream.readRawData(record.data(), Record::BYTES) != Record::BYTES)
        throwIncomplete(kind);
}

// A DRK record of one of the accepted tags with the right checksum.
template <typename Record>
void readChecked(QDataStream& stream, Record& record, char const* kind, char const* tag, char const* otherTag = nullptr)
{
    readRecord(stream, record, kind);
    // The second tag lets the PPX and IIX records also pass with the RDX tag.
    bool const tagged = record.hasTag(tag) || (otherTag && record.hasTag(otherTag));
    if (!tagged || !record.checksumMatches())
        throwMalformed(kind);
}

template <typename Record>
void readCounted(QDataStream& stream, QList<Record>& list, int count, char const* kind, char const* tag)
{
    // A record joins the list only after it was read and checked, so a large count in a short file
    // fails at the first missing record instead of reserving room for all of them.
    for (int i = 0; i < count; ++i) {
        Record record;
        readChecked(stream, record, kind, tag);
        list.append(record);
    }
}

// Up to count int16 values, no more than the device still holds. Where the size of the device
// is known the array is allocated once and filled by raw reads of 16 MiB (each read reports the
// progress, so a long array is not one long wait); otherwise it grows in bounded steps as the
// bytes arrive.
QVector<short> readSampleArray(QDataStream& stream, qint32 count)
{
    QVector<short> samples;
    if (count <= 0)
        return samples;
    QIODevice* const device = stream.device();
    bool const sized = device && !device->isSequential();
    constexpr int WORD = int(sizeof(short));
    // Steps are counted in samples of 2 bytes: 1 << 23 of them are the 16 MiB of a sized device, 1
    // << 16 are 128 KiB for a sequential one.
    int const step = sized ? (1 << 23) : (1 << 16);
    int target = count;
    if (sized) {
        qint64 const left = std::max<qint64>(0, device->size() - device->pos());
        // The division drops an odd last byte: with 7 bytes left and a count of 10, the target is
        // 3 samples.
        target = int(std::min<qint64>(target, left / WORD));
        samples.resize(target);
    }
    int total = 0;
    while (total < target) {
        int const want = std::min(step, target - total);
        if (samples.size() < total + want)
            samples.resize(total + want);
        int const got = stream.readRawData(reinterpret_cast<char*>(samples.data() + total), want * WORD);
        // An error (-1) counts as no bytes, and half a sample at the end is dropped. Fewer whole
        // samples than asked for end the loop, and the final resize cuts the array to what
        // arrived.
        int const whole = std::max(0, got) / WORD;
        total += whole;
        if (whole < want)
            break;
    }
    samples.resize(total);
    // Converts in place from the file's little-endian order to that of the host; source and
    // destination are the same array.
    qFromLittleEndian<qint16>(samples.constData(), samples.size(), samples.data());
    return samples;
}

// What the import holds at its peak for the arrays of the records once read from a device of
// known size: each record's count, as far as the bytes from the device's position on go, as a
// series of its channel's type (ImportMemory).
qint64 importBytes(QList<MMXRecord> const& records, QIODevice const& device)
{
    ImportMemory memory(DRK_IMPORT_BYTES_PER_SAMPLE);
    qint64 left = std::max<qint64>(0, device.size() - device.pos()) / qint64(sizeof(short));
    for (MMXRecord const& record : records) {
        // The records share the remaining bytes in file order, as the later reads do. With 1000
        // samples left and counts of 800 and 500, the first is charged 800 and the second 200.
        qint64 const present = std::min<qint64>(std::max<qint32>(0, record.sampleCount()), left);
        left -= present;
        AIMChannels::AIMChannelId const id = AIMChannels::getIdFromName(record.channelName());
        // A channel with a second text or an unknown name is still charged for its samples, but
        // without a channel type.
        bool const known = record.secondText().isEmpty() && id != AIMChannels::AIM_UNKNOWN;
        memory.addSeries(known ? AIMChannels::getChannelType(id) : Channel::TYPE_NONE, present);
    }
    return memory.bytes();
}

} // namespace

void readInDRKFileRecords(DRKFileRecords& records, QDataStream& stream)
{
    readRecord(stream, records.rdx, "RDX");
    // The session header carries its tag twice, at offsets 0 and 32, and both must match.
    if (!records.rdx.hasTag(RDXRECORD_MAGIC) || !records.rdx.hasTag(RDXRECORD_MAGIC, 32)
        || !records.rdx.checksumMatches()) {
        throwMalformed("RDX");
    }
    readChecked(stream, records.ppx, "PPX", PPXRECORD_MAGIC, RDXRECORD_MAGIC);
    readChecked(stream, records.iix, "IIX", IIXRECORD_MAGIC, RDXRECORD_MAGIC);

    int const channels = records.rdx.channelRecordCount();
    for (int i = 0; i < channels; ++i) {
        MMXRecord record;
        readChecked(stream, record, "MMX", MMXRECORD_MAGIC);
        // Without this check a negative count would pass unnoticed, because readSampleArray
        // returns an empty array for it.
        if (record.sampleCount() < 0)
            throwMalformed("MMX");
        records.mmx.append(record);
    }
    readCounted(stream, records.ggx, records.rdx.lapRecordCount(), "GGX", GGXRECORD_MAGIC);
    readCounted(stream, records.rrx, records.rdx.rrxRecordCount(), "RRX", RRXRECORD_MAGIC);

    // This has to stay between the last RRX record and the first sample array: only here do the
    // bytes from the device's position on consist of samples, which is what importBytes assumes.
    QIODevice const* const device = stream.device();
    if (device && !device->isSequential())
        requireMemoryFor(importBytes(records.mmx, *device));
    // An array is appended even when it is empty, which keeps the indexes of samples and mmx in
    // step.
    for (MMXRecord const& record : qAsConst(records.mmx))
        records.samples.append(readSampleArray(stream, record.sampleCount()));
}

QString drkChannelTooLongMessage(QString const& channelName)
{
    // The limit is written out in the text, so it has to be kept equal to
    // Parser::MAX_SERIES_SAMPLES by hand.
    return QStringLiteral("The channel %1 has more than 62,499,999 samples, more than a series holds. I cannot "
                          "read that file.")
        .arg(channelName);
}

QString drkLapsTooLongMessage()
{
    return QStringLiteral("The lap records add up to more than a week, longer than a session lasts. I cannot read "
                          "that file.");
}

void readInGPKFileRecords(GPKFileRecords& records, QDataStream& stream)
{
    // The 16 bytes before the PROV record, and the 16 after it, are passed over unread. If the
    // file ends within the first block, the read of PROV fails as incomplete.
    char skipped[16];
    stream.readRawData(skipped, int(sizeof skipped));
    readRecord(stream, records.prov, "PROV");
    if (!records.prov.hasTag(PROVRECORD_MAGIC))
        throwMalformed("PROV");
    stream.readRawData(skipped, int(sizeof skipped));
    qint32 const count = records.prov.solutionCount();
    for (qint32 i = 0; i < count; ++i) {
        PSOLRecord record;
        readRecord(stream, record, "PSOL");
        if (!record.hasTag(PSOLRECORD_MAGIC))
            throwMalformed("PSOL");
        records.psol.append(record);
    }
}

QDateTime parseDRKSessionDateTime(QString const& text)
{
    QString digits = text;
    // The letters are replaced anywhere in the text, before the pattern asks for digits: "A5-0B-24
    // 10:00:00" becomes "15-02-24 10:00:00" and then "15-02-2024 10:00:00".
    digits.replace(QLatin1Char('A'), QLatin1Char('1'));
    digits.replace(QLatin1Char('B'), QLatin1Char('2'));
    digits.replace(QLatin1Char('C'), QLatin1Char('3'));
    // Qt reads a two-digit year as 19yy; the logger means 20yy, so the century is written out
    // before the text is read.
    static QRegularExpression const shape(QStringLiteral("^(\\d{1,2}-\\d{1,2}-)(\\d{2})( .*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch const match = shape.match(digits);
    if (!match.hasMatch())
        return QDateTime();
    QString const full = match.captured(1) + QLatin1String("20") + match.captured(2) + match.captured(3);
    QDateTime result = QDateTime::fromString(full, QStringLiteral("dd-MM-yyyy HH:mm:ss"));
    if (result.isValid())
        result.setTimeSpec(Qt::LocalTime);
    return result;
}

qint64 getDRKSamplePeriod(quint16 code)
{
    // The codes do not follow the length of the period: 8 is 1 ms, while 9 is 200 ms and 11 is 250
    // ms. Code 4, at 20 ms, means 50 samples a second.
    switch (code) {
    case 0:
        return TD_ONE_SECOND;
    case 1:
        return 500 * TD_ONE_MSECOND;
    case 2:
    case 102:
        return 100 * TD_ONE_MSECOND;
    case 3:
        return 50 * TD_ONE_MSECOND;
    case 4:
        return 20 * TD_ONE_MSECOND;
    case 5:
        return 10 * TD_ONE_MSECOND;
    case 6:
        return 5 * TD_ONE_MSECOND;
    case 7:
        return 2 * TD_ONE_MSECOND;
    case 8:
        return TD_ONE_MSECOND;
    case 9:
        return 200 * TD_ONE_MSECOND;
    case 11:
        return 250 * TD_ONE_MSECOND;
    case 12:
        return 125 * TD_ONE_MSECOND;
    case 10:
    case 110:
        return 0;
    default:
        return TD_INVALID;
    }
}

// The fields are copied, so the scale does not need the record afterwards. Gain and offset are
// widened to double for scaledValue, while calibration and range stay float, as the arithmetic in
// baseValue expects.
DRKSampleScale::DRKSampleScale(MMXRecord const& record)
    : m_code(record.conversionCode())
    , m_a(record.calibrationA())
    , m_b(record.calibrationB())
    , m_c(record.calibrationC())
    , m_low(record.rangeLow())
    , m_high(record.rangeHigh())
    , m_gain(double(record.gain()))
    , m_offset(double(record.offset()))
    , m_inverted(record.inverted())
{
}

double DRKSampleScale::baseValue(qint16 raw) const
{
    double const s = raw;
    // The same 16 bits read as unsigned: raw -1 is 65535 here. Codes 7 and 999 use this view, the
    // others the signed one.
    int const u = quint16(raw);
    // Codes 10, 78, 198, 11 and 79 read nothing below -12288 (raw 0x8000 to 0xCFFF).
    bool const guarded = raw <= -12289;
    switch (m_code) {
    case 92:
    case 121:
    case 195:
    case 212:
    case 3001:
        return s / 10.0;
    case 341:
        return s / 1000.0;
    case 3003:
    case 3004:
        // Raw 16000 gives 0 and raw 32000 gives 100.
        return s / 160.0 - 100.0;
    case 3006:
        // The raw value is in 1/5000 radian, turned into degrees and shifted by half a turn: raw
        // 15708 comes out at about 0.
        return s / 5000.0 * 57.29577951308232 - 180.0;
    case 7: {
        // Linear, with 0 at u = m_a and m_b at u = m_c: for m_a 1000, m_b 8 and m_c 200 the
        // divisor is 100, so u = 600 gives 4. Difference and divisor are computed in float and
        // only the last division in double; other types would change the last digits.
        float const difference = m_a - float(u);
        float const divisor = (m_a - m_c) / m_b;
        return double(difference) / double(divisor);
    }
    case 10:
    case 78:
    case 198:
        // A guarded sample has base 0, so scaledValue returns just the offset for it. Otherwise
        // 437 counts above m_a make 1; codes 11 and 79 run the opposite way.
        return guarded ? 0.0 : double(float(raw) - m_a) / 437.0;
    case 11:
    case 79:
        return guarded ? 0.0 : double(m_a - float(raw)) / 437.0;
    case 999: {
        // Spreads the unsigned range over the channel's limits: 0 gives m_low and 65535 gives
        // m_high. The signed value would put the upper half of the range below m_low.
        float const span = m_high - m_low;
        return double(m_low) + double(span) * (double(u) / 65535.0);
    }
    default:
        return s;
    }
}

namespace {

constexpr double WGS84_A = 6378137.0;
constexpr double WGS84_B = 6356752.3;
// K1 is (A² - B²) / B and K2 is -E2 × A, so a change to a radius or to E2 must be carried into
// them.
constexpr double K1 = 42841.34009967809;
constexpr double K2 = -42697.6727071805;
constexpr double E2 = 0.0066943799901414;
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
constexpr double RADIANS_PER_DEGREE = 0.017453292519943295;

} // namespace

// Bowring's closed formula: an auxiliary angle theta yields the latitude in one step, without
// iteration. p is the distance from the earth's axis.
DRKGeodetic drkECEFToGeodetic(double x, double y, double z)
{
    double const p = std::sqrt(x * x + y * y);
    double const theta = std::atan2(z * WGS84_A, p * WGS84_B);
    double const sinTheta = std::sin(theta);
    double const cosTheta = std::cos(theta);
    double const latitude
        = std::atan2(z + K1 * sinTheta * sinTheta * sinTheta, p + K2 * cosTheta * cosTheta * cosTheta);
    double const longitude = std::atan2(y, x);
    double const sinLatitude = std::sin(latitude);
    double const radicand = 1.0 - E2 * sinLatitude * sinLatitude;
    double const n = radicand < 0.0 ? WGS84_A : WGS84_A / std::sqrt(radicand);
    // n is the length of the ellipsoid's normal from the surface to the axis. For a point on the
    // equator with p = A, latitude is 0 and n is A, so the altitude is 0.
    return {latitude, longitude, p / std::cos(latitude) - n};
}

DRKGPSSeries decodeGPKSolutions(GPKFileRecords const& records)
{
    DRKGPSSeries series;
    double const x0 = records.prov.x();
    double const y0 = records.prov.y();
    double const z0 = records.prov.z();
    DRKGeodetic const reference = drkECEFToGeodetic(x0, y0, z0);
    // The detour through degrees changes the angle only by rounding, but removing it could alter
    // the last digits of the positions.
    double const phi0 = (reference.latitude * DEGREES_PER_RADIAN) * RADIANS_PER_DEGREE;
    double const lambda0 = (reference.longitude * DEGREES_PER_RADIAN) * RADIANS_PER_DEGREE;
    double const sinPhi0 = std::sin(phi0);
    double const cosPhi0 = std::cos(phi0);
    double const sinLambda0 = std::sin(lambda0);
    double const cosLambda0 = std::cos(lambda0);

    int const count = records.psol.size();
    series.latitude.reserve(count);
    series.longitude.reserve(count);
    series.altitude.reserve(count);
    series.speed.reserve(count);
    for (PSOLRecord const& solution : records.psol) {
        double const east = solution.east();
        double const north = solution.north();
        double const up = solution.up();
        // Rotates the local offsets into earth-fixed axes at the reference point and adds them to
        // it. At latitude 0 and longitude 0 this reduces to x0 + up, y0 + east and z0 + north.
        double const x = x0 - sinLambda0 * east - sinPhi0 * cosLambda0 * north + cosPhi0 * cosLambda0 * up;
        double const y = y0 + cosLambda0 * east - sinPhi0 * sinLambda0 * north + cosPhi0 * sinLambda0 * up;
        double const z = z0 + cosPhi0 * north + sinPhi0 * up;
        DRKGeodetic const position = drkECEFToGeodetic(x, y, z);
        double const latitude = position.latitude * DEGREES_PER_RADIAN;
        double const longitude = position.longitude * DEGREES_PER_RADIAN;
        // Skipping before the first append keeps the four series equally long, with the same time
        // at each index.
        if (latitude == 0.0 || longitude == 0.0)
            continue;
        double const v1 = solution.velocity1();
        double const v2 = solution.velocity2();
        double const v3 = solution.velocity3();
        // Widened to 64 bits before the multiplication: one hour is 3,600,000 ms, and its
        // nanoseconds do not fit in 32 bits.
        qint64 const time = qint64(solution.milliseconds()) * TD_ONE_MSECOND;
        series.latitude.append(Measurement(time, latitude));
        series.longitude.append(Measurement(time, longitude));
        series.altitude.append(Measurement(time, position.altitude));
        // The length of the velocity vector, from m/s to km/h: components 3, 4 and 0 give 5 m/s,
        // stored as 18.
        series.speed.append(Measurement(time, std::sqrt(v1 * v1 + v2 * v2 + v3 * v3) * 3.6));
    }
    return series;
}
