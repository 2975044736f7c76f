#include "LoopbackHttpsServer.h"

#include "TestSupport.h"

#include <QFile>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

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

// The request being read on one connection: the head up to the blank line, then as many body
// bytes as Content-Length says (straight into the request, without a second copy).
struct Reading
{
    QByteArray head;
    bool headRead = false;
    LoopbackHttpsServer::Request request;
    qint64 bodyLength = 0;
    qint64 dropAt = -1; // the body bytes after which the connection drops; -1 never
    bool done = false;
};
} // namespace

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
    QByteArray const head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n"
        + length + "Connection: close\r\n" + response.extraHeaders + "\r\n";
    bool const cut = response.cutAfter >= 0 && response.cutAfter < response.body.size();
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

void LoopbackHttpsServer::incomingConnection(qintptr socketDescriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    auto reading = std::make_shared<Reading>();
    connect(socket, &QSslSocket::readyRead, this, [this, socket, reading] {
        QByteArray const arrived = socket->readAll();
        m_bytesRead += arrived.size();
        if (reading->done)
            return;
        if (!reading->headRead) {
            reading->head.append(arrived);
            int const headEnd = reading->head.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            QByteArray const start = reading->head.mid(headEnd + 4);
            reading->request = parseHead(reading->head.left(headEnd));
            reading->request.body = start;
            reading->head.clear();
            reading->headRead = true;
            reading->bodyLength = reading->request.header("Content-Length").trimmed().toLongLong();
            QString const path = reading->request.url.path();
            for (Drop const& drop : qAsConst(m_drops)) {
                if ((drop.method.isEmpty() || drop.method == reading->request.method) && matches(drop.pattern, path))
                    reading->dropAt = drop.bytes;
            }
        } else {
            reading->request.body.append(arrived);
        }
        qint64 const received = reading->request.body.size();
        if (reading->dropAt >= 0 && reading->dropAt < reading->bodyLength && received >= reading->dropAt) {
            reading->done = true;
            m_log.append(reading->request);
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (received < reading->bodyLength)
            return;
        reading->done = true;
        reading->request.body.truncate(int(reading->bodyLength));
        answer(socket, reading->request);
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // A client that refuses the certificate just drops the connection.
    connect(socket, QOverload<QList<QSslError> const&>::of(&QSslSocket::sslErrors), socket, [] {});
    socket->startServerEncryption();
}

} // namespace pellwick::test
