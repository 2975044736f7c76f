// Requests of the cloud client: headers of every verb, the hooks of the session (401, 403,
// cancel), local errors, paging, the error record, faults of the service (5xx, cut connections,
// cut answers, silence), and what the client refuses to talk to.

#include "support_ClientFixture.h"

#include "QStringPrinter.h"
#include "TestSupport.h"

#include "cloud/client/QuorvaneJson.h"
#include "model/platform/JyxNetworkAccessManager.h"

#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QtTest/QTest>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace pellwick::test::quorvane_requests_test {
namespace {

using Quorvane::Auth;
using Request = LoopbackHttpsServer::Request;
using Response = LoopbackHttpsServer::Response;

// Runs the cloud client against a local HTTPS service and checks what is sent and which signals
// come back. A test sets the answer for a path, makes a call, waits for a signal or a reply, and
// compares the service's request log or the recorded signals. Replies that the client hands out go
// through finish, which schedules their deletion, so the returned pointer may be read only until
// the event loop runs again. Tests that need an accepted token call logIn first. The last test
// looks at the error record alone, without a service.
class QuorvaneRequests : public CloudClientTest
{
protected:
    // Waits for the reply to finish; it is deleted at the next turn of the event loop.
    static QNetworkReply* finish(QNetworkReply* reply)
    {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // A finished reply does not emit the signal again, so waiting for it would use up the
        // whole 30 seconds.
        if (!reply->isFinished())
            finished.wait(30000);
        // A plain delete would not do: the paging test still reads a header from the returned
        // reply.
        reply->deleteLater();
        return reply;
    }
};

TEST_F(QuorvaneRequests, EveryVerbCarriesTheHeadersAndTheBearer)
{
    // The empty method serves all the verbs used below, and the star lets this one handler answer
    // both teams and teams/x.
    cloud->server().handle(QByteArray(), QStringLiteral("/api/teams*"), [](Request const&) { return Response(200, "[]"); });
    // Before any login the token is empty: "Bearer " all the same.
    finish(auth->httpGet(QStringLiteral("teams"), QUrlQuery()));
    ASSERT_TRUE(logIn());
    finish(auth->httpGet(QStringLiteral("teams"), QUrlQuery()));
    finish(auth->httpPost(QStringLiteral("teams"), QJsonDocument(QJsonObject{{"a", 1}}), QUrlQuery()));
    finish(auth->httpPut(QStringLiteral("teams/x"), QJsonDocument(QJsonObject{{"b", 2}})));
    finish(auth->httpDelete(QStringLiteral("teams/x")));

    QList<Request> const log = cloud->server().log();
    QList<QByteArray> methods;
    for (Request const& request : log) {
        // The same server also logs requests outside /api/, such as those to /oauth/token. They
        // are not part of this comparison.
        if (!request.url.path().startsWith(QLatin1String("/api/")))
            continue;
        methods.append(request.method);
        SCOPED_TRACE(request.method.constData());
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
        EXPECT_EQ(request.header("User-Agent"), JyxOAuth::USER_AGENT);
        // The method was appended a few lines above, so a size of 1 means the first request, made
        // before the login. The later ones must carry the token of the login.
        EXPECT_EQ(request.header("Authorization"), methods.size() == 1 ? QByteArray("Bearer ") : QByteArray("Bearer id-token-1"));
    }
    EXPECT_EQ(methods, (QList<QByteArray>{"GET", "GET", "POST", "PUT", "DELETE"}));
    // The body is compact JSON without spaces, so the raw bytes can be compared.
    EXPECT_EQ(cloud->apiRequests("POST", QStringLiteral("teams")).first().body, QByteArray("{\"a\":1}"));
    EXPECT_EQ(cloud->apiRequests("PUT", QStringLiteral("teams/x")).first().body, QByteArray("{\"b\":2}"));
    QString const syncLog = takeSyncLog();
    EXPECT_TRUE(syncLog.contains(QStringLiteral("Calling GET on teams with query")));
    EXPECT_TRUE(syncLog.contains(QStringLiteral("Calling DELETE on teams/x")));
}

TEST_F(QuorvaneRequests, RefusedBearerAndForbiddenAnswers)
{
    // All three signals go into one list because their order matters, which separate spies would
    // not show.
    QList<QString> events;
    QObject::connect(auth.get(), &Auth::authenticationError, [&events](JyxOAuth::Error const& e) {
        events.append(QStringLiteral("authenticationError %1 %2 %3")
                          .arg(e.httpStatus)
                          .arg(e.networkError)
                          .arg(e.body.isEmpty() ? QStringLiteral("without body") : QStringLiteral("with body")));
    });
    QObject::connect(auth.get(), &Auth::authNetworkRequestFinished,
        [&events](int error) { events.append(QStringLiteral("finished %1").arg(error)); });
    QObject::connect(auth.get(), &Auth::sessionUploadError, [&events](QString const& id, JyxOAuth::Error const& e) {
        events.append(QStringLiteral("sessionUploadError %1 %2 %3").arg(id).arg(e.httpStatus).arg(e.networkError));
    });
    Quorvane::Session session;
    session.id = QStringLiteral("3f2c9a7e-11b0-4c1e-9d1e-0c5b2a8f6e41");
    session.ownerId = QStringLiteral("owner");

    // 401: the fake does not know the (empty) token.
    auth->addSession(session);
    ASSERT_TRUE(waitFor([&events] { return events.size() == 3; }));
    // After a 401 the session's own signal comes first, then the end of the request, then the
    // operation's error. The 204 here is QNetworkReply::AuthenticationRequiredError, not an HTTP
    // status.
    EXPECT_EQ(events, (QList<QString>{QStringLiteral("authenticationError 401 204 with body"), QStringLiteral("finished 204"),
                          QStringLiteral("sessionUploadError 3f2c9a7e-11b0-4c1e-9d1e-0c5b2a8f6e41 401 204")}));
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("Authentication error in QjAuth: 401 - 204 - ")));

    // 403: only the request's end and the operation's error.
    events.clear();
    ASSERT_TRUE(logIn());
    // Drops whatever the login recorded, so that the list holds the 403 case alone.
    events.clear();
    cloud->handleApi("POST", QStringLiteral("sessions"), [](Request const&) { return Response(403, "{\"message\":\"no\"}"); });
    auth->addSession(session);
    ASSERT_TRUE(waitFor([&events] { return events.size() == 2; }));
    // Two entries alone would not rule out a late third one. The list is compared once the service
    // is quiet, so it also shows that a 403 raises no authenticationError.
    ASSERT_TRUE(waitForQuietService());
    // 201 is QNetworkReply::ContentAccessDenied here, again not an HTTP status; the status is the
    // 403 before it.
    EXPECT_EQ(events, (QList<QString>{QStringLiteral("finished 201"),
                          QStringLiteral("sessionUploadError 3f2c9a7e-11b0-4c1e-9d1e-0c5b2a8f6e41 403 201")}));
}

TEST_F(QuorvaneRequests, RefusalsBeforeSendingAreLocalErrorsInsideTheCall)
{
    // The sizes below are checked right after each call, without running the event loop: a refusal
    // is emitted before the call returns. A caller must therefore be connected beforehand and
    // ready for its slot to run inside the call.
    QSignalSpy stateError(auth.get(), &Auth::clientStateSendError);
    QSignalSpy uploadError(auth.get(), &Auth::sessionUploadError);
    Quorvane::Session session;
    session.id = QStringLiteral("3f2c9a7e-11b0-4c1e-9d1e-0c5b2a8f6e41");

    // No owner on an addition.
    auth->addSession(session);
    ASSERT_EQ(uploadError.size(), 1);
    // Errors made by the client itself have -1 for the HTTP status and 299,
    // QNetworkReply::UnknownContentError, for the network error.
    EXPECT_EQ(describe(uploadError.last().at(1).value<JyxOAuth::Error>()), QStringLiteral("-1/299/Session ownerId must be set"));
    // An id from elsewhere that is not a cloud id never becomes a path.
    session.id = QStringLiteral("../teams?x=1");
    // The owner is still empty, yet the complaint is about the id: only an addition asks for the
    // owner.
    auth->updateSession(session);
    ASSERT_EQ(uploadError.size(), 2);
    EXPECT_EQ(describe(uploadError.last().at(1).value<JyxOAuth::Error>()),
        QStringLiteral("-1/299/Session id is not a valid cloud id"));

    // Without a session.
    auth->logout();
    // With an owner set, the refusal of an addition can no longer be the one for a missing owner.
    // The id is still the bad one, so the update below also shows that the session is checked
    // before the id.
    session.ownerId = QStringLiteral("owner");
    auth->addSession(session);
    auth->updateSession(session);
    auth->sendClientState(QJsonDocument(QJsonObject()));
    // Two errors from the calls above and one for each of these two. The client state reports
    // through its own signal.
    ASSERT_EQ(uploadError.size(), 4);
    EXPECT_EQ(describe(uploadError.at(2).at(1).value<JyxOAuth::Error>()),
        QStringLiteral("-1/299/Cannot add session without an authenticated session"));
    EXPECT_EQ(describe(uploadError.at(3).at(1).value<JyxOAuth::Error>()),
        QStringLiteral("-1/299/Cannot update session without an authenticated session"));
    ASSERT_EQ(stateError.size(), 1);
    EXPECT_EQ(describe(stateError.first().first().value<JyxOAuth::Error>()),
        QStringLiteral("-1/299/Cannot send client state without an authenticated session."));
    // A request made after them is the only one the service sees, once every reply has ended.
    cloud->server().handle(
        QByteArray(), QStringLiteral("/api/teams*"), [](Request const&) { return Response(200, "[]"); });
    finish(auth->httpGet(QStringLiteral("teams"), QUrlQuery()));
    // A reply is by default a child of the manager that made it, so an empty list means that no
    // request is still on its way. Without this wait, one sent by a refused call could reach the
    // log after it was read.
    ASSERT_TRUE(waitFor([] { return getNetwork()->findChildren<QNetworkReply*>().isEmpty(); }));
    QList<Request> const log = cloud->server().log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.first().url.path(), QStringLiteral("/api/teams"));
}

TEST_F(QuorvaneRequests, PagingQueryAndHeader)
{
    QByteArray header;
    // The handler refers to the variable, so each later assignment changes the answer without a
    // new handler. A null array leaves the header line out.
    cloud->handleApi("GET", QStringLiteral("teams"), [&header](Request const&) {
        return Response(200, "[]", header.isNull() ? QByteArray() : "X-Pagination: " + header + "\r\n");
    });
    ASSERT_TRUE(logIn());
    // Paging is sent only when both numbers are positive. With page 0, page -1 or size 0 the query
    // is left out as a whole, never sent by half.
    struct Case
    {
        int page;
        int pageSize;
        char const* query;
    } const queries[] = {{0, 50, ""}, {1, 0, ""}, {-1, 50, ""}, {2, 50, "page=2&pageSize=50"}};
    for (Case const& c : queries) {
        SCOPED_TRACE(c.query);
        finish(auth->httpGetPage(QStringLiteral("teams"), c.page, c.pageSize));
        EXPECT_EQ(cloud->server().log().last().url.query(), QString::fromLatin1(c.query));
    }

    // No header and a header that is not JSON both give -1 in all four fields. In a JSON object a
    // missing key gives 0, so {"currentPage":2} reads as 2, 0, 0, 0.
    struct HeaderCase
    {
        QByteArray header;
        Quorvane::PaginationData expected;
    } const headers[] = {
        {QByteArray(), {-1, -1, -1, -1}},
        {"{\"currentPage\":2}", {2, 0, 0, 0}},
        {"{\"currentPage\":1,\"pageSize\":50,\"totalCount\":120,\"totalPages\":3}", {1, 50, 120, 3}},
        {"not json", {-1, -1, -1, -1}},
    };
    for (HeaderCase const& c : headers) {
        SCOPED_TRACE(c.header.constData());
        header = c.header;
        QNetworkReply* reply = finish(auth->httpGetPage(QStringLiteral("teams"), 1, 50));
        // No row expects a 7, so a field that parsePagination leaves untouched makes the test
        // fail.
        Quorvane::PaginationData read{7, 7, 7, 7};
        Quorvane::parsePagination(reply, &read);
        EXPECT_EQ(read.currentPage, c.expected.currentPage);
        EXPECT_EQ(read.pageSize, c.expected.pageSize);
        EXPECT_EQ(read.totalCount, c.expected.totalCount);
        EXPECT_EQ(read.totalPages, c.expected.totalPages);
    }
}

TEST_F(QuorvaneRequests, CancellingAbortsAndLogoutSilencesRequestsInFlight)
{
    ASSERT_TRUE(logIn());
    cloud->handleApi("POST", QStringLiteral("sessions"),
        [](Request const&) { return Response::faulty(Response::Fault::Hold); });
    cloud->handleApi("GET", QStringLiteral("sessions"), [](Request const&) { return Response::faulty(Response::Fault::Hold); });
    QSignalSpy finished(auth.get(), &Auth::authNetworkRequestFinished);
    QNetworkReply* reply = auth->httpGet(QStringLiteral("sessions"), QUrlQuery());
    // This reply does not go through finish, so its deletion hangs on its own signal, which an
    // abort emits as well.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // The request must have reached the service first; otherwise the cancel might meet one that is
    // still connecting.
    ASSERT_TRUE(waitFor([this] { return cloud->server().heldCount() == 1; }));
    emit auth->session()->cancellingCommunications();
    // Aborting ends the reply at once, so the signal is expected by the time the emit returns,
    // without a wait.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toInt(), int(QNetworkReply::OperationCanceledError));

    // After logout a request in flight ends without any signal.
    QSignalSpy done(auth.get(), &Auth::sessionUploadFinished);
    QSignalSpy failed(auth.get(), &Auth::sessionUploadError);
    Quorvane::Session session;
    session.id = QStringLiteral("3f2c9a7e-11b0-4c1e-9d1e-0c5b2a8f6e41");
    session.ownerId = QStringLiteral("owner");
    auth->addSession(session);
    // The cancelled request still counts as held, so the upload makes it two.
    ASSERT_TRUE(waitFor([this] { return cloud->server().heldCount() == 2; }));
    auth->logout();
    EXPECT_TRUE(auth->idToken().isEmpty());
    EXPECT_EQ(auth->session(), nullptr);
    // A good answer that comes after the logout must not turn into a finished upload.
    cloud->server().releaseHeld(Response(200, "{}"));
    ASSERT_TRUE(waitForQuietService());
    EXPECT_TRUE(done.isEmpty());
    EXPECT_TRUE(failed.isEmpty());
}

// Faults of the service on each kind of request: the token endpoint (a refresh), the exchange
// and an upload each end in their operation's error, once, and nothing else.
TEST_F(QuorvaneRequests, ServerFaultsEndEachOperationInItsError)
{
    ASSERT_TRUE(logIn());
    QList<QString> outcomes;
    // Set anew for each case and read by note when a signal arrives. A negative value makes note
    // write -1 for the status, so a silent case compares equal whatever had arrived before the
    // limit.
    int comparedStatus = 0;
    // Each connection keeps its own copy of this lambda, but all copies write to the same list.
    auto note = [&outcomes, &comparedStatus](char const* what, JyxOAuth::Error const& e) {
        outcomes.append(QStringLiteral("%1 %2 %3")
                            .arg(QLatin1String(what))
                            .arg(comparedStatus < 0 ? -1 : e.httpStatus)
                            .arg(e.networkError));
    };
    QObject::connect(auth.get(), &Auth::authorizationError, [note](JyxOAuth::Error const& e) { note("login", e); });
    QObject::connect(auth.get(), &Auth::clientStateSendError, [note](JyxOAuth::Error const& e) { note("exchange", e); });
    QObject::connect(auth.get(), &Auth::sessionUploadError,
        [note](QString const&, JyxOAuth::Error const& e) { note("upload", e); });
    // Signs of success are recorded as well, so an operation that ends both ways, or the wrong
    // way, spoils the comparison.
    QObject::connect(auth.get(), &Auth::authenticated, [&outcomes] { outcomes.append(QStringLiteral("authenticated")); });
    QObject::connect(auth.get(), &Auth::processingServerSyncStateResponse,
        [&outcomes] { outcomes.append(QStringLiteral("processing")); });
    QObject::connect(auth.get(), &Auth::sessionUploadFinished, [&outcomes] { outcomes.append(QStringLiteral("uploaded")); });
    Quorvane::Session session;
    session.id = QStringLiteral("3f2c9a7e-11b0-4c1e-9d1e-0c5b2a8f6e41");
    session.ownerId = QStringLiteral("owner");

    Response cutMidway(200, "[{\"op\":", {}, 400);
    Response silentMidway(200, "[{\"op\":", {}, 400, true);
    // The silent cases run with a short silence limit; what arrived before the limit (the
    // status of an answer that stops midway) depends on the machine's speed.
    struct Case
    {
        char const* what;
        Response response;
        int httpStatus; // -1: not compared
        int networkError;
    } const cases[] = {
        {"500", Response(500, "{\"message\":\"boom\"}"), 500, QNetworkReply::InternalServerError},
        {"503", Response(503), 503, QNetworkReply::ServiceUnavailableError},
        {"connection cut", Response::faulty(Response::Fault::Close), 0, QNetworkReply::RemoteHostClosedError},
        {"answer cut midway", cutMidway, 200, QNetworkReply::RemoteHostClosedError},
        {"no answer", Response::faulty(Response::Fault::Hold), -1, QNetworkReply::TimeoutError},
        {"answer stops midway", silentMidway, -1, QNetworkReply::TimeoutError},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The handlers take this by value and stay installed after the loop body has ended, until
        // the next case replaces them.
        Response const response = c.response;
        // One fault is set for all three addresses, so the operations of a case share one expected
        // ending.
        cloud->server().handle("POST", QStringLiteral("/oauth/token"), [response](Request const&) { return response; });
        cloud->handleApi("POST", QStringLiteral("synchro"), [response](Request const&) { return response; });
        cloud->handleApi("POST", QStringLiteral("sessions"), [response](Request const&) { return response; });
        comparedStatus = c.httpStatus;
        // Only the cases that must run into the limit get the short one. With it everywhere, a
        // slow machine could turn another fault into a timeout.
        auth->setSilenceTimeout(c.networkError == QNetworkReply::TimeoutError ? 300 : 60000);
        // The same text that note builds: the 503 row gives " 503 403", since
        // ServiceUnavailableError is 403 in Qt, and the silent rows give " -1 4".
        QString const expected = QStringLiteral(" %1 %2").arg(c.httpStatus).arg(c.networkError);

        outcomes.clear();
        auth->sendClientState(QJsonDocument(QJsonObject()));
        // Each operation starts only after the one before has ended, which fixes the order of the
        // list.
        ASSERT_TRUE(waitFor([&outcomes] { return !outcomes.isEmpty(); }));
        auth->addSession(session);
        ASSERT_TRUE(waitFor([&outcomes] { return outcomes.size() == 2; }));
        // The refresh last: it replaces the session of the other two.
        auth->login(QStringLiteral("saved-refresh-token"));
        ASSERT_TRUE(waitFor([&outcomes] { return outcomes.size() == 3; }));
        // Ends what the service still holds from a silent case, so that nothing of it runs on into
        // the next one.
        cloud->server().releaseHeld(Response::faulty(Response::Fault::Close));
        // Gives a second signal from any of the three operations the time to show up before the
        // list is compared.
        ASSERT_TRUE(waitForQuietService());
        EXPECT_EQ(outcomes, (QList<QString>{QStringLiteral("exchange") + expected, QStringLiteral("upload") + expected,
                                QStringLiteral("login") + expected}));
    }
    // A failed refresh leaves the id token of the last login in place: each case above ran with it.
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral(" - 4 - The cloud service did not answer in time")));
}

TEST_F(QuorvaneRequests, OnlyHttpsAndOnlyTrustedCertificates)
{
    // A server whose certificate no authority of the client signed.
    FakeQuorvaneService impostor(LoopbackHttpsServer::Certificate::Untrusted);
    Auth::Configuration configuration = impostor.configuration();
    configuration.login.trustedCas.clear();
    Auth client(configuration);
    client.environment = Auth::ENVIRONMENT_STAGING;
    // The impostor would accept this token, so the refusal has to come from the handshake.
    impostor.acceptRefreshToken(QStringLiteral("r"));
    QSignalSpy refused(&client, &Auth::authorizationError);
    client.login(QStringLiteral("r"));
    ASSERT_TRUE(refused.wait(30000));
    EXPECT_EQ(refused.first().first().value<JyxOAuth::Error>().networkError, int(QNetworkReply::SslHandshakeFailedError));
    QSignalSpy stateError(&client, &Auth::clientStateSendError);
    // The refresh and the exchange are separate requests, so the certificate check is shown for
    // each of them.
    client.sendClientState(QJsonDocument(QJsonObject()));
    ASSERT_TRUE(stateError.wait(30000));
    EXPECT_EQ(stateError.first().first().value<JyxOAuth::Error>().networkError, int(QNetworkReply::SslHandshakeFailedError));
    // Nothing was logged because the connection ended in the handshake, before a token or a body
    // could be sent.
    EXPECT_TRUE(impostor.server().log().isEmpty());

    // Roots and a provider over plain HTTP are not used.
    Auth::Configuration plain = cloud->configuration();
    plain.productionRoot.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    plain.login.tokenUrl.setScheme(QStringLiteral("http"));
    // Has to exist before the client is built, since the message is expected from the constructor:
    // one in all, although two addresses were changed.
    MessageCatcher catcher;
    Auth insecure(plain);
    EXPECT_EQ(catcher.problems().size(), 1);
    // Selects the root that was changed above. It counts as empty, and so does each address built
    // on it.
    insecure.environment = Auth::ENVIRONMENT_PRODUCTION;
    EXPECT_TRUE(insecure.getAPIRoot().isEmpty());
    EXPECT_TRUE(insecure.getAPIUrl(QStringLiteral("synchro")).isEmpty());
    QSignalSpy insecureRefused(&insecure, &Auth::authorizationError);
    insecure.login(QStringLiteral("r"));
    // Refused inside the call, with no request and so no wait; the -1 marks it as a local error.
    ASSERT_EQ(insecureRefused.size(), 1);
    EXPECT_EQ(insecureRefused.first().first().value<JyxOAuth::Error>().httpStatus, -1);
}

TEST_F(QuorvaneRequests, AddressesAndPaths)
{
    QString const root = cloud->root();
    EXPECT_EQ(auth->getAPIRoot(), root);
    // An empty path gives the bare root, without the /api/ that other paths get.
    EXPECT_EQ(auth->getAPIUrl(QString()).toString(), root);
    EXPECT_EQ(auth->getAPIUrl(QStringLiteral("teams")).toString(), root + QStringLiteral("/api/teams"));
    auth->environment = Auth::ENVIRONMENT_NONE;
    EXPECT_TRUE(auth->getAPIUrl(QStringLiteral("teams")).isEmpty());
    // Neither this value nor ENVIRONMENT_NONE selects a root. The result is then empty, not a
    // relative address.
    auth->environment = Auth::Environment(0);
    EXPECT_TRUE(auth->getAPIRoot().isEmpty());

    // Encoding the slash, question mark, hash and space keeps a foreign id within one segment of
    // the path.
    EXPECT_EQ(Auth::pathSegment(QStringLiteral("a/b?c#d e")), QStringLiteral("a%2Fb%3Fc%23d%20e"));
    auth->environment = Auth::ENVIRONMENT_PRODUCTION;
    // QUrl::path decodes by default and would show %2F as a slash. The encoded form shows that the
    // id did not split into further segments or start a query.
    EXPECT_EQ(auth->getAPIUrl(QStringLiteral("sessions/") + Auth::pathSegment(QStringLiteral("x/../y?z"))).path(QUrl::FullyEncoded),
        QStringLiteral("/api/sessions/x%2F..%2Fy%3Fz"));
}

TEST(JyxOAuthError, RecordAndText)
{
    JyxOAuth::Error const none;
    EXPECT_FALSE(none.failed());
    EXPECT_EQ(describe(none), QStringLiteral("0/0/"));
    JyxOAuth::Error const local = JyxOAuth::Error::local(QStringLiteral("No token found in refresh reply"));
    EXPECT_TRUE(local.failed());
    // The four parts are joined with " - ", and an empty body still leaves its separator at the
    // end.
    EXPECT_EQ(local.toString(), QStringLiteral("-1 - 299 - No token found in refresh reply - "));
    // The length is given because the bytes hold a zero: 10 of JSON, the zero and 4 of tail make
    // 15. The text form stops at the zero.
    JyxOAuth::Error const withZero(412, 299, QStringLiteral("Precondition"), QByteArray("{\"code\":7}\0tail", 15));
    EXPECT_EQ(withZero.toString(), QStringLiteral("412 - 299 - Precondition - {\"code\":7}"));
    // A service's whole error page is kept for the callers, its text only to its first KiB.
    JyxOAuth::Error const page(500, 401, QStringLiteral("Internal"), QByteArray(1024, 'a') + QByteArray(100000, 'b'));
    EXPECT_EQ(page.toString(), QStringLiteral("500 - 401 - Internal - ") + QString(1024, QLatin1Char('a')));
    EXPECT_EQ(page.body.size(), 101024);
}

} // namespace
} // namespace pellwick::test::quorvane_requests_test
