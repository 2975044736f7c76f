#pragma once
// QuorvaneSyncManager: decides when the cloud-backed store talks to the cloud service. One per
// process, made by JyxApplication::createSyncManager for the opened store.
//
// It logs the saved user in (refresh token, else the browser login once the service answers),
// publishes whether the service is reachable, fetches the profile before every sync cycle
// (insisting on a handle, keeping the saved user and the unit scheme in step with it and
// switching the store to that user), starts cycles and schedules the next attempt from their
// outcome, and re-emits the store's progress for the account widgets.
//
// One single-shot timer drives every attempt; each request restarts it with its own delay, so
// the last request before it fires decides when the attempt runs:
//   0 ms     new tokens, unit-scheme change, "Done" in the complete-profile box
//   1000 ms  start(), a login asked for, a user switch, a requeue after reason 5 or 12 or after a
//            request refused while a cycle ran
//   5000 ms  a local change of a signed-in store, a browser login already waiting
//   30000 ms after reasons 2 or 3
//   1 h      after any other finished cycle
// syncLater(delay, manualSync) restarts it with the caller's delay; a true manualSync makes the
// next cycle retry the sessions set aside after repeated upload failures.
//
// A build or environment without a cloud service (no API root) gets none of this: no attempt,
// no login and no request, whatever asks for one.
//
// Logins end in one of three ways. New tokens: syncing goes on. A refresh the identity provider
// refuses (400 or 401, or one that cannot be sent): nothing is retried, the saved token is
// dropped when the provider calls it invalid, and the manager waits for the user to log in again
// (isLoginNeeded, loginFailed). A refresh that failed on the way (network, time-out, the
// provider's own trouble): retried after growing delays. A browser
// login that failed (no callback port, the provider's error, abandoned until its time-out) is
// reported by loginFailed and never started again by the schedule: only login() does.
//
// Refresh tokens live in the secret store through JyxSettings::User; no token reaches a log line.
// GUI thread only.

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/client/RetryBackoff.h"
#include "cloud/sync/QjStore.h"
#include "settings/JyxSettings.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <functional>

class QuorvaneSyncManager : public QObject
{
    Q_OBJECT

public:
    enum ConnectionState : int {
        CONNECTION_UNKNOWN = 0,
        CONNECTION_CONNECTED = 1,
        CONNECTION_NOT_CONNECTED = 2,
    };
    Q_ENUM(ConnectionState)

    // The answer to the complete-profile box.
    enum class ProfileAnswer { Done, OpenBrowser, Cancel };

    static int constexpr START_DELAY_MS = 1000;
    static int constexpr LOCAL_CHANGE_DELAY_MS = 5000;
    static int constexpr RETRY_DELAY_MS = 30000;
    static int constexpr NEXT_SYNC_DELAY_MS = 3600000;
    // The longest wait between the retries of a refused token or of a cycle that must run again.
    static int constexpr MAX_RETRY_DELAY_MS = 15 * 60 * 1000;

    // The web site of the environments other than production (production's is
    // JyxSettings::getQuorvaneWebSite).
    static QString const DEVELOPMENT_WEB_SITE_ROOT;
    // The web site for the client's environment.
    static QString webSiteRoot();

    // Opens the store-recovery dialog after a user switch failed on a broken store (the id is
    // the user whose store failed). The program installs StoreBackupDialog's; none by default.
    using StoreRecovery = std::function<void(QString const& userId, QString const& message, QString const& detail)>;
    static void setStoreRecovery(StoreRecovery recovery);

    QuorvaneSyncManager(JyxReference<QjStore> const& store, QObject* parent = nullptr);
    ~QuorvaneSyncManager() override;

    // Syncs in 1 s when a profile was downloaded; otherwise nothing.
    void start();
    // With an id: switches the store to that user and syncs; else logs in with the saved most
    // recent user's refresh token (the browser login when there is none).
    void login(JyxSettings::User const& user);
    void logout();

    void enableSync();
    void disableSync();

    // Runs of the store set aside as unsyncable (dirty flag 3). Counted again only after the
    // store changed, a cycle started or ended, or the user changed: the sync button asks every
    // second.
    int getUnsyncableSessionCount() const;
    SyncResult getLastResult() const { return m_lastResult; }
    QSet<QjStore::SyncFailReason> getLastFailReasons() const { return m_lastFailReasons; }
    bool isSyncEnabled() const { return m_syncEnabled; }
    // The identity provider refused the saved login, or a browser login failed: attempts wait
    // for login().
    bool isLoginNeeded() const { return m_loginNeeded; }
    JyxReference<QjStore> getSyncStore() const { return m_store; }

    // The timer of the next attempt (tests read its interval) and the attempt it runs.
    QTimer const& syncTimer() const { return m_syncTimer; }
    // The whole login again after the service's host was not found.
    QTimer const& reloginTimer() const { return m_reloginTimer; }
    // The login with the saved token after the service refused the session's token (401): at
    // once the first time, then after growing delays until a cycle goes through.
    QTimer const& tokenRetryTimer() const { return m_tokenRetryTimer; }
    // What the timer runs (tests call it instead of waiting).
    void loginAgainAfterRefusedToken();
    void attemptSync();
    bool isManualSyncPending() const { return m_manualSync; }
    bool isSyncPending() const { return m_syncPending; }
    QUrl pendingLoginUrl() const { return m_pendingLoginUrl; }

signals:
    void loggingIn();
    void loggingOut();
    void loggedOut();
    void authenticated();
    void connectionStateChanged(QuorvaneSyncManager::ConnectionState newState);
    void stateChanged(QjStore::SyncState newState);
    void downloadingStateChanged(QjStore::SyncState newState, int remaining);
    void uploadingStateChanged(QjStore::SyncState newState, int remaining);
    void started();
    void complete(SyncResult result, QSet<QjStore::SyncFailReason> failReasons);
    // A login ended without tokens; the text says why, for the user.
    void loginFailed(QString const& message);

public slots:
    void syncLater(int delay, bool manualSync);
    void syncLater(int delay);
    void syncLater();
    void loginToCloud(QString refreshToken);
    void stopSyncing();
    QjStore::SyncState getState() const;
    int getDownloadsRemaining() const;
    int getUploadsRemaining() const;
    QjStore::SyncState getDownloadingState() const;
    QjStore::SyncState getUploadingState() const;
    ConnectionState getConnectionState() const { return m_connectionState; }

protected:
    // Shows the complete-profile box once; tests answer it.
    virtual ProfileAnswer askToCompleteProfile();

private slots:
    void handleAuthenticationErrorDuringLogin(JyxOAuth::Error error);
    void handleAuthorizationErrorDuringLogin(JyxOAuth::Error error);

private:
    enum class Login { None, Refresh, Browser };

    Quorvane::Auth& client() const;
    // Whether the client's environment has a service to talk to.
    bool hasService() const;
    // The login under way failed for good: no retry until login().
    void stopForLogin(QString const& message);
    void setConnectionState(ConnectionState state);
    void checkNetwork();
    void handleBrowserAuthRequired(QUrl const& url);
    void handleProfileReceived(Quorvane::User const& profile, QString const& refreshToken);
    void handleSyncingComplete(SyncResult result, QSet<QjStore::SyncFailReason> const& reasons);
    void tryToSwitchUsers(JyxSettings::User const& user, bool startSync);
    bool updateSavedUser(Quorvane::User const& profile, QString const& refreshToken);
    void uploadProfileToCloudAndBumpSync(Quorvane::User const& profile, QString const& refreshToken);
    // The saved most recent user refreshed from the profile, into the previous users; the store
    // gets the handle and a cycle starts.
    void bumpSavedUserAndSync(QString const& rowVersion, QString const& handle, QString const& refreshToken);
    void startCycle();
    void handleIncompleteProfile();
    void openProfileCheckPage();
    void setSyncFail(QjStore::SyncFailReason reason);
    void loginAgainAfterHostNotFound();
    // A rotated refresh token of the saved user's session is saved as soon as it arrives.
    void keepRotatedRefreshToken(QString const& refreshToken);

    JyxReference<QjStore> m_store;
    QUrl m_pendingLoginUrl;
    bool m_profileReceived = false;
    bool m_syncPending = false;
    bool m_syncEnabled = true;
    bool m_switchingUsers = false;
    bool m_manualSync = false;
    bool m_loginNeeded = false;
    Login m_login = Login::None;
    ConnectionState m_connectionState = CONNECTION_UNKNOWN;
    SyncResult m_lastResult = SYNC_RESULT_NONE;
    QSet<QjStore::SyncFailReason> m_lastFailReasons;
    QTimer m_syncTimer;
    QTimer m_reloginTimer;
    QTimer m_tokenRetryTimer;
    RetryBackoff m_tokenBackoff{0, START_DELAY_MS, MAX_RETRY_DELAY_MS};
    // Cycles that must run again at once (an object not processing, a row version changed).
    RetryBackoff m_rerunBackoff{START_DELAY_MS, 2 * START_DELAY_MS, MAX_RETRY_DELAY_MS};
    // Refreshes that failed on the way (not refused by the provider), until tokens come.
    RetryBackoff m_refreshBackoff{START_DELAY_MS, 2 * START_DELAY_MS, MAX_RETRY_DELAY_MS};
    // The refresh token of the login under way, for keepRotatedRefreshToken.
    QString m_loginRefreshToken;
    QMetaObject::Connection m_profileConnection;
    mutable int m_unsyncableCount = -1; // -1: to be counted
};
