#pragma once
// What the lap-timer link reads from a Torvix logger's memory: the parameters block and the
// summary of each stored run.

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace Torvix {

// Logger memory as the link reads it.
constexpr quint32 FLASH_SIZE = 0xB20000;
constexpr quint32 SECTORS_MAX_SIZE = 0x60000; // the sector area lies below the run records
constexpr quint32 RECORDS_START = 0x60000;
constexpr int EEPROM_PAGE_COUNT = 512;
constexpr int EEPROM_PAGE_SIZE = 128;
constexpr int PACKET_SIZE = 256; // data bytes of one packet; a checksum byte follows
constexpr int PARAMETERS_PAGE = 15; // the parameters fill pages 15 and 16
constexpr int SUMMARY_FIRST_PAGE = 180; // run i's summary is on page 180 + i
constexpr int PARAMETERS_RUN_COUNT = 53; // uint16
constexpr int PARAMETERS_SECTORS_SIZE = 81; // 24-bit

struct Parameters
{
    bool valid = false;
    quint16 runCount = 0;
    quint32 sectorsSize = 0;
};

struct RunSummary
{
    static constexpr int EXTRA_BLOCK_SIZE = 56;

    quint32 recordStart = 0;
    quint32 extraValue = 0;
    quint8 lapCount = 0;
    quint32 bestLapTime = 0; // milliseconds
    quint8 extraByte = 0;
    QByteArray extraBlock = QByteArray(EXTRA_BLOCK_SIZE, '\0');
    quint32 recordEnd = 0;
    bool valid = false;
    QDateTime startDateTime;
    QString driverName;
    QString layoutName;

    quint32 size() const { return recordEnd > recordStart ? recordEnd - recordStart : 0; }
};

} // namespace Torvix

Q_DECLARE_METATYPE(Torvix::RunSummary)
