// The login half of JyxOAuth: the loopback callback server, the authorization-code flow with
// state and PKCE, and the token requests.

#include "cloud/client/JyxOAuth.h"

#include "cloud/sync/QjSyncLogger.h"

#include <QAbstractOAuthReplyHandler>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOAuth2AuthorizationCodeFlow>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

// Compared with the whole path of the request target, so it has to match the path in
// REDIRECT_URI_TEMPLATE. "/callback/" or "/callback2" is refused.
QString const CALLBACK_PATH = QStringLiteral("/callback");
// A request line longer than this is not a callback of ours.
int const MAX_REQUEST_LINE = 8192;

// Random bytes of the system's generator, written in base64url without padding.
QByteArray randomText(int bytes)
{
    // fillRange() writes whole 32-bit words, bytes / 4 of them, so bytes must be a multiple of 4
    // or the tail of the uninitialized buffer stays unfilled. The callers pass 24 (6 words, 32
    // characters of text) and 48 (12 words, 64 characters).
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(data.data()), bytes / 4);
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Hashes the verifier's text as it is later sent, not the random bytes behind it, because the
// provider repeats this very calculation when the code is exchanged. The 32 bytes of SHA-256
// become 43 characters once the padding is left off.
QByteArray pkceChallenge(QByteArray const& verifier)
{
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The answer to every request on the callback server: a fixed page that forwards nothing.
QByteArray callbackResponse(bool accepted)
{
    QByteArray const page = accepted
        ? QByteArrayLiteral("<html><head><title>Quorvane</title></head><body>Login should have completed in "
                            "Quorvane. You can close this window.<script>close();</script></body></html>")
        : QByteArrayLiteral("<html><head><title>Quorvane</title></head><body>This is not a login of "
                            "Quorvane.</body></html>");
    return (accepted ? QByteArrayLiteral("HTTP/1.0 200 OK\r\n") : QByteArrayLiteral("HTTP/1.0 400 Bad Request\r\n"))
        + "Content-Type: text/html; charset=\"utf-8\"\r\nContent-Length: " + QByteArray::number(page.size())
        + "\r\nConnection: close\r\n\r\n" + page;
}

// The request line of one browser connection, read as its bytes arrive: the method (upper-case
// letters) up to the first other byte, then the target up to the first white space. Bytes after
// the target are read and dropped.
class HttpRequest
{
public:
    // The state only moves forward, and the last two values end the reading. Rejected has two
    // causes told apart by method(): with "GET" the target was too long, with anything else the
    // method was refused. The readyRead handler picks its log text that way.
    enum State { ReadingMethod, ReadingTarget, Finished, Rejected };

    State state() const { return m_state; }
    bool isFinished() const { return m_state == Finished || m_state == Rejected; }
    QByteArray const& method() const { return m_method; }
    QByteArray const& target() const { return m_target; }

    // Keeps its place in the members between calls, so a request line split over packets reads the
    // same as a whole one: "GE" and then "T /callback?code=a HTTP/1.1" give method "GET" and
    // target "/callback?code=a". Without a closing white space it stays unfinished, and the
    // connection waits for its idle timer.
    void readData(QTcpSocket* socket)
    {
        char c = 0;
        while (!isFinished() && socket->getChar(&c)) {
            if (m_state == ReadingMethod) {
                // At most six letters are stored. The first byte that does not fit ends the method
                // and is swallowed: the space after "GET" leads on to the target, while the "S" of
                // "OPTIONS" leaves "OPTION" and a rejected request.
                if (c >= 'A' && c <= 'Z' && m_method.size() < 6) {
                    m_method.append(c);
                    continue;
                }
                m_state = m_method == "GET" ? ReadingTarget : Rejected;
            } else if (m_state == ReadingTarget) {
                if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
                    m_state = Finished;
                    continue;
                }
                // The test comes before the append, so a target of exactly 8192 bytes still passes
                // when white space follows; one more byte rejects the request.
                if (m_target.size() >= MAX_REQUEST_LINE) {
                    m_state = Rejected;
                    continue;
                }
                m_target.append(c);
            }
        }
        if (isFinished())
            socket->readAll();
    }

private:
    State m_state = ReadingMethod;
    QByteArray m_method;
    QByteArray m_target;
};

} // namespace

// Hands the flow the redirect address and the accepted callbacks, and takes its token reply.
class JyxOAuth::LoopbackReplyHandler : public QAbstractOAuthReplyHandler
{
public:
    LoopbackReplyHandler(JyxOAuth* session, quint16 port)
        : QAbstractOAuthReplyHandler(session)
        , m_session(session)
        , m_port(port)
    {
    }

    QString callback() const override { return REDIRECT_URI_TEMPLATE.arg(m_port); }

    // Called by the flow with the finished reply of the code exchange. No refresh token was sent,
    // hence the empty string: if the answer has none either, tokensReceived carries an empty one.
    void networkReplyFinished(QNetworkReply* reply) override { m_session->handleTokenReply(reply, TokenRequest::Exchange, QString()); }

    void forwardCallback(QVariantMap const& values) { emit callbackReceived(values); }

private:
    JyxOAuth* m_session;
    quint16 m_port;
};

namespace {

// The session's manager of token requests: every request trusts the configured authorities and
// is aborted with the session's other requests.
class TokenNetwork : public QNetworkAccessManager
{
public:
    TokenNetwork(JyxOAuth* session, QList<QSslCertificate> trustedCas)
        : QNetworkAccessManager(session)
        , m_session(session)
        , m_trustedCas(std::move(trustedCas))
    {
    }

protected:
    // Every request of a manager passes here, including the code exchange that the flow posts by
    // itself, so trust and cancelling cannot be left out by a caller. The reply is the receiver of
    // the connection, which therefore ends with it.
    QNetworkReply* createRequest(Operation operation, QNetworkRequest const& request, QIODevice* data) override
    {
        QNetworkRequest trusted(request);
        JyxOAuth::addTrust(trusted, m_trustedCas);
        QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, trusted, data);
        connect(m_session, &JyxOAuth::cancellingCommunications, reply, &QNetworkReply::abort);
        return reply;
    }

private:
    JyxOAuth* m_session;
    QList<QSslCertificate> m_trustedCas;
};

bool isHttps(QUrl const& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace

QNetworkAccessManager* JyxOAuth::tokenNetwork()
{
    // Made again after stopBrowserLogin() has deleted it. Refreshes and code exchanges share this
    // manager, so starting a browser login also drops a refresh that is still under way.
    if (!m_tokenNetwork)
        m_tokenNetwork = new TokenNetwork(this, m_configuration.trustedCas);
    return m_tokenNetwork;
}

bool JyxOAuth::isWaitingForBrowser() const
{
    return m_callbackServer && m_callbackServer->isListening();
}

void JyxOAuth::closeCallbackServer()
{
    if (!m_callbackServer)
        return;
    // close() frees the port at once, but the object goes later because this can run inside a
    // signal of the server or of its timer. Clearing the pointer right away makes
    // isWaitingForBrowser() false and lets a late timeout see that its server is no longer
    // current.
    m_callbackServer->close();
    m_callbackServer->deleteLater();
    m_callbackServer = nullptr;
}

void JyxOAuth::stopBrowserLogin()
{
    closeCallbackServer();
    // The token requests go first, unanswered: the flow's replies call its reply handler when
    // they finish.
    delete m_tokenNetwork;
    m_tokenNetwork = nullptr;
    delete m_flow;
    m_flow = nullptr;
    delete m_replyHandler;
    m_replyHandler = nullptr;
    m_codeVerifier.clear();
}

void JyxOAuth::getAuthorizationCode()
{
    stopBrowserLogin();
    if (!isHttps(m_configuration.authUrl) || !isHttps(m_configuration.tokenUrl)) {
        emit authorizationError(Error::local(QStringLiteral("The identity provider is not configured (https only).")));
        return;
    }

    auto* server = new QTcpServer(this);
    quint16 port = FIRST_CALLBACK_PORT;
    while (!server->listen(QHostAddress::LocalHost, port)) {
        // Only a port in use is a reason to try the next one; with another error the search ends
        // at once. From 44321 to 44331 that makes at most 11 attempts, and the last failure is
        // reported.
        if (server->serverError() != QAbstractSocket::AddressInUseError || port == LAST_CALLBACK_PORT) {
            QjSyncLogger::error(QStringLiteral("Couldn't start listening server - %1 - %2")
                                    .arg(server->serverError())
                                    .arg(server->errorString()));
            QString const reason = server->errorString();
            delete server;
            emit authorizationError(Error::local(QStringLiteral("The login cannot wait for the browser on ports %1 to %2: %3")
                                                     .arg(FIRST_CALLBACK_PORT)
                                                     .arg(LAST_CALLBACK_PORT)
                                                     .arg(reason)));
            return;
        }
        ++port;
    }
    m_callbackServer = server;
    // A login left unfinished does not keep the port open for ever.
    auto* timeout = new QTimer(server);
    // The timer is a child of the server, so an accepted callback, which closes the server, also
    // ends the time limit. The token exchange that follows is not measured by it.
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, this, [this, server] {
        if (m_callbackServer != server)
            return;
        QjSyncLogger::error(QStringLiteral("The browser login was not completed in time, closing its callback server"));
        // The login is taken down before the signal, so a receiver may start a new one at once.
        stopBrowserLogin();
        emit authorizationError(Error::local(QStringLiteral("The browser login was not completed in time.")));
    });
    timeout->start(m_configuration.callbackTimeoutMs);
    // Counts the sockets still alive. It is shared because answered sockets can outlive the server
    // and still lower it when they are destroyed.
    auto const open = std::make_shared<int>(0);
    connect(server, &QTcpServer::newConnection, this, [this, server, open] {
        QTcpSocket* socket = server->nextPendingConnection();
        if (!socket) {
            QjSyncLogger::warning(QStringLiteral("newConnection signal handled with no new connection."));
            return;
        }
        if (*open >= MAX_CALLBACK_CONNECTIONS) {
            QjSyncLogger::warning(QStringLiteral("Too many connections to the login's callback server, dropping one"));
            socket->abort();
            socket->deleteLater();
            return;
        }
        ++*open;
        connect(socket, &QObject::destroyed, [open] { --*open; });
        // The session keeps the connection, so that closing the server does not cut its answer.
        socket->setParent(this);
        // A connection that does not come out with its request is not kept waiting on.
        QTimer::singleShot(m_configuration.callbackIdleTimeoutMs, socket, [socket] {
            // Runs a fixed time after the connection opened (10000 ms by default); arriving bytes
            // do not extend it. The socket is the timer's context, so nothing fires once it is
            // gone.
            socket->abort();
            socket->deleteLater();
        });
        auto request = std::make_shared<HttpRequest>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            // The browser's remaining header bytes can arrive after the answer was written. They
            // are thrown away here, or the same request would be answered twice.
            if (request->isFinished()) {
                socket->readAll();
                return;
            }
            request->readData(socket);
            if (!request->isFinished())
                return;
            QUrl const target(QString::fromLatin1(request->target()), QUrl::StrictMode);
            QUrlQuery const query(target);
            QString const code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyEncoded);
            QString const state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
            // The first failing test names the reason in the log, and the state is looked at last.
            // A refused request leaves the server listening, so a stray call or a callback without
            // a code does not end the login.
            bool accepted = false;
            if (request->state() == HttpRequest::Rejected && request->method() != "GET")
                QjSyncLogger::error(QStringLiteral("Invalid URL method: %1").arg(QString::fromLatin1(request->method())));
            else if (request->state() == HttpRequest::Rejected)
                QjSyncLogger::error(QStringLiteral("Invalid URL path: longer than %1 bytes").arg(MAX_REQUEST_LINE));
            else if (!target.isValid() || target.path() != CALLBACK_PATH)
                QjSyncLogger::error(QStringLiteral("Invalid URL path: %1").arg(target.path()));
            else if (code.isEmpty())
                QjSyncLogger::warning(QStringLiteral("HTTP request handled with no code"));
            else if (!acceptCallback(state))
                QjSyncLogger::warning(QStringLiteral("Ignoring a login callback whose state is not this login's"));
            else
                accepted = true;
            socket->write(callbackResponse(accepted));
            socket->disconnectFromHost();
            if (!accepted)
                return;
            // One callback per login: nothing more is listened to.
            closeCallbackServer();
            QjSyncLogger::log(QStringLiteral("Getting refresh and access tokens..."));
            QVariantMap values;
            values.insert(QStringLiteral("code"), code);
            values.insert(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded));
            // acceptCallback() has shown that the handler exists, and closing the server leaves it
            // and the flow in place. From here the flow posts the code, and the answer comes back
            // through networkReplyFinished().
            m_replyHandler->forwardCallback(values);
        });
    });

    // The server already listens, but its signals need the event loop, so no callback is handled
    // before the flow, state and verifier below are complete.
    m_replyHandler = new LoopbackReplyHandler(this, port);
    m_flow = new QOAuth2AuthorizationCodeFlow(this);
    m_flow->setNetworkAccessManager(tokenNetwork());
    m_flow->setReplyHandler(m_replyHandler);
    m_flow->setAuthorizationUrl(m_configuration.authUrl);
    m_flow->setAccessTokenUrl(m_configuration.tokenUrl);
    m_flow->setClientIdentifier(m_configuration.clientId);
    m_flow->setScope(m_configuration.scope);
    // The flow's own state is not drawn from a secure generator.
    m_flow->setState(QString::fromLatin1(randomText(24)));
    m_codeVerifier = randomText(48);
    QByteArray const verifier = m_codeVerifier;
    // The authorize page gets the hash and the later exchange the text behind it, so the provider
    // can tell that both come from the same client. The lambda has its own copy of the verifier
    // and lives as long as the flow.
    m_flow->setModifyParametersFunction([verifier](QAbstractOAuth::Stage stage, QVariantMap* parameters) {
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            parameters->insert(QStringLiteral("code_challenge"), QString::fromLatin1(pkceChallenge(verifier)));
            parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
            parameters->insert(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
        }
    });
    // Connected before grant(), which emits it with the finished address.
    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, &JyxOAuth::browserAuthRequired);
    m_flow->grant();
}

bool JyxOAuth::acceptCallback(QString const& state) const
{
    return m_flow && m_replyHandler && !state.isEmpty() && state == m_flow->state();
}

void JyxOAuth::refreshAccessToken(QString const& refreshToken)
{
    QjSyncLogger::log(QStringLiteral("Refreshing access token..."));
    if (!isHttps(m_configuration.tokenUrl)) {
        emit authorizationError(Error::local(QStringLiteral("The identity provider is not configured (https only).")));
        return;
    }
    // RFC 6749 form encoding: every value percent-encoded, so that "+" in a token stays a "+".
    QList<QPair<QString, QString>> const fields = {
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), refreshToken},
        {QStringLiteral("client_id"), m_configuration.clientId},
        {QStringLiteral("redirect_uri"), REDIRECT_URI_TEMPLATE.arg(FIRST_CALLBACK_PORT)},
    };
    QByteArray body;
    // For the token "a+b" this gives "grant_type=refresh_token&refresh_token=a%2Bb&client_id=...";
    // the separator is written before each field but the first.
    for (auto const& field : fields) {
        if (!body.isEmpty())
            body.append('&');
        body.append(field.first.toLatin1()).append('=').append(QUrl::toPercentEncoding(field.second));
    }
    QNetworkRequest request(m_configuration.tokenUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = tokenNetwork()->post(request, body);
    // The code exchange of a browser login has no silence limit yet: with one, the callback's
    // answer page did not reach the browser (not understood yet).
    limitSilence(reply, m_configuration.silenceTimeoutMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply, refreshToken] {
        handleTokenReply(reply, TokenRequest::Refresh, refreshToken);
    });
}

void JyxOAuth::handleTokenReply(QNetworkReply* reply, TokenRequest request, QString const& sentRefreshToken)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        emit authorizationError(Error(reply));
        return;
    }
    // An answer that is no JSON object gives an empty one here and ends as a missing id token, not
    // as an error of its own.
    QJsonObject const answer = QJsonDocument::fromJson(reply->readAll()).object();
    QString const idToken = answer.value(QStringLiteral("id_token")).toString();
    if (idToken.isEmpty()) {
        emit authorizationError(Error::local(request == TokenRequest::Refresh ? QStringLiteral("No token found in refresh reply")
                                                                              : QStringLiteral("No token found in token reply")));
        return;
    }
    // Sent "r1": an answer with "r2" gives "r2", an answer without one gives "r1" again, so the
    // login can be refreshed once more.
    QString refreshToken = answer.value(QStringLiteral("refresh_token")).toString();
    if (refreshToken.isEmpty())
        refreshToken = sentRefreshToken;
    emit tokensReceived(idToken, refreshToken);
}
