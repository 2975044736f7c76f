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
#include "cloud/client/QuorvaneEntityFiles.h"
#include "cloud/client/QuorvaneRecords.h"
#include "cloud/sync/SyncStateProcessor.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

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

    // Logs out and takes other addresses (a deployment's own, or a test's service).
    void setConfiguration(Configuration configuration);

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
    // Stops the walk of the sync reply in hand, if any: no further diff and no
    // clientStateResponseHandled of it. The store calls it when its cycle stops or its user
    // changes, so that the rest of a reply never lands in another cycle or another user's store.
    void abandonSyncReply();

    // Sessions: create (POST "sessions") and replace (PUT "sessions/<id>").
    void addSession(Session const& session);
    void updateSession(Session const& session);

    // Tracks ("tracks"), layouts ("tracks/<track id>/layouts"), vehicles ("vehicles") and teams
    // ("teams"): create and replace. Official tracks and layouts are never sent: they are
    // answered at once with the record passed in. A 2xx answer without a JSON object that has an
    // "id" is an error (with the answer's status), never an empty record.
    void addTrack(Track const& track);
    void updateTrack(Track const& track);
    void addLayout(Layout const& layout);
    void updateLayout(Layout const& layout);
    void addVehicle(Vehicle const& vehicle);
    void updateVehicle(Vehicle const& vehicle);
    void addTeam(Team const& team);
    // Not offered by the service: a local error at once.
    void updateTeam(Team const& team);

    // Users: the service makes them itself; both end in a local error at once.
    void addUser(User const& user);
    void updateUser(User const& user);

    // Invitations: POST "invitations"; the answer carries the invitation that was sent.
    void addInvitation(Invitation const& invitation);
    // The invitations to a session: one invitationDownloaded each, no closing signal.
    void getInvitations(QString const& sessionId);

    // The page after a paged answer to the page asked for (0 asks for the first): 0 when the
    // answer was the last, has no paging header, or the limit of MAX_PAGES is reached. The
    // service's own currentPage is not trusted, so a page it repeats cannot loop.
    static int nextPage(int pageAsked, PaginationData const& paging);
    static int const MAX_PAGES; // 1,000

    // Whether the service answers: GET "webappinfo/version" (authenticated when a session exists,
    // bare otherwise). The caller looks only at the reply's error and deletes the reply.
    QNetworkReply* test();

    // The logged-in user's profile ("profile"); the text comes back with the result. After
    // profileReady an avatarReady for the user follows.
    void getProfile(QString const& passThrough);
    // PUT "profile/<id>" with the editable fields.
    void updateProfile(User const& user);
    // GET "handles/<handle>", the handle as one path segment; needs no account.
    void checkHandleExists(QString const& handle);
    // GET "handles" with "filter"; the returned id comes back with the answer.
    QUuid getFilteredHandles(QString const& filter);
    // Fetches a picture from an https address (no bearer token); any failure, a body above
    // MAX_AVATAR_BYTES, a picture that is not PNG or JPEG or declares more than MAX_AVATAR_SIDE
    // pixels a side, or an address that is not https gives an empty picture.
    void getAvatar(QString const& objectId, QString const& imageUrl);
    static qint64 const MAX_AVATAR_BYTES; // 5 MiB
    static int const MAX_AVATAR_SIDE;     // 2048
    // The address without its query (which may hold an access token), for messages and logs.
    static QString withoutQuery(QUrl const& url);
    // The text with every mention of the address's query taken out.
    static QString withoutQuery(QUrl const& url, QString text);

    // Teams and members, page by page from the given page on (0, 0: the service's paging).
    void getTeams(int page, int pageSize);
    void getTeamMembers(QString const& teamId, int page, int pageSize);
    // PUT "teams/<team id>/members/<user id>" with an empty body.
    void addUserToTeam(QString const& userId, QString const& teamId);
    // Not offered by the service: local errors at once.
    void joinTeam(QString const& teamId);
    void leaveTeam(QString const& teamId);

    // The lookup of track types ("lookups/all"); types marked deleted are left out.
    void getTrackTypes();

    // Entity files. Their bytes are in a blob store reached through a storage token
    // ("storagesecurity"); blob addresses must be https and get no bearer token, and their
    // query (the token) never reaches a message or the log.
    //
    // Lists the entity's files of the category from the given page on and downloads each one
    // not in skipIds into the tracker (a new child of the client when none is given). Without a
    // session the tracker's error is set and nothing is sent.
    EntityFilesDownload* getEntityFiles(QString const& entityId, CategoryId category, QStringList const& skipIds,
        EntityFilesDownload* download, int page, int pageSize);
    void getEntityFile(EntityFileInfo const& file);
    // Token (POST "storagesecurity"), blob PUT, then the metadata (POST "entityFiles").
    void addEntityFile(EntityFileInfo const& file, QByteArray const& data);
    // Not offered by the service: a local error at once.
    void updateEntityFile(EntityFileInfo const& file, QByteArray const& data);
    void deleteEntityFile(EntityFileInfo const& file);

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

    void addTeamRequested(Quorvane::Team const& team);
    void updateTeamRequested(Quorvane::Team const& team);
    void deleteTeamRequested(QString const& id);
    void postTeamRequested(QString const& id);
    void patchTeamRequested(QString const& id);

    void addTrackRequested(Quorvane::Track const& track);
    void updateTrackRequested(Quorvane::Track const& track);
    void deleteTrackRequested(QString const& id);
    void postTrackRequested(QString const& id);
    void patchTrackRequested(QString const& id);

    void addUserRequested(Quorvane::User const& user);
    void updateUserRequested(Quorvane::User const& user);
    void deleteUserRequested(QString const& id);
    void postUserRequested(QString const& id);
    void patchUserRequested(QString const& id);

    void addVehicleRequested(Quorvane::Vehicle const& vehicle);
    void updateVehicleRequested(Quorvane::Vehicle const& vehicle);
    void deleteVehicleRequested(QString const& id);
    void postVehicleRequested(QString const& id);
    void patchVehicleRequested(QString const& id);

    void addShareRequested(Quorvane::ShareInfo const& shareInfo);
    void updateShareRequested(Quorvane::ShareInfo const& shareInfo);
    void deleteShareRequested(QString const& id);

    void profileReady(Quorvane::User const& user, QString const& passThrough);
    void profileFetchError(JyxOAuth::Error const& error);
    void profileUploadReady(Quorvane::User const& user);
    void profileUploadError(JyxOAuth::Error const& error);
    void handleExists(QString const& handle);
    void handleDoesNotExist(QString const& handle);
    void handleExistCheckError(QString const& handle, JyxOAuth::Error const& error);
    void handleInfosDownloaded(QList<Quorvane::HandleInfo> const& handles, QUuid const& requestId);
    void filteredHandlesFetchError(QUuid const& requestId, JyxOAuth::Error const& error);
    void avatarReady(QString const& objectId, QPixmap const& picture);

    void teamDownloaded(Quorvane::Team const& team);
    void teamsDownloadComplete();
    void teamsDownloadError(JyxOAuth::Error const& error);
    void teamMemberDownloaded(Quorvane::Member const& member);
    void teamMembersDownloadComplete(QString const& teamId);
    void teamMembersDownloadError(QString const& teamId, JyxOAuth::Error const& error);
    void userAddedToTeam(QString const& userId, QString const& teamId);
    void addUserToTeamError(QString const& userId, QString const& teamId, JyxOAuth::Error const& error);
    void teamJoinError(QString const& teamId, JyxOAuth::Error const& error);
    void teamLeaveError(QString const& teamId, JyxOAuth::Error const& error);

    void trackTypesDownloaded(QList<Quorvane::TrackType> const& types);
    void trackTypesDownloadError(JyxOAuth::Error const& error);

    void invitationDownloaded(Quorvane::Invitation const& invitation);
    void invitationsDownloadError(QString const& sessionId, JyxOAuth::Error const& error);

    // Not for logger source files (category 3000): those arrive with their session.
    void addEntityFileRequested(Quorvane::EntityFileInfo const& entityFileInfo);
    void updateEntityFileRequested(Quorvane::EntityFileInfo const& entityFileInfo);
    void deleteEntityFileRequested(QString const& id);
    void postEntityFileRequested(QString const& id);
    void patchEntityFileRequested(QString const& id);

    void entityFilePartDownloaded(Quorvane::EntityFileInfo const& info, QByteArray const& data, qlonglong bytesReceived,
        qlonglong bytesTotal);
    void entityFileDownloaded(Quorvane::EntityFileInfo const& info);
    void entityFileDownloadError(Quorvane::EntityFileInfo const& info, JyxOAuth::Error const& error);
    void entityFileUploadProgressChanged(Quorvane::EntityFileInfo const& info, double progress);
    void entityFileUploadFinished(Quorvane::EntityFileInfo const& info);
    void entityFileUploadError(QString const& id, JyxOAuth::Error const& error);
    void entityFileDeleted(Quorvane::EntityFileInfo const& info);
    void entityFileDeleteError(Quorvane::EntityFileInfo const& info, JyxOAuth::Error const& error);

    void sessionUploadFinished(Quorvane::Session const& session);
    void sessionUploadError(QString const& sessionId, JyxOAuth::Error const& error);
    void trackUploadFinished(Quorvane::Track const& track);
    void trackUploadError(QString const& trackId, JyxOAuth::Error const& error);
    void layoutUploadFinished(Quorvane::Layout const& layout);
    void layoutUploadError(QString const& layoutId, JyxOAuth::Error const& error);
    void vehicleUploadFinished(Quorvane::Vehicle const& vehicle);
    void vehicleUploadError(QString const& vehicleId, JyxOAuth::Error const& error);
    void teamUploadFinished(Quorvane::Team const& team);
    void teamUploadError(QString const& teamId, JyxOAuth::Error const& error);
    void userUploadError(QString const& userId, JyxOAuth::Error const& error);
    void invitationUploadFinished(Quorvane::Invitation const& invitation);
    void invitationUploadError(Quorvane::Invitation const& invitation, JyxOAuth::Error const& error);

private:
    // The typed signals of one kind of record, by operation.
    template <typename Record>
    struct DiffSignals
    {
        Record (*read)(QJsonObject const&);
        void (Auth::*add)(Record const&);
        void (Auth::*update)(Record const&);
        void (Auth::*remove)(QString const&);
        void (Auth::*post)(QString const&); // null: the kind is never posted (a warning)
        void (Auth::*patch)(QString const&); // null: never patched
        char const* kind = ""; // named in those warnings
    };

    void dispatchDiff(SyncStateProcessor::Diff const& diff);
    template <typename Record>
    void emitDiff(SyncStateProcessor::Diff const& diff, DiffSignals<Record> const& signalsOfKind);
    void uploadSession(Session const& session, bool updating);
    // Hooks an upload's answer: onRecord with the service's record, or onError with the reply's
    // error (also for a 2xx answer without a JSON object that has an "id").
    template <typename Record, typename Finished, typename Failed>
    void onUploadReply(QNetworkReply* reply, Record (*read)(QJsonObject const&), Finished onRecord, Failed onError);
    // Requests every page of a paged listing: each element of a page to onElement, then the next
    // page, onComplete after the last, onError for a failed page (or one that is no JSON array).
    template <typename OnElement, typename OnComplete, typename OnError>
    void getPages(QString const& path, int page, int pageSize, OnElement onElement, OnComplete onComplete, OnError onError);
    // The blob address of a storage token answer ("blobUrl" with "sasToken" as its query); an
    // error when the answer has none or it is not https.
    QUrl blobUrl(QJsonObject const& token, JyxOAuth::Error* error) const;
    // A bare request to the blob store, aborted by the session's cancellation.
    QNetworkRequest blobRequest(QUrl const& url) const;
    // A GET of a blob address (sent again when unanswered), with a bounded read-ahead and the
    // silence limit.
    QNetworkReply* getBlob(QUrl const& url) const;
    void downloadListedFile(EntityFilesDownload* download, EntityFileInfo const& file, QNetworkReply* tokenReply);
    // A 2xx answer whose body is not what was asked for: the answer's status, the text and the
    // start of the body.
    static JyxOAuth::Error contentError(QNetworkReply* reply, QString const& text, QByteArray const& body);
    // The sync-log line of a create request and the POST itself.
    QNetworkReply* postRecord(QString const& path, QJsonObject const& record);
    QNetworkReply* send(QByteArray const& verb, QString const& path, QByteArray const& body, QUrlQuery const* query);

    Configuration m_configuration;
    QPointer<JyxOAuth> m_session;
    QPointer<SyncStateProcessor> m_processor;
    QString m_idToken;
    QString m_refreshToken;
};

template <typename Record, typename Finished, typename Failed>
void Auth::onUploadReply(QNetworkReply* reply, Record (*read)(QJsonObject const&), Finished onRecord, Failed onError)
{
    connect(reply, &QNetworkReply::finished, m_session, [reply, read, onRecord, onError] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            onError(JyxOAuth::Error(reply));
            return;
        }
        QByteArray const body = reply->readAll();
        QJsonObject const object = QJsonDocument::fromJson(body).object();
        if (!object.value(QLatin1String("id")).isString()) {
            // An upload the service did not answer with its record: the caller must not take it
            // for done (it would wait for the record's id forever).
            onError(contentError(reply, QStringLiteral("The upload reply is not a record with an id."), body));
            return;
        }
        onRecord(read(object));
    }, Qt::QueuedConnection);
}

} // namespace Quorvane
