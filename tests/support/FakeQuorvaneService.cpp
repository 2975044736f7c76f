#include "FakeQuorvaneService.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>
#include <QtTest/QTest>

#include <atomic>
#include <thread>

namespace pellwick::test {

QString const FakeQuorvaneService::CLIENT_ID = QStringLiteral("PellwickTestClient0123456789abcd");

namespace {

QByteArray errorBody(QString const& error)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson(QJsonDocument::Compact);
}

} // namespace

FakeQuorvaneService::FakeQuorvaneService(LoopbackHttpsServer::Certificate certificate)
    : m_server(certificate)
{
    m_server.handle("POST", QStringLiteral("/oauth/token"), [this](Request const& request) { return token(request); });
    handleApi("POST", QStringLiteral("synchro"), [this](Request const&) { return Response{200, syncAnswer}; });
    auto echo = [](Request const& request) {
        QJsonObject answer = QJsonDocument::fromJson(request.body).object();
        answer.insert(QStringLiteral("rowVersion"), QStringLiteral("row-%1").arg(answer.value(QStringLiteral("rowVersion")).toString()));
        return Response{200, QJsonDocument(answer).toJson(QJsonDocument::Compact)};
    };
    handleApi("POST", QStringLiteral("sessions"), echo);
    handleApi("PUT", QStringLiteral("sessions/*"), echo);
}

Quorvane::Auth::Configuration FakeQuorvaneService::configuration() const
{
    Quorvane::Auth::Configuration configuration;
    configuration.development2Root = root();
    configuration.stagingRoot = root();
    configuration.productionRoot = root();
    configuration.login.authUrl = QUrl(root() + QStringLiteral("/authorize"));
    configuration.login.tokenUrl = QUrl(root() + QStringLiteral("/oauth/token"));
    configuration.login.clientId = CLIENT_ID;
    configuration.login.trustedCas = LoopbackHttpsServer::trustedCas();
    return configuration;
}

QMap<QString, QString> FakeQuorvaneService::formFields(QByteArray const& body)
{
    QMap<QString, QString> fields;
    for (QByteArray const& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        int const equals = pair.indexOf('=');
        QByteArray name = equals < 0 ? pair : pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        name.replace('+', ' ');
        value.replace('+', ' ');
        fields.insert(QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value));
    }
    return fields;
}

QUrl FakeQuorvaneService::authorize(QUrl const& authorizeUrl, QString const& code)
{
    QUrlQuery const query(authorizeUrl);
    auto value = [&query](char const* key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
    if (authorizeUrl.path() != QLatin1String("/authorize") || value("client_id") != CLIENT_ID
        || value("response_type") != QLatin1String("code") || value("state").isEmpty()
        || value("code_challenge_method") != QLatin1String("S256") || value("code_challenge").isEmpty()) {
        return QUrl();
    }
    QString const redirectUri = value("redirect_uri");
    m_grants.insert(code, Grant{redirectUri, value("code_challenge"), false});
    QUrl redirect(redirectUri);
    QUrlQuery answer;
    answer.addQueryItem(QStringLiteral("code"), code);
    answer.addQueryItem(QStringLiteral("state"), value("state"));
    redirect.setQuery(answer);
    return redirect;
}

LoopbackHttpsServer::Response FakeQuorvaneService::issue(bool withRefreshToken)
{
    ++m_issued;
    QString const idToken = QStringLiteral("id-token-%1").arg(m_issued);
    m_idTokens.insert(idToken);
    QJsonObject answer{{QStringLiteral("id_token"), idToken},
        {QStringLiteral("access_token"), QStringLiteral("access-token-%1").arg(m_issued)},
        {QStringLiteral("token_type"), QStringLiteral("Bearer")}, {QStringLiteral("expires_in"), 3600}};
    if (withRefreshToken) {
        // "+" and "/" as base64 tokens have them: they must survive the form encoding.
        QString const refreshToken = QStringLiteral("refresh+token/%1").arg(m_issued);
        m_refreshTokens.insert(refreshToken);
        answer.insert(QStringLiteral("refresh_token"), refreshToken);
    }
    return Response{200, QJsonDocument(answer).toJson(QJsonDocument::Compact),
        "Content-Type: application/json\r\n"};
}

LoopbackHttpsServer::Response FakeQuorvaneService::token(Request const& request)
{
    auto refuse = [this](QString const& error, QString const& why) {
        m_tokenErrors.append(why);
        return Response{400, errorBody(error), "Content-Type: application/json\r\n"};
    };
    if (!request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        return refuse(QStringLiteral("invalid_request"), QStringLiteral("not form-encoded"));
    QMap<QString, QString> const fields = formFields(request.body);
    if (fields.value(QStringLiteral("client_id")) != CLIENT_ID)
        return refuse(QStringLiteral("invalid_client"), QStringLiteral("client_id"));
    QString const grantType = fields.value(QStringLiteral("grant_type"));
    if (grantType == QLatin1String("authorization_code")) {
        auto grant = m_grants.find(fields.value(QStringLiteral("code")));
        if (grant == m_grants.end() || grant->used)
            return refuse(QStringLiteral("invalid_grant"), QStringLiteral("code"));
        if (fields.value(QStringLiteral("redirect_uri")) != grant->redirectUri)
            return refuse(QStringLiteral("invalid_grant"), QStringLiteral("redirect_uri"));
        QByteArray const challenge = QCryptographicHash::hash(fields.value(QStringLiteral("code_verifier")).toLatin1(),
            QCryptographicHash::Sha256)
                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        if (QString::fromLatin1(challenge) != grant->challenge)
            return refuse(QStringLiteral("invalid_grant"), QStringLiteral("code_verifier"));
        grant->used = true;
        ++m_codeExchanges;
        return issue(true);
    }
    if (grantType == QLatin1String("refresh_token")) {
        QString const refreshToken = fields.value(QStringLiteral("refresh_token"));
        if (!m_refreshTokens.contains(refreshToken))
            return refuse(QStringLiteral("invalid_grant"), QStringLiteral("refresh_token"));
        if (rotateRefreshTokens)
            m_refreshTokens.remove(refreshToken);
        return issue(rotateRefreshTokens);
    }
    return refuse(QStringLiteral("unsupported_grant_type"), grantType);
}

void FakeQuorvaneService::handleApi(QByteArray const& method, QString const& pattern, LoopbackHttpsServer::Handler handler)
{
    m_server.handle(method, QStringLiteral("/api/") + pattern, [this, handler](Request const& request) {
        QByteArray const authorization = request.header("Authorization");
        if (!authorization.startsWith("Bearer ") || !m_idTokens.contains(QString::fromUtf8(authorization.mid(7))))
            return Response{401, QByteArrayLiteral("{\"message\":\"Authorization has been denied for this request.\"}")};
        return handler(request);
    });
}

QList<LoopbackHttpsServer::Request> FakeQuorvaneService::apiRequests(QByteArray const& method, QString const& path) const
{
    QList<Request> matching;
    for (Request const& request : m_server.log()) {
        if (request.method == method && request.url.path() == QStringLiteral("/api/") + path)
            matching.append(request);
    }
    return matching;
}

QByteArray FakeQuorvaneService::sendRaw(quint16 port, QList<QByteArray> const& packets)
{
    // The browser runs on a thread of its own: the server it calls answers from this thread's
    // event loop, which runs meanwhile.
    QByteArray answer;
    std::atomic<bool> finished{false};
    std::thread browser([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(5000)) {
            for (int i = 0; i < packets.size(); ++i) {
                socket.write(packets.at(i));
                socket.waitForBytesWritten(5000);
                if (i + 1 < packets.size())
                    QThread::msleep(50);
            }
            QElapsedTimer waited;
            waited.start();
            while (socket.state() == QAbstractSocket::ConnectedState && waited.elapsed() < 5000) {
                if (socket.waitForReadyRead(100))
                    answer += socket.readAll();
            }
            answer += socket.readAll();
        }
        finished = true;
    });
    if (!QTest::qWaitFor([&finished] { return finished.load(); }, 10000))
        qWarning("The browser of the test did not finish");
    browser.join();
    return answer;
}

QByteArray FakeQuorvaneService::callLoopback(QUrl const& url, int splitAt, QByteArray const& method)
{
    QByteArray const line
        = method + ' ' + url.path(QUrl::FullyEncoded).toLatin1() + (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded).toLatin1() : QByteArray())
        + " HTTP/1.1\r\nHost: " + url.host().toLatin1() + "\r\n\r\n";
    if (splitAt > 0 && splitAt < line.size())
        return sendRaw(quint16(url.port()), {line.left(splitAt), line.mid(splitAt)});
    return sendRaw(quint16(url.port()), {line});
}

} // namespace pellwick::test
