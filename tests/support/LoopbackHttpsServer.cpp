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
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 412: return "Precondition Failed";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// The request being read on one connection: the head up to the blank line, then as many body
// bytes as Content-Length says.
struct Reading
{
    QByteArray buffer;
    int headEnd = -1;
    int bodyLength = 0;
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
    socket->write("HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n"
                  + length + "Connection: close\r\n" + response.extraHeaders + "\r\n" + response.body);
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
        bool const matches = route.pattern.endsWith(QLatin1Char('*')) ? path.startsWith(route.pattern.chopped(1))
                                                                       : path == route.pattern;
        if (matches) {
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
        QTimer::singleShot(response.delayMs, this, [later, response] {
            if (later)
                send(later, response);
        });
        return;
    }
    send(socket, response);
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
        if (reading->done) {
            socket->readAll();
            return;
        }
        reading->buffer.append(socket->readAll());
        if (reading->headEnd < 0) {
            reading->headEnd = reading->buffer.indexOf("\r\n\r\n");
            if (reading->headEnd < 0)
                return;
            for (QByteArray const& line : reading->buffer.left(reading->headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    reading->bodyLength = line.mid(15).trimmed().toInt();
            }
        }
        int const bodyStart = reading->headEnd + 4;
        if (reading->buffer.size() < bodyStart + reading->bodyLength)
            return;
        reading->done = true;

        QList<QByteArray> const lines = reading->buffer.left(reading->headEnd).split('\n');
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
        request.body = reading->buffer.mid(bodyStart, reading->bodyLength);
        answer(socket, request);
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // A client that refuses the certificate just drops the connection.
    connect(socket, QOverload<QList<QSslError> const&>::of(&QSslSocket::sslErrors), socket, [] {});
    socket->startServerEncryption();
}

} // namespace pellwick::test
