#pragma once
// QjSyncLogger: the sync log, one text file per run of the program in which the cloud client,
// the sync engine and the account windows record what they do.
//
// The files are "SyncLog0.log" to "SyncLog9.log" in the current directory, used in rotation: a
// run takes the first free name (0 when all ten exist), empties it and deletes the next name of
// the rotation, so the logs of the last nine runs stay. Each line reads
// "yyyy-MM-dd HH:mm:ss.zzz [INFO|WARN|EROR|UNKN]: message".
//
// Writers may be on any thread; they take the mutex for at most 1000 ms and drop the line when
// they cannot. The file stays open while lines keep coming: a check 1100 ms after each line
// closes it once 1000 ms passed without a line, or 20 s since the last close.

#include <QFile>
#include <QRecursiveMutex>
#include <QString>
#include <QTextStream>

#include <atomic>
#include <functional>
#include <memory>

class QjSyncLogger
{
public:
    enum LogSeverity : int {
        INFO = 0,
        WARNING = 1,
        ERROR = 2,
    };

    static QString const FILENAME_TEMPLATE;

    // The shared logger, made on first use in the current directory.
    static QjSyncLogger& getLogger();
    static void log(QString const& message);
    static void warning(QString const& message);
    static void error(QString const& message);

    // Chooses and empties this run's file in the folder (the current directory when empty).
    explicit QjSyncLogger(QString const& folder = QString());
    ~QjSyncLogger();
    QjSyncLogger(QjSyncLogger const&) = delete;
    QjSyncLogger& operator=(QjSyncLogger const&) = delete;

    void logWithTimestamp(QString const& message, LogSeverity const& severity);
    // Flushes and closes the file when it is open.
    void flush();

    QString fileName() const { return m_file.fileName(); }
    // Whether the file is open now; read without the lock, as a snapshot.
    bool isFileOpen() const;
    // The writers' lock, for callers that must keep writers out for a while.
    QRecursiveMutex& mutex() { return m_mutex; }

    static QString severityText(int severity);

    // Milliseconds on a steady clock; the idle and forced closes are measured on it.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);
    // How long a writer waits for the lock before it drops its line (1000 ms unless set).
    void setLockTimeout(int milliseconds);
    // Closes the file when it has been idle or open long enough; when a writer holds the lock,
    // does nothing now and checks again later. Runs by itself after each line.
    void closeCheck();

private:
    void scheduleCloseCheck();

    QFile m_file;
    QTextStream m_stream;
    mutable QRecursiveMutex m_mutex;
    Clock m_clock;
    std::atomic<int> m_lockTimeoutMs;
    qint64 m_lastWrite = -1; // on m_clock; -1 before the first line
    qint64 m_lastClose = 0;
    // Pending close checks hold a weak handle: a logger destroyed before they run is left alone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
