#include "LoopbackHttpsServer.h"

#include "TestSupport.h"

#include <QFile>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <memory>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace pellwick::test {

namespace {
QByteArray readFile(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Missing test file %s", qPrintable(path));
    return file.readAll();
}

// The server acknowledges what arrives at once. Otherwise Linux delays the acknowledgement (40 ms)
// once a connection has carried a few packets, and a client that sends a request's head and body
// in two writes without TCP_NODELAY (Qt's) holds the rest of the body until then: on a kept
// connection every request, on a new one every large upload, would wait for a timer that a distant
// service's round trip does not add. The kernel leaves this mode on its own: it is set again after
// every read.
void acknowledgeAtOnce(QSslSocket* socket)
{
    int const on = 1;
    ::setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 412: return "Precondition Failed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// The request being read on one connection: the head up to the blank line, then as many body
// bytes as Content-Length says (straight into the request, without a second copy). Bytes of a
// next request wait in `buffer` while one is being answered.
struct LoopbackHttpsServer::Connection
{
    QByteArray buffer;
    bool headRead = false;
    Request request;
    qint64 bodyLength = 0;
    qint64 dropAt = -1; // the body bytes after which the connection drops; -1 never
    bool answering = false;
    bool clientCloses = false; // the request being answered asked for "Connection: close"
    bool done = false;         // nothing more is read on this connection
};

LoopbackHttpsServer::LoopbackHttpsServer(Certificate certificate)
    : m_certificate(readFile(testDataPath(certificate == Certificate::Trusted ? QStringLiteral("tls/update-server.pem")
                                                                              : QStringLiteral("tls/untrusted.pem"))),
          QSsl::Pem)
    , m_key(readFile(testDataPath(certificate == Certificate::Trusted ? QStringLiteral("tls/update-server-key.pem")
                                                                      : QStringLiteral("tls/untrusted.key"))),
          QSsl::Rsa, QSsl::Pem)
{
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

void LoopbackHttpsServer::handle(QByteArray const& method, QString const& pattern, Handler handler)
{
    m_routes.append({method, pattern, std::move(handler)});
}

void LoopbackHttpsServer::setResponse(QString const& path, Response const& response)
{
    handle(QByteArray(), path, [response](Request const&) { return response; });
}

QList<QUrl> LoopbackHttpsServer::requests() const
{
    QList<QUrl> urls;
    for (Request const& request : m_log)
        urls.append(request.url);
    return urls;
}

void LoopbackHttpsServer::dropRequestsAfter(QByteArray const& method, QString const& pattern, qint64 bytes)
{
    for (int i = m_drops.size() - 1; i >= 0; --i) {
        if (m_drops.at(i).method == method && m_drops.at(i).pattern == pattern)
            m_drops.removeAt(i);
    }
    if (bytes >= 0)
        m_drops.append({method, pattern, bytes});
}

bool LoopbackHttpsServer::matches(QString const& pattern, QString const& path)
{
    return pattern.endsWith(QLatin1Char('*')) ? path.startsWith(pattern.chopped(1)) : path == pattern;
}

bool LoopbackHttpsServer::isQuiet() const
{
    if (!m_held.isEmpty())
        return false;
    for (std::shared_ptr<Connection> const& connection : m_connections) {
        if (connection->done || connection->headRead || connection->answering || !connection->buffer.isEmpty())
            return false;
    }
    return true;
}

void LoopbackHttpsServer::releaseHeld(Response const& response)
{
    QList<QPointer<QSslSocket>> const held = m_held;
    m_held.clear();
    for (QPointer<QSslSocket> const& socket : held) {
        if (socket)
            send(socket, response);
    }
}

void LoopbackHttpsServer::send(QSslSocket* socket, Response const& response)
{
    if (response.fault == Response::Fault::Close) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    QByteArray length;
    if (response.announcedLength != -2) {
        qint64 const announced = response.announcedLength >= 0 ? response.announcedLength : response.body.size();
        length = "Content-Length: " + QByteArray::number(announced) + "\r\n";
    }
    bool const cut = response.cutAfter >= 0 && response.cutAfter < response.body.size();
    std::shared_ptr<Connection> const connection = m_connections.value(socket);
    bool const keepAlive = m_keepAlive && connection && !connection->clientCloses && !cut && !response.holdOpen
        && response.announcedLength != -2;
    QByteArray const head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n"
        + length + (keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n") + response.extraHeaders + "\r\n";
    socket->write(head);
    socket->write(cut ? response.body.left(int(response.cutAfter)) : response.body);
    m_bytesWritten += head.size() + (cut ? response.cutAfter : response.body.size());
    if (cut) {
        // The part goes out whole, then the connection drops without the rest or a TLS goodbye.
        QPointer<QSslSocket> const guarded(socket);
        auto dropWhenSent = [guarded] {
            if (guarded && guarded->bytesToWrite() == 0 && guarded->encryptedBytesToWrite() == 0) {
                guarded->abort();
                guarded->deleteLater();
            }
        };
        connect(socket, &QSslSocket::encryptedBytesWritten, socket, dropWhenSent);
        QTimer::singleShot(0, socket, dropWhenSent);
        return;
    }
    if (keepAlive) {
        // The next request of the connection, when it came while this one was answered.
        connection->answering = false;
        if (!connection->buffer.isEmpty()) {
            QPointer<QSslSocket> const guarded(socket);
            QTimer::singleShot(0, this, [this, guarded] {
                if (guarded)
                    readRequests(guarded);
            });
        }
        return;
    }
    if (connection)
        connection->done = true;
    if (!response.holdOpen)
        socket->disconnectFromHost();
}

void LoopbackHttpsServer::answer(QSslSocket* socket, Request const& request)
{
    m_log.append(request);
    Response response(404, "missing");
    QString const path = request.url.path();
    for (int i = m_routes.size() - 1; i >= 0; --i) {
        Route const& route = m_routes.at(i);
        if (!route.method.isEmpty() && route.method != request.method)
            continue;
        if (matches(route.pattern, path)) {
            response = route.handler(request);
            break;
        }
    }
    if (response.fault == Response::Fault::Hold) {
        m_held.append(socket);
        return;
    }
    if (response.delayMs > 0) {
        QPointer<QSslSocket> const later(socket);
        QTimer::singleShot(response.delayMs, this, [this, later, response] {
            if (later)
                send(later, response);
        });
        return;
    }
    send(socket, response);
}

LoopbackHttpsServer::Request LoopbackHttpsServer::parseHead(QByteArray const& head) const
{
    QList<QByteArray> const lines = head.split('\n');
    QList<QByteArray> const requestLine = lines.value(0).trimmed().split(' ');
    Request request;
    request.method = requestLine.value(0);
    request.url = QUrl(baseUrl() + QString::fromLatin1(requestLine.value(1)));
    for (int i = 1; i < lines.size(); ++i) {
        int const colon = lines.at(i).indexOf(':');
        if (colon <= 0)
            continue;
        // The value as sent: blanks after the colon and the line's CR dropped, nothing else.
        QByteArray value = lines.at(i).mid(colon + 1);
        if (value.endsWith('\r'))
            value.chop(1);
        while (value.startsWith(' '))
            value.remove(0, 1);
        request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), value);
    }
    return request;
}

void LoopbackHttpsServer::readRequests(QSslSocket* socket)
{
    std::shared_ptr<Connection> const connection = m_connections.value(socket);
    while (connection && !connection->done && !connection->answering) {
        if (!connection->headRead) {
            int const headEnd = connection->buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            connection->request = parseHead(connection->buffer.left(headEnd));
            connection->request.body = connection->buffer.mid(headEnd + 4);
            connection->buffer.clear();
            connection->headRead = true;
            connection->bodyLength = connection->request.header("Content-Length").trimmed().toLongLong();
            connection->clientCloses = connection->request.header("Connection").trimmed().toLower() == "close";
            connection->dropAt = -1;
            QString const path = connection->request.url.path();
            for (Drop const& drop : qAsConst(m_drops)) {
                if ((drop.method.isEmpty() || drop.method == connection->request.method) && matches(drop.pattern, path))
                    connection->dropAt = drop.bytes;
            }
        }
        qint64 const received = connection->request.body.size();
        if (connection->dropAt >= 0 && connection->dropAt < connection->bodyLength && received >= connection->dropAt) {
            connection->done = true;
            m_log.append(connection->request);
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (received < connection->bodyLength)
            return;
        // Bytes past the body belong to the client's next request.
        if (received > connection->bodyLength) {
            connection->buffer = connection->request.body.mid(int(connection->bodyLength));
            connection->request.body.truncate(int(connection->bodyLength));
        }
        Request const request = std::move(connection->request);
        connection->request = Request();
        connection->headRead = false;
        connection->answering = true;
        if (!m_keepAlive)
            connection->done = true;
        answer(socket, request);
    }
}

void LoopbackHttpsServer::incomingConnection(qintptr socketDescriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    // Answers go out as written, as a web server's do: with Nagle's algorithm the last part of an
    // answer on a kept connection waits for the client's delayed acknowledgement (about 40 ms).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    ++m_connectionCount;
    auto connection = std::make_shared<Connection>();
    m_connections.insert(socket, connection);
    connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.remove(socket); });
    connect(socket, &QSslSocket::readyRead, this, [this, socket, connection] {
        QByteArray const arrived = socket->readAll();
        m_bytesRead += arrived.size();
        acknowledgeAtOnce(socket);
        if (connection->done)
            return;
        if (connection->headRead)
            connection->request.body.append(arrived);
        else
            connection->buffer.append(arrived);
        readRequests(socket);
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // A client that refuses the certificate just drops the connection.
    connect(socket, QOverload<QList<QSslError> const&>::of(&QSslSocket::sslErrors), socket, [] {});
    socket->startServerEncryption();
}

} // namespace pellwick::test
