#pragma once
// JyxOAuth: one authenticated session of the cloud client. It logs the user in (a browser login
// through the identity provider with a loopback redirect, or a refresh of a saved token) and
// puts every API request on the wire with the bearer token the caller passes; it keeps no token
// itself.
//
// Browser login (RFC 8252): getAuthorizationCode() listens on 127.0.0.1 at the first free port
// from 44321 to 44331 and asks for the authorize page in the browser (browserAuthRequired). The
// authorization-code flow adds a random state and a PKCE S256 challenge; the browser's redirect
// to "http://127.0.0.1:<port>/callback" must be a GET of that path carrying the state, and the
// first such callback is exchanged for tokens (a form-encoded POST with the code verifier). The
// callback server closes after that callback, on a new login, when the session goes and when
// the login times out (an authorizationError, as is a server that cannot listen); every other
// request on it is answered with a fixed page and ignored, and a connection that sends nothing
// is dropped after a while, with only a few kept open at once. Token replies must carry
// "id_token" (the bearer of the API); a refresh keeps the refresh token the reply hands out,
// else the one it sent.
//
// Every reply of the four verbs is hooked: 204 (HTTP 401) emits authenticationError, every reply
// emits authNetworkRequestFinished, cancellingCommunications() aborts it, and it is deleted
// later when the session goes. Callers connect their own handler to the reply's finished signal
// and delete the reply later in it. Requests trust the system's authorities plus the extra ones
// of the configuration, over https only; certificate errors are never ignored. A request the
// service leaves silent (a server that accepts and never answers, an answer that stops midway)
// is aborted after the configuration's silence limit and ends as a TimeoutError.
//
// The session has no parent: its owner (Quorvane::Auth) deletes it. GUI thread only.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTcpServer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkRequest;
class QOAuth2AuthorizationCodeFlow;

class JyxOAuth : public QObject
{
    Q_OBJECT

public:
    // The outcome of a failed request. A default record means nothing failed; failure is
    // networkError != 0. A record made without a reply (local) is {-1, 299, text, empty}.
    struct Error
    {
        int httpStatus = 0;
        int networkError = 0;
        QString errorString;
        QByteArray body;
        // The answer was refused for what it holds (a blob's length against its listing), and the
        // same request would bring the same: no point in asking again before the listing changes.
        bool lasting = false;

        Error() = default;
        Error(int status, int error, QString text, QByteArray content = QByteArray());
        // The reply's HTTP status (0 when none), error code, error text and unread body (when the
        // reply is still open), read in that order: a second record of one reply has no body.
        explicit Error(QNetworkReply* reply);
        static Error local(QString const& text);

        bool failed() const { return networkError != 0; }
        // "status - error - text - body", the body up to its first zero byte and at most
        // MAX_LOGGED_BODY_BYTES of it.
        QString toString() const;
        static constexpr int MAX_LOGGED_BODY_BYTES = 1024;
    };

    // The identity provider and the trust of this client; see Quorvane::Auth::Configuration.
    struct Configuration
    {
        QUrl authUrl;  // the provider's "/authorize" page, https
        QUrl tokenUrl; // the provider's "/oauth/token" endpoint, https
        QString clientId;
        QString scope = QStringLiteral("openid offline_access");
        // Authorities trusted beside the system's, for every request of the session.
        QList<QSslCertificate> trustedCas;
        // A request (API or token refresh; not yet the code exchange of a browser login) during
        // which nothing is sent or received for this long is aborted; it ends as a TimeoutError,
        // not as a cancel. 0: no limit.
        int silenceTimeoutMs = 60000;
        // A browser login whose callback has not come this long after it started ends as a
        // failed login, and its callback server closes.
        int callbackTimeoutMs = 10 * 60 * 1000;
        // A connection to the callback server that has not sent its request this long after it
        // opened is dropped.
        int callbackIdleTimeoutMs = 10000;
    };

    // The most connections the callback server keeps open at once; more are dropped.
    static constexpr int MAX_CALLBACK_CONNECTIONS = 8;

    static quint16 const FIRST_CALLBACK_PORT; // 44321
    static quint16 const LAST_CALLBACK_PORT;  // 44331
    static QString const REDIRECT_URI_TEMPLATE; // "http://127.0.0.1:%1/callback"
    static QByteArray const USER_AGENT;

    explicit JyxOAuth(Configuration configuration);
    ~JyxOAuth() override;

    QNetworkReply* httpGet(QUrl const& url, QString const& token);
    QNetworkReply* httpPost(QUrl const& url, QByteArray const& body, QString const& token);
    QNetworkReply* httpPut(QUrl const& url, QByteArray const& body, QString const& token);
    QNetworkReply* httpDelete(QUrl const& url, QString const& token);

    // Makes the request trust the system's authorities and the given ones (nothing to do for none).
    static void addTrust(QNetworkRequest& request, QList<QSslCertificate> const& trustedCas);
    // Aborts the reply once nothing has moved on it for timeoutMs (nothing to do for 0).
    static void limitSilence(QNetworkReply* reply, int timeoutMs);
    // The reply's network error; TimeoutError for one that limitSilence aborted.
    static int networkErrorOf(QNetworkReply const* reply);

    // The silence limit of the requests sent from now on (see Configuration).
    int silenceTimeout() const { return m_configuration.silenceTimeoutMs; }
    void setSilenceTimeout(int timeoutMs) { m_configuration.silenceTimeoutMs = timeoutMs; }

    // Requests of this session sent and not yet finished.
    int requestsInFlight() const;

    // The loopback server of a browser login that still waits for its callback; null otherwise.
    QTcpServer* callbackServer() const { return m_callbackServer; }
    bool isWaitingForBrowser() const;
    // Stops waiting for the browser's callback; a token exchange already started goes on.
    void closeCallbackServer();
    // Before the session is dropped (logout): no signal of it reaches anyone any more, no
    // handler bound to it runs, and its requests are deleted later unanswered.
    void silence();

public slots:
    void refreshAccessToken(QString const& refreshToken);
    void getAuthorizationCode();

signals:
    void browserAuthRequired(QUrl const& url);
    void authenticationError(JyxOAuth::Error const& error);
    void authorizationError(JyxOAuth::Error const& error);
    void tokensReceived(QString const& idToken, QString const& refreshToken);
    void cancellingCommunications();
    void authNetworkRequestFinished(int networkErrorCode);

private:
    class LoopbackReplyHandler;
    friend class LoopbackReplyHandler;

    QNetworkRequest buildRequest(QUrl const& url, QString const& token) const;
    QNetworkReply* connectReply(QNetworkReply* reply);
    QNetworkAccessManager* tokenNetwork();
    // True when the callback's state is this login's; then the flow exchanges its code.
    bool acceptCallback(QString const& state) const;
    enum class TokenRequest { Exchange, Refresh };
    // Ends a token request: tokensReceived when the answer has an id token, else
    // authorizationError. A refresh answer without a refresh token keeps the one sent.
    void handleTokenReply(QNetworkReply* reply, TokenRequest request, QString const& sentRefreshToken);
    // Ends the login: callback server, token requests (unanswered) and flow.
    void stopBrowserLogin();

    Configuration m_configuration;
    // Token requests go through a manager of the session's own, made on first use.
    QNetworkAccessManager* m_tokenNetwork = nullptr;
    QOAuth2AuthorizationCodeFlow* m_flow = nullptr;
    LoopbackReplyHandler* m_replyHandler = nullptr;
    QPointer<QTcpServer> m_callbackServer;
    QByteArray m_codeVerifier;
    // The API requests sent through the session and not deleted yet.
    QList<QPointer<QNetworkReply>> m_replies;
};

Q_DECLARE_METATYPE(JyxOAuth::Error)
