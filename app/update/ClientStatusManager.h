#pragma once
// ClientStatusManager: asks the maker's update-status service whether this version is current.
//
// One GET "<base>/v1/clientStatus?pid=1&eid=5&p=Linux&v=125&r=<reason>" per request; the XML
// answer's "Status" element decides which of the three signals is emitted. Every request ends in
// exactly one signal: an answer that cannot be used (not XML, no "Status", no "value", an update
// without a trustworthy package address) counts as an unknown status, so a caller waiting for the
// answer never waits forever.
//
// An update is only announced with an https "downloadUrl" on the status service's own host and
// port and with the package's SHA-256 ("sha256", 64 hexadecimal digits), which the downloader
// checks before anything installs the package. Its "signature" (base64) is passed on as it came,
// empty when absent or not base64: the update manager checks it with the build's key
// (UpdateSignature.h).
//
// The base address (default getHost()) and the certificate authorities trusted for the request
// (default: the system's) are given at construction. TLS errors are never ignored. Requests carry
// their reason in their own URL, so several may be outstanding at once. GUI thread.

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

class QDomDocument;
class QNetworkAccessManager;
class QNetworkRequest;

class ClientStatusManager : public QObject
{
    Q_OBJECT

public:
    // network null: the shared network access manager; baseUrl null: getHost().
    explicit ClientStatusManager(QObject* parent = nullptr, QString const& baseUrl = QString(),
                                 QList<QSslCertificate> const& trustedCas = {},
                                 QNetworkAccessManager* network = nullptr);

    void requestClientStatus(QString const& reason);
    QUrl buildCheckinUrl(QString const& reason) const;
    // Evaluates a parsed answer and emits one of the signals for it.
    void parseStatusDomDocument(QDomDocument const& document, QString const& reason);

    QString baseUrl() const { return m_baseUrl; }
    // Gives a request to the status service or to its package the trusted authorities.
    void applyTrust(QNetworkRequest& request) const;
    QNetworkAccessManager* network() const { return m_network; }
    // True for an https address on the status service's host and port.
    bool isTrustedDownloadUrl(QUrl const& url) const;

signals:
    void clientOk(QString reason);
    // sha256: the package's hash as 64 lower-case hexadecimal digits; signature: the signer's
    // signature of it, as bytes.
    void clientNeedsUpdate(QString reason, QUrl downloadUrl, QString sha256, QByteArray signature);
    void clientStatusUnknown(QString reason);

private slots:
    void handleClientStatusRequest();

private:
    QString m_baseUrl;
    QList<QSslCertificate> m_trustedCas;
    QNetworkAccessManager* m_network;
};
