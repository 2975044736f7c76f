/*
 * Sends HTTP requests that carry a bearer token and follows their replies for the session. Each
 * verb passes through buildRequest and then connectReply, which hooks up the session's signals,
 * the silence timer and cancellation, and records the reply in m_replies. A reply aborted for
 * silence carries a property that networkErrorOf and Error read to report a timeout instead of a
 * cancellation. silence() undoes the wiring and schedules the tracked replies for deletion.
 */
#include "cloud/client/JyxOAuth.h"

#include "model/platform/JyxNetworkAccessManager.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

quint16 const JyxOAuth::FIRST_CALLBACK_PORT = 44321;
quint16 const JyxOAuth::LAST_CALLBACK_PORT = 44331;
QString const JyxOAuth::REDIRECT_URI_TEMPLATE = QStringLiteral("http://127.0.0.1:%1/callback");
QByteArray const JyxOAuth::USER_AGENT = QByteArrayLiteral("QtOAuth/1.0 (+https://www.qt.io)");

namespace {
// Set on a reply that limitSilence aborted.
char const* const SILENT_PROPERTY = "jyxSilent";
} // namespace

JyxOAuth::Error::Error(int status, int error, QString text, QByteArray content)
    : httpStatus(status)
    , networkError(error)
    , errorString(std::move(text))
    , body(std::move(content))
{
}

// Reading the body consumes it, so a second Error built from the same reply has an empty one. The
// status is 0 when no HTTP response arrived. An aborted reply may already be closed, hence the
// isOpen test.
JyxOAuth::Error::Error(QNetworkReply* reply)
    : httpStatus(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
    , networkError(networkErrorOf(reply))
    , errorString(reply->property(SILENT_PROPERTY).toBool() ? QStringLiteral("The cloud service did not answer in time")
                                                           : reply->errorString())
    , body(reply->isOpen() ? reply->readAll() : QByteArray())
{
}

JyxOAuth::Error JyxOAuth::Error::local(QString const& text)
{
    // Status -1 sets a local failure apart from a reply without an HTTP status, which gives 0.
    return Error(-1, QNetworkReply::UnknownContentError, text);
}

QString JyxOAuth::Error::toString() const
{
    // The text goes to the logs: a service's error page is kept to its start.
    int const end = body.indexOf('\0');
    // The limit counts bytes, so it can split a multi-byte character, which then shows as a
    // replacement character.
    QByteArray const shown = (end < 0 ? body : body.left(end)).left(MAX_LOGGED_BODY_BYTES);
    // The last two texts go in through one arg call, so a "%4" inside the error string is not
    // taken for a placeholder.
    return QStringLiteral("%1 - %2 - %3 - %4").arg(httpStatus).arg(networkError).arg(errorString, QString::fromUtf8(shown));
}

JyxOAuth::JyxOAuth(Configuration configuration)
    : m_configuration(std::move(configuration))
{
}

JyxOAuth::~JyxOAuth()
{
    stopBrowserLogin();
}

void JyxOAuth::addTrust(QNetworkRequest& request, QList<QSslCertificate> const& trustedCas)
{
    if (trustedCas.isEmpty())
        return;
    // The system's authorities are read once: reading them costs more than a request.
    static QList<QSslCertificate> const systemCas = QSslConfiguration::systemCaCertificates();
    QSslConfiguration configuration = request.sslConfiguration();
    // setCaCertificates replaces the whole list, so the system's authorities must be included or
    // public certificates would stop being accepted.
    configuration.setCaCertificates(systemCas + trustedCas);
    request.setSslConfiguration(configuration);
}

// Limits the gap between signs of life, not the total time: at 30000 ms, a download that reports
// progress every 10 s is never aborted. The timer is a child of the reply and is deleted with it.
void JyxOAuth::limitSilence(QNetworkReply* reply, int timeoutMs)
{
    if (timeoutMs <= 0)
        return;
    auto* silence = new QTimer(reply);
    silence->setSingleShot(true);
    silence->setInterval(timeoutMs);
    auto const restart = [silence] { silence->start(); };
    connect(reply, &QNetworkReply::uploadProgress, silence, restart);
    connect(reply, &QNetworkReply::downloadProgress, silence, restart);
    connect(reply, &QNetworkReply::metaDataChanged, silence, restart);
    connect(reply, &QNetworkReply::finished, silence, &QTimer::stop);
    connect(silence, &QTimer::timeout, reply, [reply] {
        // Must come before abort(), which emits finished at once; its handlers already read this
        // property.
        reply->setProperty(SILENT_PROPERTY, true);
        reply->abort();
    });
    // Started right away so that the wait for a connection counts too.
    silence->start();
}

int JyxOAuth::networkErrorOf(QNetworkReply const* reply)
{
    return reply->property(SILENT_PROPERTY).toBool() ? int(QNetworkReply::TimeoutError) : int(reply->error());
}

QNetworkRequest JyxOAuth::buildRequest(QUrl const& url, QString const& token) const
{
    QNetworkRequest request(url);
    addTrust(request, m_configuration.trustedCas);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, USER_AGENT);
    request.setRawHeader(QByteArrayLiteral("Authorization"), QStringLiteral("Bearer %1").arg(token).toUtf8());
    return request;
}

// Nothing here deletes a reply when it finishes: unless its receiver does, it stays until the
// session is destroyed or silenced.
QNetworkReply* JyxOAuth::connectReply(QNetworkReply* reply)
{
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // authenticationError goes out before the general finished signal, and building its Error
        // drains the reply's body.
        if (reply->error() == QNetworkReply::AuthenticationRequiredError)
            emit authenticationError(Error(reply));
        emit authNetworkRequestFinished(networkErrorOf(reply));
    });
    limitSilence(reply, m_configuration.silenceTimeoutMs);
    connect(this, &JyxOAuth::cancellingCommunications, reply, &QNetworkReply::abort);
    connect(this, &QObject::destroyed, reply, &QObject::deleteLater);
    // Pointers to deleted replies have become null; dropping them here keeps the list from growing
    // with every request.
    m_replies.removeAll(QPointer<QNetworkReply>());
    m_replies.append(reply);
    return reply;
}

int JyxOAuth::requestsInFlight() const
{
    int count = 0;
    for (QPointer<QNetworkReply> const& reply : m_replies) {
        // A finished reply stays listed until it is deleted, so being in the list does not mean it
        // is still running.
        if (reply && !reply->isFinished())
            ++count;
    }
    return count;
}

void JyxOAuth::silence()
{
    // Comes first, so signals emitted while the login stops reach nobody. It also cuts the link
    // from destroyed to each reply's deleteLater, which is why the loop below deletes them itself.
    disconnect(this, nullptr, nullptr, nullptr);
    stopBrowserLogin();
    for (QPointer<QNetworkReply> const& reply : qAsConst(m_replies)) {
        if (!reply)
            continue;
        // Keeps a reply that ends before its deletion from calling back into the session.
        disconnect(reply, nullptr, this, nullptr);
        reply->deleteLater();
    }
    m_replies.clear();
    // Handlers already queued for the session.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

QNetworkReply* JyxOAuth::httpGet(QUrl const& url, QString const& token)
{
    // As with the other verbs, the session's finished handler is connected before the caller gets
    // the reply, so directly connected handlers of the caller run after it.
    return connectReply(getNetwork()->getResending(buildRequest(url, token)));
}

QNetworkReply* JyxOAuth::httpPost(QUrl const& url, QByteArray const& body, QString const& token)
{
    return connectReply(getNetwork()->post(buildRequest(url, token), body));
}

QNetworkReply* JyxOAuth::httpPut(QUrl const& url, QByteArray const& body, QString const& token)
{
    return connectReply(getNetwork()->put(buildRequest(url, token), body));
}

QNetworkReply* JyxOAuth::httpDelete(QUrl const& url, QString const& token)
{
    return connectReply(getNetwork()->deleteResource(buildRequest(url, token)));
}
