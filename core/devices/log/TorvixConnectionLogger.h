#pragma once
// TorvixConnectionLogger: the time-stamped log of what passes between the program and Torvix lap
// timers, the file "TorvixConnectionLog.log" in the data folder.
//
// One process-wide instance (getLogger), created on first use and destroyed at process exit
// (its last line is then "Logging disabled"). By then Qt may have torn down what its own date
// formatting needs (it then gives an empty text): the time stamps come from the C library. Its
// file name is made absolute when the instance is built, so the first use must come after the
// program moved into its data folder. enable() and disable() count: the file is opened for
// appending when the count leaves 0 and closed when it returns to 0. Each line is flushed to disk
// before the call returns. When the file passes MAX_FILE_SIZE it is moved to the same name with
// ".1" (replacing an older one) and a new file is started, so the log keeps at most two files.
//
// Any thread: every operation takes the recursive lock with a try-lock of one second and gives
// up (with a critical message) when it cannot get it.
//
// Nothing secret goes into the log: callers never pass a pass code.

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QString>
#include <QTextStream>

class QBluetoothServiceInfo;
class QSerialPortInfo;

class TorvixConnectionLogger
{
public:
    static QString const LOG_FILE_NAME; // "TorvixConnectionLog.log"
    static int constexpr LOCK_TIMEOUT_MS = 1000;
    static qint64 constexpr MAX_FILE_SIZE = 10 * 1024 * 1024;

    static TorvixConnectionLogger& getLogger();

    // getLogger().logWithTimestamp(text).
    static void log(QString const& text);
    // Dumps of what discovery found, one log line each.
    static void logBluetoothServiceFound(QBluetoothServiceInfo const& serviceInfo);
    static void logUSBServiceFound(QSerialPortInfo const& portInfo);

    // The log on a file; a relative name is taken against the current folder now.
    explicit TorvixConnectionLogger(QString const& fileName = LOG_FILE_NAME);
    ~TorvixConnectionLogger();
    TorvixConnectionLogger(TorvixConnectionLogger const&) = delete;
    TorvixConnectionLogger& operator=(TorvixConnectionLogger const&) = delete;

    void enable();
    void disable();
    // Writes one time-stamped line while the file is open; nothing otherwise.
    void logWithTimestamp(QString const& text);

    QString fileName() const { return m_file.fileName(); }
    int enableCount() const { return m_enableCount; }
    bool isOpen() const { return m_file.isOpen(); }

    // "yyyy-MM-dd HH:mm:ss.zzz t: text", the local date and time of the instant (ms since 1970
    // UTC) with the time zone's abbreviation.
    static QString formatLine(qint64 msecsSinceEpoch, QString const& text);

private:
    void rotateIfFull();

    QFile m_file;
    QTextStream m_stream;
    int m_enableCount = 0;
    QRecursiveMutex m_lock;
};
