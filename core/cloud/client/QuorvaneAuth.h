#pragma once
// Quorvane::Auth: the REST client of the Quorvane cloud service. One object serves the program
// (instance(), made on first use, on the GUI thread); tests make their own.
//
// It holds the environment (which API root requests go to), the authenticated session (a
// JyxOAuth, replaced by every login and dropped by logout) and the tokens that session
// obtained. Every operation checks its preconditions, sends one request through the request
// functions and ends in exactly one result or error signal; it never throws. A refusal before
// anything is sent (no session, a missing or invalid id) is a local error {-1, 299, text}
// emitted inside the call. Handlers bound to the session never run once it is gone: after
// logout, requests in flight end without a signal; a new login aborts them first (network
// error 5, reported through their error signals).
//
// Addresses: the API roots, the identity provider and the client id are configuration (set at
// build time, see defaultConfiguration()); only https roots are used, and every request trusts
// the system's authorities plus the configuration's. Ids from the service pass isValidObjectId
// before they go into a path, and path segments are percent-encoded.
//
// The client-state exchange: sendClientState posts the state to "synchro"; the answer is written
// to "SyncStateResponse.json" in the current directory by a pool job and walked by a
// SyncStateProcessor, one diff per event-loop turn: diffProcessed, then the typed signal of its
// kind and operation, and clientStateResponseHandled after the last.

#include "cloud/client/JyxOAuth.h"
#include "cloud/client/QuorvaneRecords.h"
#include "cloud/sync/SyncStateProcessor.h"

#include <QJsonDocument>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

class QNetworkReply;

namespace Quorvane {

class Auth : public QObject
{
    Q_OBJECT

public:
    enum Environment : int {
        ENVIRONMENT_STAGING = 1,
        ENVIRONMENT_PRODUCTION = 2,
        ENVIRONMENT_DEVELOPMENT2 = 3,
        ENVIRONMENT_NONE = 5, // the constructor's: no API root
    };

    struct Configuration
    {
        // "https://host" (scheme and host, no path, no trailing slash); any other root is not used.
        QString development2Root;
        QString stagingRoot;
        QString productionRoot;
        JyxOAuth::Configuration login;
    };

    static int const DEFAULT_PAGE_SIZE; // 50

    // The addresses the program was built with (empty when not configured).
    static Configuration defaultConfiguration();
    static Auth& instance();

    explicit Auth(Configuration configuration = defaultConfiguration(), QObject* parent = nullptr);
    ~Auth() override;

    // Assigned by its users; requests already sent are not affected by a change.
    Environment environment = ENVIRONMENT_NONE;

    // The root of the environment; empty for an environment without one or a root that is not https.
    QString getAPIRoot() const;
    // "%1/api/%2" with the root and the path (the root itself for an empty path); empty without root.
    QUrl getAPIUrl(QString const& path) const;
    // A path segment made of outside text: percent-encoded, so that it stays one segment.
    static QString pathSegment(QString const& text);

    JyxOAuth* session() const { return m_session; }
    QString idToken() const { return m_idToken; }
    QString refreshToken() const { return m_refreshToken; }

    // The silence limit (JyxOAuth::Configuration) of the requests sent from now on.
    void setSilenceTimeout(int timeoutMs);

    // Cancels and drops the session (if any) and makes a new one.
    void createNewAuthenticatedSession();

    // The request functions: they log the call, send through the session with the id token (or,
    // without a session, a bare request) and return the reply for the caller's handler.
    QNetworkReply* httpGet(QString const& path, QUrlQuery const& query);
    // Adds "page" and "pageSize" when both are above 0.
    QNetworkReply* httpGetPage(QString const& path, int page, int pageSize);
    QNetworkReply* httpPost(QString const& path, QJsonDocument const& body, QUrlQuery const& query);
    QNetworkReply* httpPut(QString const& path, QJsonDocument const& body);
    QNetworkReply* httpDelete(QString const& path);

    // Client state.
    void sendClientState(QJsonDocument const& clientState);
    void handleClientStateResponse(QNetworkReply* reply);

    // Sessions: create (POST "sessions") and replace (PUT "sessions/<id>").
    void addSession(Session const& session);
    void updateSession(Session const& session);

public slots:
    // A refresh with a saved refresh token, else a browser login; a new session either way.
    void login(QString const& refreshToken);
    // Forgets the tokens and drops the session; its requests in flight end without a signal.
    void logout();

signals:
    void authNetworkRequestFinished(int networkError);
    void authenticated(QString const& idToken, QString const& refreshToken);
    void authenticationError(JyxOAuth::Error const& error);
    void authorizationError(JyxOAuth::Error const& error);
    void browserAuthRequired(QUrl const& url);

    void clientStateSendError(JyxOAuth::Error const& error);
    void processingServerSyncStateResponse();
    void diffProcessed(SyncStateProcessor::Diff const& diff);
    void clientStateResponseHandled();

    void addSessionRequested(Quorvane::Session const& session);
    void updateSessionRequested(Quorvane::Session const& session);
    void deleteSessionRequested(QString const& id);
    void postSessionRequested(QString const& id);
    void patchSessionRequested(QString const& id);

    void addLayoutRequested(Quorvane::Layout const& layout);
    void updateLayoutRequested(Quorvane::Layout const& layout);
    void deleteLayoutRequested(QString const& id);
    void postLayoutRequested(QString const& id);
    void patchLayoutRequested(QString const& id);

    void sessionUploadFinished(Quorvane::Session const& session);
    void sessionUploadError(QString const& sessionId, JyxOAuth::Error const& error);

private:
    // The typed signals of one kind of record, by operation.
    template <typename Record>
    struct DiffSignals
    {
        Record (*read)(QJsonObject const&);
        void (Auth::*add)(Record const&);
        void (Auth::*update)(Record const&);
        void (Auth::*remove)(QString const&);
        void (Auth::*post)(QString const&);
        void (Auth::*patch)(QString const&);
    };

    void dispatchDiff(SyncStateProcessor::Diff const& diff);
    template <typename Record>
    void emitDiff(SyncStateProcessor::Diff const& diff, DiffSignals<Record> const& signalsOfKind);
    void uploadSession(Session const& session, bool updating);
    QNetworkReply* send(QByteArray const& verb, QString const& path, QByteArray const& body, QUrlQuery const* query);

    Configuration m_configuration;
    QPointer<JyxOAuth> m_session;
    QString m_idToken;
    QString m_refreshToken;
};

} // namespace Quorvane
