#pragma once
// TorvixConnection: the handle on one Torvix lap timer, abstract over the byte transport
// (TorvixUSBConnection, TorvixBluetoothConnection). It holds the connection state, speaks the
// logger's command protocol (258-byte frames with an XOR checksum, status bytes, checksummed
// blocks and 257-byte packets as replies), finds the stored runs and downloads them into
// container files.
//
// Nothing here throws: every operation returns a boolean, a byte array (null on failure) or a
// status value and writes a line to the connection log. Every read loop processes the thread's
// pending events between exchanges, so queued requestInterrupt() and close() calls from another
// thread take effect during a long read. close() schedules the object's deletion: hold it by
// QPointer.
//
// Before each command the transport drops whatever input is still pending, so that the tail of
// a late reply never shifts the replies of later commands.

#include "devices/torvix/TorvixTypes.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class TorvixConnection : public QObject
{
    Q_OBJECT

public:
    enum ConnectionStateType {
        Initial = 0,
        Connecting = 1,
        Connected = 2,
        Authenticating = 3,
        BadPassword = 4,
        AuthenticationFailed = 5,
        Authenticated = 6,
        Closing = 7,
        Closed = 8,
        ConnectionError = 9,
    };

    enum OpCodeType : quint8 {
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

    static constexpr int FRAME_SIZE = 258;
    static constexpr int REPLY_TRIES = 5;
    static constexpr int AUTHENTICATION_TRIES = 5;
    static constexpr int AUTHENTICATION_TIMEOUT_MS = 1000;
    static constexpr int REPLY_TIMEOUT_MS = 1000;
    static constexpr quint32 POWER_OFF_GUARD = 0x0FF0A55Au;
    static constexpr quint8 AUTHENTICATED = 0xFF;
    static constexpr quint8 BAD_PASSWORD = 0xF0;

    struct DeviceInfo { quint8 bytes[16]; };
    struct TorvixTime { quint8 bytes[3]; };
    struct TorvixDate { quint8 bytes[3]; };

    // Milliseconds on a clock that never goes back; tests put a simulated one in.
    using Clock = std::function<qint64()>;

    explicit TorvixConnection(QObject* parent = nullptr);

    // The clock of the read loops' time-outs (the steady clock when not set).
    void setClock(Clock clock);
    qint64 now() const { return m_clock(); }

    ConnectionStateType getState() const { return m_state; }

    virtual void connect() = 0;
    virtual int getError() const = 0;
    virtual QString getErrorString() const = 0;
    virtual QString getDeviceName() const = 0;
    // The link failed because this user may not open the device (a serial port of a group the
    // user is not in); false for any other failure.
    virtual bool isAccessRefused() const { return false; }

    void findRuns();
    void setRunsToDownload(QList<Torvix::RunSummary> const& runs) { m_runsToDownload = runs; }
    QList<Torvix::RunSummary> const& getRunsToDownload() const { return m_runsToDownload; }
    // The folder in which beginDownload creates its download folder (the program passes the
    // data folder's "Temp"); the system's temporary folder when empty.
    void setDownloadParentFolder(QString const& folder) { m_downloadParentFolder = folder; }
    bool isInterruptRequested() const { return m_interruptRequested; }

    // Exchange primitives.
    static QByteArray writeChecksumToCommand(QByteArray const& frame);
    static QByteArray makeCommand(OpCodeType opcode, QByteArray const& payload = QByteArray());
    quint8 sendBasicTorvixComm(QByteArray const& frame, int timeoutMs);
    QByteArray sendCommandAndGetReply(QByteArray const& frame, int replyLength);

    // Commands.
    int tryToAuthenticate(QString const& password);
    quint8 sendTest(int timeoutMs);
    quint8 powerOff(int timeoutMs);
    bool readDeviceInfo(DeviceInfo* info);
    bool readTime(TorvixTime* time, int timeoutMs);
    bool readDate(TorvixDate* date, int timeoutMs);
    bool readStruct(void* destination, size_t size, OpCodeType opcode, int timeoutMs);
    bool readFlash(quint8* buffer, unsigned long address, quint8 length, int timeoutMs, int attempts);
    bool readFlashPackets(quint8* buffer, unsigned long address, quint8 packetCount, int timeoutMs, int attempts);
    bool readEEPROM(quint8* buffer, quint16 page, quint8 offset, quint8 length, int timeoutMs, int attempts);
    bool readEEPROMPackets(quint8* buffer, quint16 startPage, quint16 packetCount, int timeoutMs, int attempts);
    bool readParameters(Torvix::Parameters* parameters, int timeoutMs);
    int getRunCount();
    bool readRunSummary(Torvix::RunSummary* summary, int runIndex);

    // Download.
    bool saveSectorsToStream(QDataStream& stream);
    bool saveRunToStream(Torvix::RunSummary const& summary, QDataStream& stream);
    bool saveFlashToStream(quint32 address, quint32 length, QDataStream& stream,
                           std::function<void(double)> const& progress);

public slots:
    void beginDownload();
    void requestInterrupt() { m_interruptRequested = true; }
    virtual void close();
    void authenticate(QString const& password);

signals:
    void stateChanged(TorvixConnection::ConnectionStateType state);
    void runSaveProgressUpdated(double progress);
    void sectorSaveProgressUpdated(double progress);
    void runFindingError();
    void runsFound(QList<Torvix::RunSummary> runs, int totalBytesToDownload);
    void downloadProgress(int totalBytesDownloaded);
    void downloadError();
    void downloadComplete(QString tempDirPath);
    // The download folder exists (its owner removes it when the download does not complete).
    void downloadFolderCreated(QString path);
    void tryingToClose();

protected:
    virtual void internalClose() = 0;
    // Writes bytes; the count written, or a negative code.
    virtual qint64 sendData(QByteArray const& data) = 0;
    // Waits until at least length bytes arrived or the time-out passed and returns every byte
    // received so far; null when the transport is gone or closed.
    virtual QByteArray readData(int length, int timeoutMs) = 0;
    virtual bool isConnectionOpen() const = 0;
    // Drops input that arrived after an earlier read gave up.
    virtual void discardPendingInput() = 0;

    void setState(ConnectionStateType state);
    // Steps of close() that shut the transport; the destructors of the transports run them.
    void closeSequence();

    // Marks an operation that runs events: a close() delivered meanwhile defers the object's
    // deletion until the outermost one returns, so no caller's frame outlives the object.
    class BusyScope
    {
    public:
        explicit BusyScope(TorvixConnection* connection);
        ~BusyScope();
        BusyScope(BusyScope const&) = delete;
        BusyScope& operator=(BusyScope const&) = delete;

    private:
        TorvixConnection* m_connection;
    };

private:
    // The time since it was started or restarted, on the connection's clock.
    class Stopwatch
    {
    public:
        explicit Stopwatch(TorvixConnection const* connection)
            : m_connection(connection)
            , m_start(connection->now())
        {
        }
        qint64 elapsed() const { return m_connection->now() - m_start; }
        void restart() { m_start = m_connection->now(); }

    private:
        TorvixConnection const* m_connection;
        qint64 m_start;
    };

    // The log lines of one kind of memory read; a null one is not written.
    struct ReadMessages
    {
        char const* retry;
        char const* timeout;
        char const* closed;
        char const* interrupted;
        char const* badReply; // a packet read's takes the packet number
        char const* recovered = nullptr;
        char const* recoveryFailed = nullptr;
        char const* passFailed = nullptr;
    };

    // The attempts of a memory read: each runs passes until one succeeds, its time is up, the
    // transport closes or an interruption is asked for (which also ends the attempts).
    bool readAttempts(ReadMessages const& messages, int timeoutMs, int attempts,
                      std::function<bool(Stopwatch&)> const& pass);
    // One block with its checksum byte as the reply.
    bool readBlock(ReadMessages const& messages, QByteArray const& frame, quint8* buffer, quint8 length,
                   int timeoutMs, int attempts);
    // packetCount packets as the reply; a damaged one goes to recover with the time left.
    bool readPackets(ReadMessages const& messages, QByteArray const& frame, quint8* buffer, int packetCount,
                     int timeoutMs, int attempts,
                     std::function<bool(int packet, quint8* destination, int timeLeftMs)> const& recover);
    // Sends after dropping stale input.
    qint64 sendCommand(QByteArray const& frame);
    // Processes the thread's pending events once; true when an interruption was requested.
    bool processEventsAndCheckInterrupt();

    ConnectionStateType m_state = Initial;
    QList<Torvix::RunSummary> m_runsToDownload;
    bool m_interruptRequested = false;
    QString m_downloadParentFolder;
    Clock m_clock;
    int m_busy = 0;
    bool m_deletePending = false;
};

Q_DECLARE_METATYPE(TorvixConnection::ConnectionStateType)
