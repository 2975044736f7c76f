/*
 * Accepts TLS connections on a loopback port and answers each request from the table of canned
 * responses. Every connection gets its own socket and buffer, while the table and the log of
 * requested URLs are shared by all of them. The work is driven by socket signals, so a test has to
 * keep the event loop of the server's thread running to get an answer.
 */
#include "support_LoopbackHttpsServer.h"

#include "TestSupport.h"

#include <QFile>
#include <QSslSocket>

#include <memory>

namespace pellwick::test {

namespace {
QByteArray readFile(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Missing test file %s", qPrintable(path));
    return file.readAll();
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
    }
}
} // namespace

LoopbackHttpsServer::LoopbackHttpsServer()
    : m_certificate(readFile(testDataPath(QStringLiteral("tls/update-server.pem"))), QSsl::Pem)
    , m_key(readFile(testDataPath(QStringLiteral("tls/update-server-key.pem"))), QSsl::Rsa, QSsl::Pem)
{
    // No port is named, so the system picks a free one and several servers can run side by side;
    // baseUrl() reads it back.
    if (!listen(QHostAddress::LocalHost))
        qFatal("Cannot listen on the loopback interface");
}

QList<QSslCertificate> LoopbackHttpsServer::trustedCas()
{
    return QSslCertificate::fromData(readFile(testDataPath(QStringLiteral("tls/update-ca.pem"))), QSsl::Pem);
}

QString LoopbackHttpsServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(serverPort());
}

void LoopbackHttpsServer::incomingConnection(qintptr socketDescriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    // A request may arrive in several pieces. The buffer is shared with the lambda and lives as
    // long as its connection.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        int const end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        QList<QByteArray> const requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        buffer->clear();
        // value() yields an empty target for a malformed request line, where indexing would go out
        // of range.
        QByteArray const target = requestLine.value(1);
        QUrl const url(baseUrl() + QString::fromLatin1(target));
        m_requests.append(url);
        // path() leaves out the query, so "/v1/clientStatus?pid=1" finds the response set for
        // "/v1/clientStatus".
        Response const response = m_responses.value(url.path(), Response{404, "missing", {}});
        QByteArray length;
        if (response.announcedLength != -2) {
            // A body of 4 bytes is announced as 4 by default, or as 1000 if announcedLength is
            // 1000; the client then waits for the rest.
            qint64 const announced = response.announcedLength >= 0 ? response.announcedLength : response.body.size();
            length = "Content-Length: " + QByteArray::number(announced) + "\r\n";
        }
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status)
                            + "\r\n" + length + "Connection: close\r\n" + response.extraHeaders + "\r\n" + response.body;
        socket->write(answer);
        if (!response.holdOpen)
            socket->disconnectFromHost();
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // A client that refuses the certificate just drops the connection.
    connect(socket, QOverload<QList<QSslError> const&>::of(&QSslSocket::sslErrors), socket, [] {});
    socket->startServerEncryption();
}

} // namespace pellwick::test
