/*
 * Turns the client's cloud operations into HTTP requests below one API root and reports their
 * outcomes as signals. Upload and listing methods build a path and a JSON body and go out through
 * send(), which uses the current session with m_idToken or, without a session, a plain request.
 * Handlers parse the reply and emit a result or an error; those bound to m_session fall silent
 * when it is dropped. A sync reply is walked by a SyncStateProcessor, whose diffs dispatchDiff()
 * turns into one signal per kind and operation. login() replaces the session, and logout() leaves
 * none.
 */
#include "cloud/client/QuorvaneAuth.h"

#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneJson.h"
#include "cloud/sync/QjSyncLogger.h"
#include "model/platform/BoundedImage.h"
#include "model/platform/JyxNetworkAccessManager.h"
#include "model/platform/ProgramIdentity.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QNetworkReply>
#include <QThreadPool>

namespace Quorvane {

int const Auth::DEFAULT_PAGE_SIZE = 50;

namespace {

bool isHttpsRoot(QString const& root)
{
    QUrl const url(root, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
        && (url.path().isEmpty()) && !url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty();
}

// Writes the answer, indented, to the file; nothing when the file cannot be opened.
void writeAnswerCopy(QString const& path, QByteArray const& body)
{
    // Runs on a pool thread with copies of its arguments, so it must not touch Auth. The file is
    // truncated before the body is parsed; a body that is no JSON leaves it empty.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QJsonDocument const document = QJsonDocument::fromJson(body);
    if (!document.isNull())
        file.write(document.toJson(QJsonDocument::Indented));
}

} // namespace

Auth& Auth::instance()
{
    // The static flag registers the post routine once, on the first call. The routine deletes the
    // session while the application is being destroyed and clears the pointer, so that the
    // destructor of the static Auth, which runs later, finds nothing to delete.
    static Auth s_instance;
    // A browser log-in still waiting at the end has a network of its own for the token, whose
    // connection thread must end with the application, not after it.
    static bool const s_endsWithApplication = [] {
        qAddPostRoutine([] {
            Auth& auth = instance();
            delete auth.m_session;
            auth.m_session = nullptr;
        });
        return true;
    }();
    Q_UNUSED(s_endsWithApplication)
    return s_instance;
}

Auth::Auth(Configuration configuration, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
{
    // Signal arguments of these types need a registered metatype to travel over queued
    // connections, so this comes before the session that can emit them.
    qRegisterMetaType<JyxOAuth::Error>();
    qRegisterMetaType<SyncStateProcessor::Diff>();
    qRegisterMetaType<Session>();
    qRegisterMetaType<Layout>();
    qRegisterMetaType<User>();
    qRegisterMetaType<Team>();
    qRegisterMetaType<Member>();
    qRegisterMetaType<Track>();
    qRegisterMetaType<TrackType>();
    qRegisterMetaType<QList<TrackType>>();
    qRegisterMetaType<Vehicle>();
    qRegisterMetaType<ShareInfo>();
    qRegisterMetaType<Invitation>();
    qRegisterMetaType<HandleInfo>();
    qRegisterMetaType<QList<HandleInfo>>();
    qRegisterMetaType<EntityFileInfo>();
    // This only warns. The refusal happens in getAPIRoot() on each use, where a bad root counts
    // the same as an empty one.
    for (QString const* root : {&m_configuration.development2Root, &m_configuration.stagingRoot,
             &m_configuration.productionRoot}) {
        if (!root->isEmpty() && !isHttpsRoot(*root))
            qWarning().noquote() << "Cloud API root not used: only https://host is allowed:" << *root;
    }
    // A session therefore exists before anyone has logged in, with m_idToken still empty: a set
    // m_session does not mean that a user is authenticated. After logout() it is null until the
    // next login().
    createNewAuthenticatedSession();
}

Auth::~Auth()
{
    delete m_session;
}

QString Auth::getAPIRoot() const
{
    // An unknown environment, an unset root and a root that is not plain https all end as an empty
    // string, which getAPIUrl() turns into an invalid address.
    QString root;
    switch (environment) {
    case ENVIRONMENT_STAGING: root = m_configuration.stagingRoot; break;
    case ENVIRONMENT_PRODUCTION: root = m_configuration.productionRoot; break;
    case ENVIRONMENT_DEVELOPMENT2: root = m_configuration.development2Root; break;
    default: break;
    }
    return isHttpsRoot(root) ? root : QString();
}

QUrl Auth::getAPIUrl(QString const& path) const
{
    QString const root = getAPIRoot();
    if (root.isEmpty())
        return QUrl();
    if (path.isEmpty())
        return QUrl(root, QUrl::TolerantMode);
    // Both values go into one arg() call: the path can hold escapes such as "%2F", which a second,
    // chained arg() would take for a placeholder.
    return QUrl(QStringLiteral("%1/api/%2").arg(root, path), QUrl::TolerantMode);
}

QString Auth::pathSegment(QString const& text)
{
    // "a/b" becomes "a%2Fb" and so stays one segment. Dots are left as they are, which is why
    // checkHandleExists() looks for them itself.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

void Auth::createNewAuthenticatedSession()
{
    if (m_session) {
        // The old session is cancelled, not silenced as in logout(): a token refresh still under
        // way ends in an authorizationError that is reported while the old session is the current
        // one. Its deletion waits because this call may come from one of its own signals.
        emit m_session->cancellingCommunications();
        m_session->closeCallbackServer();
        m_session->deleteLater();
    }
    auto* session = new JyxOAuth(m_configuration.login);
    m_session = session;
    connect(session, &JyxOAuth::authNetworkRequestFinished, this, &Auth::authNetworkRequestFinished);
    connect(session, &JyxOAuth::browserAuthRequired, this, &Auth::browserAuthRequired);
    connect(session, &JyxOAuth::authenticationError, this, [this](JyxOAuth::Error const& error) {
        QjSyncLogger::error(QStringLiteral("Authentication error in QjAuth: %1").arg(error.toString()));
        emit authenticationError(error);
    });
    connect(session, &JyxOAuth::authorizationError, this, [this](JyxOAuth::Error const& error) {
        QjSyncLogger::error(QStringLiteral("Authorization error in QjAuth: %1").arg(error.toString()));
        emit authorizationError(error);
    });
    connect(session, &JyxOAuth::tokensReceived, this, [this, session](QString const& id, QString const& refresh) {
        if (!m_session) {
            qCritical("Received toakensReceived signal from null object.");
            return;
        }
        // Signals of a replaced session can arrive until it is deleted. Comparing the captured
        // pointer with m_session keeps its tokens from overwriting those of the login that
        // followed.
        if (m_session != session)
            return;
        // Stored before the signal, so that a receiver of authenticated() can send requests with
        // the new token right away.
        m_idToken = id;
        m_refreshToken = refresh;
        emit authenticated(id, refresh);
    });
}

void Auth::setSilenceTimeout(int timeoutMs)
{
    // The stored value serves later sessions and the requests that do not go through a session,
    // such as avatars; the current session holds its own copy of the login configuration and has
    // to be told separately.
    m_configuration.login.silenceTimeoutMs = timeoutMs;
    if (m_session)
        m_session->setSilenceTimeout(timeoutMs);
}

void Auth::setConfiguration(Configuration configuration)
{
    // Logging out first ends the session that was built from the old configuration. None is made
    // here: until login(), send() uses its branch without an account.
    logout();
    m_configuration = std::move(configuration);
}

void Auth::login(QString const& refreshToken)
{
    // A fresh session for each attempt, so that answers to an earlier one are recognised as stale.
    // The id token of the earlier session stays in use until new tokens arrive.
    createNewAuthenticatedSession();
    if (!m_session) {
        QjSyncLogger::error(QStringLiteral("Cannot login without a valid authenticated session"));
        return;
    }
    if (!refreshToken.isEmpty()) {
        m_session->refreshAccessToken(refreshToken);
        return;
    }
    QjSyncLogger::log(QStringLiteral("No refresh token available. Starting OAuth dance..."));
    m_session->getAuthorizationCode();
}

void Auth::logout()
{
    m_idToken.clear();
    m_refreshToken.clear();
    if (m_session) {
        // Silenced before it is deleted, so no receiver hears of the requests that die with the
        // session. The object goes later, since a handler of its own signals may be the caller,
        // while m_session is null at once and the guards in the other methods take effect.
        m_session->silence();
        m_session->deleteLater();
        m_session = nullptr;
    }
}

// Common way out for all four verbs. With a session the token is added by JyxOAuth, which also
// hooks the reply; a null query leaves the address as it is. A verb other than GET, POST or PUT is
// sent as DELETE, so callers must spell theirs exactly.
QNetworkReply* Auth::send(QByteArray const& verb, QString const& path, QByteArray const& body, QUrlQuery const* query)
{
    QUrl url = getAPIUrl(path);
    if (query)
        url.setQuery(*query);
    if (m_session) {
        if (verb == "GET")
            return m_session->httpGet(url, m_idToken);
        if (verb == "POST")
            return m_session->httpPost(url, body, m_idToken);
        if (verb == "PUT")
            return m_session->httpPut(url, body, m_idToken);
        return m_session->httpDelete(url, m_idToken);
    }
    // Without an account: the same method with a request that carries no header.
    QNetworkRequest request(url);
    // What the session does for its own requests has to be repeated here: the extra authorities
    // and, below, the silence limit. These replies are not tied to cancellingCommunications()
    // here.
    JyxOAuth::addTrust(request, m_configuration.login.trustedCas);
    QNetworkReply* reply = nullptr;
    if (verb == "GET")
        reply = getNetwork()->getResending(request);
    else if (verb == "POST")
        reply = getNetwork()->post(request, body);
    else if (verb == "PUT")
        reply = getNetwork()->put(request, body);
    else
        reply = getNetwork()->deleteResource(request);
    JyxOAuth::limitSilence(reply, m_configuration.login.silenceTimeoutMs);
    return reply;
}

QNetworkReply* Auth::httpGet(QString const& path, QUrlQuery const& query)
{
    QjSyncLogger::log(QStringLiteral("Calling GET on %1 with query %2").arg(path, query.toString(QUrl::FullyDecoded)));
    return send("GET", path, QByteArray(), &query);
}

QNetworkReply* Auth::httpGetPage(QString const& path, int page, int pageSize)
{
    QUrlQuery query;
    // Page 2 with size 50 gives "page=2&pageSize=50". With a zero or negative value in either
    // place neither is sent, and the service decides what it returns.
    if (page > 0 && pageSize > 0) {
        query.addQueryItem(QStringLiteral("page"), QString::number(page));
        query.addQueryItem(QStringLiteral("pageSize"), QString::number(pageSize));
    }
    return httpGet(path, query);
}

QNetworkReply* Auth::httpPost(QString const& path, QJsonDocument const& body, QUrlQuery const& query)
{
    QjSyncLogger::log(QStringLiteral("Calling POST on %1 with query %2").arg(path, query.toString(QUrl::FullyDecoded)));
    return send("POST", path, body.toJson(QJsonDocument::Compact), &query);
}

QNetworkReply* Auth::httpPut(QString const& path, QJsonDocument const& body)
{
    QjSyncLogger::log(QStringLiteral("Calling PUT on %1").arg(path));
    return send("PUT", path, body.toJson(QJsonDocument::Compact), nullptr);
}

QNetworkReply* Auth::httpDelete(QString const& path)
{
    QjSyncLogger::log(QStringLiteral("Calling DELETE on %1").arg(path));
    return send("DELETE", path, QByteArray(), nullptr);
}

// Client state.

void Auth::sendClientState(QJsonDocument const& clientState)
{
    if (!m_session) {
        emit clientStateSendError(
            JyxOAuth::Error::local(QStringLiteral("Cannot send client state without an authenticated session.")));
        return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("edition"), QString::number(EDITION_NUMBER));
    // Tells whether the state has an "entityfile" key at its top level, whatever that key holds;
    // an empty list there still gives "true".
    query.addQueryItem(QStringLiteral("useEntityFiles"),
        clientState.object().contains(QLatin1String("entityfile")) ? QStringLiteral("true") : QStringLiteral("false"));
    QNetworkReply* reply = httpPost(QStringLiteral("synchro"), clientState, query);
    // The session is the context, so an answer that arrives after logout() is not handled and
    // cannot start a walk for the user who left.
    connect(reply, &QNetworkReply::finished, m_session, [this, reply] {
        reply->deleteLater();
        handleClientStateResponse(reply);
    });
}

void Auth::handleClientStateResponse(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        emit clientStateSendError(JyxOAuth::Error(reply));
        return;
    }
    QByteArray const body = reply->readAll();
    QJsonDocument const document = QJsonDocument::fromJson(body);
    if (!document.isArray()) {
        // Not a list of changes: the cycle must not take it for "nothing changed".
        emit clientStateSendError(contentError(reply, QStringLiteral("The sync reply is not a JSON array."), body));
        return;
    }
    QjSyncLogger::log(QStringLiteral("Client state response received"));
    emit processingServerSyncStateResponse();

    QString const answerFile = QDir::current().absoluteFilePath(QStringLiteral("SyncStateResponse.json"));
    // The path was made absolute above, before the current directory can change, and the body is
    // captured by value, since this method may have returned when the pool runs the copy.
    QThreadPool::globalInstance()->start([answerFile, body] { writeAnswerCopy(answerFile, body); });

    // A walk still going belongs to an earlier cycle: it ends here.
    abandonSyncReply();
    auto* processor = new SyncStateProcessor(document.array(), this);
    m_processor = processor;
    // Both connections are made before run(), so a walk that starts reporting inside that call
    // loses nothing. The completion clears m_processor just when it still points to this
    // processor, as a newer cycle may have put its own there.
    connect(processor, &SyncStateProcessor::processingComplete, this, [this, processor] {
        processor->deleteLater();
        if (m_processor == processor)
            m_processor = nullptr;
        emit clientStateResponseHandled();
    });
    connect(processor, &SyncStateProcessor::diffReady, this, &Auth::dispatchDiff);
    processor->run();
}

void Auth::abandonSyncReply()
{
    // Cut off, no diff of it is reported any more. A stop or a user switch can come from a
    // receiver of the walk's own diff, inside the processor's turn: it goes once that turn ends.
    if (SyncStateProcessor* const processor = m_processor.data()) {
        // Disconnecting also removes the completion handler, so clientStateResponseHandled() is
        // not emitted for a walk that was cut off, and the deletion that handler would have asked
        // for is asked for here.
        processor->disconnect();
        processor->deleteLater();
    }
    m_processor = nullptr;
}

template <typename Record>
void Auth::emitDiff(SyncStateProcessor::Diff const& diff, DiffSignals<Record> const& signalsOfKind)
{
    // Add and update hand over the record read from the entity, the other three operations the id
    // alone, so a diff without a valid id is dropped before the choice.
    if (!isValidObjectId(diff.id)) {
        QjSyncLogger::warning(QStringLiteral("Ignoring diff with an invalid id: %1").arg(diff.id));
        return;
    }
    switch (diff.op) {
    case SyncStateProcessor::DIFF_OP_ADD: emit(this->*signalsOfKind.add)(signalsOfKind.read(diff.entity)); break;
    case SyncStateProcessor::DIFF_OP_UPDATE: emit(this->*signalsOfKind.update)(signalsOfKind.read(diff.entity)); break;
    case SyncStateProcessor::DIFF_OP_DELETE: emit(this->*signalsOfKind.remove)(diff.id); break;
    case SyncStateProcessor::DIFF_OP_POST:
        // A kind may have no signal for post or patch; its table then holds null there and must
        // name the kind, which the warning prints.
        if (signalsOfKind.post)
            emit(this->*signalsOfKind.post)(diff.id);
        else
            QjSyncLogger::warning(QStringLiteral("Ignoring POST %1 command").arg(QLatin1String(signalsOfKind.kind)));
        break;
    case SyncStateProcessor::DIFF_OP_PATCH:
        if (signalsOfKind.patch)
            emit(this->*signalsOfKind.patch)(diff.id);
        else
            QjSyncLogger::warning(QStringLiteral("Ignoring PATCH %1 command").arg(QLatin1String(signalsOfKind.kind)));
        break;
    default: QjSyncLogger::warning(QStringLiteral("Unexpected diff op code")); break;
    }
}

void Auth::dispatchDiff(SyncStateProcessor::Diff const& diff)
{
    // Emitted for each diff, including those that are dropped below, so it tells that a diff was
    // walked, not that it led to a request.
    emit diffProcessed(diff);
    if (diff.op == SyncStateProcessor::DIFF_OP_ADD || diff.op == SyncStateProcessor::DIFF_OP_UPDATE) {
        if (diff.entity.isEmpty()) {
            QjSyncLogger::warning(QStringLiteral("Ignoring request to add/update entity with empty entity field"));
            return;
        }
        if (diff.entity.value(QLatin1String("removed")).toBool(false)) {
            QjSyncLogger::warning(QStringLiteral("Ignoring request to add/update a removed entity"));
            return;
        }
    }
    // Tables filled by position: reader, add, update, delete, post, patch. The last three signals
    // all take just an id, so two of them swapped may still compile and would send the wrong
    // request. Being static and without a pointer to an Auth, the tables are built once and serve
    // any instance.
    static DiffSignals<Session> const sessionSignals = {&parseJsonSession, &Auth::addSessionRequested,
        &Auth::updateSessionRequested, &Auth::deleteSessionRequested, &Auth::postSessionRequested,
        &Auth::patchSessionRequested};
    static DiffSignals<Layout> const layoutSignals = {&parseJsonLayout, &Auth::addLayoutRequested,
        &Auth::updateLayoutRequested, &Auth::deleteLayoutRequested, &Auth::postLayoutRequested,
        &Auth::patchLayoutRequested};
    static DiffSignals<Team> const teamSignals = {&parseJsonTeam, &Auth::addTeamRequested, &Auth::updateTeamRequested,
        &Auth::deleteTeamRequested, &Auth::postTeamRequested, &Auth::patchTeamRequested};
    static DiffSignals<Track> const trackSignals = {&parseJsonTrack, &Auth::addTrackRequested,
        &Auth::updateTrackRequested, &Auth::deleteTrackRequested, &Auth::postTrackRequested,
        &Auth::patchTrackRequested};
    static DiffSignals<User> const userSignals = {&parseJsonUser, &Auth::addUserRequested, &Auth::updateUserRequested,
        &Auth::deleteUserRequested, &Auth::postUserRequested, &Auth::patchUserRequested};
    static DiffSignals<Vehicle> const vehicleSignals = {&parseJsonVehicle, &Auth::addVehicleRequested,
        &Auth::updateVehicleRequested, &Auth::deleteVehicleRequested, &Auth::postVehicleRequested,
        &Auth::patchVehicleRequested};
    // Shares are never posted or patched by the service.
    static DiffSignals<ShareInfo> const shareSignals = {&parseJsonShareInfo, &Auth::addShareRequested,
        &Auth::updateShareRequested, &Auth::deleteShareRequested, nullptr, nullptr, "share"};
    static DiffSignals<EntityFileInfo> const entityFileSignals = {&parseJsonEntityFileInfo,
        &Auth::addEntityFileRequested, &Auth::updateEntityFileRequested, &Auth::deleteEntityFileRequested,
        &Auth::postEntityFileRequested, &Auth::patchEntityFileRequested};
    switch (diff.type) {
    case SyncStateProcessor::OBJECT_TYPE_SESSION: emitDiff(diff, sessionSignals); break;
    case SyncStateProcessor::OBJECT_TYPE_LAYOUT: emitDiff(diff, layoutSignals); break;
    case SyncStateProcessor::OBJECT_TYPE_TEAM: emitDiff(diff, teamSignals); break;
    case SyncStateProcessor::OBJECT_TYPE_TRACK: emitDiff(diff, trackSignals); break;
    case SyncStateProcessor::OBJECT_TYPE_USER: emitDiff(diff, userSignals); break;
    case SyncStateProcessor::OBJECT_TYPE_VEHICLE: emitDiff(diff, vehicleSignals); break;
    case SyncStateProcessor::OBJECT_TYPE_SHARE: emitDiff(diff, shareSignals); break;
    case SyncStateProcessor::OBJECT_TYPE_ENTITY_FILE:
        // A logger source file comes down with its session, not on its own.
        if ((diff.op == SyncStateProcessor::DIFF_OP_ADD || diff.op == SyncStateProcessor::DIFF_OP_UPDATE)
            && diff.entity.value(QLatin1String("typeCategoryId")).toInt() == 3000)
            break;
        emitDiff(diff, entityFileSignals);
        break;
    default: QjSyncLogger::warning(QStringLiteral("Unexpected diff object type")); break;
    }
}

// Sessions.

void Auth::addSession(Session const& session)
{
    uploadSession(session, false);
}

void Auth::updateSession(Session const& session)
{
    uploadSession(session, true);
}

// Adding and updating differ in what they need: an update puts the session's id in the path, so
// that must be a valid cloud id, while an add goes to the collection and needs an owner.
// createJsonSession() is told which case it is.
void Auth::uploadSession(Session const& session, bool updating)
{
    if (!m_session) {
        emit sessionUploadError(session.id,
            JyxOAuth::Error::local(updating ? QStringLiteral("Cannot update session without an authenticated session")
                                            : QStringLiteral("Cannot add session without an authenticated session")));
        return;
    }
    QNetworkReply* reply = nullptr;
    if (updating) {
        if (!isValidObjectId(session.id)) {
            emit sessionUploadError(session.id, JyxOAuth::Error::local(QStringLiteral("Session id is not a valid cloud id")));
            return;
        }
        QString const path = QStringLiteral("sessions/%1").arg(pathSegment(session.id));
        QjSyncLogger::log(QStringLiteral("PUTing to /api/%1").arg(path));
        reply = httpPut(path, QJsonDocument(createJsonSession(session, true)));
    } else {
        if (session.ownerId.isEmpty()) {
            emit sessionUploadError(session.id, JyxOAuth::Error::local(QStringLiteral("Session ownerId must be set")));
            return;
        }
        reply = postRecord(QStringLiteral("sessions"), createJsonSession(session, false));
    }
    // Copied for the error handler, which runs when the caller's record may be gone. Success
    // reports the record read from the answer, not the one passed in.
    QString const id = session.id;
    onUploadReply(reply, &parseJsonSession, [this](Session const& answer) { emit sessionUploadFinished(answer); },
        [this, id](JyxOAuth::Error const& error) { emit sessionUploadError(id, error); });
}

// An answer can arrive with HTTP 200 and still be useless; the result is then status 200 with
// error 299, so failed() is true. The body is passed in because the callers have already read it
// out of the reply. At most 1024 bytes of it are kept.
JyxOAuth::Error Auth::contentError(QNetworkReply* reply, QString const& text, QByteArray const& body)
{
    return JyxOAuth::Error(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
        QNetworkReply::UnknownContentError, text, body.left(1024));
}

QNetworkReply* Auth::postRecord(QString const& path, QJsonObject const& record)
{
    QJsonDocument const document(record);
    QjSyncLogger::log(
        QStringLiteral("POSTing to /api/%1 with: %2").arg(path, QString::fromUtf8(document.toJson(QJsonDocument::Indented))));
    return httpPost(path, document, QUrlQuery());
}

// Tracks.

void Auth::addTrack(Track const& track)
{
    if (!m_session) {
        emit trackUploadError(track.id, JyxOAuth::Error::local(QStringLiteral("Cannot add track without an authenticated session.")));
        return;
    }
    // An official track is not sent; it is reported back unchanged as uploaded, so a caller
    // waiting for the result goes on. The test stands before the owner check, so such a track
    // needs no owner.
    if (track.isOfficial) {
        emit trackUploadFinished(track);
        return;
    }
    if (track.ownerId.isEmpty()) {
        emit trackUploadError(track.id, JyxOAuth::Error::local(QStringLiteral("Track ownerId must be set")));
        return;
    }
    QString const id = track.id;
    onUploadReply(postRecord(QStringLiteral("tracks"), createJsonTrack(track)), &parseJsonTrack,
        [this](Track const& answer) { emit trackUploadFinished(answer); },
        [this, id](JyxOAuth::Error const& error) { emit trackUploadError(id, error); });
}

void Auth::updateTrack(Track const& track)
{
    if (!m_session) {
        emit trackUploadError(track.id, JyxOAuth::Error::local(QStringLiteral("Cannot update track without an authenticated session.")));
        return;
    }
    if (track.isOfficial) {
        emit trackUploadFinished(track);
        return;
    }
    if (!isValidObjectId(track.id)) {
        emit trackUploadError(track.id, JyxOAuth::Error::local(QStringLiteral("Track id is not a valid cloud id")));
        return;
    }
    QString const id = track.id;
    onUploadReply(httpPut(QStringLiteral("tracks/%1").arg(pathSegment(id)), QJsonDocument(createJsonTrack(track))),
        &parseJsonTrack, [this](Track const& answer) { emit trackUploadFinished(answer); },
        [this, id](JyxOAuth::Error const& error) { emit trackUploadError(id, error); });
}

// Layouts.

void Auth::addLayout(Layout const& layout)
{
    if (!m_session) {
        emit layoutUploadError(layout.id, JyxOAuth::Error::local(QStringLiteral("Cannot add layout without an authenticated session")));
        return;
    }
    if (layout.ownerId.isEmpty()) {
        emit layoutUploadError(layout.id, JyxOAuth::Error::local(QStringLiteral("Layout ownerId must be set")));
        return;
    }
    if (layout.isOfficial) {
        emit layoutUploadFinished(layout);
        return;
    }
    // The layout is posted below its track, at "tracks/%1/layouts", so the track must have its
    // cloud id before the layout can be added.
    if (!isValidObjectId(layout.trackId)) {
        emit layoutUploadError(layout.id, JyxOAuth::Error::local(QStringLiteral("Layout trackId is not a valid cloud id")));
        return;
    }
    QString const id = layout.id;
    onUploadReply(postRecord(QStringLiteral("tracks/%1/layouts").arg(pathSegment(layout.trackId)), createJsonLayout(layout)),
        &parseJsonLayout, [this](Layout const& answer) { emit layoutUploadFinished(answer); },
        [this, id](JyxOAuth::Error const& error) { emit layoutUploadError(id, error); });
}

void Auth::updateLayout(Layout const& layout)
{
    if (!m_session) {
        emit layoutUploadError(layout.id, JyxOAuth::Error::local(QStringLiteral("Cannot update layout without an authenticated session.")));
        return;
    }
    if (layout.isOfficial) {
        emit layoutUploadFinished(layout);
        return;
    }
    // The address names the layout alone, so trackId is not checked on an update.
    if (!isValidObjectId(layout.id)) {
        emit layoutUploadError(layout.id, JyxOAuth::Error::local(QStringLiteral("Layout id is not a valid cloud id")));
        return;
    }
    QString const id = layout.id;
    onUploadReply(httpPut(QStringLiteral("layouts/%1").arg(pathSegment(id)), QJsonDocument(createJsonLayout(layout))),
        &parseJsonLayout, [this](Layout const& answer) { emit layoutUploadFinished(answer); },
        [this, id](JyxOAuth::Error const& error) { emit layoutUploadError(id, error); });
}

// Vehicles.

void Auth::addVehicle(Vehicle const& vehicle)
{
    if (!m_session) {
        emit vehicleUploadError(vehicle.id, JyxOAuth::Error::local(QStringLiteral("Cannot add vehicle without an authenticated session.")));
        return;
    }
    if (vehicle.ownerId.isEmpty()) {
        emit vehicleUploadError(vehicle.id, JyxOAuth::Error::local(QStringLiteral("Vehicle ownerId must be set")));
        return;
    }
    QString const id = vehicle.id;
    onUploadReply(postRecord(QStringLiteral("vehicles"), createJsonVehicle(vehicle)), &parseJsonVehicle,
        [this](Vehicle const& answer) { emit vehicleUploadFinished(answer); },
        [this, id](JyxOAuth::Error const& error) { emit vehicleUploadError(id, error); });
}

void Auth::updateVehicle(Vehicle const& vehicle)
{
    if (!m_session) {
        emit vehicleUploadError(vehicle.id, JyxOAuth::Error::local(QStringLiteral("Cannot update vehicle without an authenticated session")));
        return;
    }
    // An owner is asked for on an update too, which the updates of sessions, tracks and layouts do
    // not do.
    if (vehicle.ownerId.isEmpty()) {
        emit vehicleUploadError(vehicle.id, JyxOAuth::Error::local(QStringLiteral("Cannot update vehicle with empty user id")));
        return;
    }
    if (!isValidObjectId(vehicle.id)) {
        emit vehicleUploadError(vehicle.id, JyxOAuth::Error::local(QStringLiteral("Vehicle id is not a valid cloud id")));
        return;
    }
    QString const id = vehicle.id;
    onUploadReply(httpPut(QStringLiteral("vehicles/%1").arg(pathSegment(id)), QJsonDocument(createJsonVehicle(vehicle))),
        &parseJsonVehicle, [this](Vehicle const& answer) { emit vehicleUploadFinished(answer); },
        [this, id](JyxOAuth::Error const& error) { emit vehicleUploadError(id, error); });
}

// Teams.

void Auth::addTeam(Team const& team)
{
    if (!m_session) {
        emit teamUploadError(team.id, JyxOAuth::Error::local(QStringLiteral("Cannot add team without an authenticated session.")));
        return;
    }
    // Unlike the other adds, a team must bring its own id; without one the error signal carries an
    // empty string.
    if (team.id.isEmpty()) {
        emit teamUploadError(QString(), JyxOAuth::Error::local(QStringLiteral("Every team must have an id.")));
        return;
    }
    if (team.ownerId.isEmpty()) {
        emit teamUploadError(team.id, JyxOAuth::Error::local(QStringLiteral("Team ownerId field must be set.")));
        return;
    }
    QString const id = team.id;
    onUploadReply(postRecord(QStringLiteral("teams"), createJsonTeam(team)), &parseJsonTeam,
        [this](Team const& answer) { emit teamUploadFinished(answer); },
        [this, id](JyxOAuth::Error const& error) { emit teamUploadError(id, error); });
}

void Auth::updateTeam(Team const& team)
{
    emit teamUploadError(team.id, JyxOAuth::Error::local(QStringLiteral("Updating teams isn't implemented")));
}

// Users.

void Auth::addUser(User const& user)
{
    emit userUploadError(user.id, JyxOAuth::Error::local(QStringLiteral("Adding users isn't implemented")));
}

void Auth::updateUser(User const& user)
{
    emit userUploadError(user.id, JyxOAuth::Error::local(QStringLiteral("Updating users isn't implemented")));
}

// Invitations.

void Auth::addInvitation(Invitation const& invitation)
{
    if (!m_session) {
        emit invitationUploadError(
            invitation, JyxOAuth::Error::local(QStringLiteral("Cannot add invitation without an authenticated session")));
        return;
    }
    QNetworkReply* reply = postRecord(QStringLiteral("invitations"), createJsonInvitation(invitation));
    // Success hands back the invitation that was sent; the answer's body is not read. The queued
    // connection runs this in a later turn of the event loop, outside the reply's own signal.
    connect(reply, &QNetworkReply::finished, m_session, [this, reply, invitation] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            emit invitationUploadError(invitation, JyxOAuth::Error(reply));
        else
            emit invitationUploadFinished(invitation);
    }, Qt::QueuedConnection);
}

void Auth::getInvitations(QString const& sessionId)
{
    if (!m_session) {
        emit invitationsDownloadError(
            sessionId, JyxOAuth::Error::local(QStringLiteral("Cannot get invitations without an authenticated session")));
        return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("targetId"), sessionId);
    query.addQueryItem(QStringLiteral("targetType"), QStringLiteral("session"));
    QNetworkReply* reply = httpGet(QStringLiteral("invitations"), query);
    connect(reply, &QNetworkReply::finished, m_session, [this, reply, sessionId] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            emit invitationsDownloadError(sessionId, JyxOAuth::Error(reply));
            return;
        }
        for (QJsonValue const element : QJsonDocument::fromJson(reply->readAll()).array())
            emit invitationDownloaded(parseJsonInvitation(element.toObject()));
    }, Qt::QueuedConnection);
}

// Paging.

int const Auth::MAX_PAGES = 1000;

// Goes by the page that was asked for, not by the one the service reports, so a service that keeps
// reporting the same page cannot make the listing run in circles. With 3 pages, asking 0 or 1
// gives 2, asking 2 gives 3, and asking 3 gives 0, the end. Asking page 1000 gives 0 as well.
int Auth::nextPage(int pageAsked, PaginationData const& paging)
{
    if (paging.currentPage <= 0 || paging.pageSize <= 0 || paging.totalCount <= 0 || paging.totalPages <= 0)
        return 0;
    int const asked = pageAsked > 0 ? pageAsked : 1; // an unpaged request gets the first page
    if (asked >= paging.totalPages || asked >= MAX_PAGES)
        return 0;
    return asked + 1;
}

template <typename OnElement, typename OnComplete, typename OnError>
void Auth::getPages(QString const& path, int page, int pageSize, OnElement onElement, OnComplete onComplete, OnError onError)
{
    // One request per page: the handler of a reply calls getPages() again for the next page with
    // copies of the same callbacks, so the progress is not kept in Auth and listings can run side
    // by side. Elements of earlier pages have already been handed out when a later page ends in
    // onError.
    QNetworkReply* reply = httpGetPage(path, page, pageSize);
    connect(reply, &QNetworkReply::finished, m_session, [this, reply, path, page, onElement, onComplete, onError] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            onError(JyxOAuth::Error(reply));
            return;
        }
        QByteArray const body = reply->readAll();
        QJsonDocument const document = QJsonDocument::fromJson(body);
        if (!document.isArray()) {
            // A damaged page is no empty page: the listing would end as complete without it.
            onError(contentError(reply, QStringLiteral("The page is not a JSON array."), body));
            return;
        }
        for (QJsonValue const element : document.array())
            onElement(element.toObject());
        PaginationData paging;
        parsePagination(reply, &paging);
        // Later pages use the size the reply names, not the one passed in: a listing started
        // unpaged (page 0), whose reply tells of 120 elements in 3 pages of 50, goes on with page
        // 2 at size 50.
        int const next = nextPage(page, paging);
        if (next > 0 && m_session)
            getPages(path, next, paging.pageSize, onElement, onComplete, onError);
        else
            onComplete();
    }, Qt::QueuedConnection);
}

// Profile, handles and avatars.

qint64 const Auth::MAX_AVATAR_BYTES = 5 * 1024 * 1024;
int const Auth::MAX_AVATAR_SIDE = 2048;

QString Auth::withoutQuery(QUrl const& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QString Auth::withoutQuery(QUrl const& url, QString text)
{
    if (!url.hasQuery())
        return text;
    // An error text can show the address in any of these spellings, so each is tried: a space in
    // the query may appear as "%20" or as a blank. An empty query is skipped, because a lone "?"
    // would strip every question mark from the text.
    for (QString const& query : {url.query(QUrl::FullyEncoded), url.query(QUrl::PrettyDecoded), url.query(QUrl::FullyDecoded)}) {
        if (!query.isEmpty())
            text.replace(QLatin1Char('?') + query, QString());
    }
    return text;
}

QNetworkReply* Auth::test()
{
    return httpGet(QStringLiteral("webappinfo/version"), QUrlQuery());
}

void Auth::getProfile(QString const& passThrough)
{
    if (!m_session) {
        emit profileFetchError(JyxOAuth::Error::local(QStringLiteral("Cannot get profile without an authenticated session.")));
        return;
    }
    QNetworkReply* reply = httpGet(QStringLiteral("profile"), QUrlQuery());
    connect(reply, &QNetworkReply::finished, m_session, [this, reply, passThrough] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            QjSyncLogger::error(QStringLiteral("Error: %1").arg(reply->errorString()));
            emit profileFetchError(JyxOAuth::Error(reply));
            return;
        }
        QByteArray const body = reply->readAll();
        QJsonDocument const document = QJsonDocument::fromJson(body);
        if (!document.isObject()) {
            // Callers wait for one of the two signals: an answer that is no profile is an error.
            qWarning("Invalid JSON response from API /profile");
            emit profileFetchError(contentError(reply, QStringLiteral("Invalid JSON response from API /profile"), body));
            return;
        }
        User const user = parseJsonUser(document.object());
        // The profile is reported first, without waiting for the picture, which follows by
        // avatarReady() under the same user id. passThrough goes back untouched.
        emit profileReady(user, passThrough);
        getAvatar(user.id, user.avatarUrl);
    }, Qt::QueuedConnection);
}

void Auth::updateProfile(User const& user)
{
    if (!m_session) {
        emit profileUploadError(JyxOAuth::Error::local(QStringLiteral("Cannot update profile without an authenticated session.")));
        return;
    }
    QNetworkReply* reply = httpPut(QStringLiteral("profile/%1").arg(pathSegment(user.id)), QJsonDocument(createJsonProfile(user)));
    onUploadReply(reply, &parseJsonUser, [this](User const& answer) { emit profileUploadReady(answer); },
        [this](JyxOAuth::Error const& error) { emit profileUploadError(error); });
}

void Auth::checkHandleExists(QString const& handle)
{
    // "." and ".." cannot stay a segment of their own (addresses are normalised on the way out):
    // they would ask about another path of the service. No handle is made of dots only.
    if (handle.isEmpty() || handle.count(QLatin1Char('.')) == handle.size()) {
        emit handleExistCheckError(handle, JyxOAuth::Error::local(QStringLiteral("Handle is not valid.")));
        return;
    }
    QNetworkReply* reply = httpGet(QStringLiteral("handles/%1").arg(pathSegment(handle)), QUrlQuery());
    connect(reply, &QNetworkReply::finished, this, [this, reply, handle] {
        reply->deleteLater();
        // HTTP 404 is a proper answer here, telling that the service knows no such handle, so it
        // is taken out before the general error branch.
        if (reply->error() == QNetworkReply::ContentNotFoundError) {
            emit handleDoesNotExist(handle);
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            QjSyncLogger::log(QStringLiteral("Error: %1").arg(reply->errorString()));
            emit handleExistCheckError(handle, JyxOAuth::Error(reply));
            return;
        }
        // The answer counts when it names the very handle asked for, case included; anything else
        // ends as an error, not as a handle in use.
        HandleInfo const info = parseJsonHandleInfo(QJsonDocument::fromJson(reply->readAll()).object());
        if (info.handle == handle)
            emit handleExists(handle);
        else
            emit handleExistCheckError(
                handle, JyxOAuth::Error::local(QStringLiteral("Handle exists check returned unexpected handle.")));
    }, Qt::QueuedConnection);
}

QUuid Auth::getFilteredHandles(QString const& filter)
{
    // Returned to the caller and repeated in both result signals, so the answers of overlapping
    // searches can be told apart.
    QUuid const requestId = QUuid::createUuid();
    QUrlQuery query;
    // Encoded once here and kept as it is: a "+" or "&" reaches the service as %2B or %26.
    query.addQueryItem(QStringLiteral("filter"), QString::fromLatin1(QUrl::toPercentEncoding(filter)));
    QNetworkReply* reply = httpGet(QStringLiteral("handles"), query);
    connect(reply, &QNetworkReply::finished, this, [this, reply, requestId] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            JyxOAuth::Error const error(reply);
            QjSyncLogger::error(QStringLiteral("Can't get filtered handles - %1").arg(error.toString()));
            emit filteredHandlesFetchError(requestId, error);
            return;
        }
        QList<HandleInfo> handles;
        for (QJsonValue const element : QJsonDocument::fromJson(reply->readAll()).array())
            handles.append(parseJsonHandleInfo(element.toObject()));
        emit handleInfosDownloaded(handles, requestId);
    }, Qt::DirectConnection);
    return requestId;
}

void Auth::getAvatar(QString const& objectId, QString const& imageUrl)
{
    // All ways out of this method and of its finished handler end in avatarReady(), with a null
    // pixmap when there is no picture, so a caller has one signal to wait for.
    if (!m_session) {
        QjSyncLogger::error(QStringLiteral("Cannot get avatar without a valid authenticated session."));
        emit avatarReady(objectId, QPixmap());
        return;
    }
    if (imageUrl.isEmpty()) {
        emit avatarReady(objectId, QPixmap());
        return;
    }
    QUrl const url(imageUrl, QUrl::TolerantMode);
    if (url.scheme() != QLatin1String("https")) {
        QjSyncLogger::error(QStringLiteral("Error getting avatar image for object %1 - %2")
                                .arg(objectId, QStringLiteral("not an https address: %1").arg(withoutQuery(url))));
        emit avatarReady(objectId, QPixmap());
        return;
    }
    // The image does not go through the session, so the bearer token is not put on a request to
    // whatever host the address names. Trust, silence limit and cancelling, which the session
    // would provide, are added one by one.
    QNetworkRequest request(url);
    JyxOAuth::addTrust(request, m_configuration.login.trustedCas);
    QNetworkReply* reply = getNetwork()->getResending(request);
    JyxOAuth::limitSilence(reply, m_configuration.login.silenceTimeoutMs);
    connect(m_session, &JyxOAuth::cancellingCommunications, reply, &QNetworkReply::abort);
    // A picture larger than the limit is refused before it is held, let alone decoded.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // total is -1 while the length is unknown, so the bytes received are watched too. The
        // abort ends in the finished handler's error branch.
        if (received > MAX_AVATAR_BYTES || total > MAX_AVATAR_BYTES)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, objectId, url] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            JyxOAuth::Error error(reply);
            // The text may quote the full address, so its query is cut out before it reaches the
            // log.
            error.errorString = withoutQuery(url, error.errorString);
            QjSyncLogger::error(QStringLiteral("Error getting avatar image for object %1 - %2").arg(objectId, error.toString()));
            emit avatarReady(objectId, QPixmap());
            return;
        }
        // Asking for one byte more than the limit tells a picture of exactly 5242880 bytes, which
        // passes, from a longer one, without reading the rest.
        QByteArray const body = reply->read(MAX_AVATAR_BYTES + 1);
        if (body.size() > MAX_AVATAR_BYTES) {
            emit avatarReady(objectId, QPixmap());
            return;
        }
        QBuffer buffer;
        buffer.setData(body);
        buffer.open(QIODevice::ReadOnly);
        // Formats other than PNG and JPEG are not asked for, and MAX_AVATAR_SIDE is passed as the
        // limit. A null image becomes a null pixmap, the same answer as for the other failures.
        QImage const picture = BoundedImage::read(&buffer, BoundedImage::PNG | BoundedImage::JPEG, MAX_AVATAR_SIDE);
        emit avatarReady(objectId, QPixmap::fromImage(picture));
    }, Qt::QueuedConnection);
}

// Teams.

void Auth::getTeams(int page, int pageSize)
{
    if (!m_session) {
        emit teamsDownloadError(JyxOAuth::Error::local(QStringLiteral("Cannot get teams without an authenticated session.")));
        return;
    }
    // Each team is emitted as its page is read, before it is known whether the later pages
    // succeed; teamsDownloadComplete() or teamsDownloadError() then closes the listing.
    getPages(QStringLiteral("teams"), page, pageSize,
        [this](QJsonObject const& element) { emit teamDownloaded(parseJsonTeam(element)); },
        [this] { emit teamsDownloadComplete(); }, [this](JyxOAuth::Error const& error) { emit teamsDownloadError(error); });
}

void Auth::getTeamMembers(QString const& teamId, int page, int pageSize)
{
    if (!m_session) {
        emit teamMembersDownloadError(
            teamId, JyxOAuth::Error::local(QStringLiteral("Cannot get team members without an authenticated session.")));
        return;
    }
    getPages(QStringLiteral("teams/%1/members").arg(pathSegment(teamId)), page, pageSize,
        [this](QJsonObject const& element) { emit teamMemberDownloaded(parseJsonMember(element)); },
        [this, teamId] { emit teamMembersDownloadComplete(teamId); },
        [this, teamId](JyxOAuth::Error const& error) { emit teamMembersDownloadError(teamId, error); });
}

void Auth::addUserToTeam(QString const& userId, QString const& teamId)
{
    if (!m_session) {
        emit addUserToTeamError(userId, teamId,
            JyxOAuth::Error::local(QStringLiteral("Cannot add user to team without an authenticated session.")));
        return;
    }
    if (userId.isEmpty() || teamId.isEmpty()) {
        emit addUserToTeamError(userId, teamId, JyxOAuth::Error::local(QStringLiteral("Empty user or team id")));
        return;
    }
    QString const path = QStringLiteral("teams/%1/members/%2").arg(pathSegment(teamId), pathSegment(userId));
    QjSyncLogger::log(QStringLiteral("Calling PUT on %1").arg(path));
    // The path says all there is to say, so the body is empty and send() is called directly;
    // httpPut() takes a JSON document.
    QNetworkReply* reply = send("PUT", path, QByteArray(), nullptr);
    connect(reply, &QNetworkReply::finished, m_session, [this, reply, userId, teamId] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            emit addUserToTeamError(userId, teamId, JyxOAuth::Error(reply));
            return;
        }
        QByteArray body = reply->read(JyxOAuth::Error::MAX_LOGGED_BODY_BYTES);
        // At most 1024 bytes were read, for the log. The text is cut at its first zero byte: "ok",
        // a zero and "x" leave "ok"; indexOf() gives -1 when there is none, and the text stays
        // whole.
        body.truncate(body.indexOf('\0') < 0 ? body.size() : body.indexOf('\0'));
        QjSyncLogger::warning(QStringLiteral("Ignoring add user result: %1").arg(QString::fromUtf8(body)));
        emit userAddedToTeam(userId, teamId);
    }, Qt::QueuedConnection);
}

void Auth::joinTeam(QString const& teamId)
{
    emit teamJoinError(teamId, JyxOAuth::Error::local(QStringLiteral("Joining teams isn't implemented")));
}

void Auth::leaveTeam(QString const& teamId)
{
    emit teamLeaveError(teamId, JyxOAuth::Error::local(QStringLiteral("Leaving teams isn't implemented")));
}

// Track types.

void Auth::getTrackTypes()
{
    // Works without a session as well, through the plain branch of send(); hence no guard here,
    // and Auth as the context below.
    QNetworkReply* reply = httpGet(QStringLiteral("lookups/all"), QUrlQuery());
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            emit trackTypesDownloadError(JyxOAuth::Error(reply));
            return;
        }
        QJsonObject const lookups = QJsonDocument::fromJson(reply->readAll()).object();
        // A reply without the key, or one that is no JSON object, is an error. A present but empty
        // list is a valid answer and is reported as such.
        if (!lookups.contains(QLatin1String("trackTypes"))) {
            emit trackTypesDownloadError(JyxOAuth::Error::local(QStringLiteral("Couldn't find track types.")));
            return;
        }
        QList<TrackType> types;
        for (QJsonValue const element : lookups.value(QLatin1String("trackTypes")).toArray()) {
            TrackType const type = parseJsonTrackType(element.toObject());
            if (!type.deleted)
                types.append(type);
        }
        emit trackTypesDownloaded(types);
    }, Qt::QueuedConnection);
}

} // namespace Quorvane
