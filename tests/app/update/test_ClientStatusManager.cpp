/*
 * Checks how the client builds its status request and how it turns the service's answers into one
 * of three signals: ok, needs update or unknown. Most of the tests set an answer on a loopback
 * HTTPS server and call ask(), which sends one request and counts the signals until the reply
 * object is gone. Whatever cannot be used, be it a malformed answer, a refused connection or an
 * untrusted certificate, must end in unknown, so that a caller always hears back.
 */
#include "update/ClientStatusManager.h"

#include "TestSupport.h"
#include "LoopbackHttpsServer.h"

#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

using pellwick::test::LoopbackHttpsServer;
using pellwick::test::MessageCatcher;

namespace {

// The form expected by the client is 64 lower-case hex digits. The tests also serve it in
// capitals, one digit short, and with its last digit replaced by a "g".
QString const HASH = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

// Holds counts and not a single result, so that a second signal or one of another kind shows up in
// the tests.
struct Outcome
{
    int ok = 0;
    int needsUpdate = 0;
    int unknown = 0;
    QList<QVariant> arguments;
};

// Sends one request for "updateCheck" and waits for its signal and for the end of its reply, after
// which nothing else can follow.
Outcome ask(ClientStatusManager& client)
{
    // The spies are in place before the request goes out; a signal sent from within the call would
    // otherwise be missed.
    QSignalSpy ok(&client, &ClientStatusManager::clientOk);
    QSignalSpy needs(&client, &ClientStatusManager::clientNeedsUpdate);
    QSignalSpy unknown(&client, &ClientStatusManager::clientStatusUnknown);
    client.requestClientStatus(QStringLiteral("updateCheck"));
    // If the 30 seconds run out, the expectation fails but the counts gathered so far are still
    // returned.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return ok.size() + needs.size() + unknown.size() > 0
                && client.network()->findChildren<QNetworkReply*>().isEmpty();
        },
        30000));
    Outcome outcome{ok.size(), needs.size(), unknown.size(), {}};
    // With a single signal, as the tests expect, these are its arguments. If several kinds came,
    // the last spy in this order would win.
    for (QSignalSpy* spy : {&ok, &needs, &unknown})
        if (!spy->isEmpty())
            outcome.arguments = spy->first();
    return outcome;
}

LoopbackHttpsServer::Response status(QByteArray const& xml)
{
    return {200, xml, "Content-Type: text/xml\r\n"};
}

} // namespace

TEST(ClientStatusManager, SendsTheCheckinQueryInOrder)
{
    MessageCatcher catcher;
    ClientStatusManager client(nullptr, QStringLiteral("https://example.invalid:8443"));
    QUrl const url = client.buildCheckinUrl(QStringLiteral("updateCheck"));
    // The whole text is compared, so a parameter that moves, vanishes or is added makes the test
    // fail.
    EXPECT_EQ(url.toString(),
              QStringLiteral("https://example.invalid:8443/v1/clientStatus?pid=1&eid=5&p=Linux&v=125&r=updateCheck"));
    EXPECT_TRUE(catcher.texts(QtInfoMsg).first().startsWith(QStringLiteral("Sending checkin: https://")));
}

TEST(ClientStatusManager, AnswersOfTheServiceOverHttps)
{
    LoopbackHttpsServer server;
    ClientStatusManager client(nullptr, server.baseUrl(), LoopbackHttpsServer::trustedCas());
    MessageCatcher catcher;

    // Here the Status element sits inside another element, while the needsupdate answer further
    // down has it as its root. Both forms have to be understood.
    server.setResponse(QStringLiteral("/v1/clientStatus"), status(R"(<Answer><Status value="ok"/></Answer>)"));
    Outcome outcome = ask(client);
    EXPECT_EQ(outcome.ok, 1);
    EXPECT_EQ(outcome.needsUpdate + outcome.unknown, 0);
    EXPECT_EQ(outcome.arguments.value(0).toString(), QStringLiteral("updateCheck"));
    ASSERT_EQ(server.requests().size(), 1);
    QUrlQuery const query(server.requests().first());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("p")), QStringLiteral("Linux"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("v")), QStringLiteral("125"));

    QString const packageUrl = server.baseUrl() + QStringLiteral("/downloads/Pellwick.deb");
    // The hash is served in capitals and expected back in lower case, so the comparison of hashes
    // later on does not depend on how the service writes them.
    server.setResponse(QStringLiteral("/v1/clientStatus"),
                       status(QStringLiteral(R"(<Status value="needsupdate" downloadUrl="%1" sha256="%2" signature="c2lnbmVk"/>)")
                                  .arg(packageUrl, HASH.toUpper())
                                  .toUtf8()));
    outcome = ask(client);
    EXPECT_EQ(outcome.needsUpdate, 1);
    EXPECT_EQ(outcome.ok + outcome.unknown, 0);
    EXPECT_EQ(outcome.arguments.value(1).toUrl(), QUrl(packageUrl));
    EXPECT_EQ(outcome.arguments.value(2).toString(), HASH);
    // The signature is passed on as bytes, for the update manager to check.
    EXPECT_EQ(outcome.arguments.value(3).toByteArray(), QByteArray("signed"));
}

TEST(ClientStatusManager, UnusableAnswersEndInUnknown)
{
    LoopbackHttpsServer server;
    ClientStatusManager client(nullptr, server.baseUrl(), LoopbackHttpsServer::trustedCas());
    // Has the scheme, host and port of the service itself, so the cases that use it can fail only
    // because of their hash.
    QString const same = server.baseUrl() + QStringLiteral("/p.deb");
    struct Case
    {
        char const* what;
        QString body;
    };
    Case const cases[] = {
        {"capital OK", R"(<Status value="OK"/>)"},
        {"other value", R"(<Status value="maybe"/>)"},
        {"not XML", "this is not xml"},
        {"no Status element", R"(<Answer value="ok"/>)"},
        {"no value", R"(<Status/>)"},
        {"no download address", QStringLiteral(R"(<Status value="needsupdate" sha256="%1"/>)").arg(HASH)},
        {"plain http", QStringLiteral(R"(<Status value="needsupdate" downloadUrl="http://127.0.0.1:%1/p.deb" sha256="%2"/>)")
                           .arg(server.serverPort())
                           .arg(HASH)},
        {"other host", QStringLiteral(R"(<Status value="needsupdate" downloadUrl="https://elsewhere.example/p.deb" sha256="%1"/>)")
                           .arg(HASH)},
        {"other port", QStringLiteral(R"(<Status value="needsupdate" downloadUrl="https://127.0.0.1:1/p.deb" sha256="%1"/>)")
                           .arg(HASH)},
        {"no hash", QStringLiteral(R"(<Status value="needsupdate" downloadUrl="%1"/>)").arg(same)},
        {"short hash", QStringLiteral(R"(<Status value="needsupdate" downloadUrl="%1" sha256="%2"/>)").arg(same, HASH.left(63))},
        {"hash not hex", QStringLiteral(R"(<Status value="needsupdate" downloadUrl="%1" sha256="%2"/>)")
                             .arg(same, HASH.left(63) + QLatin1Char('g'))},
    };
    // One client serves all cases. ask() returns only after the reply is gone, so no late signal
    // can be counted for the following case.
    for (Case const& c : cases) {
        server.setResponse(QStringLiteral("/v1/clientStatus"), status(c.body.toUtf8()));
        Outcome const outcome = ask(client);
        EXPECT_EQ(outcome.unknown, 1) << c.what;
        EXPECT_EQ(outcome.ok + outcome.needsUpdate, 0) << c.what;
        EXPECT_EQ(outcome.arguments.value(0).toString(), QStringLiteral("updateCheck")) << c.what;
    }
}

TEST(ClientStatusManager, NetworkAndCertificateFailuresEndInUnknown)
{
    MessageCatcher catcher;
    // A port nobody listens on any more.
    quint16 port = 0;
    {
        // The system hands out a free port, and the end of the block closes it again. Connecting
        // to it is then refused at once, with no waiting for a timeout.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    ClientStatusManager refused(nullptr, QStringLiteral("https://127.0.0.1:%1").arg(port), LoopbackHttpsServer::trustedCas());
    Outcome outcome = ask(refused);
    EXPECT_EQ(outcome.unknown, 1);
    EXPECT_EQ(outcome.arguments.value(0).toString(), QStringLiteral("updateCheck"));

    // A server whose certificate authority is not trusted: the TLS error is not ignored.
    LoopbackHttpsServer server;
    server.setResponse(QStringLiteral("/v1/clientStatus"), status(R"(<Status value="ok"/>)"));
    // No extra authorities are passed, so the one that signed the server's certificate is unknown
    // to this client. The answer itself would be ok, which makes any ok signal proof that the
    // certificate was not checked.
    ClientStatusManager untrusted(nullptr, server.baseUrl());
    outcome = ask(untrusted);
    EXPECT_EQ(outcome.unknown, 1);
    EXPECT_EQ(outcome.ok, 0);
    // One warning for the refused connection and one for the certificate.
    EXPECT_EQ(catcher.texts(QtWarningMsg).size(), 2);
}
