/*
 * Runs the cloud sync from one single-shot timer: an attempt tests the service, fetches and saves
 * the profile and starts the store's cycle, whose completion usually sets the timer again. Logins
 * go through the auth client and come back as signals; a success queues an attempt at once, while
 * failures wait on retry timers or set m_loginNeeded, which holds back automatic logins. Users are
 * changed in tryToSwitchUsers, which moves the store, the saved user and the shared state.
 * Restarting the timer replaces its wait, so requests made close together become one attempt.
 */
#include "cloud/QuorvaneSyncManager.h"

#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "cloud/sync/QjSyncLogger.h"
#include "model/entities/WithDirtyFlag.h"
#include "model/entities/WithProperties.h"
#include "model/foundation/Exception.h"

#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>

QString const QuorvaneSyncManager::DEVELOPMENT_WEB_SITE_ROOT = QStringLiteral("https://dev.pellwick.com");

namespace {

QuorvaneSyncManager::StoreRecovery& storeRecovery()
{
    static QuorvaneSyncManager::StoreRecovery recovery;
    return recovery;
}

// Connects a handler that runs once: the connection goes on its first call.
template <typename Sender, typename Signal, typename Handler>
void connectOnce(Sender* sender, Signal signal, QObject* context, Handler handler,
                 Qt::ConnectionType type = Qt::AutoConnection)
{
    // The handler needs its own connection, which exists only after connect returns, so both share
    // it through a pointer that is filled in afterwards. Disconnecting before the call keeps a
    // handler that raises the same signal from being entered again.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(sender, signal, context, [connection, handler](auto const&... arguments) {
        QObject::disconnect(*connection);
        handler(arguments...);
    }, type);
}

// What the user is told of a failed login: the provider's own words when it gave some.
QString loginErrorText(JyxOAuth::Error const& error)
{
    // Without an HTTP status there is no answer to quote. Otherwise the description is preferred,
    // then the error code, then the local text: status 400 with only "error": "invalid_grant"
    // gives "the identity provider answered 400 (invalid_grant)". A body that is not JSON parses
    // to an empty object and ends at the local text.
    if (error.httpStatus <= 0)
        return error.errorString;
    QJsonObject const answer = QJsonDocument::fromJson(error.body).object();
    QString said = answer.value(QStringLiteral("error_description")).toString();
    if (said.isEmpty())
        said = answer.value(QStringLiteral("error")).toString();
    if (said.isEmpty())
        said = error.errorString;
    return QuorvaneSyncManager::tr("the identity provider answered %1 (%2)").arg(error.httpStatus).arg(said);
}

} // namespace

void QuorvaneSyncManager::setStoreRecovery(StoreRecovery recovery)
{
    storeRecovery() = std::move(recovery);
}

QString QuorvaneSyncManager::webSiteRoot()
{
    if (Quorvane::Auth::instance().environment == Quorvane::Auth::ENVIRONMENT_PRODUCTION)
        return JyxSettings::getQuorvaneWebSite();
    return DEVELOPMENT_WEB_SITE_ROOT;
}

QuorvaneSyncManager::QuorvaneSyncManager(JyxReference<QjStore> const& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_syncEnabled(JyxSettings::isSyncEnabled())
{
    // Registered so that the state can also travel through queued connections, which need the type
    // by name.
    qRegisterMetaType<ConnectionState>("QuorvaneSyncManager::ConnectionState");
    Quorvane::Auth* auth = &client();

    // A finished request without an error proves the connection. An error changes nothing here,
    // and only the reachability tests report the connection as lost.
    connect(auth, &Quorvane::Auth::authNetworkRequestFinished, this, [this](int networkError) {
        if (networkError == 0)
            setConnectionState(CONNECTION_CONNECTED);
    });
    if (hasService())
        checkNetwork();
    connect(auth, &Quorvane::Auth::browserAuthRequired, this, &QuorvaneSyncManager::handleBrowserAuthRequired);
    connect(auth, &Quorvane::Auth::authenticationError, this,
            &QuorvaneSyncManager::handleAuthenticationErrorDuringLogin);
    connect(auth, &Quorvane::Auth::authorizationError, this, &QuorvaneSyncManager::handleAuthorizationErrorDuringLogin);
    // Runs inside logout's emit, so the switch to the guest, a user with an empty id, is tried
    // before logout clears the client's session and the saved login.
    connect(this, &QuorvaneSyncManager::loggingOut, this, [this] {
        QjSyncLogger::log(QStringLiteral("Logging out, trying to switch users to guest..."));
        tryToSwitchUsers(JyxSettings::User(), true);
    }, Qt::DirectConnection);
    connect(GlobalState::instance(), &GlobalState::unitSchemeChanged, this, [this] {
        if (!hasService())
            return;
        QjSyncLogger::log(QStringLiteral("Unit scheme changed. Syncing..."));
        // The attempt this queues carries the new scheme to the service: handleProfileReceived
        // uploads it when the saved profile is still current.
        m_syncTimer.start(0);
    });
    connect(auth, &Quorvane::Auth::authenticated, this, [this](QString const&, QString const& refreshToken) {
        // Done first, while the saved user still holds the token this login was made with; the
        // comparison inside depends on that. The zero delay further down then replaces the longer
        // wait that attemptSync set when it started the login.
        keepRotatedRefreshToken(refreshToken);
        m_login = Login::None;
        m_loginNeeded = false;
        m_refreshBackoff.reset();
        QjSyncLogger::log(QStringLiteral("User authenticated, queuing a sync..."));
        m_syncTimer.start(0);
        emit authenticated();
    });
    connect(auth, &Quorvane::Auth::profileFetchError, this, [](JyxOAuth::Error const& error) {
        QjSyncLogger::error(QStringLiteral("Unable to fetch profile: %1").arg(error.toString()));
    });
    connect(auth, &Quorvane::Auth::avatarReady, this, [](QString const& id, QPixmap const& picture) {
        JyxSettings::User user = JyxSettings::getMostRecentUser();
        // A picture can arrive after the user has changed, and it must not be saved with someone
        // else.
        if (user.id.isEmpty() || user.id != id)
            return;
        user.icon = picture;
        JyxSettings::setMostRecentUser(user);
    });

    m_syncTimer.setSingleShot(true);
    connect(&m_syncTimer, &QTimer::timeout, this, &QuorvaneSyncManager::attemptSync);
    m_reloginTimer.setSingleShot(true);
    m_reloginTimer.setInterval(RETRY_DELAY_MS);
    connect(&m_reloginTimer, &QTimer::timeout, this, &QuorvaneSyncManager::loginAgainAfterHostNotFound);
    m_tokenRetryTimer.setSingleShot(true);
    connect(&m_tokenRetryTimer, &QTimer::timeout, this, &QuorvaneSyncManager::loginAgainAfterRefusedToken);

    // The login handlers above work without a store; everything below listens to one.
    if (!m_store)
        return;
    QjStore* cloudStore = m_store.data();
    // These events can change how many runs are unsyncable, so the cached number is dropped and
    // counted again when next asked for.
    for (auto changed : {&QjStore::storeChanged, &QjStore::syncingStarted, &QjStore::stoppingSyncing})
        connect(cloudStore, changed, this, [this] { m_unsyncableCount = -1; });
    connect(cloudStore, &QjStore::storeChanged, this, [this] {
        // Each change restarts the delay, so a burst of edits leads to one sync after the last of
        // them. A store without a user id belongs to the guest and is not synced.
        if (m_store && !m_store->getUserId().isEmpty() && hasService())
            m_syncTimer.start(LOCAL_CHANGE_DELAY_MS);
    });
    connect(cloudStore, &QjStore::syncStateChanged, this, &QuorvaneSyncManager::stateChanged);
    connect(cloudStore, &QjStore::downloadingSyncStateChanged, this, &QuorvaneSyncManager::downloadingStateChanged);
    connect(cloudStore, &QjStore::uploadingSyncStateChanged, this, &QuorvaneSyncManager::uploadingStateChanged);
    connect(cloudStore, &QjStore::syncingComplete, this, &QuorvaneSyncManager::handleSyncingComplete);
    connect(cloudStore, &QjStore::syncingStarted, this, [this] {
        emit started();
        JyxUserSettings::setLastSyncResult(SYNC_RESULT_NONE);
    });
}

QuorvaneSyncManager::~QuorvaneSyncManager() = default;

Quorvane::Auth& QuorvaneSyncManager::client() const
{
    return Quorvane::Auth::instance();
}

bool QuorvaneSyncManager::hasService() const
{
    return !client().getAPIRoot().isEmpty();
}

void QuorvaneSyncManager::setConnectionState(ConnectionState state)
{
    // Listeners hear of changes only, so repeated tests with the same outcome stay silent.
    if (m_connectionState == state)
        return;
    m_connectionState = state;
    emit connectionStateChanged(state);
}

void QuorvaneSyncManager::start()
{
    // With no downloaded profile nobody is logged in, and starting the program must not begin a
    // login by itself.
    if (!hasService() || !JyxSettings::profileDownloaded())
        return;
    QjSyncLogger::log(QStringLiteral("Sync manager started, syncing in 1 second."));
    m_syncTimer.start(START_DELAY_MS);
}

void QuorvaneSyncManager::login(JyxSettings::User const& user)
{
    if (!hasService())
        return;
    // A login asked for by the user lifts the block on automatic logins and starts the retry
    // delays from the beginning.
    m_loginNeeded = false;
    m_tokenRetryTimer.stop();
    m_tokenBackoff.reset();
    m_refreshBackoff.reset();
    emit loggingIn();
    // A user with an id is switched to first, and the login then comes from the attempt which that
    // switch queues. A user without one logs in directly: a saved refresh token is tried, and an
    // empty token makes it a browser login.
    if (!user.id.isEmpty())
        tryToSwitchUsers(user, true);
    else
        loginToCloud(JyxSettings::getMostRecentUser().refreshToken);
}

void QuorvaneSyncManager::logout()
{
    m_tokenRetryTimer.stop();
    m_loginNeeded = false;
    // With no login recorded, an authorization error that still arrives for the old one is logged
    // and otherwise ignored.
    m_login = Login::None;
    emit loggingOut();
    client().logout();
    JyxSettings::logout();
    // Comes last, because the store recovery set up by tryToSwitchUsers waits for this signal and
    // must run after the logout's own steps.
    emit loggedOut();
}

void QuorvaneSyncManager::enableSync()
{
    QjSyncLogger::log(QStringLiteral("Enabling sync"));
    JyxSettings::setSyncEnabled(true);
    m_syncEnabled = true;
}

void QuorvaneSyncManager::disableSync()
{
    QjSyncLogger::log(QStringLiteral("Disabling sync"));
    JyxSettings::setSyncEnabled(false);
    // startCycle reads this flag too, so an attempt still waiting for the service does not start a
    // cycle after the pause.
    m_syncEnabled = false;
    if (m_store && m_store->isSyncing())
        m_store->stopSyncing();
}

int QuorvaneSyncManager::getUnsyncableSessionCount() const
{
    if (!m_store)
        return 0;
    // A negative number means not counted yet. The query runs only on the first call after the
    // cache was dropped.
    if (m_unsyncableCount < 0)
        m_unsyncableCount
            = m_store->getRunsWithProperty(WithProperties::DIRTY_FLAG, QVariant(int(WithDirtyFlag::UNSYNCABLE))).size();
    return m_unsyncableCount;
}

void QuorvaneSyncManager::syncLater(int delay, bool manualSync)
{
    if (!hasService())
        return;
    // Only ever set here, so an automatic request that restarts the timer does not take the manual
    // mark away. startCycle clears it when a cycle takes it over.
    if (manualSync)
        m_manualSync = true;
    m_syncTimer.start(delay);
}

void QuorvaneSyncManager::syncLater(int delay)
{
    syncLater(delay, false);
}

void QuorvaneSyncManager::syncLater()
{
    syncLater(START_DELAY_MS, false);
}

void QuorvaneSyncManager::loginToCloud(QString refreshToken)
{
    if (!hasService())
        return;
    // The kind of login and its token are recorded before the call, because the error handler and
    // keepRotatedRefreshToken read them to tell which login an answer belongs to.
    m_login = refreshToken.isEmpty() ? Login::Browser : Login::Refresh;
    m_loginRefreshToken = refreshToken;
    client().login(refreshToken);
}

void QuorvaneSyncManager::keepRotatedRefreshToken(QString const& refreshToken)
{
    // A provider that rotates refresh tokens has made the saved one useless: if the program
    // ended before the profile came back, the next start would find itself logged out.
    JyxSettings::User saved = JyxSettings::getMostRecentUser();
    // The new token is saved only while the saved user still holds the one this login was made
    // with. If the login used "old" and the settings hold "old", they get "new"; if they hold
    // another user's token by then, they are left alone.
    if (saved.id.isEmpty() || refreshToken.isEmpty() || m_loginRefreshToken.isEmpty()
        || saved.refreshToken != m_loginRefreshToken || refreshToken == saved.refreshToken)
        return;
    QjSyncLogger::log(QStringLiteral("Saving the rotated refresh token"));
    saved.refreshToken = refreshToken;
    JyxSettings::setMostRecentUser(saved);
    m_loginRefreshToken = refreshToken;
}

void QuorvaneSyncManager::stopSyncing()
{
    if (m_store)
        m_store->stopSyncing();
}

QjStore::SyncState QuorvaneSyncManager::getState() const
{
    // The pause is checked first, so it shows even when nobody is logged in.
    if (!m_syncEnabled)
        return QjStore::SYNC_STATE_PAUSED;
    if (!JyxSettings::profileDownloaded() || !m_store)
        return QjStore::SYNC_STATE_IDLE;
    return m_store->getSyncState();
}

int QuorvaneSyncManager::getDownloadsRemaining() const
{
    return m_store ? m_store->getDownloadsRemaining() : 0;
}

int QuorvaneSyncManager::getUploadsRemaining() const
{
    return m_store ? m_store->getUploadsRemaining() : 0;
}

QjStore::SyncState QuorvaneSyncManager::getDownloadingState() const
{
    return m_store ? m_store->getDownloadingState() : QjStore::SYNC_STATE_NONE;
}

QjStore::SyncState QuorvaneSyncManager::getUploadingState() const
{
    return m_store ? m_store->getUploadingState() : QjStore::SYNC_STATE_NONE;
}

void QuorvaneSyncManager::attemptSync()
{
    if (!hasService()) {
        m_syncTimer.stop();
        return;
    }
    if (!m_syncEnabled) {
        setSyncFail(QjStore::SYNC_FAIL_SYNCING_OFF);
        QjSyncLogger::warning(QStringLiteral("Cannot sync while sync is disabled"));
        return;
    }
    if (m_tokenRetryTimer.isActive()) {
        // The refused token's login comes first; its success queues an attempt.
        QjSyncLogger::log(QStringLiteral("Waiting for the login after a refused token before syncing."));
        return;
    }
    Quorvane::Auth& auth = client();
    // A token alone does not show that the service can be reached, so a test request comes first
    // and the profile is asked for only when it succeeds. A failed test ends the attempt without
    // setting the timer.
    if (!auth.idToken().isEmpty()) {
        QNetworkReply* reply = auth.test();
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError) {
                setConnectionState(CONNECTION_NOT_CONNECTED);
                return;
            }
            Quorvane::Auth& auth = client();
            // An earlier attempt may still wait for its profile. Dropping its connection keeps one
            // profileReady from being handled twice and starting two cycles.
            QObject::disconnect(m_profileConnection);
            m_profileConnection = connect(&auth, &Quorvane::Auth::profileReady, this,
                                          &QuorvaneSyncManager::handleProfileReceived);
            auth.getProfile(auth.refreshToken());
        });
        return;
    }

    setSyncFail(QjStore::SYNC_FAIL_NOT_AUTHENTICATED);
    QjSyncLogger::warning(QStringLiteral("Cannot sync while not authenticated"));
    JyxOAuth const* session = auth.session();
    // A listening callback server means that a browser login still waits for its answer. Another
    // login now would get in its way, so the attempt is only put off.
    if (session && session->callbackServer() && session->callbackServer()->isListening()) {
        QjSyncLogger::log(QStringLiteral(
            "Trying to log in while we're already logging in. Skipping login process and queuing a sync for 5 seconds..."));
        m_syncTimer.start(LOCAL_CHANGE_DELAY_MS);
        return;
    }
    if (m_loginNeeded) {
        QjSyncLogger::log(QStringLiteral("A new login is needed; not logging in until asked."));
        return;
    }
    QjSyncLogger::log(QStringLiteral("Attemping to login and then sync after 1 second."));
    QString const refreshToken = auth.refreshToken();
    // The session's own token comes first, as it may be newer than the saved one. If both are
    // empty, loginToCloud makes this a browser login.
    loginToCloud(!refreshToken.isEmpty() ? refreshToken : JyxSettings::getMostRecentUser().refreshToken);
    // A fallback wait: a successful login replaces it with an attempt at once, and stopForLogin
    // cancels it.
    m_syncTimer.start(START_DELAY_MS);
}

void QuorvaneSyncManager::handleProfileReceived(Quorvane::User const& profile, QString const& refreshToken)
{
    // The client may send profileReady again outside an attempt, so each attempt handles one
    // profile only.
    QObject::disconnect(m_profileConnection);
    m_profileReceived = true;
    QjSyncLogger::log(QStringLiteral("User profile ready"));
    if (profile.handle.isEmpty()) {
        qWarning("Incomplete profile, aborting sync...");
        handleIncompleteProfile();
        return;
    }
    JyxSettings::User const saved = JyxSettings::getMostRecentUser();
    UnitScheme const scheme = GlobalState::instance()->getUnitScheme();
    bool const knownScheme = scheme == UNIT_SCHEME_METRIC || scheme == UNIT_SCHEME_IMPERIAL;
    // An equal row version means that the service's profile has not changed since it was saved, so
    // a differing local unit scheme is the newer choice and goes up. With version 5 saved and 5
    // fetched, local metric replaces imperial on the service; with 6 fetched, the service's
    // imperial is taken over locally.
    if (!saved.id.isEmpty() && saved.id == profile.id && knownScheme && saved.rowVersion == profile.rowVersion) {
        uploadProfileToCloudAndBumpSync(profile, refreshToken);
        return;
    }
    if (updateSavedUser(profile, refreshToken))
        startCycle();
    else
        QjSyncLogger::error(QStringLiteral("Failed to update user, skipping sync."));
}

void QuorvaneSyncManager::startCycle()
{
    // Syncing may have been paused while the attempt waited for the service (the reachability
    // test, the profile, its upload): a paused manager starts no cycle. The attempt fails as one
    // begun while paused does; the manual request waits for the next attempt.
    if (!m_syncEnabled) {
        setSyncFail(QjStore::SYNC_FAIL_SYNCING_OFF);
        QjSyncLogger::warning(QStringLiteral("Cannot sync while sync is disabled"));
        return;
    }
    // Taken and cleared together, so one manual request marks one cycle and the automatic ones
    // after it are not treated as manual.
    bool const manual = m_manualSync;
    m_manualSync = false;
    if (m_store)
        m_store->sync(manual);
}

bool QuorvaneSyncManager::updateSavedUser(Quorvane::User const& profile, QString const& refreshToken)
{
    JyxSettings::User const saved = JyxSettings::getMostRecentUser();
    // The login belongs to someone other than the saved user. Both ids leave the list of earlier
    // users, so the account menu offers neither, and returning false keeps the caller from syncing
    // one user's store with the other's login.
    if (!saved.id.isEmpty() && saved.id != profile.id) {
        qWarning("Incorrect profile fetched");
        logout();
        QList<JyxSettings::User> previous = JyxSettings::getPreviousUsers();
        previous.erase(std::remove_if(previous.begin(), previous.end(),
                                      [&](JyxSettings::User const& user) {
                                          return user.id == saved.id || user.id == profile.id;
                                      }),
                       previous.end());
        JyxSettings::setPreviousUsers(previous);
        return false;
    }
    // Starting from the saved record keeps what the profile does not bring, such as the picture.
    JyxSettings::User record = saved;
    record.id = profile.id;
    record.name = profile.getUserName();
    record.handle = profile.handle;
    // An answer without a token must not wipe out the saved one.
    if (!refreshToken.isEmpty())
        record.refreshToken = refreshToken;
    record.lastLogin = QDateTime::currentDateTime();
    record.rowVersion = profile.rowVersion;
    // With no saved user this is a first login, and the store has to move from the guest to the
    // new user. The switch saves the record itself.
    if (!saved.id.isEmpty())
        JyxSettings::setMostRecentUser(record);
    else
        tryToSwitchUsers(record, true);
    // The profile's units after the switch: the switch resets the shared state, whose scheme
    // is then the new user's store's, and the profile's choice would be lost (and sent back up
    // as the local one at the next attempt).
    GlobalState* state = GlobalState::instance();
    if ((profile.unitMeasure == UNIT_SCHEME_METRIC || profile.unitMeasure == UNIT_SCHEME_IMPERIAL)
        && profile.unitMeasure != state->getUnitScheme())
        state->setUnitScheme(profile.unitMeasure);
    JyxSettings::addPreviousUser(record);
    // The id stays as it is; the call passes the profile's handle to the store.
    if (m_store)
        m_store->changeUserId(m_store->getUserId(), profile.handle);
    return true;
}

void QuorvaneSyncManager::bumpSavedUserAndSync(QString const& rowVersion, QString const& handle,
                                               QString const& refreshToken)
{
    JyxSettings::User saved = JyxSettings::getMostRecentUser();
    saved.refreshToken = refreshToken;
    saved.rowVersion = rowVersion;
    saved.lastLogin = QDateTime::currentDateTime();
    JyxSettings::addPreviousUser(saved);
    if (m_store)
        m_store->changeUserId(m_store->getUserId(), handle);
    startCycle();
}

void QuorvaneSyncManager::uploadProfileToCloudAndBumpSync(Quorvane::User const& profile, QString const& refreshToken)
{
    UnitScheme const scheme = GlobalState::instance()->getUnitScheme();
    // Only a known local scheme that differs is worth an upload; otherwise the fetched row version
    // is used directly. The copy changes nothing but the units.
    if ((scheme == UNIT_SCHEME_METRIC || scheme == UNIT_SCHEME_IMPERIAL) && scheme != profile.unitMeasure) {
        Quorvane::User changed = profile;
        changed.unitMeasure = scheme;
        // One outcome ends both handlers, so neither is left behind for a later upload.
        auto connections = std::make_shared<QList<QMetaObject::Connection>>();
        // Both handlers hold the same list through the shared pointer, so it can be filled after
        // they are made and either of them can disconnect both.
        auto finish = [connections] {
            for (QMetaObject::Connection const& connection : qAsConst(*connections))
                QObject::disconnect(connection);
        };
        Quorvane::Auth* auth = &client();
        connections->append(connect(auth, &Quorvane::Auth::profileUploadReady, this,
                                    [this, finish, refreshToken, profile](Quorvane::User const& uploaded) {
                                        finish();
                                        // The handle is not sent (not editable here): an answer
                                        // without one keeps the fetched handle.
                                        QString const handle = uploaded.handle.isEmpty() ? profile.handle
                                                                                         : uploaded.handle;
                                        bumpSavedUserAndSync(uploaded.rowVersion, handle, refreshToken);
                                    }));
        connections->append(connect(auth, &Quorvane::Auth::profileUploadError, this,
                                    [this, finish](JyxOAuth::Error const& error) {
                                        finish();
                                        QjSyncLogger::error(
                                            QStringLiteral("Error uploading the profile: %1").arg(error.toString()));
                                        // The upload is not essential to syncing, so the cycle
                                        // starts without it. The saved row version is left alone,
                                        // and a later attempt can try the upload again.
                                        startCycle();
                                    }));
        auth->updateProfile(changed);
        return;
    }
    bumpSavedUserAndSync(profile.rowVersion, profile.handle, refreshToken);
}

QuorvaneSyncManager::ProfileAnswer QuorvaneSyncManager::askToCompleteProfile()
{
    QMessageBox box(QMessageBox::Information, tr("Complete Profile"),
                    tr("You must complete your user profile before I can synchronize."));
    QPushButton* done = box.addButton(tr("Done"), QMessageBox::AcceptRole);
    QPushButton* browser = box.addButton(tr("Open Browser"), QMessageBox::HelpRole);
    QPushButton* cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(done);
    // Escape and closing the box count as Cancel, so the question cannot be left without an
    // answer.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == done)
        return ProfileAnswer::Done;
    if (box.clickedButton() == browser)
        return ProfileAnswer::OpenBrowser;
    return ProfileAnswer::Cancel;
}

void QuorvaneSyncManager::handleIncompleteProfile()
{
    if (!m_profileReceived)
        return;
    // Only Done and Cancel leave the loop. After Open Browser the question is asked again, and the
    // zero timer opens the page from the event loop of that next box, so the user can finish the
    // profile and then choose Done.
    for (;;) {
        switch (askToCompleteProfile()) {
        case ProfileAnswer::Done:
            // The new attempt fetches the profile again, so a handle that is still missing brings
            // the question back.
            m_syncTimer.start(0);
            return;
        case ProfileAnswer::OpenBrowser:
            QTimer::singleShot(0, this, &QuorvaneSyncManager::openProfileCheckPage);
            continue;
        case ProfileAnswer::Cancel:
            // Nothing is queued here: after Cancel the next attempt has to come from another
            // trigger, such as a local change or a sync from the menu.
            JyxUserSettings::setLastSyncResult(SYNC_RESULT_FAILED);
            m_lastResult = SYNC_RESULT_FAILED;
            m_lastFailReasons = {QjStore::SYNC_FAIL_PROFILE_INCOMPLETE};
            emit complete(m_lastResult, m_lastFailReasons);
            return;
        }
    }
}

void QuorvaneSyncManager::openProfileCheckPage()
{
    // The page logs in through the browser's own session with the identity provider: no token
    // goes into the address, which every local user can read on the browser's command line and
    // which the browser keeps in its history.
    QString const address = QStringLiteral("%1/profilecheck").arg(webSiteRoot());
    // The address may be built from a setting, so it is parsed strictly and has to be https with a
    // host before it is handed to the desktop.
    QUrl const url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        QjSyncLogger::error(QStringLiteral("The profile check page %1 is not an https address, not opening it").arg(address));
        return;
    }
    QjSyncLogger::warning(QStringLiteral("Missing user handle, launching profile check in browser at url %1").arg(address));
    QDesktopServices::openUrl(url);
}

void QuorvaneSyncManager::setSyncFail(QjStore::SyncFailReason reason)
{
    // The failure is kept in memory and announced, but the result stored in the user settings is
    // not touched, unlike at the end of a store cycle.
    m_lastResult = SYNC_RESULT_FAILED;
    m_lastFailReasons = {reason};
    emit complete(m_lastResult, m_lastFailReasons);
}

void QuorvaneSyncManager::handleSyncingComplete(SyncResult result, QSet<QjStore::SyncFailReason> const& reasons)
{
    m_unsyncableCount = -1;
    // Not the outcome of a cycle but a request made while one runs. It is only remembered, and the
    // end of the running cycle then queues another in one second.
    if (reasons.contains(QjStore::SYNC_FAIL_ALREADY_SYNCING)) {
        m_syncPending = true;
        return;
    }
    m_lastResult = result;
    m_lastFailReasons = reasons;
    // Stored before the signal: the sync button shows the age of the success it reports.
    JyxUserSettings::setLastSyncResult(result);
    if (result == SYNC_RESULT_SUCCESS || result == SYNC_RESULT_OBJECT_ERRORS)
        JyxUserSettings::setLastSuccessfulSyncTime(QDateTime::currentDateTime());
    emit complete(result, reasons);

    if (reasons.contains(QjStore::SYNC_FAIL_NO_USER_HANDLE)) {
        // Returns without setting the timer, so syncing waits for the user's answer in the box.
        handleIncompleteProfile();
        return;
    }
    // The service took the token: a later refusal starts its retries afresh.
    if (result == SYNC_RESULT_SUCCESS || result == SYNC_RESULT_OBJECT_ERRORS)
        m_tokenBackoff.reset();
    // Stays negative when no reason asks for an early retry, and the regular interval applies
    // then.
    int retryDelay = -1;
    bool const rerun = reasons.contains(QjStore::SYNC_FAIL_OBJECT_NOT_PROCESSING)
        || reasons.contains(QjStore::SYNC_FAIL_CHANGED_WHILE_SYNCING);
    // A cycle that ends without asking for a rerun breaks the series, so the next rerun begins
    // again at the shortest delay.
    if (!rerun)
        m_rerunBackoff.reset();
    if (reasons.contains(QjStore::SYNC_FAIL_NOT_AUTHENTICATED)) {
        // A login already waiting on its retry timer, or one that only the user may start, must
        // not be overtaken by another from here.
        if (!m_tokenRetryTimer.isActive() && !m_loginNeeded)
            loginToCloud(JyxSettings::getMostRecentUser().refreshToken);
        retryDelay = RETRY_DELAY_MS;
    } else if (reasons.contains(QjStore::SYNC_FAIL_NO_USER_ID)) {
        retryDelay = RETRY_DELAY_MS;
    } else if (rerun) {
        // A service that keeps naming what the client did not send would otherwise rerun the
        // whole cycle every second for ever.
        retryDelay = m_rerunBackoff.nextDelay();
        QjSyncLogger::log(
            QStringLiteral("Requeuing sync in %1 ms because of incorrect dirty flag or bad row version").arg(retryDelay));
    }
    // A pending request goes before any retry delay. Each of the three branches starts the timer,
    // which keeps the schedule going.
    if (m_syncPending) {
        QjSyncLogger::log(QStringLiteral("Requeuing sync in 1 second because of a pending sync."));
        m_syncTimer.start(START_DELAY_MS);
        m_syncPending = false;
    } else if (retryDelay >= 0) {
        m_syncTimer.start(retryDelay);
    } else {
        m_syncTimer.start(NEXT_SYNC_DELAY_MS);
    }
}

void QuorvaneSyncManager::checkNetwork()
{
    QNetworkReply* reply = client().test();
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        setConnectionState(reply->error() == QNetworkReply::NoError ? CONNECTION_CONNECTED : CONNECTION_NOT_CONNECTED);
    });
}

void QuorvaneSyncManager::handleBrowserAuthRequired(QUrl const& url)
{
    // One address at a time: while a test runs, further requests are dropped, so a single login
    // does not open several pages.
    if (!m_pendingLoginUrl.isEmpty() || !hasService())
        return;
    m_pendingLoginUrl = url;
    QNetworkReply* reply = client().test();
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        QUrl const url = m_pendingLoginUrl;
        // Cleared either way: a failed test must not block every later login of this run.
        m_pendingLoginUrl = QUrl();
        if (reply->error() != QNetworkReply::NoError) {
            QjSyncLogger::error(QStringLiteral("Qj Web API test failed, not opening browser."));
            return;
        }
        QDesktopServices::openUrl(url);
    });
}

void QuorvaneSyncManager::loginAgainAfterHostNotFound()
{
    // stopForLogin may have decided since the timer was started that only the user can log in
    // again.
    if (!hasService() || m_loginNeeded)
        return;
    emit loggingIn();
    JyxSettings::User const saved = JyxSettings::getMostRecentUser();
    // Switching to the saved user again keeps the same id, so the shared state is not reset; the
    // switch queues an attempt, which then logs in.
    if (!saved.id.isEmpty())
        tryToSwitchUsers(saved, true);
    else
        loginToCloud(saved.refreshToken);
}

void QuorvaneSyncManager::handleAuthenticationErrorDuringLogin(JyxOAuth::Error error)
{
    QjSyncLogger::error(QStringLiteral("Authentication error: %1").arg(error.toString()));
    // A name that cannot be resolved says nothing about the token, so the login is repeated after
    // a fixed delay and the token backoff is not advanced.
    if (error.networkError == QNetworkReply::HostNotFoundError) {
        m_reloginTimer.start();
        return;
    }
    if (JyxSettings::getMostRecentUser().refreshToken.isEmpty()) {
        QjSyncLogger::warning(QStringLiteral("We didn't have a refresh token...how did we get here?"));
        return;
    }
    // A cycle still running would go on sending requests with the refused login.
    stopSyncing();
    // Further refusals of the same token while its retry waits count once.
    if (m_tokenRetryTimer.isActive())
        return;
    int const delay = m_tokenBackoff.nextDelay();
    QjSyncLogger::log(QStringLiteral("We had a valid refresh token, trying to use it in %1 ms").arg(delay));
    m_tokenRetryTimer.start(delay);
}

void QuorvaneSyncManager::loginAgainAfterRefusedToken()
{
    m_tokenRetryTimer.stop();
    // Read before the client is logged out. Only the client's session is dropped, not the saved
    // user, so this is no logout as the rest of the program sees it.
    QString const savedToken = JyxSettings::getMostRecentUser().refreshToken;
    if (savedToken.isEmpty() || !hasService() || m_loginNeeded)
        return;
    client().logout(); // drops the refused tokens; the login below makes a new session
    loginToCloud(savedToken);
}

void QuorvaneSyncManager::handleAuthorizationErrorDuringLogin(JyxOAuth::Error error)
{
    QjSyncLogger::error(QStringLiteral("Authorization error in sync manager: %1").arg(error.toString()));
    // A token request cut off because a newer login replaced it: that one reports for itself.
    if (error.networkError == QNetworkReply::OperationCanceledError)
        return;
    // Taken and cleared at once, so a second error for the same login finds none and is ignored.
    Login const login = m_login;
    m_login = Login::None;
    if (login == Login::Browser) {
        // Never started again by the schedule: an abandoned login would open a page every time
        // its wait ran out.
        stopForLogin(tr("The log-in to the cloud did not complete: %1").arg(loginErrorText(error)));
        return;
    }
    if (login != Login::Refresh)
        return;
    // The provider answered no with its OAuth error (400, 401), or the request could not even be
    // made: the same request would get the same answer. Anything else may pass later.
    bool const refused = error.httpStatus < 0 || error.httpStatus == 400 || error.httpStatus == 401;
    if (!refused) {
        if (m_tokenRetryTimer.isActive())
            return;
        int const delay = m_refreshBackoff.nextDelay();
        QjSyncLogger::log(QStringLiteral("The refresh did not go through, trying again in %1 ms").arg(delay));
        m_tokenRetryTimer.start(delay);
        return;
    }
    // A token the provider calls invalid is of no use any more: the next login asked for goes to
    // the browser.
    QString const refusedToken = m_loginRefreshToken;
    bool const invalidToken = QJsonDocument::fromJson(error.body).object().value(QStringLiteral("error")).toString()
        == QLatin1String("invalid_grant");
    if (invalidToken && !refusedToken.isEmpty()) {
        JyxSettings::User saved = JyxSettings::getMostRecentUser();
        // The record is cleared only if it still holds the very token that was refused; one
        // replaced in the meantime may be good.
        if (!saved.id.isEmpty() && saved.refreshToken == refusedToken) {
            saved.refreshToken.clear();
            JyxSettings::setMostRecentUser(saved);
        }
        QList<JyxSettings::User> previous = JyxSettings::getPreviousUsers();
        bool changed = false;
        // The earlier users keep their own copies of the tokens, and choosing one from the menu
        // would otherwise send the refused token again.
        for (JyxSettings::User& user : previous) {
            if (user.refreshToken == refusedToken) {
                user.refreshToken.clear();
                changed = true;
            }
        }
        if (changed)
            JyxSettings::setPreviousUsers(previous);
    }
    m_loginRefreshToken.clear();
    stopForLogin(tr("The cloud service no longer accepts the saved log-in (%1). Log in again to sync.")
                     .arg(loginErrorText(error)));
}

void QuorvaneSyncManager::stopForLogin(QString const& message)
{
    // Set before the signals below, so that a slot asking isLoginNeeded gets the new answer. The
    // flag goes down again in login, in logout and on a successful authentication.
    m_loginNeeded = true;
    // All three timers stop, since each of them could lead to another login without the user.
    m_syncTimer.stop();
    m_tokenRetryTimer.stop();
    m_reloginTimer.stop();
    QjSyncLogger::warning(QStringLiteral("Not logging in again until asked: %1").arg(message));
    setSyncFail(QjStore::SYNC_FAIL_NOT_AUTHENTICATED);
    emit loginFailed(message);
}

void QuorvaneSyncManager::tryToSwitchUsers(JyxSettings::User const& user, bool startSync)
{
    // Read before the saved user is cleared, because the comparison below needs to know who was
    // there.
    QString const previousId = JyxSettings::getMostRecentUser().id;
    JyxSettings::clearMostRecentUser();
    QjSyncLogger::log(QStringLiteral("Trying to switch users from %1 to %2").arg(previousId, user.id));
    if (m_switchingUsers) {
        QjSyncLogger::warning(QStringLiteral("Switch failed, already switching users."));
        return;
    }
    if (!m_store)
        return;
    // Turns away a second switch asked for while this one is in changeUserId. Every way out below
    // has to lower it, or no later switch would go through.
    m_switchingUsers = true;
    m_unsyncableCount = -1;
    try {
        // The store moves first: if it throws, the new user has not been saved as the current one.
        m_store->changeUserId(user.id, user.handle);
        if (!user.id.isEmpty())
            JyxSettings::setMostRecentUser(user);
        // The shared state is reset only when the id really changes, so logging in again as the
        // same user keeps it.
        if (previousId != user.id)
            GlobalState::instance()->reset();
        if (!user.id.isEmpty() && startSync)
            m_syncTimer.start(START_DELAY_MS);
        m_switchingUsers = false;
    } catch (StoreCreationInProgressException const&) {
        m_switchingUsers = false;
        QjSyncLogger::log(QStringLiteral("Already creating another store, delaying user switch..."));
        // Copied because the caller's user may be gone when the timer fires.
        JyxSettings::User const copy = user;
        QTimer::singleShot(START_DELAY_MS, this, [this, copy] { tryToSwitchUsers(copy, true); });
    } catch (StoreClosedException const&) {
        m_switchingUsers = false;
        QjSyncLogger::error(QStringLiteral("Store is closed while trying to access it while switching users."));
        // Left to the event loop, because this function may itself be running inside logout
        // through the loggingOut signal.
        QTimer::singleShot(0, this, &QuorvaneSyncManager::logout);
    } catch (StoreException const& exception) {
        qCritical().noquote() << "Store exception while switching users:"
                              << exception.getMessage() + QStringLiteral(" - ") + exception.getDetail();
        m_switchingUsers = false;
        QTimer::singleShot(0, this, &QuorvaneSyncManager::logout);
        // The store that failed to open is the one of the user switched to: the recovery names,
        // backs up and renames that user's file.
        QString const failedId = user.id;
        QString const message = exception.getMessage();
        QString const detail = exception.getDetail();
        // The recovery waits for the end of the logout queued above, whose switch to the guest is
        // meant to take the store off the failed user's file. The values are copied because the
        // exception is gone by then, and the handler runs once so that later logouts do not repeat
        // the recovery.
        connectOnce(this, &QuorvaneSyncManager::loggedOut, this, [failedId, message, detail] {
            if (storeRecovery())
                storeRecovery()(failedId, message, detail);
        }, Qt::DirectConnection);
    }
}
