#pragma once
// PaperTrailLogger: the message handler of the program and the remote syslog service behind it.
//
// messageHandler formats every Qt message into one line ("[WARN] text (file:line, function)"),
// passes it on to the handler that was in place before, and queues every message except debug
// ones for the remote log service. Queued lines go to a spool file in the data folder (mode 0600);
// a poll on the GUI thread, once per second, connects to the service over TLS whenever the spool
// file exists, sends its lines under a token bucket (two lines per second, bursts of 120) and
// deletes the file once the bytes have left. Lines that arrive while a batch owns the file wait in
// memory and are spooled by the next message or the next poll.
//
// The remote copy: messages of the local-only category (model/foundation/LocalLog.h) are never
// queued; every queued line has its control characters escaped ("\n", "\x1b", ...), so one
// message is always one syslog line, and the home folder written as "~". The next handler gets
// the message as it was issued.
//
// Consent: nothing is spooled or sent unless the user allowed data collection. The handler reads
// a cached flag (it may run on any thread); the GUI thread refreshes the flag from the settings at
// start() and at every poll, and withdrawn consent discards what waits.
//
// Bounds: backlog and spool file together hold at most SPOOL_LIMIT bytes; further lines are
// dropped and their number is reported with the overload line of the next batch.
//
// Threads: messageHandler may run on any thread; one mutex serialises the backlog, the spool file,
// the in-use count and the drop counters. start(), stop(), the poll and the socket handlers run on
// the GUI thread.
//
// TLS: the service's certificate is verified against the system's roots plus the extra authorities
// of the configuration; a failed verification abandons the batch and keeps the spool file.

#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QtGlobal>

#include <functional>

struct RemoteLogConfiguration
{
    // The service; no connection is attempted while host is empty or port is 0.
    QString host;
    quint16 port = 0;
    // Authorities trusted beside the system's roots.
    QList<QSslCertificate> extraCaCertificates;
    // Folder of the spool file and of the installation id; empty: the data folder of the program.
    QString folder;
    // Milliseconds since 1970 for the token bucket; empty: the system clock.
    std::function<qint64()> clock;
    // Whether the user allowed data collection; empty: the stored answer in the settings.
    std::function<bool()> consent;

    // The service the program reports to.
    static RemoteLogConfiguration defaults();
};

class PaperTrailLogger
{
public:
    // Upper bound of the bytes waiting in memory and in the spool file together.
    static qint64 constexpr SPOOL_LIMIT = 1024 * 1024;
    static int constexpr BURST_LINES = 120;
    static int constexpr LINES_PER_SECOND = 2;
    // The poll's period while running.
    static int constexpr POLL_MS = 1000;

    static void messageHandler(QtMsgType type, QMessageLogContext const& context, QString const& message);

    static void start();
    static void stop();
    static bool isRunning();
    // Polls now, as the timer does while running (the timer's next poll stays as it was).
    static void poll();

    // Replaces the configuration; only while stopped. The installation id is read again.
    static void setConfiguration(RemoteLogConfiguration const& configuration);
    // The handler every composed message is passed on to; by default the one in place at start-up.
    static void setNextHandler(QtMessageHandler handler);

    // The spool file's path ("<program name>-E5-V125.log" in the configured folder).
    static QString spoolFilePath();
    // The installation id of the HOSTNAME field: random, kept in the folder's "installation-id".
    static QString installationId();
    // "<program name without spaces>-E5-V125".
    static QString fullAppName();

    // "[TAG] message (file:line, function)", without the position part when there is none.
    static QString buildFullMessage(
        QtMsgType type, QString const& message, QString const& file, int line, QString const& function);
    // "<22>1 <local time> <installation id> <full app name> - - - <full message>\n", the full
    // message with control characters escaped and the home folder as "~".
    static QString buildSyslogMessage(QString const& fullMessage);
};
