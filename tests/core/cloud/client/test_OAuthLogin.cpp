// The login: the browser login with its loopback callback (ports, state, PKCE, what the
// callback server accepts and when it closes), the token requests and the refresh. All tests
// that open the callback ports are in this file, so that they never run at the same time.

#include "support_ClientFixture.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest/QTest>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace pellwick::test {
namespace {

// A safety net for an answer of the loopback service, not a measure of it: a loaded machine takes
// seconds for a TLS exchange under the sanitizers.
int const ANSWER_WAIT_MS = 30000;

using Quorvane::Auth;

class OAuthLogin : public CloudClientTest
{
protected:
    // Starts a browser login; the authorize URL the browser is asked to open.
    QUrl startBrowserLogin()
    {
        QSignalSpy browser(auth.get(), &Auth::browserAuthRequired);
        auth->login(QString());
        return browser.size() == 1 ? browser.first().first().toUrl() : QUrl();
    }

    // Whether no other program holds the port: it can be listened on just now.
    static bool isFree(quint16 port)
    {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, port);
    }

    static QString item(QUrl const& url, char const* key)
    {
        return QUrlQuery(url).queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    }

    QList<LoopbackHttpsServer::Request> tokenRequests() const
    {
        QList<LoopbackHttpsServer::Request> requests;
        for (auto const& request : cloud->server().log()) {
            if (request.url.path() == QLatin1String("/oauth/token"))
                requests.append(request);
        }
        return requests;
    }
};

TEST_F(OAuthLogin, BrowserLoginExchangesTheCodeOnceWithItsVerifier)
{
    QSignalSpy authenticated(auth.get(), &Auth::authenticated);
    QSignalSpy refused(auth.get(), &Auth::authorizationError);
    QUrl const authorize = startBrowserLogin();
    ASSERT_TRUE(authorize.isValid());
    EXPECT_EQ(item(authorize, "client_id"), FakeQuorvaneService::CLIENT_ID);
    EXPECT_EQ(item(authorize, "response_type"), QStringLiteral("code"));
    EXPECT_EQ(item(authorize, "scope"), QStringLiteral("openid offline_access"));
    EXPECT_EQ(item(authorize, "code_challenge_method"), QStringLiteral("S256"));
    EXPECT_GE(item(authorize, "state").size(), 32);
    // The first callback port that no other program holds: 44321 unless an outgoing connection
    // of a test running beside this one has it.
    quint16 const port = auth->session()->callbackServer()->serverPort();
    ASSERT_GE(port, 44321);
    ASSERT_LE(port, 44331);
    for (quint16 below = 44321; below < port; ++below)
        EXPECT_FALSE(isFree(below)) << below;
    QString const callback = QStringLiteral("http://127.0.0.1:%1/callback").arg(port);
    EXPECT_EQ(item(authorize, "redirect_uri"), callback);
    EXPECT_TRUE(auth->session()->isWaitingForBrowser());
    EXPECT_TRUE(auth->session()->callbackServer()->serverAddress() == QHostAddress::LocalHost);

    QUrl const redirect = cloud->authorize(authorize, QStringLiteral("abc"));
    ASSERT_TRUE(redirect.isValid());
    QByteArray const page = FakeQuorvaneService::callLoopback(redirect);
    EXPECT_TRUE(page.startsWith("HTTP/1.0 200 OK")) << page.constData();
    ASSERT_TRUE(authenticated.wait(ANSWER_WAIT_MS));
    EXPECT_EQ(authenticated.first().at(0).toString(), QStringLiteral("id-token-1"));
    EXPECT_EQ(authenticated.first().at(1).toString(), QStringLiteral("refresh+token/1"));
    EXPECT_EQ(auth->idToken(), QStringLiteral("id-token-1"));
    EXPECT_EQ(auth->refreshToken(), QStringLiteral("refresh+token/1"));
    EXPECT_TRUE(refused.isEmpty());
    // The answer page forwards nothing: no token in it.
    EXPECT_FALSE(page.contains("token")) << page.constData();

    // One form-encoded exchange, checked by the fake (code, redirect, client, S256 verifier).
    ASSERT_EQ(tokenRequests().size(), 1);
    EXPECT_EQ(cloud->codeExchanges(), 1);
    EXPECT_TRUE(cloud->tokenErrors().isEmpty()) << qPrintable(cloud->tokenErrors().join(QLatin1Char(',')));
    QMap<QString, QString> const fields = FakeQuorvaneService::formFields(tokenRequests().first().body);
    EXPECT_EQ(fields.value(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
    EXPECT_EQ(fields.value(QStringLiteral("code")), QStringLiteral("abc"));
    EXPECT_EQ(fields.value(QStringLiteral("redirect_uri")), callback);

    // The server closed after the accepted callback: the same callback again finds nobody.
    EXPECT_FALSE(auth->session()->isWaitingForBrowser());
    EXPECT_TRUE(FakeQuorvaneService::callLoopback(redirect).isEmpty());
    EXPECT_EQ(tokenRequests().size(), 1);
    // Neither the code nor the verifier is written to the sync log.
    QString const log = takeSyncLog();
    EXPECT_FALSE(log.contains(QStringLiteral("abc"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(fields.value(QStringLiteral("code_verifier"))));
}

TEST_F(OAuthLogin, CallbacksThatAreNotThisLoginsAreAnsweredAndIgnored)
{
    QUrl const authorize = startBrowserLogin();
    QUrl const redirect = cloud->authorize(authorize, QStringLiteral("abc"));
    quint16 const port = quint16(redirect.port());
    QString const state = item(redirect, "state");
    struct Case
    {
        char const* label;
        QByteArray request;
    } const cases[] = {
        {"state of another login", "GET /callback?code=abc&state=forged HTTP/1.1\r\n\r\n"},
        {"no state", "GET /callback?code=abc HTTP/1.1\r\n\r\n"},
        {"no code", "GET /callback?state=" + state.toLatin1() + " HTTP/1.1\r\n\r\n"},
        {"POST", "POST /callback?code=abc&state=" + state.toLatin1() + " HTTP/1.1\r\n\r\n"},
        {"lower-case method", "get /callback?code=abc&state=" + state.toLatin1() + " HTTP/1.1\r\n\r\n"},
        {"the browser's icon", "GET /favicon.ico HTTP/1.1\r\n\r\n"},
        {"another path", "GET /callbackx?code=abc&state=" + state.toLatin1() + " HTTP/1.1\r\n\r\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        QByteArray const answer = FakeQuorvaneService::sendRaw(port, {c.request});
        EXPECT_TRUE(answer.startsWith("HTTP/1.0 400")) << answer.constData();
        EXPECT_TRUE(auth->session()->isWaitingForBrowser());
    }
    EXPECT_TRUE(tokenRequests().isEmpty());

    // The real callback, its request line split inside the path over two packets: the second
    // goes once the callback server has read the first on its own.
    std::atomic<int> reads{0};
    QObject::connect(auth->session()->callbackServer(), &QTcpServer::newConnection, auth.get(), [&] {
        for (QTcpSocket* socket : auth->session()->findChildren<QTcpSocket*>()) {
            if (!socket->property("readsCounted").toBool()) {
                socket->setProperty("readsCounted", true);
                QObject::connect(socket, &QTcpSocket::readyRead, [&reads] { ++reads; });
            }
        }
    });
    QSignalSpy authenticated(auth.get(), &Auth::authenticated);
    QByteArray const answer
        = FakeQuorvaneService::callLoopback(redirect, 12, "GET", [&reads] { return reads.load() >= 1; });
    EXPECT_EQ(reads.load(), 2) << "the server read the request in two parts";
    EXPECT_TRUE(answer.startsWith("HTTP/1.0 200 OK")) << answer.constData();
    ASSERT_TRUE(authenticated.wait(ANSWER_WAIT_MS));
    EXPECT_EQ(cloud->codeExchanges(), 1);
    EXPECT_EQ(FakeQuorvaneService::formFields(tokenRequests().first().body).value(QStringLiteral("code")),
        QStringLiteral("abc"));
}

TEST_F(OAuthLogin, TakesTheFirstFreePortAndReportsAnErrorWhenAllAreTaken)
{
    // Other programs hold 44321 to 44330. A port that one of them holds already (these lie among
    // the ports the system hands out for outgoing connections, which the tests running beside
    // this one make) is just as taken.
    std::vector<std::unique_ptr<QTcpServer>> taken;
    auto const hold = [&taken](quint16 port) {
        taken.push_back(std::make_unique<QTcpServer>());
        return taken.back()->listen(QHostAddress::LocalHost, port)
            || taken.back()->serverError() == QAbstractSocket::AddressInUseError;
    };
    for (quint16 port = 44321; port <= 44330; ++port)
        ASSERT_TRUE(hold(port)) << port;
    // The login on the last port needs it free; when another program holds it, only the second
    // half runs.
    if (isFree(44331)) {
        QSignalSpy authenticated(auth.get(), &Auth::authenticated);
        QUrl const authorize = startBrowserLogin();
        EXPECT_EQ(item(authorize, "redirect_uri"), QStringLiteral("http://127.0.0.1:44331/callback"));
        FakeQuorvaneService::callLoopback(cloud->authorize(authorize));
        ASSERT_TRUE(authenticated.wait(ANSWER_WAIT_MS));
        ASSERT_EQ(tokenRequests().size(), 1);
        EXPECT_EQ(FakeQuorvaneService::formFields(tokenRequests().first().body).value(QStringLiteral("redirect_uri")),
            QStringLiteral("http://127.0.0.1:44331/callback"));
    } else {
        RecordProperty("untried", "the login on port 44331, which another program holds");
    }

    // 44331 taken too: the login fails with its reason, and no browser opens.
    ASSERT_TRUE(hold(44331));
    takeSyncLog();
    QSignalSpy browser(auth.get(), &Auth::browserAuthRequired);
    QSignalSpy refused(auth.get(), &Auth::authorizationError);
    QSignalSpy failed(auth.get(), &Auth::authenticationError);
    auth->login(QString());
    ASSERT_TRUE(refused.size() == 1 || refused.wait(ANSWER_WAIT_MS));
    EXPECT_TRUE(refused.first().first().value<JyxOAuth::Error>().errorString.contains(
        QLatin1String("cannot wait for the browser on ports 44321 to 44331")));
    EXPECT_TRUE(browser.isEmpty());
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_FALSE(auth->session()->isWaitingForBrowser());
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("Couldn't start listening server - 8 - ")));
}

TEST_F(OAuthLogin, TheCallbackServerClosesOnANewLoginAndOnLogout)
{
    QUrl const first = startBrowserLogin();
    QPointer<JyxOAuth> const firstSession = auth->session();
    // A new login: the first server is gone at once, so the new one gets the first port again.
    QUrl const second = startBrowserLogin();
    EXPECT_EQ(item(second, "redirect_uri"), item(first, "redirect_uri"));
    EXPECT_NE(item(second, "state"), item(first, "state"));
    ASSERT_TRUE(firstSession);
    EXPECT_FALSE(firstSession->isWaitingForBrowser());
    // The first login's redirect reaches the second login's server and is refused: wrong state.
    EXPECT_TRUE(FakeQuorvaneService::callLoopback(cloud->authorize(first, QStringLiteral("old"))).startsWith("HTTP/1.0 400"));

    auth->logout();
    QUrl const redirect = cloud->authorize(second);
    EXPECT_TRUE(FakeQuorvaneService::callLoopback(redirect).isEmpty());
    EXPECT_EQ(cloud->codeExchanges(), 0);
}

// The callback server does not wait for ever: the login ends as an error after its time-out, a
// connection that says nothing is dropped, and only a few are kept open at once.
TEST_F(OAuthLogin, TheCallbackServerTimesOutAndDropsIdleConnections)
{
    Auth::Configuration configuration = cloud->configuration();
    configuration.login.callbackIdleTimeoutMs = 200;
    auth->setConfiguration(configuration);
    QUrl const redirect = cloud->authorize(startBrowserLogin());
    quint16 const port = quint16(redirect.port());

    // Idle connections up to the cap are held, one more is dropped at once; the held ones go
    // after their time-out.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < JyxOAuth::MAX_CALLBACK_CONNECTIONS + 1; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(idle.back()->waitForConnected(5000));
    }
    auto closed = [&] {
        return int(std::count_if(idle.begin(), idle.end(),
            [](std::unique_ptr<QTcpSocket> const& socket) { return socket->state() == QAbstractSocket::UnconnectedState; }));
    };
    ASSERT_TRUE(waitFor([&] { return closed() >= 1; }));
    EXPECT_EQ(idle.back()->state(), QAbstractSocket::UnconnectedState);
    ASSERT_TRUE(waitFor([&] { return closed() == int(idle.size()); }));
    EXPECT_TRUE(auth->session()->isWaitingForBrowser());

    // The time-out of the whole login.
    configuration.login.callbackTimeoutMs = 200;
    auth->setConfiguration(configuration);
    QUrl const second = cloud->authorize(startBrowserLogin());
    QSignalSpy refused(auth.get(), &Auth::authorizationError);
    ASSERT_TRUE(refused.wait(ANSWER_WAIT_MS));
    EXPECT_EQ(refused.first().first().value<JyxOAuth::Error>().errorString,
        QStringLiteral("The browser login was not completed in time."));
    EXPECT_FALSE(auth->session()->isWaitingForBrowser());
    EXPECT_TRUE(FakeQuorvaneService::callLoopback(second).isEmpty());
    EXPECT_EQ(cloud->codeExchanges(), 0);
}

TEST_F(OAuthLogin, TokenRepliesWithoutAnIdTokenAreRefused)
{
    cloud->server().handle("POST", QStringLiteral("/oauth/token"), [](LoopbackHttpsServer::Request const&) {
        return LoopbackHttpsServer::Response(200, "{\"access_token\":\"a\",\"refresh_token\":\"r\"}");
    });
    QSignalSpy authenticated(auth.get(), &Auth::authenticated);
    QSignalSpy refused(auth.get(), &Auth::authorizationError);
    FakeQuorvaneService::callLoopback(cloud->authorize(startBrowserLogin()));
    ASSERT_TRUE(refused.wait(ANSWER_WAIT_MS));
    EXPECT_EQ(describe(refused.first().first().value<JyxOAuth::Error>()),
        QStringLiteral("-1/299/No token found in token reply"));

    auth->login(QStringLiteral("saved"));
    ASSERT_TRUE(refused.wait(ANSWER_WAIT_MS));
    EXPECT_EQ(describe(refused.last().first().value<JyxOAuth::Error>()),
        QStringLiteral("-1/299/No token found in refresh reply"));
    EXPECT_TRUE(authenticated.isEmpty());
    EXPECT_TRUE(auth->idToken().isEmpty());
}

TEST_F(OAuthLogin, RefreshSendsAFormAndKeepsTheRefreshTokenItIsGiven)
{
    QSignalSpy authenticated(auth.get(), &Auth::authenticated);
    QSignalSpy refused(auth.get(), &Auth::authorizationError);
    cloud->acceptRefreshToken(QStringLiteral("saved+token/0"));

    // The provider hands out a new refresh token: it is the one kept.
    cloud->rotateRefreshTokens = true;
    auth->login(QStringLiteral("saved+token/0"));
    ASSERT_TRUE(authenticated.wait(ANSWER_WAIT_MS));
    EXPECT_EQ(authenticated.last().at(0).toString(), QStringLiteral("id-token-1"));
    EXPECT_EQ(authenticated.last().at(1).toString(), QStringLiteral("refresh+token/1"));
    QMap<QString, QString> const fields = FakeQuorvaneService::formFields(tokenRequests().last().body);
    EXPECT_EQ(fields.value(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
    EXPECT_EQ(fields.value(QStringLiteral("refresh_token")), QStringLiteral("saved+token/0"));
    EXPECT_EQ(fields.value(QStringLiteral("client_id")), FakeQuorvaneService::CLIENT_ID);

    // It does not: the token sent stays.
    cloud->rotateRefreshTokens = false;
    auth->login(QStringLiteral("refresh+token/1"));
    ASSERT_TRUE(authenticated.wait(ANSWER_WAIT_MS));
    EXPECT_EQ(authenticated.last().at(1).toString(), QStringLiteral("refresh+token/1"));

    // A token the provider does not know: its refusal, body and all.
    auth->login(QStringLiteral("saved+token/0"));
    ASSERT_TRUE(refused.wait(ANSWER_WAIT_MS));
    JyxOAuth::Error const error = refused.first().first().value<JyxOAuth::Error>();
    EXPECT_EQ(error.httpStatus, 400);
    EXPECT_NE(error.networkError, 0);
    EXPECT_TRUE(error.body.contains("invalid_grant"));
    EXPECT_EQ(authenticated.size(), 2);
    // The refresh tokens never reach the sync log.
    QString const log = takeSyncLog();
    EXPECT_FALSE(log.contains(QStringLiteral("token/"))) << qPrintable(log);
}

TEST_F(OAuthLogin, ASecondLoginAbortsTheFirstRefresh)
{
    int calls = 0;
    cloud->server().handle("POST", QStringLiteral("/oauth/token"), [&calls](LoopbackHttpsServer::Request const&) {
        // The first refresh gets no answer until it is aborted.
        if (++calls == 1)
            return LoopbackHttpsServer::Response::faulty(LoopbackHttpsServer::Response::Fault::Hold);
        return LoopbackHttpsServer::Response(200, "{\"id_token\":\"second-id\"}");
    });
    QSignalSpy authenticated(auth.get(), &Auth::authenticated);
    QSignalSpy refused(auth.get(), &Auth::authorizationError);
    auth->login(QStringLiteral("first"));
    ASSERT_TRUE(waitFor([this] { return cloud->server().heldCount() == 1; }));

    auth->login(QStringLiteral("second"));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.first().first().value<JyxOAuth::Error>().networkError, 5);
    ASSERT_TRUE(authenticated.wait(ANSWER_WAIT_MS));
    EXPECT_EQ(authenticated.size(), 1);
    EXPECT_EQ(authenticated.first().at(0).toString(), QStringLiteral("second-id"));
    EXPECT_EQ(authenticated.first().at(1).toString(), QStringLiteral("second"));
    cloud->server().releaseHeld(LoopbackHttpsServer::Response(200, "{\"id_token\":\"late\"}"));
    ASSERT_TRUE(waitForQuietService());
    EXPECT_EQ(auth->idToken(), QStringLiteral("second-id"));
}

} // namespace
} // namespace pellwick::test
