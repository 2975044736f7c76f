#pragma once
// A simulated Torvix lap timer for the link's tests: a memory image (flash, EEPROM) that answers
// command frames with the logger's reply bytes, with scripted faults, and a connection whose
// transport hands frames to it in memory.

#include "devices/torvix/SessionHeader.h"
#include "devices/torvix/TorvixConnection.h"

#include <QByteArray>
#include <QList>

#include <functional>

namespace pellwick::test {

class SimulatedTorvix
{
public:
    // The low part of the flash the tests use; the rest reads as zeros.
    QByteArray flash = QByteArray(0x100000, '\0');
    QByteArray eeprom = QByteArray(Torvix::EEPROM_PAGE_COUNT * Torvix::EEPROM_PAGE_SIZE, '\0');
    QByteArray passCode = "123456";
    quint8 otherAuthenticationReply = 0; // sent instead of 0xFF/0xF0 when set
    QList<QByteArray> frames; // every frame received
    // Called with the command's number (from 0), its frame and the reply; returns the bytes
    // actually sent (tamper, drop or add bytes).
    std::function<QByteArray(int, QByteArray const&, QByteArray const&)> tamper;
    int silentFrom = -1; // command number from which nothing is answered

    static quint8 xorOf(QByteArray const& bytes)
    {
        quint8 sum = 0;
        for (char c : bytes)
            sum ^= quint8(c);
        return sum;
    }
    static void putLe(QByteArray& into, int at, quint32 value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            into[at + i] = char((value >> (8 * i)) & 0xFF);
    }
    static quint32 getLe(QByteArray const& from, int at, int bytes)
    {
        quint32 value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | quint8(from[at + i]);
        return value;
    }

    void setParameters(quint16 runCount, quint32 sectorsSize)
    {
        int const base = Torvix::PARAMETERS_PAGE * Torvix::EEPROM_PAGE_SIZE;
        putLe(eeprom, base + Torvix::PARAMETERS_RUN_COUNT, runCount, 2);
        putLe(eeprom, base + Torvix::PARAMETERS_SECTORS_SIZE, sectorsSize, 3);
        for (quint32 i = 0; i < sectorsSize; ++i)
            flash[int(i)] = char(i * 7 + 3);
    }
    // Stores run i at start with size bytes: summary page, run header with magic and end, and
    // a byte pattern after the header.
    void addRun(int index, quint32 start, quint32 size, quint8 lapCount = 5)
    {
        int const page = (Torvix::SUMMARY_FIRST_PAGE + index) * Torvix::EEPROM_PAGE_SIZE;
        putLe(eeprom, page, start, 3);
        eeprom[page + 6] = char(lapCount);
        putLe(eeprom, page + 7, 61234, 3);
        for (quint32 i = 0; i < size; ++i)
            flash[int(start + i)] = char((i * 13 + quint32(index)) & 0xFF);
        putLe(flash, int(start), Torvix::SessionHeader::MAGIC, 4);
        putLe(flash, int(start) + 4, start + size, 3);
    }

    QByteArray flashBytes(quint32 address, int length) const
    {
        QByteArray bytes = flash.mid(int(qMin<quint32>(address, quint32(flash.size()))), length);
        return bytes + QByteArray(length - bytes.size(), '\0');
    }

    // The reply to a frame as the logger sends it (before faults).
    QByteArray answer(QByteArray const& frame) const
    {
        if (frame.size() != TorvixConnection::FRAME_SIZE || xorOf(frame.left(257)) != quint8(frame[257]))
            return QByteArray();
        auto const withChecksum = [](QByteArray data) { return data + char(xorOf(data)); };
        quint32 const a3 = getLe(frame, 1, 3);
        quint8 const b4 = quint8(frame[4]);
        switch (quint8(frame[0])) {
        case TorvixConnection::Test:
        case TorvixConnection::PowerOff:
            return QByteArray(1, '\0');
        case TorvixConnection::Authenticate:
            if (otherAuthenticationReply)
                return QByteArray(1, char(otherAuthenticationReply));
            return QByteArray(1, frame.mid(1, 6) == passCode ? char(0xFF) : char(0xF0));
        case TorvixConnection::ReadTime:
        case TorvixConnection::ReadDate:
            return withChecksum(QByteArray("\x0c\x22\x38", 3));
        case TorvixConnection::ReadDeviceInfo:
            return withChecksum(QByteArray("TORVIX-SIM-0001", 15));
        case TorvixConnection::ReadFlash:
            return withChecksum(flashBytes(a3, b4));
        case TorvixConnection::ReadFlashPackets: {
            QByteArray reply;
            for (int i = 0; i < b4; ++i)
                reply += withChecksum(flashBytes(a3 + quint32(i) * 256, 256));
            return reply;
        }
        case TorvixConnection::ReadEEPROM: {
            quint32 const page = getLe(frame, 1, 2);
            return withChecksum(eeprom.mid(int(page) * 128 + quint8(frame[3]), b4));
        }
        case TorvixConnection::ReadEEPROMPackets: {
            quint32 const page = getLe(frame, 1, 2);
            quint32 const pages = getLe(frame, 3, 2);
            QByteArray reply;
            for (quint32 i = 0; i < pages / 2; ++i)
                reply += withChecksum(eeprom.mid(int(page + 2 * i) * 128, 256));
            return reply;
        }
        default:
            return QByteArray();
        }
    }

    // Receives a frame; the bytes that go back.
    QByteArray receive(QByteArray const& frame)
    {
        int const number = frames.size();
        frames.append(frame);
        bool const silent = silentFrom >= 0 && number >= silentFrom;
        QByteArray const reply = silent ? QByteArray() : answer(frame);
        return tamper ? tamper(number, frame, reply) : reply;
    }

    QList<quint8> opcodes() const
    {
        QList<quint8> result;
        for (QByteArray const& frame : frames)
            result.append(quint8(frame[0]));
        return result;
    }
};

// A connection whose transport is the simulated logger in memory, on a simulated clock. A read
// returns at once what is pending; one that gets fewer bytes than it waits for moves the clock on
// by its time-out, as the real wait would.
class MemoryTorvixConnection : public TorvixConnection
{
public:
    explicit MemoryTorvixConnection(SimulatedTorvix& logger)
        : m_logger(logger)
    {
        setClock([this] { return clockMs; });
        setState(Connected);
    }
    ~MemoryTorvixConnection() override
    {
        if (getState() != Closed)
            closeSequence();
    }

    void connect() override { setState(Connected); }
    int getError() const override { return 0; }
    QString getErrorString() const override { return QString(); }
    QString getDeviceName() const override { return QStringLiteral("TORVIX-SIM"); }

    // Bytes that arrive after the next read gave up (a late reply).
    QByteArray lateBytes;
    int discarded = 0;
    bool open = true;
    qint64 clockMs = 0;

    using TorvixConnection::readData;
    using TorvixConnection::sendData;

protected:
    void internalClose() override { open = false; }
    qint64 sendData(QByteArray const& data) override
    {
        if (!open)
            return -2;
        m_pending += m_logger.receive(data);
        return data.size();
    }
    QByteArray readData(int length, int timeoutMs) override
    {
        if (!open)
            return QByteArray();
        QByteArray const result = m_pending.isEmpty() ? QByteArray("") : m_pending;
        if (result.size() < length)
            clockMs += timeoutMs;
        m_pending.clear();
        m_pending += lateBytes;
        lateBytes.clear();
        return result;
    }
    bool isConnectionOpen() const override { return open; }
    void discardPendingInput() override
    {
        discarded += m_pending.size();
        m_pending.clear();
    }

private:
    SimulatedTorvix& m_logger;
    QByteArray m_pending;
};

} // namespace pellwick::test
