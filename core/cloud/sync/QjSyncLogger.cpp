/*
 * Appends timestamped lines to one rotating text file, which is opened on demand and closed again
 * once it goes quiet. The static calls pass through one shared instance to logWithTimestamp(),
 * which takes the lock, opens the file if needed, writes, flushes and arms a timer for
 * closeCheck(). The lock is recursive, so a thread that already holds mutex() can still log. The
 * constructor picks the file name once, and later opens append to that file.
 */
#include "cloud/sync/QjSyncLogger.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTimer>
#include <QtDebug>

#include <chrono>

QString const QjSyncLogger::FILENAME_TEMPLATE = QStringLiteral("SyncLog%1.log");

namespace {

int const FILE_COUNT = 10;
int const LOCK_TIMEOUT_MS = 1000;
// Longer than the idle limit, so the check armed by the last line finds the file idle (1100 >
// 999).
int const CLOSE_CHECK_DELAY_MS = 1100;
qint64 const IDLE_CLOSE_MS = 999;
qint64 const FORCED_CLOSE_MS = 19999;

} // namespace

QjSyncLogger& QjSyncLogger::getLogger()
{
    static QjSyncLogger s_logger;
    return s_logger;
}

void QjSyncLogger::log(QString const& message)
{
    getLogger().logWithTimestamp(message, INFO);
}

void QjSyncLogger::warning(QString const& message)
{
    getLogger().logWithTimestamp(message, WARNING);
}

void QjSyncLogger::error(QString const& message)
{
    getLogger().logWithTimestamp(message, ERROR);
}

QString QjSyncLogger::severityText(int severity)
{
    switch (severity) {
    case INFO:
        return QStringLiteral("INFO");
    case WARNING:
        return QStringLiteral("WARN");
    case ERROR:
        return QStringLiteral("EROR");
    default:
        return QStringLiteral("UNKN");
    }
}

QjSyncLogger::QjSyncLogger(QString const& folder)
    : m_clock([] {
        return qint64(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    })
    , m_lockTimeoutMs(LOCK_TIMEOUT_MS)
{
    QDir const dir(folder.isEmpty() ? QDir::currentPath() : folder);
    int number = 0;
    // The gap left by the previous run marks the place in the rotation: with 0 to 3 present and 4
    // missing, this run takes 4 and deletes 5, which the next run then finds free.
    while (number < FILE_COUNT && QFileInfo::exists(dir.filePath(FILENAME_TEMPLATE.arg(number))))
        ++number;
    if (number == FILE_COUNT)
        number = 0;

    m_file.setFileName(dir.absoluteFilePath(FILENAME_TEMPLATE.arg(number)));
    if (m_file.open(QIODevice::WriteOnly))
        m_file.close();
    m_stream.setDevice(&m_file);
    QFile::remove(dir.filePath(FILENAME_TEMPLATE.arg((number + 1) % FILE_COUNT)));
    m_lastClose = m_clock();
}

void QjSyncLogger::setClock(Clock clock)
{
    QMutexLocker locker(&m_mutex);
    m_clock = std::move(clock);
    // Times from two clocks cannot be compared; until the next line only the forced close applies.
    m_lastWrite = -1;
    m_lastClose = m_clock();
}

void QjSyncLogger::setLockTimeout(int milliseconds)
{
    m_lockTimeoutMs = milliseconds;
}

void QjSyncLogger::scheduleCloseCheck()
{
    std::weak_ptr<int> const alive = m_alive;
    QTimer::singleShot(CLOSE_CHECK_DELAY_MS, Qt::PreciseTimer, [this, alive] {
        if (alive.lock())
            closeCheck();
    });
}

QjSyncLogger::~QjSyncLogger()
{
    QMutexLocker locker(&m_mutex);
    if (m_file.isOpen()) {
        m_stream.flush();
        m_file.close();
    }
}

bool QjSyncLogger::isFileOpen() const
{
    return m_file.isOpen();
}

void QjSyncLogger::logWithTimestamp(QString const& message, LogSeverity const& severity)
{
    if (m_file.fileName().isEmpty()) {
        qWarning() << "QjSyncLog file not set.";
        return;
    }
    if (!m_stream.device()) {
        qWarning() << "QjSyncLog stream not configured.";
        return;
    }
    // The timed wait rules out a plain QMutexLocker, so each path below has to unlock by hand, the
    // exception path included.
    if (!m_mutex.tryLock(m_lockTimeoutMs))
        return;
    try {
        // The three-argument arg() substitutes in a single pass, so a "%1" inside the message
        // stays as it is.
        QString const line = QStringLiteral("%1 [%2]: %3")
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                     severityText(severity), message);
        if (!m_file.isOpen())
            m_file.open(QIODevice::Append | QIODevice::Text);
        if (m_file.isOpen() && m_file.isWritable()) {
            m_stream << line << "\n";
            m_stream.flush();
            m_lastWrite = m_clock();
            scheduleCloseCheck();
        }
    } catch (...) {
        m_file.close();
        m_mutex.unlock();
        throw;
    }
    m_mutex.unlock();
}

void QjSyncLogger::closeCheck()
{
    // Writers on other threads may be using the file: the check takes the lock like they do, but
    // never waits for it; while a writer holds it, the check comes back later.
    if (!m_mutex.tryLock()) {
        scheduleCloseCheck();
        return;
    }
    qint64 const now = m_clock();
    // With a recent close and lines at 5000 and 5500, the check at 6100 sees 600 ms of quiet and
    // leaves the file open; the one at 6600 sees 1100 and closes it.
    if ((m_lastWrite >= 0 && now - m_lastWrite > IDLE_CLOSE_MS) || now - m_lastClose > FORCED_CLOSE_MS) {
        if (m_file.isOpen()) {
            m_stream.flush();
            m_file.close();
        }
        m_lastClose = now;
    }
    m_mutex.unlock();
}

void QjSyncLogger::flush()
{
    QMutexLocker locker(&m_mutex);
    if (m_file.isOpen()) {
        m_stream.flush();
        m_file.close();
    }
    m_lastClose = m_clock();
}
