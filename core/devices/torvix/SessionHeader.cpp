/*
 * Decodes the fields of a Torvix session header from a copy of its bytes, anew on each call. The
 * copy is brought to a fixed size once, in the constructor, and the getters then read at fixed
 * offsets. Brenlow headers have a layout of their own for names, triggers and start/finish; all
 * others are read with the Dastik offsets. Values out of range become an unknown, empty or limited
 * result instead of an error.
 */
#include "devices/torvix/SessionHeader.h"

#include <QDebug>
#include <QtEndian>

namespace Torvix {
namespace {

// Offsets of the header fields.
constexpr int RECORD_END = 4;
// The date and time fields take one byte each; the year counts from 2000.
constexpr int HOUR = 7;
constexpr int MINUTE = 8;
constexpr int SECOND = 9;
constexpr int DAY = 10;
constexpr int MONTH = 11;
constexpr int YEAR = 12;
constexpr int SAMPLING_PERIOD = 13;
// Two little-endian 32-bit words, the first for channel positions 0 to 31, the second for those
// from 32 on.
constexpr int CONFIGURATION_LOW = 14;
constexpr int CONFIGURATION_HIGH = 18;
constexpr int CHANNELS = 22;
// Both layouts start the name here. Brenlow's 50 bytes end at 157 and Dastik's 11 at 118, each
// directly before its length byte.
constexpr int LAYOUT_NAME = 108;
constexpr int BRENLOW_LAYOUT_NAME_SIZE = 50;
constexpr int DASTIK_LAYOUT_NAME_SIZE = 11;
constexpr int DASTIK_LAYOUT_NAME_LENGTH = 119;
// This and the next two offsets lie inside Brenlow's layout name, so reading them with the wrong
// layout would return letters of the name.
constexpr int DASTIK_GPS_QUADRANT = 127;
constexpr int DASTIK_TRIGGER_TYPE = 128; // also the start/finish type
constexpr int DASTIK_TRIGGER_COUNT = 129;
constexpr int BRENLOW_LAYOUT_NAME_LENGTH = 158;
constexpr int BRENLOW_GPS_QUADRANT = 161;
constexpr int BRENLOW_TRIGGER_TYPE = 162;
constexpr int BRENLOW_TRIGGER_COUNT = 163;
constexpr int BRENLOW_START_FINISH_TYPE = 164;
constexpr int BRENLOW_START_FINISH_LATITUDE = 167;
constexpr int BRENLOW_START_FINISH_LONGITUDE = 171;
// Four bytes for each split, so five splits fill 175 to 194.
constexpr int BRENLOW_SPLIT_OFFSETS = 175;
constexpr int BRENLOW_DRIVER_NAME = 288;
constexpr int BRENLOW_DRIVER_NAME_SIZE = 15;
constexpr int DASTIK_DRIVER_NAME = 293;
constexpr int DASTIK_DRIVER_NAME_SIZE = 10;
// Shared by both layouts, whose driver names (288 + 15 and 293 + 10) both end just before it.
constexpr int DRIVER_NAME_LENGTH = 303;
constexpr int DEVICE_CODE = 304;
constexpr int MODULE_CODE = 305;

constexpr int MAX_TRIGGERS = 5;
constexpr double MICRODEGREES = 1000000.0;

// Maps a stored receiver code; the warning text tells in the message which field held an unknown
// one.
TrackReceiver::Type receiverType(unsigned char stored, char const* warning)
{
    switch (stored) {
    case 1:
        return TrackReceiver::MAGNET;
    case 2:
        return TrackReceiver::IR;
    case 3:
        return TrackReceiver::GPS;
    default:
        qWarning() << warning << int(stored);
        return TrackReceiver::UNKNOWN;
    }
}

} // namespace

// Pads short input with zeros and cuts long input, so the reads at fixed offsets need no length
// check.
SessionHeader::SessionHeader(QByteArray const& bytes)
    : m_bytes(bytes.leftJustified(SIZE, '\0', true))
{
}

quint32 SessionHeader::getMagic() const
{
    return qFromLittleEndian<quint32>(m_bytes.constData());
}

quint32 SessionHeader::getRecordEnd() const
{
    // A three-byte little-endian number: 0x10, 0x20, 0x01 give 0x012010 = 73744. The top byte of
    // the result is always 0.
    return quint32(byte(RECORD_END)) | quint32(byte(RECORD_END + 1)) << 8 | quint32(byte(RECORD_END + 2)) << 16;
}

DeviceType SessionHeader::getDeviceType() const
{
    switch (byte(DEVICE_CODE)) {
    case 6:
        return DEVICE_DASTIK;
    case 1:
        return DEVICE_CODE_1;
    case 3:
        return DEVICE_CODE_3;
    case 7:
        return DEVICE_BRENLOW;
    default:
        return DEVICE_UNKNOWN;
    }
}

ModuleType SessionHeader::getModuleType() const
{
    switch (byte(MODULE_CODE)) {
    case 19:
        return MODULE_CODE_19;
    case 20:
        return MODULE_CODE_20;
    case 21:
        return MODULE_CODE_21;
    case 22:
        return MODULE_CODE_22;
    case 23:
        return MODULE_CODE_23;
    case 11:
        return MODULE_CODE_11;
    case 12:
        return MODULE_CODE_12;
    case 25:
        return MODULE_CODE_25;
    case 0:
        return MODULE_CODE_0;
    default:
        return MODULE_UNKNOWN;
    }
}

QDateTime SessionHeader::getDateTime() const
{
    QDate const date(2000 + byte(YEAR), byte(MONTH), byte(DAY));
    QTime const time(byte(HOUR), byte(MINUTE), byte(SECOND), 0);
    // Qt would take midnight for an invalid time of a valid date.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    // The header's fields are taken in this computer's time zone, so the same header means another
    // instant in another zone.
    return QDateTime(date, time, Qt::LocalTime);
}

qint64 SessionHeader::getSamplingPeriod() const
{
    // Widened before multiplying: the largest byte gives 2,550,000,000, more than a signed 32-bit
    // number holds.
    return qint64(byte(SAMPLING_PERIOD)) * 10000000;
}

QByteArray SessionHeader::getChannels() const
{
    return m_bytes.mid(CHANNELS, CHANNEL_COUNT);
}

unsigned char SessionHeader::getChannel(unsigned long position) const
{
    // A position past the end reads as an empty channel instead of running into the bytes that
    // follow.
    return position < unsigned(CHANNEL_COUNT) ? byte(CHANNELS + int(position)) : EMPTY_CHANNEL;
}

quint32 SessionHeader::getConfiguration(unsigned long position) const
{
    if (position >= unsigned(CHANNEL_COUNT))
        return 0;
    // The position picks only the word, not a bit in it: 5 and 31 return the same value, 32 the
    // other word.
    int const offset = position < 32 ? CONFIGURATION_LOW : CONFIGURATION_HIGH;
    return qFromLittleEndian<quint32>(m_bytes.constData() + offset);
}

TrackReceiver::Type SessionHeader::getTriggerType() const
{
    return receiverType(byte(isBrenlow() ? BRENLOW_TRIGGER_TYPE : DASTIK_TRIGGER_TYPE), "Invalid trigger type read:");
}

quint8 SessionHeader::getTriggerCount() const
{
    unsigned char const count = byte(isBrenlow() ? BRENLOW_TRIGGER_COUNT : DASTIK_TRIGGER_COUNT);
    // Keeps the count from 1 to 5: a stored 0 gives 1 and a stored 9 gives 5. getGPSSplitPoints
    // relies on this to stay within the split offsets.
    if (count == 0 || count > MAX_TRIGGERS) {
        qWarning() << "Invalid number of triggers read:" << int(count);
        return count == 0 ? 1 : MAX_TRIGGERS;
    }
    return count;
}

TrackReceiver::Type SessionHeader::getStartFinishType() const
{
    // Dastik headers have no separate byte for this, so start/finish has the type of the triggers.
    return receiverType(
        byte(isBrenlow() ? BRENLOW_START_FINISH_TYPE : DASTIK_TRIGGER_TYPE), "Invalid start finish type read:");
}

qint32 SessionHeader::getGPSQuadrant() const
{
    unsigned char const quadrant = byte(isBrenlow() ? BRENLOW_GPS_QUADRANT : DASTIK_GPS_QUADRANT);
    // 0 stands for a quadrant outside 1 to 4; no warning is given.
    return quadrant >= 1 && quadrant <= 4 ? quadrant : 0;
}

QList<Location2D> SessionHeader::getGPSSplitPoints() const
{
    QList<Location2D> points;
    // Only the Brenlow layout has coordinates to read.
    if (!isBrenlow())
        return points;
    // Signed millionths of a degree: points south of the equator or west of Greenwich are
    // negative; a positive coordinate reads the same either way.
    double const latitude = qFromLittleEndian<qint32>(m_bytes.constData() + BRENLOW_START_FINISH_LATITUDE) / MICRODEGREES;
    double const longitude
        = qFromLittleEndian<qint32>(m_bytes.constData() + BRENLOW_START_FINISH_LONGITUDE) / MICRODEGREES;
    // Start/finish is always the first point, whatever the trigger type.
    points.append(Location2D(latitude, longitude));
    if (getTriggerType() == TrackReceiver::GPS) {
        int const count = getTriggerCount();
        for (int i = 0; i < count; ++i) {
            // Splits are stored as unsigned distances from start/finish, latitude first. At
            // latitude 52.0 an offset of 1500 gives 52.0015; the largest, 65535, adds 0.065535
            // degrees.
            char const* offsets = m_bytes.constData() + BRENLOW_SPLIT_OFFSETS + 4 * i;
            points.append(Location2D(latitude + qFromLittleEndian<quint16>(offsets) / MICRODEGREES,
                longitude + qFromLittleEndian<quint16>(offsets + 2) / MICRODEGREES));
        }
    }
    // A last split with both offsets 0 is start/finish again and is dropped. Comparing doubles
    // exactly works because adding 0 leaves them unchanged. Only the last point is checked, and
    // start/finish itself stays.
    if (points.size() >= 2 && points.last().latitude == points.first().latitude
        && points.last().longitude == points.first().longitude) {
        points.removeLast();
    }
    return points;
}

QString SessionHeader::getLayoutName() const
{
    if (isBrenlow())
        return parseString(m_bytes.mid(LAYOUT_NAME, BRENLOW_LAYOUT_NAME_SIZE), byte(BRENLOW_LAYOUT_NAME_LENGTH));
    return parseString(m_bytes.mid(LAYOUT_NAME, DASTIK_LAYOUT_NAME_SIZE), byte(DASTIK_LAYOUT_NAME_LENGTH));
}

QString SessionHeader::getDriverName() const
{
    if (isBrenlow())
        return parseString(m_bytes.mid(BRENLOW_DRIVER_NAME, BRENLOW_DRIVER_NAME_SIZE), byte(DRIVER_NAME_LENGTH));
    return parseString(m_bytes.mid(DASTIK_DRIVER_NAME, DASTIK_DRIVER_NAME_SIZE), byte(DRIVER_NAME_LENGTH));
}

} // namespace Torvix

// Turns a fixed-size text field into a string. Bytes 0 to 9 stand for the digits, the others for
// the character with that code: 65, 3 gives "A3". A zero byte is thus the digit 0 and does not end
// the text; only the length does.
QString parseString(QByteArray const& text, int length)
{
    // A stored length beyond the field is cut to it: 200 for a 50-byte field reads 50 bytes. A
    // negative one gives an empty string.
    int const count = qBound(0, length, text.size());
    QString result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        unsigned char const c = static_cast<unsigned char>(text.at(i));
        result.append(c <= 9 ? QChar(char16_t(u'0' + c)) : QChar(char16_t(c)));
    }
    return result;
}
