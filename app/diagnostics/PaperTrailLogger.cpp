/*
 * Copies the program's Qt messages to a remote syslog service over TLS, if the user consents, and
 * passes them on to the next handler. A message becomes one syslog line in an in-memory backlog,
 * which is appended to a spool file whenever no batch holds it. A timer-driven poll connects when
 * that file exists; once encrypted, the file is read as one batch, and it is deleted when the
 * socket has nothing left to write, or given back on failure. The mutex guards backlog and spool;
 * socket and timers stay on the GUI thread.
 */
#include "diagnostics/PaperTrailLogger.h"

#include "model/foundation/LocalLog.h"
#include "model/platform/ProgramIdentity.h"
#include "settings/JyxSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PELLWICK_REMOTE_LOG_HOST
#define PELLWICK_REMOTE_LOG_HOST ""
#endif
#ifndef PELLWICK_REMOTE_LOG_PORT
#define PELLWICK_REMOTE_LOG_PORT 0
#endif

namespace {

// The handler in place before ours: Qt's default output.
QtMessageHandler const QT_DEFAULT_MESSAGE_HANDLER = qInstallMessageHandler(nullptr);

QString const INSTALLATION_ID_FILE = QStringLiteral("installation-id");
QString const OVERLOAD_TEXT = QStringLiteral("Message overload. Dropped %0 lines.");

struct LoggerState
{
    QMutex mutex;
    // Guarded by mutex.
    QList<QByteArray> backlog; // UTF-8 syslog lines
    qint64 backlogBytes = 0;
    qint64 spoolBytes = -1; // -1: not known yet
    int spoolFd = -1;       // kept open for appending between batches
    QFile file;
    int fileLockCount = 0;
    quint64 capDropped = 0;      // lines refused by the size bound since the last batch
    quint64 batchCapDropped = 0; // of those, the ones reported by the batch in flight
    QString installationId;

    // Atomic because log and messageHandler read these two without the mutex, on whichever thread
    // issued the message.
    std::atomic<bool> consent{false};
    std::atomic<QtMessageHandler> next{QT_DEFAULT_MESSAGE_HANDLER};

    // GUI thread only.
    bool running = false;
    // Raised by start and stop. A timer keeps the value it was set with and does nothing once it
    // differs, so a quick stop and start cannot leave two chains of polls.
    int generation = 0;
    qint64 lastUpdateTime = -1;
    double lineTokens = PaperTrailLogger::BURST_LINES;
    std::unique_ptr<QSslSocket> socket;
    // True from opening the file for a batch until the batch ends. One failure can raise several
    // socket signals, each calling releaseBatch; this lets only the first give the file back.
    bool batchOwned = false;
    RemoteLogConfiguration configuration = RemoteLogConfiguration::defaults();
    QString spoolPath;
};

LoggerState& state()
{
    // Never destroyed: messages may come during static destruction.
    static LoggerState* s = new LoggerState;
    return *s;
}

// True on a thread while it spools or holds the spool lock: a message issued meanwhile (by Qt code
// called under the lock) is passed on but not spooled, so the lock is never taken twice.
thread_local bool t_inLog = false;

class SpoolLock
{
public:
    explicit SpoolLock(QMutex& mutex)
        : m_locker(&mutex)
        , m_previous(t_inLog)
    {
        t_inLog = true;
    }
    ~SpoolLock() { unlock(); }
    SpoolLock(SpoolLock const&) = delete;
    SpoolLock& operator=(SpoolLock const&) = delete;

    // Ends the lock before the scope does. Callers need this before abort or disconnectFromHost,
    // which can emit disconnected at once: releaseBatch could then wait for a mutex its own thread
    // holds. The destructor's second call does nothing.
    void unlock()
    {
        if (!m_locked)
            return;
        m_locker.unlock();
        t_inLog = m_previous;
        m_locked = false;
    }

private:
    QMutexLocker m_locker;
    bool m_previous;
    bool m_locked = true;
};

QString const& programNameWithoutSpaces()
{
    // The name is part of one space-separated field of the syslog line, so its spaces go: "My App"
    // gives "MyApp".
    static QString const name = PROGRAM_NAME.split(QLatin1Char(' ')).join(QString());
    return name;
}

QString const& levelTag(QtMsgType type)
{
    // Indexed by the numeric value of QtMsgType, where QtInfoMsg is 4, after QtFatalMsg; that is
    // why INFO stands last.
    static QString const LEVELS[] = {QStringLiteral("DBUG"), QStringLiteral("WARN"), QStringLiteral("CRIT"),
                                     QStringLiteral("FATL"), QStringLiteral("INFO")};
    static QString const UNKNOWN = QStringLiteral("UNKN");
    int const index = int(type);
    return index >= 0 && index < 5 ? LEVELS[index] : UNKNOWN;
}

qint64 now()
{
    LoggerState& s = state();
    return s.configuration.clock ? s.configuration.clock() : QDateTime::currentMSecsSinceEpoch();
}

QString folder()
{
    LoggerState& s = state();
    if (!s.configuration.folder.isEmpty())
        return s.configuration.folder;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Accepts 1 to 64 printable ASCII characters without spaces. The id is one of the space-separated
// fields of a syslog line, so a space or control character in it would shift or break the fields
// after it.
bool isPlainId(QString const& id)
{
    if (id.isEmpty() || id.size() > 64)
        return false;
    for (QChar const c : id) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    return true;
}

// Reads the installation id from the folder, or makes a new random one and keeps it there.
QString loadInstallationId()
{
    QString const path = folder() + QLatin1Char('/') + INSTALLATION_ID_FILE;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        QString const id = QString::fromUtf8(existing.read(128)).trimmed();
        if (isPlainId(id))
            return id;
    }
    QString const id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // QSaveFile replaces the file only at commit, so no half-written id is left. If saving fails,
    // the id still serves this run, and the next run makes another.
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(id.toUtf8() + '\n');
        out.commit();
    }
    return id;
}

// The caller holds the mutex. The id is loaded at first use and then kept until setConfiguration
// clears it.
QString const& installationIdLocked()
{
    LoggerState& s = state();
    if (s.installationId.isEmpty())
        s.installationId = loadInstallationId();
    return s.installationId;
}

// The local time as yyyy-MM-ddTHH:mm:ss.zzz, without zone suffix.
QString timestamp()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    ::localtime_r(&now.tv_sec, &local);
    char text[40];
    int const length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900,
                                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                                     int(now.tv_nsec / 1000000));
    return QString::fromLatin1(text, qBound(0, length, int(sizeof text) - 1));
}

bool needsEscape(ushort c)
{
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029;
}

// Control characters as visible escapes: a line feed in a message (a channel name from an
// imported file, say) must not start a second syslog frame.
QString escapeControls(QString const& text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return needsEscape(c.unicode()); }))
        return text;
    QString result;
    result.reserve(text.size() + 8);
    for (QChar const c : text) {
        ushort const code = c.unicode();
        if (!needsEscape(code))
            result.append(c);
        else if (code == '\n')
            result.append(QLatin1String("\\n"));
        else if (code == '\r')
            result.append(QLatin1String("\\r"));
        else if (code == '\t')
            result.append(QLatin1String("\\t"));
        else if (code < 0x100)
            result.append(QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0')));
        else
            result.append(QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0')));
    }
    return result;
}

// The home folder written as "~" where it stands as a path of its own (not inside a longer
// name), so that the user's name in it stays on this machine.
QString withHomeAsTilde(QString const& text)
{
    QString const home = QDir::homePath();
    // A home of "/" would match far too much, so the text is then left alone.
    if (home.size() <= 1 || !text.contains(home))
        return text;
    // With a home of /home/u, "/home/u/a.log" becomes "~/a.log", while "/home/u2" and
    // "/mnt/home/u" stay, as a name character follows or precedes the match.
    QRegularExpression const pattern(
        QStringLiteral("(?<![\\w./-])") + QRegularExpression::escape(home) + QStringLiteral("(?![\\w.-])"));
    QString result = text;
    return result.replace(pattern, QStringLiteral("~"));
}

// The remote copy of a message: one line, without the home folder.
QString syslogLine(QString const& fullMessage, QString const& id)
{
    static QString const FORMAT = QStringLiteral("<22>1 %1 %2 %3 - - - %4\n");
    // One arg call takes all four values, so a "%2" within the message stays text; chained calls
    // would replace it.
    return FORMAT.arg(timestamp(), id, PaperTrailLogger::fullAppName(), escapeControls(withHomeAsTilde(fullMessage)));
}

void refreshConsent()
{
    LoggerState& s = state();
    // Cached so that log can test it on other threads without calling into the settings. While
    // running, a change of the setting takes effect at the next poll.
    s.consent = s.configuration.consent ? s.configuration.consent() : JyxSettings::getAllowedToHarvestData();
}

bool isConfigured()
{
    LoggerState const& s = state();
    return !s.configuration.host.isEmpty() && s.configuration.port != 0;
}

void closeSpoolLocked()
{
    LoggerState& s = state();
    if (s.spoolFd >= 0) {
        ::close(s.spoolFd);
        s.spoolFd = -1;
    }
}

// Appends the backlog to the spool file. Caller holds the mutex and the file.
void flushBacklogLocked()
{
    LoggerState& s = state();
    if (s.backlog.isEmpty() || s.spoolPath.isEmpty())
        return;
    if (s.spoolFd < 0) {
        QByteArray const path = QFile::encodeName(s.spoolPath);
        // The mode applies only when the file is created; the fchmod below also narrows an
        // existing one to its owner.
        s.spoolFd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (s.spoolFd < 0)
            return;
        ::fchmod(s.spoolFd, 0600);
        struct stat info;
        s.spoolBytes = ::fstat(s.spoolFd, &info) == 0 ? qint64(info.st_size) : 0;
    }
    while (!s.backlog.isEmpty()) {
        QByteArray const& bytes = s.backlog.first();
        ssize_t written;
        do {
            written = ::write(s.spoolFd, bytes.constData(), size_t(bytes.size()));
        } while (written < 0 && errno == EINTR);
        if (written > 0)
            s.spoolBytes += written;
        if (written < bytes.size()) {
            closeSpoolLocked();
            break;
        }
        // The size must be taken off first: bytes refers to the element that removeFirst destroys.
        s.backlogBytes -= bytes.size();
        s.backlog.removeFirst();
    }
}

// While a batch holds the file nothing is appended, because that batch deletes the whole file at
// its end and would take the new lines with it unsent.
void flushIfFreeLocked()
{
    LoggerState& s = state();
    if (s.fileLockCount > 0)
        return;
    ++s.fileLockCount;
    flushBacklogLocked();
    --s.fileLockCount;
}

void log(QString const& fullMessage)
{
    LoggerState& s = state();
    if (!s.consent || t_inLog)
        return;
    {
        SpoolLock locker(s.mutex);
        QByteArray const line = syslogLine(fullMessage, installationIdLocked()).toUtf8();
        qint64 const size = line.size();
        qint64 const spooled = qMax<qint64>(s.spoolBytes, 0);
        // The bound covers memory and file together, so the backlog cannot grow past it while a
        // batch holds the file. Refused lines are only counted, and the next batch reports the
        // number.
        if (s.backlogBytes + spooled + size > PaperTrailLogger::SPOOL_LIMIT) {
            ++s.capDropped;
        } else {
            s.backlog.append(line);
            s.backlogBytes += size;
            flushIfFreeLocked();
        }
    }
}

// Empties backlog and spool file (consent withdrawn). The file of a batch in flight stays.
void discardWaiting()
{
    LoggerState& s = state();
    SpoolLock locker(s.mutex);
    s.backlog.clear();
    s.backlogBytes = 0;
    s.capDropped = 0;
    // Closed before the removal, or later lines would go through the old descriptor into a file no
    // longer in the folder.
    if (s.fileLockCount == 0)
        closeSpoolLocked();
    if (s.fileLockCount == 0 && !s.spoolPath.isEmpty() && QFile::exists(s.spoolPath)) {
        QFile::remove(s.spoolPath);
        s.spoolBytes = 0;
    }
}

// Gives the spool file of a batch back without deleting it, so that the next poll sends it again.
void releaseBatch()
{
    LoggerState& s = state();
    if (!s.batchOwned)
        return;
    SpoolLock locker(s.mutex);
    s.file.close();
    if (s.fileLockCount > 0)
        --s.fileLockCount;
    // The unreported count goes back: 5 from the failed batch and 2 refused since make 7 for the
    // next report.
    s.capDropped += s.batchCapDropped;
    s.batchCapDropped = 0;
    s.batchOwned = false;
}

// Runs when the TLS handshake is done, so the file is taken only for a connection that can send.
// Reads the whole spool file, keeps the lines the rate allows and writes them in one go; the file
// stays until handleEncryptedBytesWritten sees the output drained.
void handleEncrypted()
{
    LoggerState& s = state();
    QSslSocket* socket = s.socket.get();
    QByteArray outgoing;
    {
        SpoolLock locker(s.mutex);
        if (s.fileLockCount > 0 || s.batchOwned) {
            // The file is busy: drop this connection so that the next poll starts a new batch.
            locker.unlock();
            socket->abort();
            return;
        }
        // The append descriptor must go, since this file will be deleted; the next flush opens a
        // new one.
        closeSpoolLocked();
        s.file.setFileName(s.spoolPath);
        if (!s.file.open(QIODevice::ReadOnly)) {
            locker.unlock();
            socket->abort();
            return;
        }
        ++s.fileLockCount;
        s.batchOwned = true;

        qint64 const time = now();
        // Tokens limit the lines sent: 1500 ms since the last update add 1.5 times
        // LINES_PER_SECOND, but never beyond BURST_LINES.
        s.lineTokens = qMin(double(PaperTrailLogger::BURST_LINES),
                            s.lineTokens + PaperTrailLogger::LINES_PER_SECOND * double(time - s.lastUpdateTime) / 1000.0);
        s.lastUpdateTime = time;

        quint64 dropped = 0;
        while (!s.file.atEnd()) {
            QByteArray const line = s.file.readLine();
            if (line.isEmpty())
                break;
            // Any positive remainder lets a line through: 0.5 sends one and leaves -0.5, so the
            // next line is dropped.
            if (s.lineTokens > 0) {
                outgoing += line;
                s.lineTokens -= 1.0;
            } else {
                ++dropped;
            }
        }
        s.batchCapDropped = s.capDropped;
        s.capDropped = 0;
        dropped += s.batchCapDropped;
        if (dropped > 0) {
            QString const full = PaperTrailLogger::buildFullMessage(
                QtWarningMsg, OVERLOAD_TEXT.arg(dropped), QString(), 0, QString());
            outgoing += syslogLine(full, installationIdLocked()).toUtf8();
        }
    }
    if (outgoing.isEmpty()) {
        // Nothing to send: the batch is complete at once.
        SpoolLock locker(s.mutex);
        s.file.close();
        s.file.remove();
        s.spoolBytes = 0;
        s.batchCapDropped = 0;
        --s.fileLockCount;
        s.batchOwned = false;
        locker.unlock();
        socket->disconnectFromHost();
        return;
    }
    socket->write(outgoing);
}

void handleEncryptedBytesWritten()
{
    LoggerState& s = state();
    QSslSocket* socket = s.socket.get();
    // Both counts must be 0: plain bytes not yet encrypted and encrypted bytes not yet handed to
    // the system. That shows the data left the socket's buffers, not that the server received it.
    if (!s.batchOwned || socket->encryptedBytesToWrite() > 0 || socket->bytesToWrite() > 0)
        return;
    {
        SpoolLock locker(s.mutex);
        s.file.close();
        s.file.remove();
        s.spoolBytes = 0;
        s.batchCapDropped = 0;
        if (s.fileLockCount > 0)
            --s.fileLockCount;
        s.batchOwned = false;
    }
    socket->disconnectFromHost();
}

// Makes the socket once and reuses it for later connections; it keeps the certificates of the
// configuration at that time until stop or setConfiguration drops it.
void ensureSocket()
{
    LoggerState& s = state();
    if (s.socket)
        return;
    s.socket = std::make_unique<QSslSocket>();
    QSslSocket* socket = s.socket.get();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + s.configuration.extraCaCertificates);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket->setSslConfiguration(configuration);
    // The errors are not ignored here, so Qt ends a connection whose certificate fails the check
    // before encrypted is emitted.
    QObject::connect(socket, QOverload<QList<QSslError> const&>::of(&QSslSocket::sslErrors), socket,
                     [](QList<QSslError> const&) { releaseBatch(); });
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, [](qint64) { handleEncryptedBytesWritten(); });
    QObject::connect(socket, &QSslSocket::encrypted, socket, &handleEncrypted);
    // A connection that fails or closes before its bytes were reported gone gives the file back.
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [](QAbstractSocket::SocketError) { releaseBatch(); });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &releaseBatch);
}

// One poll: consent read again, waiting lines spooled, a batch begun when the spool file exists.
void pollOnce()
{
    LoggerState& s = state();
    if (!s.running)
        return;
    refreshConsent();
    if (!s.consent) {
        discardWaiting();
    } else {
        {
            SpoolLock locker(s.mutex);
            // A spool file removed behind our back is made anew rather than written unseen.
            if (s.spoolFd >= 0 && s.fileLockCount == 0 && !QFile::exists(s.spoolPath))
                closeSpoolLocked();
            flushIfFreeLocked();
        }
        if (isConfigured()) {
            ensureSocket();
            // Connecting only from the unconnected state keeps one connection, and so one batch,
            // at a time; a slow one goes on over later polls.
            if (QFile::exists(s.spoolPath) && s.socket->state() == QAbstractSocket::UnconnectedState)
                s.socket->connectToHostEncrypted(s.configuration.host, s.configuration.port);
        }
    }
}

// The poll, again every POLL_MS while running.
void send()
{
    LoggerState& s = state();
    if (!s.running)
        return;
    pollOnce();
    int const generation = s.generation;
    QTimer::singleShot(PaperTrailLogger::POLL_MS, [generation] {
        if (state().generation == generation)
            send();
    });
}

} // namespace

RemoteLogConfiguration RemoteLogConfiguration::defaults()
{
    RemoteLogConfiguration configuration;
    configuration.host = QStringLiteral(PELLWICK_REMOTE_LOG_HOST);
    configuration.port = quint16(PELLWICK_REMOTE_LOG_PORT);
    return configuration;
}

void PaperTrailLogger::messageHandler(QtMsgType type, QMessageLogContext const& context, QString const& message)
{
    QString const full = buildFullMessage(type, message, QString::fromUtf8(context.file), context.line,
                                          QString::fromUtf8(context.function));
    // Debug messages and local-only categories reach only the next handler. The spool comes first,
    // as a next handler may not return from a fatal message.
    if (type != QtDebugMsg && !isLocalOnlyCategory(context.category))
        log(full);
    QtMessageHandler const next = state().next.load();
    if (next)
        next(type, context, full);
}

void PaperTrailLogger::start()
{
    LoggerState& s = state();
    {
        SpoolLock locker(s.mutex);
        if (s.spoolPath.isEmpty())
            s.spoolPath = folder() + QLatin1Char('/') + fullAppName() + QStringLiteral(".log");
        installationIdLocked();
    }
    if (s.running)
        return;
    s.running = true;
    ++s.generation;
    s.lastUpdateTime = now();
    refreshConsent();
    // Issued after the lock is released and consent is read: any earlier, this message could not
    // be spooled itself.
    qInfo() << "Starting PaperTrailLogger at" << timestamp();
    int const generation = s.generation;
    QTimer::singleShot(POLL_MS, [generation] {
        if (state().generation == generation)
            send();
    });
}

void PaperTrailLogger::poll()
{
    pollOnce();
}

void PaperTrailLogger::stop()
{
    LoggerState& s = state();
    if (!s.running)
        return;
    qInfo() << "Stopping PaperTrailLogger at" << timestamp();
    {
        SpoolLock locker(s.mutex);
        flushIfFreeLocked();
    }
    // Must come while running is still true, or the poll would do nothing. The timer it sets is
    // made void by the new generation.
    send();
    s.running = false;
    ++s.generation;
    if (s.consent && isConfigured()) {
        QElapsedTimer elapsed;
        elapsed.start();
        // The file disappears when its batch is complete. Events are processed for about a second
        // at most so that the socket can work; what is unsent stays in the file for the next run.
        while (QFile::exists(s.spoolPath) && elapsed.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    releaseBatch();
    {
        SpoolLock locker(s.mutex);
        closeSpoolLocked();
    }
    if (s.socket) {
        s.socket->abort();
        s.socket.reset();
    }
}

bool PaperTrailLogger::isRunning()
{
    return state().running;
}

// Ignored while running. Drops everything tied to the former folder: path, size, waiting lines and
// id; the spool file on disk is not touched.
void PaperTrailLogger::setConfiguration(RemoteLogConfiguration const& configuration)
{
    LoggerState& s = state();
    if (s.running)
        return;
    SpoolLock locker(s.mutex);
    s.configuration = configuration;
    closeSpoolLocked();
    s.spoolPath.clear();
    s.spoolBytes = -1;
    s.backlog.clear();
    s.backlogBytes = 0;
    s.capDropped = 0;
    s.installationId.clear();
    s.lineTokens = BURST_LINES;
    s.socket.reset();
}

void PaperTrailLogger::setNextHandler(QtMessageHandler handler)
{
    state().next = handler;
}

QString PaperTrailLogger::spoolFilePath()
{
    return folder() + QLatin1Char('/') + fullAppName() + QStringLiteral(".log");
}

QString PaperTrailLogger::installationId()
{
    LoggerState& s = state();
    SpoolLock locker(s.mutex);
    return installationIdLocked();
}

QString PaperTrailLogger::fullAppName()
{
    static QString const name = QStringLiteral("%1-E%2-V%3")
                                    .arg(programNameWithoutSpaces())
                                    .arg(EDITION_NUMBER)
                                    .arg(APPLICATION_VERSION);
    return name;
}

QString PaperTrailLogger::buildFullMessage(
    QtMsgType type, QString const& message, QString const& file, int line, QString const& function)
{
    static QString const FORMAT = QStringLiteral("[%1] %2 (%3:%4, %5)");
    static QString const NO_POSITION = QStringLiteral(" (:0, )");
    QString full = FORMAT.arg(levelTag(type), message, file, QString::number(line), function);
    // Without a source position the text would end in " (:0, )"; that tail is cut, leaving "[WARN]
    // text".
    if (full.endsWith(NO_POSITION))
        full.chop(NO_POSITION.size());
    return full;
}

QString PaperTrailLogger::buildSyslogMessage(QString const& fullMessage)
{
    return syslogLine(fullMessage, installationId());
}
