#pragma once
// A simulated Torvix lap timer for the link's tests: a memory image (flash, EEPROM) that answers
// command frames with the logger's reply bytes, with scripted faults, and a connection whose
// transport hands frames to it in memory.
//
// The logger's memory map and command codes are written out here as the device has them, not
// taken from the link's own constants: a wrong page, offset or code in the link then meets a
// logger that does not answer it, instead of one that mirrors the mistake.

#include "devices/log/TorvixConnectionLogger.h"
#include "devices/torvix/SessionHeader.h"
#include "devices/torvix/TorvixConnection.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <functional>

namespace pellwick::test {

class SimulatedTorvix
{
public:
    // The logger's memory.
    static constexpr quint32 FLASH_BYTES = 0xB20000;
    static constexpr int EEPROM_PAGES = 512;
    static constexpr int PAGE_BYTES = 128;
    static constexpr int PARAMETERS_PAGE = 15; // the parameters block fills pages 15 and 16
    static constexpr int RUN_COUNT_AT = 53; // in the parameters block, uint16
    static constexpr int SECTORS_SIZE_AT = 81; // in the parameters block, 24-bit
    static constexpr int FIRST_SUMMARY_PAGE = 180; // run i's summary is on page 180 + i
    static constexpr quint32 RECORD_MAGIC = 0xFDFEFF80; // the first int32 of a run record
    // The command frame and the logger's command codes.
    static constexpr int FRAME_BYTES = 258;
    enum Opcode : quint8 {
        Test = 0x13,
        ReadFlash = 0x14,
        ReadFlashPackets = 0x17,
        PowerOff = 0x1B,
        ReadTime = 0x23,
        ReadDate = 0x24,
        ReadEEPROM = 0x2B,
        Authenticate = 0x2D,
        ReadDeviceInfo = 0x36,
        ReadEEPROMPackets = 0x3D,
    };

    // The low part of the flash the tests use; the rest reads as zeros.
    QByteArray flash = QByteArray(0x100000, '\0');
    QByteArray eeprom = QByteArray(EEPROM_PAGES * PAGE_BYTES, '\0');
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
        int const base = PARAMETERS_PAGE * PAGE_BYTES;
        putLe(eeprom, base + RUN_COUNT_AT, runCount, 2);
        putLe(eeprom, base + SECTORS_SIZE_AT, sectorsSize, 3);
        for (quint32 i = 0; i < sectorsSize; ++i)
            flash[int(i)] = char(i * 7 + 3);
    }
    // Stores run i at start with size bytes: summary page, run header with magic and end, and
    // a byte pattern after the header.
    void addRun(int index, quint32 start, quint32 size, quint8 lapCount = 5)
    {
        QByteArray record(int(size), '\0');
        for (quint32 i = 0; i < size; ++i)
            record[int(i)] = char((i * 13 + quint32(index)) & 0xFF);
        putLe(record, 0, RECORD_MAGIC, 4);
        addRecord(index, start, record, lapCount);
    }
    // Stores a run record as run i at start: its summary page, and the record with its end
    // address in header bytes 4-6 as the logger writes it.
    void addRecord(int index, quint32 start, QByteArray record, quint8 lapCount = 5)
    {
        int const page = (FIRST_SUMMARY_PAGE + index) * PAGE_BYTES;
        putLe(eeprom, page, start, 3);
        eeprom[page + 6] = char(lapCount);
        putLe(eeprom, page + 7, 61234, 3);
        putLe(record, 4, start + quint32(record.size()), 3);
        flash.replace(int(start), record.size(), record);
    }
    // Stores run i as a lap timer writes a real one: a Brenlow run header with its date, track
    // and driver names (at most 15 and 50 characters), and the best lap on its summary page.
    void addNamedRun(int index, quint32 start, quint32 size, quint8 lapCount, QDateTime const& started,
                     QByteArray const& driver, QByteArray const& layout, quint32 bestLapMs)
    {
        addRun(index, start, size, lapCount);
        QByteArray header = flash.mid(int(start), 306);
        for (int i = 7; i < 306; ++i) // after the magic and the record's end
            header[i] = '\0';
        header[7] = char(started.time().hour());
        header[8] = char(started.time().minute());
        header[9] = char(started.time().second());
        header[10] = char(started.date().day());
        header[11] = char(started.date().month());
        header[12] = char(started.date().year() - 2000);
        header[13] = 10; // 100 ms sampling
        header.replace(108, qMin(50, layout.size()), layout.left(50));
        header[158] = char(qMin(50, layout.size()));
        header.replace(288, qMin(15, driver.size()), driver.left(15));
        header[303] = char(qMin(15, driver.size()));
        header[304] = 7; // Brenlow
        header[305] = 19;
        flash.replace(int(start), header.size(), header);
        putLe(eeprom, (FIRST_SUMMARY_PAGE + index) * PAGE_BYTES + 7, bestLapMs, 3);
    }
    QByteArray record(quint32 start) const
    {
        return flash.mid(int(start), int(getLe(flash, int(start) + 4, 3) - start));
    }
    QByteArray sectors() const
    {
        return flash.left(int(getLe(eeprom, PARAMETERS_PAGE * PAGE_BYTES + SECTORS_SIZE_AT, 3)));
    }

    QByteArray flashBytes(quint32 address, int length) const
    {
        QByteArray bytes = flash.mid(int(qMin<quint32>(address, quint32(flash.size()))), length);
        return bytes + QByteArray(length - bytes.size(), '\0');
    }

    // The reply to a frame as the logger sends it (before faults).
    QByteArray answer(QByteArray const& frame) const
    {
        if (frame.size() != FRAME_BYTES || xorOf(frame.left(FRAME_BYTES - 1)) != quint8(frame[FRAME_BYTES - 1]))
            return QByteArray();
        auto const withChecksum = [](QByteArray data) { return data + char(xorOf(data)); };
        quint32 const a3 = getLe(frame, 1, 3);
        quint8 const b4 = quint8(frame[4]);
        switch (quint8(frame[0])) {
        case Test:
        case PowerOff:
            return QByteArray(1, '\0');
        case Authenticate:
            if (otherAuthenticationReply)
                return QByteArray(1, char(otherAuthenticationReply));
            return QByteArray(1, frame.mid(1, 6) == passCode ? char(0xFF) : char(0xF0));
        case ReadTime:
        case ReadDate:
            return withChecksum(QByteArray("\x0c\x22\x38", 3));
        case ReadDeviceInfo:
            return withChecksum(QByteArray("TORVIX-SIM-0001", 15));
        // A read past the end of a memory, or across an EEPROM page, gets no answer.
        case ReadFlash:
            if (a3 + b4 > FLASH_BYTES)
                return QByteArray();
            return withChecksum(flashBytes(a3, b4));
        case ReadFlashPackets: {
            if (a3 + quint32(b4) * 256 > FLASH_BYTES)
                return QByteArray();
            QByteArray reply;
            for (int i = 0; i < b4; ++i)
                reply += withChecksum(flashBytes(a3 + quint32(i) * 256, 256));
            return reply;
        }
        case ReadEEPROM: {
            quint32 const page = getLe(frame, 1, 2);
            quint8 const offset = quint8(frame[3]);
            if (page >= quint32(EEPROM_PAGES) || offset + b4 > PAGE_BYTES)
                return QByteArray();
            return withChecksum(eeprom.mid(int(page) * PAGE_BYTES + offset, b4));
        }
        case ReadEEPROMPackets: {
            quint32 const page = getLe(frame, 1, 2);
            quint32 const pages = getLe(frame, 3, 2);
            if (pages % 2 != 0 || page + pages > quint32(EEPROM_PAGES))
                return QByteArray();
            QByteArray reply;
            for (quint32 i = 0; i < pages / 2; ++i)
                reply += withChecksum(eeprom.mid(int(page + 2 * i) * PAGE_BYTES, 2 * PAGE_BYTES));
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

// A container file written by hand: the sectors block ("TORVIXSectors", int32 size, bytes) and the
// data block ("TORVIXData", int32 size, bytes), each name a QDataStream QString in little-endian
// order (byte length, UTF-16 code units).
inline QByteArray containerFile(QByteArray const& sectors, QByteArray const& record)
{
    auto const le32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        SimulatedTorvix::putLe(bytes, 0, value, 4);
        return bytes;
    };
    auto const block = [&](QString const& name, QByteArray const& contents) {
        QByteArray bytes = le32(quint32(name.size() * 2));
        for (QChar c : name)
            bytes += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
        return bytes + le32(quint32(contents.size())) + contents;
    };
    return block(QStringLiteral("TORVIXSectors"), sectors) + block(QStringLiteral("TORVIXData"), record);
}

// The texts of the lines the connection log gets while this lives.
class LogLines
{
public:
    LogLines()
        : m_before(all().size())
    {
        TorvixConnectionLogger::getLogger().enable();
    }
    ~LogLines() { TorvixConnectionLogger::getLogger().disable(); }
    LogLines(LogLines const&) = delete;
    LogLines& operator=(LogLines const&) = delete;

    QStringList lines() const
    {
        QStringList result;
        for (QString const& line : all().mid(m_before))
            result << line.mid(line.indexOf(QStringLiteral(": ")) + 2);
        return result;
    }

private:
    static QStringList all()
    {
        QFile file(TorvixConnectionLogger::getLogger().fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }
    int m_before;
};

// Finds the runs on the connection and chooses them all for download: their count, or -1 when
// the search failed.
inline int chooseAllRuns(TorvixConnection& connection)
{
    QList<Torvix::RunSummary> runs;
    bool found = false;
    QMetaObject::Connection const link = QObject::connect(
        &connection, &TorvixConnection::runsFound, [&](QList<Torvix::RunSummary> const& list, int) {
            runs = list;
            found = true;
        });
    connection.findRuns();
    QObject::disconnect(link);
    connection.setRunsToDownload(runs);
    return found ? runs.size() : -1;
}

// A download run on a worker thread as the download window runs it: the connection (without a
// parent) moves to the thread, beginDownload and at the end one close() arrive as queued calls,
// and the signals come back queued to this thread. closeAt: the downloadProgress value on which
// close() is sent at once, mid-download (never when negative).
struct WorkerDownload
{
    QString folder; // of downloadComplete
    int errors = 0;
    QList<int> progress;
    bool destroyed = false; // the connection was deleted on the worker after close()

    explicit WorkerDownload(TorvixConnection* connection, int closeAt = -1)
    {
        QThread worker;
        connection->setParent(nullptr);
        connection->moveToThread(&worker);
        QEventLoop loop;
        bool ended = false;
        bool closed = false;
        // The object is deleted only after close(), so it lives while close() is not yet sent.
        auto const close = [&] {
            if (!closed)
                QMetaObject::invokeMethod(connection, "close", Qt::QueuedConnection);
            closed = true;
        };
        QObject::connect(connection, &TorvixConnection::downloadProgress, &loop, [&](int bytes) {
            progress.append(bytes);
            if (bytes == closeAt)
                close();
        });
        QObject::connect(connection, &TorvixConnection::downloadComplete, &loop, [&](QString const& path) {
            folder = path;
            ended = true;
            loop.quit();
        });
        QObject::connect(connection, &TorvixConnection::downloadError, &loop, [&] {
            ++errors;
            ended = true;
            loop.quit();
        });
        QObject::connect(connection, &QObject::destroyed, &loop, [&] {
            destroyed = true;
            if (ended)
                loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        worker.start();
        QMetaObject::invokeMethod(connection, "beginDownload", Qt::QueuedConnection);
        loop.exec();
        close();
        if (!destroyed) {
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        worker.quit();
        worker.wait();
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
