#pragma once
// The records of AiM DRK logger files and of their GPK companions, the two readers that load a
// file into memory, and the stateless rules that turn raw fields into physical values.
//
// A DRK file is a run of fixed-size little-endian records (RDX, PPX, IIX, then the counted MMX,
// GGX and RRX records) followed by one int16 sample array per MMX record. Every record starts
// with a three-letter tag, one byte that is not interpreted and a 16-bit checksum: the sum of
// the bytes from offset 6 to the end. A GPK file holds one PROV record (the ECEF reference
// point) and its counted PSOL records (GPS solutions as east/north/up offsets from it).
//
// Records are kept as plain byte images of their full size, copied by value; the accessors
// read fields out of them. The readers throw DataException (code 0) with fixed English texts at
// the first failure. Counts read from a file never make a reader allocate more than the bytes
// the file still holds, nor more than the memory available.

#include "model/values/Measurement.h"

#include <QDataStream>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>
#include <QtEndian>

#include <array>
#include <cstring>

// A fixed-size record as the file holds it.
template <int SIZE> struct DRKRecordImage
{
    static constexpr int BYTES = SIZE;
    std::array<unsigned char, SIZE> bytes{};

    char const* data() const { return reinterpret_cast<char const*>(bytes.data()); }
    char* data() { return reinterpret_cast<char*>(bytes.data()); }

    // Whether the bytes at offset equal the tag, byte for byte.
    bool hasTag(char const* tag, int offset = 0) const
    {
        int const length = int(std::strlen(tag));
        return offset + length <= SIZE && std::memcmp(bytes.data() + offset, tag, std::size_t(length)) == 0;
    }
    quint8 u8(int offset) const { return bytes[std::size_t(offset)]; }
    quint16 u16(int offset) const { return qFromLittleEndian<quint16>(bytes.data() + offset); }
    qint16 i16(int offset) const { return qFromLittleEndian<qint16>(bytes.data() + offset); }
    quint32 u32(int offset) const { return qFromLittleEndian<quint32>(bytes.data() + offset); }
    qint32 i32(int offset) const { return qFromLittleEndian<qint32>(bytes.data() + offset); }
    float f32(int offset) const
    {
        quint32 const raw = u32(offset);
        float value;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    double f64(int offset) const
    {
        quint64 const raw = qFromLittleEndian<quint64>(bytes.data() + offset);
        double value;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    // The UTF-8 text from offset up to its first zero byte, at most up to end.
    QString text(int offset, int end) const
    {
        char const* start = data() + offset;
        void const* zero = std::memchr(start, 0, std::size_t(end - offset));
        int const length = zero ? int(static_cast<char const*>(zero) - start) : end - offset;
        return QString::fromUtf8(start, length);
    }

    // The checksum field and the sum it must equal.
    quint16 storedChecksum() const { return u16(4); }
    quint16 computedChecksum() const
    {
        quint32 sum = 0;
        for (int i = 6; i < SIZE; ++i)
            sum += bytes[std::size_t(i)];
        return quint16(sum & 0xFFFF);
    }
    bool checksumMatches() const { return storedChecksum() == computedChecksum(); }
};

// The three-letter tags of the DRK records and the four-letter tags of the GPK records.
extern char const* const RDXRECORD_MAGIC;
extern char const* const PPXRECORD_MAGIC;
extern char const* const IIXRECORD_MAGIC;
extern char const* const MMXRECORD_MAGIC;
extern char const* const GGXRECORD_MAGIC;
extern char const* const RRXRECORD_MAGIC;
extern char const* const PROVRECORD_MAGIC;
extern char const* const PSOLRECORD_MAGIC;

// Session header.
struct RDXRecord : DRKRecordImage<1056>
{
    QString dateTimeText() const { return text(76, 128); }
    quint16 channelRecordCount() const { return u16(128); }
    quint16 lapRecordCount() const { return u16(130); }
    quint16 rrxRecordCount() const { return u16(200); }
};

// Session texts.
struct PPXRecord : DRKRecordImage<1056>
{
    QString vehicleName() const { return text(32, 72); }
    QString trackName() const { return text(72, 112); }
    QString driverName() const { return text(112, 152); }
    QString sessionName() const { return text(152, 192); }
    QString firstNote() const { return text(192, 392); }
    QString championship() const { return text(392, 688); }
    QString secondNote() const { return text(688, 1056); }
};

// Not interpreted beyond tag and checksum.
struct IIXRecord : DRKRecordImage<160>
{
};

// One logged channel.
struct MMXRecord : DRKRecordImage<1056>
{
    QString channelName() const { return text(32, 96); }
    qint16 conversionCode() const { return i16(96); }
    quint16 periodCode() const { return u16(102); }
    qint32 sampleCount() const { return i32(104); }
    float rangeLow() const { return f32(108); }
    float rangeHigh() const { return f32(112); }
    float calibrationA() const { return f32(124); }
    float calibrationB() const { return f32(128); }
    float calibrationC() const { return f32(132); }
    float gain() const { return f32(164); }
    float offset() const { return f32(168); }
    // A channel with a second text is left out of the import.
    QString secondText() const { return text(172, 808); }
    bool inverted() const { return u8(808) != 0; }
};

// One lap.
struct GGXRecord : DRKRecordImage<288>
{
    quint32 milliseconds() const { return u32(32); }
    quint32 lapTimeMilliseconds() const { return u32(36); }
    // high part (int16 at 115) × 2^32 + low part (int32 at 48, sign-extended).
    qint64 orderKey() const { return qint64(i16(115)) * (qint64(1) << 32) + qint64(i32(48)); }
};

// Not interpreted beyond tag and checksum.
struct RRXRecord : DRKRecordImage<4128>
{
};

// The reference point of a GPK file (no checksum).
struct PROVRecord : DRKRecordImage<64>
{
    qint32 solutionCount() const { return i32(10); }
    double x() const { return f64(14); }
    double y() const { return f64(22); }
    double z() const { return f64(30); }
};

// One GPS solution (no checksum).
struct PSOLRecord : DRKRecordImage<144>
{
    quint32 milliseconds() const { return u32(4); }
    double east() const { return f64(16); }
    double north() const { return f64(24); }
    double up() const { return f64(32); }
    double velocity1() const { return f64(48); }
    double velocity2() const { return f64(56); }
    double velocity3() const { return f64(64); }
};

struct DRKFileRecords
{
    RDXRecord rdx;
    PPXRecord ppx;
    IIXRecord iix;
    QList<MMXRecord> mmx;
    // One array per MMX record, same index. An array the file cuts short holds only the samples
    // present: compare its size with the record's sample count.
    QList<QVector<short>> samples;
    QList<GGXRecord> ggx;
    QList<RRXRecord> rrx;
    QString path;
};

struct GPKFileRecords
{
    PROVRecord prov;
    QList<PSOLRecord> psol;
    QString path;
};

// What the parse of a DRK file holds for each of its samples: 16 bytes a sample in the in-memory
// store, with the store's own overhead and the series the import derives, and the 2 bytes of the
// raw samples still waiting to be converted. Measured through the import driver on 60 channels at
// 100 Hz: 1.18 times the samples' 16 bytes for an hour, 1.15 for four hours. The write of its
// longest series and the series the import reads back come on top (ImportMemory).
constexpr qint64 DRK_IMPORT_BYTES_PER_SAMPLE = 20;

// Reads one DRK file from the stream's position into records (whose lists start empty). Throws
// DataException "Unable to read complete XXX record." or "Malformed XXX record."; an MMX record
// with a negative sample count is malformed. A sample array cut short by the end of the file is
// no error: it keeps the samples present. What a file holds is bounded by its bytes alone (2 a
// sample), as the format sets no bound but its 32-bit counts; before any sample array is held,
// a file whose samples the import could not hold in the memory available (ImportMemory: its
// samples at DRK_IMPORT_BYTES_PER_SAMPLE each, the write of its longest series and what the
// preparation of the run reads back, each channel by its AiM type) is refused with the
// not-enough-memory DataException. On a device of unknown
// size (sequential) that check is left out: its arrays grow only as the bytes arrive.
void readInDRKFileRecords(DRKFileRecords& records, QDataStream& stream);
// The same for a GPK file; a solution count of 0 or less reads no solution, and solutions are
// held only as their bytes arrive.
void readInGPKFileRecords(GPKFileRecords& records, QDataStream& stream);

// The message of a channel with more samples than a series of the store holds
// (Parser::MAX_SERIES_SAMPLES): the import refuses the file.
QString drkChannelTooLongMessage(QString const& channelName);
// The message of lap records that add up to more than a session can hold (TD_MAX_SESSION_TIME,
// a week): the import refuses the file.
QString drkLapsTooLongMessage();

// The session start in local time from the header's date text ("dd-MM-yy HH:mm:ss", with the
// letters A, B and C standing for the digits 1, 2 and 3, and yy for the year 2000 + yy); an
// invalid QDateTime when the text does not match.
QDateTime parseDRKSessionDateTime(QString const& text);

// The time between two samples of a period code in ns: 0 for codes 10 and 110, TD_INVALID for a
// code outside the table. Only a result above 0 and below TD_INVALID is usable.
qint64 getDRKSamplePeriod(quint16 code);

// The conversion of one channel's raw samples into scaled values.
class DRKSampleScale
{
public:
    explicit DRKSampleScale(MMXRecord const& record);

    // The base value of the conversion code.
    double baseValue(qint16 raw) const;
    // gain × base, negated when inverted, plus offset.
    double scaledValue(qint16 raw) const
    {
        double const value = m_gain * baseValue(raw);
        return (m_inverted ? -value : value) + m_offset;
    }

private:
    qint16 m_code;
    float m_a;
    float m_b;
    float m_c;
    float m_low;
    float m_high;
    double m_gain;
    double m_offset;
    bool m_inverted;
};

// Geodetic position of an ECEF point: latitude and longitude in radians, altitude in metres.
struct DRKGeodetic
{
    double latitude;
    double longitude;
    double altitude;
};
DRKGeodetic drkECEFToGeodetic(double x, double y, double z);

// The four GPS series of a GPK file, all with the same times (the solutions' times); solutions
// exactly on the equator or the prime meridian give no sample.
struct DRKGPSSeries
{
    QVector<Measurement> latitude; // degrees
    QVector<Measurement> longitude; // degrees
    QVector<Measurement> altitude; // metres
    QVector<Measurement> speed; // km/h
};
DRKGPSSeries decodeGPKSolutions(GPKFileRecords const& records);
