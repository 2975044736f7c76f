#pragma once
// FakeQuorvaneService: the Quorvane cloud for tests, on one LoopbackHttpsServer: the identity
// provider and the REST API, as the client expects them to behave.
//
//   FakeQuorvaneService cloud;
//   Quorvane::Auth auth(cloud.configuration());        // roots, provider, client id, test CA
//   auth.environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
//   auth.login(QString());                             // -> browserAuthRequired(url)
//   QUrl redirect = cloud.authorize(url);              // the provider's login page
//   FakeQuorvaneService::callLoopback(redirect);       // the browser follows the redirect
//   ... authenticated(idToken, refreshToken) ...
//
// Identity provider ("/authorize" is played by authorize(), "/oauth/token" is served):
// authorize() checks client_id, response_type "code", a state and a PKCE S256 challenge, and
// hands out a one-time code for the redirect_uri. The token endpoint takes form-encoded
// requests only. "authorization_code": the code must be known and unused, redirect_uri and
// client_id those of authorize(), and SHA-256 of code_verifier the challenge. "refresh_token":
// the token must be one the provider issued or acceptRefreshToken() named. Answers carry
// "id_token", "access_token", "token_type" and, for an exchange (and a refresh when
// rotateRefreshTokens is set), a new "refresh_token"; failures are 400 {"error": ...}.
//
// REST under "/api/": every request must carry "Bearer <an id token it issued>" (or one named by
// acceptIdToken()), else 401. Served: POST "synchro" (answers syncAnswer, "[]" by default), the
// uploads of records (see records()). Later tests add
// paths with handleApi(), which runs the bearer check first; a handler added later for the
// same path wins. Faults are scripted through the server (setResponse, Hold, Close, delays).
//
// Entity files: storeEntityFile() puts a file (record and bytes) in the service. GET
// "entityfiles?entityid=&category=&page=&pageSize=" lists an entity's files of a category, a page
// at a time with "X-Pagination"; GET "storagesecurity/<file id>" hands out a storage token for
// the file's blob, POST "storagesecurity" {"FileName": path} one for a blob to be written.
// A token is {"blobUrl", "sasToken", "container"}: the query "?se=<expiry, seconds since
// 1970>&sig=<HMAC-SHA256 of the blob path and expiry>", valid for tokenLifetimeSeconds. The blob
// store under "/blob/" takes no bearer token (403 with an Authorization header) and wants a
// valid, unexpired signature for the path (403); GET answers the bytes, PUT with
// "x-ms-blob-type: BlockBlob" stores them (201). POST "entityFiles" stores the metadata record
// with a new "rowVersion" (201, the record; 400 when its blob was never written, when its "size"
// is not the blob's, or its blob is not below "Sessions/<entityId>/"; 409 for an id held
// already) and DELETE "entityFiles/<id>" removes a file (204; 404 when unknown).
//
// Per-path faults (setFault, for any path of this server, "*" patterns as handle()): the answer
// replaced by a 503, the answer's body damaged (cut to half and a stray byte added), the
// connection dropped after n bytes of the answer's body, or after n bytes of the request's.
//
// Every request is in server().log(). A browser login opens the client's callback ports 44321 to
// 44331 on this machine: tests that start one belong in tests/core/cloud/client/test_OAuthLogin.cpp,
// or hold the CTest lock "cloud-login-callback-ports" as it does (the cloud journey), so that no
// two of them run at the same time. GUI thread only.

#include "LoopbackHttpsServer.h"

#include "cloud/client/QuorvaneAuth.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>

namespace pellwick::test {

class FakeQuorvaneService
{
public:
    using Request = LoopbackHttpsServer::Request;
    using Response = LoopbackHttpsServer::Response;

    static QString const CLIENT_ID;

    explicit FakeQuorvaneService(LoopbackHttpsServer::Certificate certificate = LoopbackHttpsServer::Certificate::Trusted);

    LoopbackHttpsServer& server() { return m_server; }
    QString root() const { return m_server.baseUrl(); }
    // Every environment's root, the provider and the client id on this server, trusting its CA.
    Quorvane::Auth::Configuration configuration() const { return configuration(root()); }
    // The same for a fake cloud at the root, e.g. one that another process serves.
    static Quorvane::Auth::Configuration configuration(QString const& root);

    // Plays the provider's login page for the authorize URL the client asked the browser to open:
    // the redirect the browser is sent to, or an empty URL when the request is refused.
    QUrl authorize(QUrl const& authorizeUrl, QString const& code = QStringLiteral("abc"));
    // Sends "GET <path and query of url> HTTP/1.1" to the loopback address and port of the URL,
    // split after splitAt bytes into two packets when splitAt > 0; the answer, or empty.
    static QByteArray callLoopback(QUrl const& url, int splitAt = 0, QByteArray const& method = "GET",
        std::function<bool()> const& nextPacketWhen = {});
    // Sends raw bytes to the port of 127.0.0.1 and returns what comes back before it closes.
    // Each packet after the first goes when nextPacketWhen (asked on the sending thread) holds,
    // e.g. once the server has read the one before; without it, 50 ms after the one before.
    static QByteArray sendRaw(quint16 port, QList<QByteArray> const& packets,
        std::function<bool()> const& nextPacketWhen = {});

    void acceptRefreshToken(QString const& token) { m_refreshTokens.insert(token); }
    void acceptIdToken(QString const& token) { m_idTokens.insert(token); }
    bool rotateRefreshTokens = false;
    // Exchanges of a code that succeeded.
    int codeExchanges() const { return m_codeExchanges; }
    // The token requests that failed, with the reason the provider gave.
    QStringList const& tokenErrors() const { return m_tokenErrors; }

    QByteArray syncAnswer = QByteArrayLiteral("[]");
    // Adds a REST handler for "/api/<pattern>" behind the bearer check.
    void handleApi(QByteArray const& method, QString const& pattern, LoopbackHttpsServer::Handler handler);
    // The logged requests of the method to "/api/<path>".
    QList<Request> apiRequests(QByteArray const& method, QString const& path) const;

    // application/x-www-form-urlencoded fields ("+" is a blank).
    static QMap<QString, QString> formFields(QByteArray const& body);

    // A stored file of an entity: its record (with "id", "entityId", "typeCategoryId", "size",
    // "storageFilePath" "Sessions/<entityId>/<file id>" and "storageContainerName") and its blob,
    // with row version "v0". Returns the file's id. Files are seeded only as the POST of
    // "entityFiles" would take them (a warning otherwise).
    QString storeEntityFile(QString const& entityId, int category, QByteArray const& data);
    // The bytes of a stored blob by its path in the container; empty when there is none.
    QByteArray blob(QString const& storageFilePath) const { return m_blobs.value(storageFilePath); }
    // The stored file records by id.
    QMap<QString, QJsonObject> const& entityFiles() const { return m_files; }
    int tokenLifetimeSeconds = 3600;
    static QString const CONTAINER; // "entityfiles"

    // A file of a session: channel data (category 2000, the channel type's sub-category) or the
    // session's source files (3000), stored as "Sessions/<session id>/<file id>" with row version
    // "v1". Returns the file's id. The synchro answer is followed by an "add" or "update" diff
    // (the session diff's op) of every file of each session the answer adds or updates.
    QString storeSessionFile(QString const& sessionId, int category, int subCategory, QByteArray const& data);
    // New bytes for a stored file: its size follows, and its row version moves on.
    void replaceEntityFile(QString const& id, QByteArray const& data);
    // Changes one field of a stored file's record, not its blob (a listing that lies about its
    // size or its entity).
    void setFileField(QString const& id, QString const& key, QJsonValue const& value);
    // The answer to a client state: syncAnswer and the diffs of the files of its sessions.
    QByteArray syncAnswerWithFiles() const;
    // Uploaded records. POST "sessions", "tracks", "tracks/<id>/layouts", "vehicles" and
    // "invitations" and PUT "sessions/<id>", "tracks/<id>", "layouts/<id>" and "vehicles/<id>"
    // keep the record sent (by its "id"; invitations by their order) with "rowVersion" "row-"
    // followed by the one sent, and answer it. The kinds are "session", "track", "layout", "vehicle" and "invitation".
    // Refused as the service refuses them: a record without "id" (400); a POST of an id held
    // already (409); a layout POSTed below another track than its "trackId" (400), or a POST
    // below "tracks/<id>" other than "layouts" (404); a PUT whose path names another id than the
    // record's (400), of an id not held (404), of a deleted record or whose "rowVersion" is not
    // the held one (412). An invitation needs a "recipientSpec", a "recipientType" "user" or
    // "team" (400) and a "targetType" "session" (400) naming a session held and not deleted (404).
    QMap<QString, QJsonObject> records(QString const& kind) const { return m_records.value(kind); }
    // Deletes a held record as the service does, keeping it as a tombstone: "deleted" true and a
    // new row version. A client state that calls a held record "deleted" deletes it so too.
    void deleteRecord(QString const& kind, QString const& id);
    // Puts a record of the kind in the service as it is (with its "rowVersion"), as one seeded
    // there or changed by another client; it replaces a record with the same "id".
    void holdRecord(QString const& kind, QJsonObject const& record)
    {
        m_records[kind].insert(record.value(QStringLiteral("id")).toString(), record);
    }
    // While set, the next PUT of a record waits unanswered (one at a time) until releaseUpload()
    // answers it as the service would then, with what it holds at that moment.
    bool holdNextUpdate = false;
    int heldUpdates() const { return m_heldUpdate.isEmpty() ? 0 : 1; }
    void releaseUpdate();
    // When set, "synchro" answers from the client state sent instead of syncAnswer: a "post" diff
    // for every session, track, layout and vehicle the service does not hold (and the client has
    // not deleted); a "delete" diff for one deleted here that the client still has; for one it
    // holds, an "update" diff with the held record when the state names another row version (or none),
    // else a "patch" diff when the state calls it "modified".
    bool answerFromClientState = false;
    // With answerFromClientState, also what a client that has not got it yet is sent (another
    // computer of the user): an "add" diff with the held record for every session, track, layout
    // and vehicle the state does not name (tombstones left out), each session followed by its
    // files.
    bool addWhatTheClientLacks = false;
    // Every answer of the server waits this long (a service far away).
    int answerDelayMs = 0;
    // Blobs written are counted but not kept (for large uploads that are never read back).
    bool keepBlobs = true;
    qint64 blobBytesWritten() const { return m_blobBytesWritten; }

    enum class Fault { None, ServerError, DamagedBody, CutAnswer, CutRequest, NoLength };
    // Plays the fault on every request of the method (empty: any) to a path matching the pattern
    // (the whole path, e.g. "/api/entityfiles" or "/blob/*"); bytes for the cuts, or the status of
    // a ServerError (503 when 0). NoLength sends the answer without a Content-Length, ended by
    // the connection's close. Fault::None removes it.
    void setFault(QByteArray const& method, QString const& pattern, Fault fault, qint64 bytes = 0);

private:
    struct Grant
    {
        QString redirectUri;
        QString challenge;
        bool used = false;
    };

    struct PathFault
    {
        QByteArray method;
        QString pattern;
        Fault fault;
        qint64 bytes;
    };

    Response token(Request const& request);
    Response issue(bool withRefreshToken);
    // Adds a handler whose answers go through the scripted faults.
    void serve(QByteArray const& method, QString const& pattern, LoopbackHttpsServer::Handler handler);
    Response withFault(Request const& request, Response response) const;
    // The answer of a scripted server error for the request, if one matches it.
    bool serverError(Request const& request, Response* failure) const;
    void serveEntityFiles();
    Response storageToken(QString const& storageFilePath) const;
    QByteArray signature(QString const& blobPath, qint64 expiry) const;
    Response blobRequest(Request const& request);
    void serveUploads();
    // The service's checks of an upload of a record of the kind; a record that passes is kept.
    Response postRecord(QString const& kind, Request const& request);
    Response putRecord(QString const& kind, Request const& request);
    Response keepRecord(QString const& kind, QJsonObject record);
    Response postEntityFile(Request const& request);
    // Why the POST of "entityFiles" refuses the record; empty when it takes it.
    QString fileRefusal(QJsonObject const& record) const;
    void seedFile(QJsonObject const& record, QByteArray const& data);
    Response postInvitation(Request const& request);
    // putRecord, or a held answer while holdNextUpdate is set.
    Response putOrHoldRecord(QString const& kind, Request const& request);
    QByteArray answerClientState(QByteArray const& clientState);

    LoopbackHttpsServer m_server;
    QHash<QString, Grant> m_grants;
    QSet<QString> m_refreshTokens;
    QSet<QString> m_idTokens;
    int m_issued = 0;
    int m_codeExchanges = 0;
    QStringList m_tokenErrors;
    QMap<QString, QJsonObject> m_files;
    QHash<QString, QByteArray> m_blobs;
    // The size each blob was written with (its bytes are dropped without keepBlobs).
    QHash<QString, qint64> m_blobSizes;
    QByteArray m_signingKey;
    QList<PathFault> m_faults;
    QHash<QString, QMap<QString, QJsonObject>> m_records;
    QString m_heldUpdate; // the kind of the held PUT, empty when none
    Request m_heldRequest;
    qint64 m_blobBytesWritten = 0;
};

} // namespace pellwick::test
