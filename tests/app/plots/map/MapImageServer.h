#pragma once
// A loopback HTTPS server for the satellite-image tests. It presents the test server certificate
// (tests/data/tls/update-server.pem, signed by update-ca.pem), logs the request line's target of
// every request and answers all of them with one canned behaviour: a status and body, a delay,
// or a connection reset.

#include "TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <memory>

namespace pellwick::test {

class MapImageServer : public QTcpServer
{
public:
    struct Behaviour
    {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        bool reset = false;
        // A Content-Length other than the body's; the connection then stays open, unanswered.
        qint64 declaredLength = -1;
    };

    MapImageServer()
        : certificate(readFile(QStringLiteral("tls/update-server.pem")), QSsl::Pem)
        , key(readFile(QStringLiteral("tls/update-server-key.pem")), QSsl::Rsa, QSsl::Pem)
    {
        if (!listen(QHostAddress::LocalHost))
            qFatal("Cannot listen on the loopback interface");
    }

    static QList<QSslCertificate> trustedCas()
    {
        return QSslCertificate::fromData(readFile(QStringLiteral("tls/update-ca.pem")), QSsl::Pem);
    }

    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(serverPort()); }

    Behaviour behaviour;
    QList<QByteArray> targets; // request targets in the order they came

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n"))
                return;
            targets.append(buffer->left(buffer->indexOf("\r\n")).split(' ').value(1));
            buffer->clear();
            Behaviour const b = behaviour;
            if (b.reset) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            QPointer<QSslSocket> guarded(socket);
            QTimer::singleShot(b.delayMs, this, [guarded, b] {
                if (!guarded)
                    return;
                guarded->write("HTTP/1.1 " + QByteArray::number(b.status) + " Status\r\nContent-Type: image/png\r\n"
                               + "Content-Length: "
                               + QByteArray::number(b.declaredLength < 0 ? b.body.size() : b.declaredLength)
                               + "\r\nConnection: close\r\n\r\n" + b.body);
                if (b.declaredLength < 0)
                    guarded->disconnectFromHost();
            });
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, QOverload<QList<QSslError> const&>::of(&QSslSocket::sslErrors), socket, [] {});
        socket->startServerEncryption();
    }

private:
    static QByteArray readFile(QString const& name)
    {
        QFile file(testDataPath(name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("Missing test file %s", qPrintable(name));
        return file.readAll();
    }

    QSslCertificate certificate;
    QSslKey key;
};

} // namespace pellwick::test
