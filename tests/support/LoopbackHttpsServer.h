#pragma once
// A small HTTPS server on 127.0.0.1 for tests that talk to a web service: it presents a test
// certificate and answers each request (one per connection, then it closes; or, with
// setKeepAlive(true), every request of a connection in turn, as an HTTP/1.1 server keeps
// connections alive) from handlers chosen by method and path, records every request whole, and
// plays scripted faults.
//
//   LoopbackHttpsServer server;                        // trusted certificate (trustedCas())
//   server.setResponse("/v1/status", {200, "<xml/>"}); // any method, this exact path
//   server.handle("PUT", "/api/sessions/*", [](Request const& r) { return Response{200, r.body}; });
//   ... run the client against server.baseUrl() ...
//   server.log();                                      // method, URL, headers, body of each request
//
// Handlers: handle(method, pattern, handler) answers requests whose method matches (empty: any)
// and whose path equals the pattern, or begins with it when it ends in "*". The handler added
// last wins; setResponse is a handler with a fixed answer. Unknown paths get 404 "missing".
// Faults: a Response may ask to answer after a delay, to close the connection without an
// answer, or to hold the request unanswered until releaseHeld() (for aborts and cancels); it
// may announce another length than the body's, or none, and keep the connection open after it,
// or drop the connection after part of its body (cutAfter). dropRequestsAfter() drops the
// connection of a matching request once that many of its body bytes have arrived (an upload cut
// midway); such a request is logged with the part received.
//
// The certificate is tests/data/tls/update-server.pem (127.0.0.1 and localhost), signed by
// update-ca.pem; with Certificate::Untrusted the server shows a self-signed one that nothing
// trusts. GUI thread (the test's thread) only.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <memory>

class QSslSocket;

namespace pellwick::test {

class LoopbackHttpsServer : public QTcpServer
{
    Q_OBJECT

public:
    enum class Certificate { Trusted, Untrusted };

    struct Request
    {
        QByteArray method;
        QUrl url;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QByteArray header(QByteArray const& name) const { return headers.value(name.toLower()); }
    };

    struct Response
    {
        enum class Fault { None, Close, Hold };

        Response() = default;
        Response(int code, QByteArray content = QByteArray(), QByteArray headers = QByteArray(),
            qint64 announced = -1, bool hold = false)
            : status(code)
            , body(std::move(content))
            , extraHeaders(std::move(headers))
            , announcedLength(announced)
            , holdOpen(hold)
        {
        }
        static Response faulty(Fault kind)
        {
            Response response;
            response.fault = kind;
            return response;
        }

        int status = 200;
        QByteArray body;
        QByteArray extraHeaders; // whole header lines, each ending in "\r\n"
        // The Content-Length sent: -1 the body's size, -2 none (the body ends with the connection).
        qint64 announcedLength = -1;
        // Keeps the connection open after the body.
        bool holdOpen = false;
        // >= 0: only the head and this many bytes of the body are sent, then the connection drops.
        qint64 cutAfter = -1;
        Fault fault = Fault::None;
        int delayMs = 0;
    };

    using Handler = std::function<Response(Request const&)>;

    explicit LoopbackHttpsServer(Certificate certificate = Certificate::Trusted);

    // The authority that signed the trusted certificate, for the client to trust.
    static QList<QSslCertificate> trustedCas();

    // "https://127.0.0.1:<port>".
    QString baseUrl() const;
    void handle(QByteArray const& method, QString const& pattern, Handler handler);
    void setResponse(QString const& path, Response const& response);
    // Drops each request of the method (empty: any) to a matching path once `bytes` of its body
    // have arrived, unanswered; bytes < 0 removes the rule.
    void dropRequestsAfter(QByteArray const& method, QString const& pattern, qint64 bytes);

    // Keep-alive: answers say "Connection: keep-alive" and the connection waits for the client's
    // next request, answered in the order they arrive. It still closes after an answer whose end
    // is the connection's (no announced length), a cut answer, a faulty one, or a request that
    // asks for "Connection: close". Off by default (one request per connection). Either way the
    // server sends without Nagle's delay and acknowledges what arrives at once, so that loopback
    // timings show no 40 ms timers of the TCP stack.
    void setKeepAlive(bool on) { m_keepAlive = on; }
    // The connections accepted so far.
    int connectionCount() const { return m_connectionCount; }

    // Bytes of the requests read and of the answers written (HTTP heads and bodies, without TLS).
    qint64 bytesRead() const { return m_bytesRead; }
    qint64 bytesWritten() const { return m_bytesWritten; }

    // Every request in the order it arrived; requests() holds their URLs.
    QList<Request> const& log() const { return m_log; }
    QList<QUrl> requests() const;
    void clearLog() { m_log.clear(); }
    // Answers the held requests with the given response.
    void releaseHeld(Response const& response);
    int heldCount() const { return m_held.size(); }
    // Nothing held, no request being read or answered, and every answered connection closed: each
    // answer went out whole and nothing more will come to the client from this server. Connections
    // that carry no request (kept alive, or opened ahead by the client) do not count.
    bool isQuiet() const;

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Route
    {
        QByteArray method;
        QString pattern;
        Handler handler;
    };

    struct Drop
    {
        QByteArray method;
        QString pattern;
        qint64 bytes;
    };

    // The request being read on one connection, and whether one is being answered.
    struct Connection;

    static bool matches(QString const& pattern, QString const& path);
    void readRequests(QSslSocket* socket);
    void answer(QSslSocket* socket, Request const& request);
    void send(QSslSocket* socket, Response const& response);
    Request parseHead(QByteArray const& head) const;

    QList<Route> m_routes;
    QList<Drop> m_drops;
    qint64 m_bytesRead = 0;
    qint64 m_bytesWritten = 0;
    QList<Request> m_log;
    QList<QPointer<QSslSocket>> m_held;
    QSslCertificate m_certificate;
    QSslKey m_key;
    bool m_keepAlive = false;
    int m_connectionCount = 0;
    QHash<QSslSocket*, std::shared_ptr<Connection>> m_connections;
};

} // namespace pellwick::test
