#pragma once
// A small HTTPS server on 127.0.0.1 for the update tests: it presents the test server
// certificate (tests/data/tls/update-server.pem, signed by update-ca.pem) and answers each
// request by its path from a table of canned responses (404 for unknown paths), then closes the
// connection. It records the URLs it was asked for.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QUrl>

namespace pellwick::test {

class LoopbackHttpsServer : public QTcpServer
{
    Q_OBJECT

public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray extraHeaders; // whole header lines, each ending in "\r\n"
        // The Content-Length sent: -1 the body's size, -2 none (the body ends with the connection).
        qint64 announcedLength = -1;
        // Keeps the connection open after the body.
        bool holdOpen = false;
    };

    LoopbackHttpsServer();

    // The authority that signed the server certificate, for the client to trust.
    static QList<QSslCertificate> trustedCas();

    // "https://127.0.0.1:<port>".
    QString baseUrl() const;
    void setResponse(QString const& path, Response const& response) { m_responses.insert(path, response); }
    QList<QUrl> const& requests() const { return m_requests; }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    QHash<QString, Response> m_responses;
    QList<QUrl> m_requests;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

} // namespace pellwick::test
