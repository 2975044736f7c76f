#include "model/platform/JyxNetworkAccessManager.h"
#include "model/platform/ProgramIdentity.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>

TEST(Network, OneManagerForTheWholeProgram)
{
    // The first call may come from any thread: the manager is made once and lives on the
    // application's thread.
    std::atomic<JyxNetworkAccessManager*> fromWorker{nullptr};
    QThread* worker = QThread::create([&fromWorker] { fromWorker = getNetwork(); });
    worker->start();
    worker->wait();
    delete worker;
    JyxNetworkAccessManager* const network = getNetwork();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(fromWorker.load(), network);
    EXPECT_EQ(getNetwork(), network);
    EXPECT_EQ(network->parent(), nullptr);
    EXPECT_EQ(network->thread(), QCoreApplication::instance()->thread());
}

// Run in a child process of this program (see below): a request through the manager starts its
// connection thread; the manager says when it goes.
TEST(Network, ChildMakesARequestAndEnds)
{
    if (qEnvironmentVariableIsEmpty("PELLWICK_NETWORK_CHILD"))
        GTEST_SKIP() << "run by ManagerGoesWithTheApplication";
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        });
    });
    JyxNetworkAccessManager* const network = getNetwork();
    QObject::connect(network, &QObject::destroyed, [] {
        fputs("manager gone\n", stdout);
        fflush(stdout);
    });
    QNetworkReply* reply
        = network->get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(reply->readAll(), QByteArray("ok"));
    // The answered connection stays open (kept alive) on the manager's thread as the program ends,
    // and a resending request is still waiting for its answer.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    network->getResending(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()))));
    ASSERT_TRUE(silent.waitForNewConnection(30000));
}

// The manager and its connection thread go with the application: a thread left running past it
// delivered events to no application and could end the program with a crash at its exit.
TEST(Network, ManagerGoesWithTheApplication)
{
    if (!qEnvironmentVariableIsEmpty("PELLWICK_NETWORK_CHILD"))
        GTEST_SKIP();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PELLWICK_NETWORK_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=Network.ChildMakesARequestAndEnds")});
    ASSERT_TRUE(child.waitForFinished(120000));
    QByteArray const output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    EXPECT_TRUE(output.contains("manager gone")) << output.constData();
}

TEST(Network, ServiceAddressIsBuiltOnceAndReadsNoEnvironment)
{
    qputenv("PELLWICK_SERVICE_HOST", "elsewhere.example.net");
    QString const host = getHost();
    qunsetenv("PELLWICK_SERVICE_HOST");
    EXPECT_TRUE(host.startsWith(QStringLiteral("https://")));
    EXPECT_GT(host.size(), 8);
    EXPECT_FALSE(host.contains(QStringLiteral("elsewhere")));
    EXPECT_EQ(getHost(), host);
}

TEST(Network, IdentityConstants)
{
    EXPECT_EQ(ORGANIZATION_NAME, QStringLiteral("Pellwick"));
    EXPECT_EQ(PROGRAM_NAME, QStringLiteral("Pellwick"));
    EXPECT_EQ(EDITION_NAME, QStringLiteral("TORVIX"));
    EXPECT_FALSE(ORGANIZATION_DOMAIN.isEmpty());
    EXPECT_TRUE(SUPPORT_EMAIL.contains(QLatin1Char('@')));
}
