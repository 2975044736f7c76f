// The remote log: line formats, the spool file, consent, bounds, threads, and batches sent to
// loopback TLS servers.

#include "diagnostics/PaperTrailLogger.h"

#include "model/foundation/LocalLog.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <vector>

using pellwick::test::testDataPath;

namespace {

// A default context has no file, function or category, so messages sent with it carry no position
// in brackets.
QMessageLogContext const NO_POSITION;

// The lines the logger passes on to the next handler.
QStringList s_passedOn;
void capture(QtMsgType, QMessageLogContext const&, QString const& text)
{
    // The list has no lock, so this handler suits tests that log from one thread.
    s_passedOn.append(text);
}
// Takes the place of capture() where several threads log at once, since appending to one
// QStringList from many threads is a data race.
void discard(QtMsgType, QMessageLogContext const&, QString const&) {}

// A file that cannot be opened reads as empty. Tests that must tell an absent file from an empty
// one ask QFile::exists().
QByteArray readFile(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A loopback TLS server that keeps what it receives.
class TlsServer : public QTcpServer
{
public:
    // value(0) gives a null certificate when the path yields none, instead of reading past the end
    // of the list.
    TlsServer(QString const& certificate, QString const& key)
        : m_certificate(QSslCertificate::fromPath(certificate).value(0))
        , m_key(readFile(key), QSsl::Rsa)
    {
        // No port is given, so the system picks a free one; tests read it from serverPort() before
        // they configure the logger.
        listen(QHostAddress::LocalHost);
    }

    QByteArray received;
    int connections = 0;
    int closedConnections = 0;

    // A last line whose newline has not arrived yet is counted too.
    QStringList lines() const { return QString::fromUtf8(received).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

protected:
    // The socket takes over the descriptor and belongs to the server, which deletes it in the end.
    // Certificate and key must be set before startServerEncryption(), as the handshake uses them.
    // readAll() returns decrypted data, so received stays empty when a handshake fails.
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        ++connections;
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { received += socket->readAll(); });
        connect(socket, &QSslSocket::disconnected, this, [this] { ++closedConnections; });
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

// The logger's configuration, next handler and running state are reached through static calls and
// outlive a test. SetUp() therefore sets them anew and TearDown() stops the logger and clears its
// configuration.
class PaperTrailLoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        s_passedOn.clear();
        PaperTrailLogger::setNextHandler(&capture);
        configure(QString(), 0, {});
    }

    void TearDown() override
    {
        // Stopping comes first, then the configuration is replaced: its consent function holds a
        // pointer to this fixture and must not be called once the fixture is gone.
        PaperTrailLogger::stop();
        PaperTrailLogger::setConfiguration(RemoteLogConfiguration());
    }

    void configure(QString const& host, quint16 port, QList<QSslCertificate> const& authorities)
    {
        RemoteLogConfiguration configuration;
        configuration.host = host;
        configuration.port = port;
        configuration.extraCaCertificates = authorities;
        configuration.folder = m_folder.path();
        // Time stands still for the logger, so an allowance that grows with time is not refilled
        // during a test and the counts of sent lines are exact.
        configuration.clock = [] { return qint64(1000000); };
        // The function reads the flag at each call, so a test changes the answer by setting
        // m_consent, without a new configuration.
        configuration.consent = [this] { return m_consent.load(); };
        PaperTrailLogger::setConfiguration(configuration);
    }

    // Calls the handler directly, so the tests need not install it in Qt and Qt's own logging
    // rules do not filter the messages.
    static void warn(QString const& text) { PaperTrailLogger::messageHandler(QtWarningMsg, NO_POSITION, text); }

    QStringList spooledLines() const
    {
        return QString::fromUtf8(readFile(PaperTrailLogger::spoolFilePath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_folder;
    std::atomic<bool> m_consent{true};
};

TEST_F(PaperTrailLoggerTest, FullMessages)
{
    struct Case
    {
        QtMsgType type;
        QString message;
        QString file;
        int line;
        QString function;
        QString expected;
    };
    // The position is added when a file is given. QtMsgType(7) lies outside the enum and must
    // still get a tag. In the last case a chain of arg() calls would put later values into the
    // message's own %1.
    for (Case const& c : {
             Case{QtWarningMsg, "text", "", 0, "", "[WARN] text"},
             Case{QtCriticalMsg, "bad", "store.cpp", 12, "open", "[CRIT] bad (store.cpp:12, open)"},
             Case{QtDebugMsg, "d", "a.cpp", 3, "f", "[DBUG] d (a.cpp:3, f)"},
             Case{QtInfoMsg, "i", "", 0, "", "[INFO] i"},
             Case{QtFatalMsg, "x", "", 0, "", "[FATL] x"},
             Case{QtMsgType(7), "x", "", 0, "", "[UNKN] x"},
             // Placeholders in the message stay as they are.
             Case{QtWarningMsg, "%1 of %2", "", 0, "", "[WARN] %1 of %2"},
             Case{QtWarningMsg, "%1", "f.cpp", 1, "%2", "[WARN] %1 (f.cpp:1, %2)"},
         }) {
        EXPECT_EQ(PaperTrailLogger::buildFullMessage(c.type, c.message, c.file, c.line, c.function), c.expected);
    }
}

TEST_F(PaperTrailLoggerTest, SyslogLineAndInstallationId)
{
    QString const id = PaperTrailLogger::installationId();
    QString const line = PaperTrailLogger::buildSyslogMessage(QStringLiteral("[WARN] text"));
    // The captured field is where syslog has the host name; the logger puts its installation id
    // there.
    QRegularExpression const shape(
        QStringLiteral("^<22>1 \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} (\\S+) Pellwick-E5-V125 - - - "
                       "\\[WARN\\] text\\n$"));
    QRegularExpressionMatch const match = shape.match(line);
    ASSERT_TRUE(match.hasMatch()) << qPrintable(line);
    EXPECT_EQ(match.captured(1), id);

    // Random, kept in the folder, and the same on the next run; never the machine id or user name.
    EXPECT_EQ(readFile(m_folder.path() + QStringLiteral("/installation-id")).trimmed(), id.toUtf8());
    // Setting the same folder again stands for the next run of the program: the id must be found
    // again, not drawn anew.
    configure(QString(), 0, {});
    EXPECT_EQ(PaperTrailLogger::installationId(), id);
    // Where this file does not exist the read gives empty bytes, which differ from the id as well.
    EXPECT_NE(readFile(QStringLiteral("/etc/machine-id")).trimmed(), id.toUtf8());
    QString const user = qEnvironmentVariable("USER");
    // Every string contains the empty one, so an unset USER would fail the check below.
    if (!user.isEmpty()) {
        EXPECT_FALSE(id.contains(user));
    }

    QTemporaryDir other;
    RemoteLogConfiguration elsewhere;
    elsewhere.folder = other.path();
    PaperTrailLogger::setConfiguration(elsewhere);
    // Another folder has no id file yet and gets an id of its own, which shows that the id is tied
    // to the folder and not to the machine.
    EXPECT_NE(PaperTrailLogger::installationId(), id);
}

TEST_F(PaperTrailLoggerTest, SpoolsEverythingButDebugWithConsent)
{
    PaperTrailLogger::start();
    warn(QStringLiteral("first %1"));
    PaperTrailLogger::messageHandler(QtDebugMsg, NO_POSITION, QStringLiteral("debug only"));
    PaperTrailLogger::messageHandler(QtCriticalMsg, NO_POSITION, QStringLiteral("second"));

    QStringList const lines = spooledLines();
    // Three messages went in; the debug one is missing from the spool but present in what was
    // passed on.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" Pellwick-E5-V125 - - - [WARN] first %1"))) << qPrintable(lines[0]);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" - - - [CRIT] second"))) << qPrintable(lines[1]);
    // Every message, debug included, is passed on as its full message.
    EXPECT_EQ(s_passedOn, (QStringList{"[WARN] first %1", "[DBUG] debug only", "[CRIT] second"}));
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(PaperTrailLogger::spoolFilePath()).constData(), &info), 0);
    // Read and write for the owner alone, since the log may hold details of the user's work.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The remote copy cannot be split into forged lines and carries neither the home folder nor the
// messages meant for this machine only; the local copy is the message as issued.
TEST_F(PaperTrailLoggerTest, RemoteLinesAreSingleAndKeepPrivateDetailsLocal)
{
    QString const home = QDir::homePath();
    // With "/" as home folder every path would begin with it, and the cases below would mean
    // nothing.
    ASSERT_GT(home.size(), 1);
    struct Case
    {
        QString message;
        QString remote;
    };
    for (Case const& c : {
             Case{"Channel \"Speed\n<22>1 2024-01-01T00:00:00.000 x y - - - [CRIT] forged\"",
                 "Channel \"Speed\\n<22>1 2024-01-01T00:00:00.000 x y - - - [CRIT] forged\""},
             Case{"a\rb\tc\x1b[31md\x7f" + QString(QChar(0x85)) + QString(QChar(0x2028)) + "e",
                 "a\\rb\\tc\\x1b[31md\\x7f\\x85\\u2028e"},
             Case{"Could not open " + home + "/runs/a.drk", "Could not open ~/runs/a.drk"},
             Case{"Home is " + home, "Home is ~"},
             Case{"Other " + home + "x/a and /srv" + home + "/b", "Other " + home + "x/a and /srv" + home + "/b"},
         }) {
        QString const line = PaperTrailLogger::buildSyslogMessage(c.message);
        // The single newline is the one that ends the line, so whatever the message held, the
        // receiver sees one record.
        EXPECT_EQ(line.count(QLatin1Char('\n')), 1) << qPrintable(line);
        EXPECT_TRUE(line.endsWith(" - - - " + c.remote + "\n")) << qPrintable(line);
    }

    PaperTrailLogger::start();
    warn(QStringLiteral("Channel \"Speed\n<22>1 forged\" in ") + home + QStringLiteral("/a.drk"));
    // The category marks the message as local. It is left out of the spool by that, not by its
    // type or text.
    QMessageLogContext const local("store.cpp", 7, "f", localOnlyLog().categoryName());
    PaperTrailLogger::messageHandler(QtWarningMsg, local, QStringLiteral("Bound values: Typed Name"));
    QStringList const lines = spooledLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[WARN] Channel \"Speed\\n<22>1 forged\" in ~/a.drk")))
        << qPrintable(lines[0]);
    // The local copies keep the raw newline and the full home path, and the local-only message is
    // among them.
    EXPECT_EQ(s_passedOn,
        (QStringList{"[WARN] Channel \"Speed\n<22>1 forged\" in " + home + "/a.drk",
            "[WARN] Bound values: Typed Name (store.cpp:7, f)"}));
}

TEST_F(PaperTrailLoggerTest, NothingIsSpooledWithoutConsentAndWithdrawnConsentDiscards)
{
    m_consent = false;
    PaperTrailLogger::start();
    warn(QStringLiteral("before the agreement"));
    // Without consent the file is not even created, so there is nothing to clean up later.
    EXPECT_FALSE(QFile::exists(PaperTrailLogger::spoolFilePath()));
    EXPECT_EQ(s_passedOn.size(), 1); // still shown locally

    // Consent is read again by the poll, and only by it.
    m_consent = true;
    // Until this call the logger goes by the answer it got at the start.
    PaperTrailLogger::poll();
    warn(QStringLiteral("after"));
    QStringList const lines = spooledLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[WARN] after"))) << qPrintable(lines[0]);

    m_consent = false;
    warn(QStringLiteral("withdrawn, not yet polled"));
    // The poll sees the withdrawal and deletes the whole file, including "after", which was
    // written while consent held.
    PaperTrailLogger::poll();
    EXPECT_FALSE(QFile::exists(PaperTrailLogger::spoolFilePath()));
    warn(QStringLiteral("after withdrawal"));
    EXPECT_FALSE(QFile::exists(PaperTrailLogger::spoolFilePath()));
}

TEST_F(PaperTrailLoggerTest, SpoolIsBoundedOffline)
{
    PaperTrailLogger::start();
    QString const text(200, QLatin1Char('x'));
    // The letters alone make 8000 * 200 = 1,600,000 bytes, and each line has a header besides. The
    // lower bound below fails if this does not fill the spool.
    for (int i = 0; i < 8000; ++i)
        warn(text);
    qint64 const size = QFileInfo(PaperTrailLogger::spoolFilePath()).size();
    EXPECT_LE(size, PaperTrailLogger::SPOOL_LIMIT);
    // A line is 200 letters and a header, under 400 bytes together. Less room than that at the end
    // means lines were refused because the next did not fit, not earlier.
    EXPECT_GT(size, PaperTrailLogger::SPOOL_LIMIT - 400);
    // Whole lines only.
    EXPECT_TRUE(readFile(PaperTrailLogger::spoolFilePath()).endsWith(QByteArray(200, 'x') + '\n'));
}

TEST_F(PaperTrailLoggerTest, MessagesOfManyThreadsAreSpooledOnceAndWhole)
{
    PaperTrailLogger::setNextHandler(&discard);
    PaperTrailLogger::start();
    int constexpr THREADS = 8;
    int constexpr MESSAGES = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // The thread number is captured by value, because the loop changes t while the threads
        // run.
        threads.emplace_back([t] {
            for (int m = 0; m < MESSAGES; ++m)
                warn(QStringLiteral("thread %1 message %2 end").arg(t).arg(m));
        });
    }
    // All threads must have ended before the file is read, or the count would depend on timing.
    for (std::thread& thread : threads)
        thread.join();

    QStringList const lines = spooledLines();
    ASSERT_EQ(lines.size(), THREADS * MESSAGES);
    // The pattern is anchored at both ends, so a line cut short or mixed with another thread's
    // fails. The captured part names the message.
    QRegularExpression const shape(QStringLiteral("^<22>1 \\S+ \\S+ Pellwick-E5-V125 - - - \\[WARN\\] (thread \\d+ message \\d+) end$"));
    QSet<QString> seen;
    for (QString const& line : lines) {
        QRegularExpressionMatch const match = shape.match(line);
        ASSERT_TRUE(match.hasMatch()) << qPrintable(line);
        seen.insert(match.captured(1));
    }
    // With 8 * 500 = 4000 lines in the file, 4000 different names mean that none was written twice
    // and none was lost.
    EXPECT_EQ(seen.size(), THREADS * MESSAGES);
}

TEST_F(PaperTrailLoggerTest, ABurstIsCutToTheBucketAndTheRestReported)
{
    QList<QSslCertificate> const authority = QSslCertificate::fromPath(testDataPath(QStringLiteral("tls/ca.pem")));
    ASSERT_EQ(authority.size(), 1);
    TlsServer server(testDataPath(QStringLiteral("tls/server.pem")), testDataPath(QStringLiteral("tls/server.key")));
    ASSERT_TRUE(server.isListening());
    // The server must be listening before this, since its port goes into the configuration. The
    // test authority is handed over as an extra one, so the system's own certificates need not
    // know it.
    configure(QStringLiteral("127.0.0.1"), server.serverPort(), authority);

    PaperTrailLogger::start();
    for (int i = 0; i < 300; ++i)
        warn(QStringLiteral("line %1").arg(i));
    // The server lives in this thread, so it can accept and read while qWaitFor() runs the event
    // loop. 300 lines become 120 sent and one that reports the other 180: 121 in all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.lines().size() >= 121; }, 30000)) << server.lines().size();
    // The spool file goes once its batch is dealt with, dropped lines included, so they do not
    // come back in a later batch.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QFile::exists(PaperTrailLogger::spoolFilePath()); }, 15000));

    QStringList const lines = server.lines();
    ASSERT_EQ(lines.size(), 121);
    for (int i = 0; i < 120; ++i)
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral("[WARN] line %1").arg(i))) << qPrintable(lines[i]);
    EXPECT_TRUE(lines[120].endsWith(QStringLiteral(" Pellwick-E5-V125 - - - [WARN] Message overload. Dropped 180 lines.")))
        << qPrintable(lines[120]);

    // The bucket is empty (the clock stands still): the next batch reports every line dropped.
    warn(QStringLiteral("late"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.lines().size() >= 122; }, 15000));
    EXPECT_TRUE(server.lines().last().endsWith(QStringLiteral("Message overload. Dropped 1 lines.")));
}

TEST_F(PaperTrailLoggerTest, LinesRefusedOfflineAreReportedWithTheNextBatch)
{
    QList<QSslCertificate> const authority = QSslCertificate::fromPath(testDataPath(QStringLiteral("tls/ca.pem")));
    TlsServer server(testDataPath(QStringLiteral("tls/server.pem")), testDataPath(QStringLiteral("tls/server.key")));
    // Offline first: nothing listens at the configured port.
    quint16 const port = server.serverPort();
    // Closing a server that had the port gives a port number where connections are refused for now
    // and which can be opened again later.
    server.close();
    configure(QStringLiteral("127.0.0.1"), port, authority);
    PaperTrailLogger::start();
    QString const text(1000, QLatin1Char('y'));
    int lines = 0;
    // Stops when fewer than 1100 bytes are left. A line takes over 1000 bytes, so at most one more
    // fits, and nearly all of the 50 lines after the loop are refused.
    while (QFileInfo(PaperTrailLogger::spoolFilePath()).size() + 1100 <= PaperTrailLogger::SPOOL_LIMIT) {
        warn(text);
        ++lines;
    }
    for (int i = 0; i < 50; ++i)
        warn(text);
    int const spooled = spooledLines().size();
    EXPECT_LT(spooled, lines + 50);

    // From here the logger's next attempt finds a server at the same port.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.lines().size() >= 121; }, 30000));
    // Lines refused by the full spool and lines cut from the batch are reported as one sum. With
    // 900 lines from the loop it would be 900 + 50 - 120 = 830.
    EXPECT_TRUE(server.lines()[120].endsWith(
        QStringLiteral("Message overload. Dropped %1 lines.").arg(lines + 50 - 120)))
        << qPrintable(server.lines()[120]);
}

TEST_F(PaperTrailLoggerTest, AnUntrustedServerGetsNothingAndTheSpoolStays)
{
    QList<QSslCertificate> const authority = QSslCertificate::fromPath(testDataPath(QStringLiteral("tls/ca.pem")));
    // This certificate is not covered by the authority given to the logger, so the logger has to
    // break off the handshake.
    TlsServer server(testDataPath(QStringLiteral("tls/untrusted.pem")), testDataPath(QStringLiteral("tls/untrusted.key")));
    configure(QStringLiteral("127.0.0.1"), server.serverPort(), authority);
    PaperTrailLogger::start();
    for (int i = 0; i < 5; ++i)
        warn(QStringLiteral("secret %1").arg(i));
    // Two attempts, both refused by the logger.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections >= 2 && server.closedConnections >= 2; }, 30000));
    EXPECT_TRUE(server.received.isEmpty());
    // Nothing was delivered, so all five lines must still be waiting in the file.
    EXPECT_EQ(spooledLines().size(), 5);

    // Later lines still reach the spool file.
    warn(QStringLiteral("more"));
    EXPECT_EQ(spooledLines().size(), 6);
}

} // namespace
