#include "cloud/client/QuorvaneAuth.h"

#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneJson.h"
#include "cloud/sync/QjSyncLogger.h"
#include "model/platform/JyxNetworkAccessManager.h"
#include "model/platform/ProgramIdentity.h"

#include <QDir>
#include <QFile>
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
    static Auth s_instance;
    return s_instance;
}

Auth::Auth(Configuration configuration, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
{
    qRegisterMetaType<JyxOAuth::Error>();
    qRegisterMetaType<SyncStateProcessor::Diff>();
    qRegisterMetaType<Session>();
    qRegisterMetaType<Layout>();
    for (QString const* root : {&m_configuration.development2Root, &m_configuration.stagingRoot,
             &m_configuration.productionRoot}) {
        if (!root->isEmpty() && !isHttpsRoot(*root))
            qWarning().noquote() << "Cloud API root not used: only https://host is allowed:" << *root;
    }
    createNewAuthenticatedSession();
}

Auth::~Auth()
{
    delete m_session;
}

QString Auth::getAPIRoot() const
{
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
    return QUrl(QStringLiteral("%1/api/%2").arg(root, path), QUrl::TolerantMode);
}

QString Auth::pathSegment(QString const& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

void Auth::createNewAuthenticatedSession()
{
    if (m_session) {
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
        if (m_session != session)
            return;
        m_idToken = id;
        m_refreshToken = refresh;
        emit authenticated(id, refresh);
    });
}

void Auth::setSilenceTimeout(int timeoutMs)
{
    m_configuration.login.silenceTimeoutMs = timeoutMs;
    if (m_session)
        m_session->setSilenceTimeout(timeoutMs);
}

void Auth::login(QString const& refreshToken)
{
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
        m_session->silence();
        m_session->deleteLater();
        m_session = nullptr;
    }
}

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
    JyxOAuth::addTrust(request, m_configuration.login.trustedCas);
    QNetworkReply* reply = nullptr;
    if (verb == "GET")
        reply = getNetwork()->get(request);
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
    query.addQueryItem(QStringLiteral("useEntityFiles"),
        clientState.object().contains(QLatin1String("entityfile")) ? QStringLiteral("true") : QStringLiteral("false"));
    QNetworkReply* reply = httpPost(QStringLiteral("synchro"), clientState, query);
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
        emit clientStateSendError(JyxOAuth::Error(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            QNetworkReply::UnknownContentError, QStringLiteral("The sync reply is not a JSON array."), body.left(1024)));
        return;
    }
    QjSyncLogger::log(QStringLiteral("Client state response received"));
    emit processingServerSyncStateResponse();

    QString const answerFile = QDir::current().absoluteFilePath(QStringLiteral("SyncStateResponse.json"));
    QThreadPool::globalInstance()->start([answerFile, body] { writeAnswerCopy(answerFile, body); });

    auto* processor = new SyncStateProcessor(document.array(), this);
    connect(processor, &SyncStateProcessor::processingComplete, this, [this, processor] {
        processor->deleteLater();
        emit clientStateResponseHandled();
    });
    connect(processor, &SyncStateProcessor::diffReady, this, &Auth::dispatchDiff);
    processor->run();
}

template <typename Record>
void Auth::emitDiff(SyncStateProcessor::Diff const& diff, DiffSignals<Record> const& signalsOfKind)
{
    if (!isValidObjectId(diff.id)) {
        QjSyncLogger::warning(QStringLiteral("Ignoring diff with an invalid id: %1").arg(diff.id));
        return;
    }
    switch (diff.op) {
    case SyncStateProcessor::DIFF_OP_ADD: emit(this->*signalsOfKind.add)(signalsOfKind.read(diff.entity)); break;
    case SyncStateProcessor::DIFF_OP_UPDATE: emit(this->*signalsOfKind.update)(signalsOfKind.read(diff.entity)); break;
    case SyncStateProcessor::DIFF_OP_DELETE: emit(this->*signalsOfKind.remove)(diff.id); break;
    case SyncStateProcessor::DIFF_OP_POST: emit(this->*signalsOfKind.post)(diff.id); break;
    case SyncStateProcessor::DIFF_OP_PATCH: emit(this->*signalsOfKind.patch)(diff.id); break;
    default: QjSyncLogger::warning(QStringLiteral("Unexpected diff op code")); break;
    }
}

void Auth::dispatchDiff(SyncStateProcessor::Diff const& diff)
{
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
    static DiffSignals<Session> const sessionSignals = {&parseJsonSession, &Auth::addSessionRequested,
        &Auth::updateSessionRequested, &Auth::deleteSessionRequested, &Auth::postSessionRequested,
        &Auth::patchSessionRequested};
    static DiffSignals<Layout> const layoutSignals = {&parseJsonLayout, &Auth::addLayoutRequested,
        &Auth::updateLayoutRequested, &Auth::deleteLayoutRequested, &Auth::postLayoutRequested,
        &Auth::patchLayoutRequested};
    switch (diff.type) {
    case SyncStateProcessor::OBJECT_TYPE_SESSION: emitDiff(diff, sessionSignals); break;
    case SyncStateProcessor::OBJECT_TYPE_LAYOUT: emitDiff(diff, layoutSignals); break;
    case SyncStateProcessor::OBJECT_TYPE_TEAM:
    case SyncStateProcessor::OBJECT_TYPE_TRACK:
    case SyncStateProcessor::OBJECT_TYPE_USER:
    case SyncStateProcessor::OBJECT_TYPE_VEHICLE:
    case SyncStateProcessor::OBJECT_TYPE_SHARE:
    case SyncStateProcessor::OBJECT_TYPE_ENTITY_FILE:
        // Known kinds without typed signals of their own: diffProcessed tells of them.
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
        QJsonDocument const document(createJsonSession(session, false));
        QjSyncLogger::log(QStringLiteral("POSTing to /api/sessions with: %1")
                              .arg(QString::fromUtf8(document.toJson(QJsonDocument::Indented))));
        reply = httpPost(QStringLiteral("sessions"), document, QUrlQuery());
    }
    QString const id = session.id;
    connect(reply, &QNetworkReply::finished, m_session, [this, reply, id] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            emit sessionUploadError(id, JyxOAuth::Error(reply));
            return;
        }
        emit sessionUploadFinished(parseJsonSession(QJsonDocument::fromJson(reply->readAll()).object()));
    }, Qt::QueuedConnection);
}

} // namespace Quorvane
