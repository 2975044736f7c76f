#pragma once
// The 306-byte header that opens every run record in a Torvix lap timer's flash: start date and
// time, sampling period, the channel list of a sample record, the timing set-up (receivers,
// trigger count, GPS start/finish and split points), the layout and driver names and the device
// and module codes. Multi-byte numbers are little-endian.
//
// A value type over the raw bytes, decoded only through the accessors, which never fail: bytes
// out of range give Unknown receivers, clamped counts or 0, with a warning in the program log
// where the logger wrote something it should not have. A header built from fewer than 306 bytes
// reads the missing ones as 0. Brenlow headers (device code 7) have a layout of their own; any
// other device code is read with the Dastik layout.

#include "devices/torvix/TorvixPorts.h"
#include "model/entities/SplitSource.h"
#include "model/values/Location2D.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace Torvix {

class SessionHeader
{
public:
    static constexpr int SIZE = 306;
    static constexpr quint32 MAGIC = 0xFDFEFF80u;
    // The number of channel positions of the channel list; a position without a channel holds
    // EMPTY_CHANNEL.
    static constexpr int CHANNEL_COUNT = 64;
    static constexpr unsigned char EMPTY_CHANNEL = 255;

    SessionHeader() = default;
    explicit SessionHeader(QByteArray const& bytes);

    QByteArray const& getBytes() const { return m_bytes; }
    // Bytes 0-3; a run header holds MAGIC.
    quint32 getMagic() const;
    bool hasValidMagic() const { return getMagic() == MAGIC; }
    // Bytes 4-6: the flash address just past the end of this run record.
    quint32 getRecordEnd() const;

    DeviceType getDeviceType() const;
    ModuleType getModuleType() const;
    bool isBrenlow() const { return getDeviceType() == DEVICE_BRENLOW; }
    // Local time; invalid when the bytes form no valid date and time.
    QDateTime getDateTime() const;
    // Nanoseconds between two sample records: byte 13 times 10 ms.
    qint64 getSamplingPeriod() const;
    // The 64 channel codes.
    QByteArray getChannels() const;
    // The code at a position; EMPTY_CHANNEL above 63.
    unsigned char getChannel(unsigned long position) const;
    // The configuration word of positions 0-31 or 32-63; 0 above 63.
    quint32 getConfiguration(unsigned long position) const;
    TrackReceiver::Type getTriggerType() const;
    // 1 to 5.
    quint8 getTriggerCount() const;
    TrackReceiver::Type getStartFinishType() const;
    // 1 north and east, 2 north and west, 3 south and east, 4 south and west; 0 otherwise.
    qint32 getGPSQuadrant() const;
    // Brenlow: the start/finish point followed by the GPS split points; empty for a Dastik.
    QList<Location2D> getGPSSplitPoints() const;
    QString getLayoutName() const;
    QString getDriverName() const;

private:
    unsigned char byte(int offset) const { return static_cast<unsigned char>(m_bytes.at(offset)); }

    QByteArray m_bytes = QByteArray(SIZE, '\0');
};

} // namespace Torvix

// A text field of a run header: `length` characters (capped at the field's size) where the
// bytes 0 to 9 stand for the digits "0" to "9" and every other byte is the character of that code
// (Latin-1).
QString parseString(QByteArray const& text, int length);
