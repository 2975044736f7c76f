/*
 * Builds the status request, sends it and turns the XML reply into one of three signals. The
 * caller's reason travels in the URL and the finished handler reads it back from there, so the
 * object keeps no state per request. An update is announced only after its address and hash pass
 * the checks here, while its signature is merely decoded for the receiver to verify.
 */
#include "update/ClientStatusManager.h"

#include "model/platform/JyxNetworkAccessManager.h"
#include "model/platform/ProgramIdentity.h"

#include <QDomDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QUrlQuery>

namespace {
QString const platform = QStringLiteral("Linux");

bool isSha256(QString const& text)
{
    static QRegularExpression const pattern(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return pattern.match(text).hasMatch();
}
} // namespace

// Null, not empty, selects the default address: an empty but non-null baseUrl is kept as it is. A
// network manager passed in is only borrowed; nothing here deletes it.
ClientStatusManager::ClientStatusManager(
    QObject* parent, QString const& baseUrl, QList<QSslCertificate> const& trustedCas, QNetworkAccessManager* network)
    : QObject(parent)
    , m_baseUrl(baseUrl.isNull() ? getHost() : baseUrl)
    , m_trustedCas(trustedCas)
    , m_network(network ? network : getNetwork())
{
}

QUrl ClientStatusManager::buildCheckinUrl(QString const& reason) const
{
    QUrl url(QStringLiteral("%0/v1/clientStatus").arg(m_baseUrl));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("pid"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("eid"), QString::number(EDITION_NUMBER));
    query.addQueryItem(QStringLiteral("p"), platform);
    query.addQueryItem(QStringLiteral("v"), QString::number(APPLICATION_VERSION));
    query.addQueryItem(QStringLiteral("r"), reason);
    url.setQuery(query);
    qInfo().noquote() << "Sending checkin:" << url.toString();
    return url;
}

void ClientStatusManager::applyTrust(QNetworkRequest& request) const
{
    if (m_trustedCas.isEmpty())
        return;
    QSslConfiguration configuration = request.sslConfiguration();
    // This replaces the list instead of adding to it, so once authorities are given the system's
    // own no longer count for the request.
    configuration.setCaCertificates(m_trustedCas);
    request.setSslConfiguration(configuration);
}

bool ClientStatusManager::isTrustedDownloadUrl(QUrl const& url) const
{
    // A port left out counts as 443 on both sides, so an address without one matches a base that
    // spells out 443. Host names are compared whole, so a subdomain of the base host is refused.
    QUrl const base(m_baseUrl);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
           && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && url.port(443) == base.port(443)
           && url.userInfo().isEmpty();
}

void ClientStatusManager::requestClientStatus(QString const& reason)
{
    QNetworkRequest request(buildCheckinUrl(reason));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    applyTrust(request);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, &ClientStatusManager::handleClientStatusRequest);
}

void ClientStatusManager::handleClientStatusRequest()
{
    // sender() is null when the slot is called directly rather than through a signal; there is
    // then no reply to read or delete.
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    QString const reason = QUrlQuery(reply->url()).queryItemValue(QStringLiteral("r"), QUrl::FullyDecoded);
    if (reply->error() != QNetworkReply::NoError) {
        qWarning().noquote() << reply->errorString();
        emit clientStatusUnknown(reason);
    } else {
        QDomDocument document;
        if (document.setContent(reply->readAll()))
            parseStatusDomDocument(document, reason);
        else
            emit clientStatusUnknown(reason);
    }
    reply->deleteLater();
}

void ClientStatusManager::parseStatusDomDocument(QDomDocument const& document, QString const& reason)
{
    // item(0) of an empty list is a null node, so a document without the element ends in the
    // isNull() branch. Of several such elements the first counts.
    QDomElement const status = document.elementsByTagName(QStringLiteral("Status")).item(0).toElement();
    if (status.isNull() || !status.hasAttribute(QStringLiteral("value"))) {
        emit clientStatusUnknown(reason);
        return;
    }
    QString const value = status.attribute(QStringLiteral("value"));
    if (value == QLatin1String("ok")) {
        emit clientOk(reason);
    } else if (value == QLatin1String("needsupdate")) {
        QUrl const url(status.attribute(QStringLiteral("downloadUrl")), QUrl::StrictMode);
        QString const sha256 = status.attribute(QStringLiteral("sha256"));
        // Text that is not base64 becomes an empty signature and does not make the status unknown;
        // judging the signature is left to the receiver.
        QByteArray::FromBase64Result const signature = QByteArray::fromBase64Encoding(
            status.attribute(QStringLiteral("signature")).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (isTrustedDownloadUrl(url) && isSha256(sha256))
            emit clientNeedsUpdate(reason, url, sha256.toLower(), signature ? signature.decoded : QByteArray());
        else
            emit clientStatusUnknown(reason);
    } else {
        emit clientStatusUnknown(reason);
    }
}
