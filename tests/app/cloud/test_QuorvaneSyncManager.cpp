// The sync manager: its schedule, what one attempt sends, the profile it insists on, logins and
// user switches, against the fake cloud. Timers are read, never waited for.

#include "support_AccountFixture.h"

#include "QStringPrinter.h"
#include "TestSupport.h"

#include "cloud/QuorvaneSyncManager.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "model/entities/Run.h"
#include "model/foundation/Exception.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest/QTest>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace quorvane_sync_manager_test {

namespace {

using pellwick::test::AccountTest;
using pellwick::test::AnsweringSyncManager;
using pellwick::test::LoopbackHttpsServer;
using pellwick::test::MessageCatcher;
using Reasons = QSet<QjStore::SyncFailReason>;

class SyncManagerTest : public AccountTest
{
protected:
    void openStore(QString const& userId = QString(), QString const& handle = QString())
    {
        store = QjStore::getStore(userId, handle, nullptr);
    }

    // The service refuses every token it hands out: 401 on the profile.
    void refuseEveryToken()
    {
        cloud->handleApi("GET", QStringLiteral("profile"), [](pellwick::test::FakeQuorvaneService::Request const&) {
            return pellwick::test::FakeQuorvaneService::Response{401, "{}"};
        });
    }

    static SyncResult resultAt(QSignalSpy const& spy, int index) { return spy.at(index).at(0).value<SyncResult>(); }
    static Reasons reasonsAt(QSignalSpy const& spy, int index) { return spy.at(index).at(1).value<Reasons>(); }
};

TEST_F(SyncManagerTest, EveryCauseRestartsTheOneTimerWithItsDelay)
{
    openStore(USER_ID, QStringLiteral("racer"));
    AnsweringSyncManager manager(store);
    QTimer const& timer = manager.syncTimer();

    // Two local edits 3 s apart: the second finds 2 s left of the first's delay and restarts the
    // full 5 s, so one attempt follows, 5 s after the second edit.
    store->newRun()->setName(QStringLiteral("first"));
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 5000);
    manager.syncLater(2000);
    store->newRun()->setName(QStringLiteral("second"));
    EXPECT_EQ(timer.interval(), 5000);
    EXPECT_GT(timer.remainingTime(), 4000);

    emit client().authenticated(QStringLiteral("id"), QStringLiteral("refresh"));
    EXPECT_EQ(timer.interval(), 0);
    manager.syncLater(2000);
    GlobalState::instance()->setUnitScheme(UNIT_SCHEME_IMPERIAL);
    EXPECT_EQ(timer.interval(), 0);

    struct Case
    {
        SyncResult result;
        Reasons reasons;
        int delay;
    };
    Case const cases[] = {
        {SYNC_RESULT_SUCCESS, {}, 3600000},
        {SYNC_RESULT_OBJECT_ERRORS, {}, 3600000},
        {SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_CHANGED_WHILE_SYNCING}, 1000},
        {SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_OBJECT_NOT_PROCESSING}, 2000}, // the second in a row
        {SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_NO_USER_ID}, 30000},
        {SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_CLIENT_STATE_NOT_SENT}, 3600000},
    };
    for (Case const& c : cases) {
        manager.syncLater(7);
        emit store->syncingComplete(c.result, c.reasons);
        EXPECT_EQ(timer.interval(), c.delay) << c.result << " " << c.reasons.values().value(0);
        EXPECT_EQ(manager.getLastResult(), c.result);
        EXPECT_EQ(JyxUserSettings::getLastSyncResult(), c.result);
    }

    // A request refused while a cycle runs only notes it; the running cycle's end then requeues
    // in 1 s whatever its result.
    manager.syncLater(7);
    emit store->syncingComplete(SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_ALREADY_SYNCING});
    EXPECT_EQ(timer.interval(), 7);
    EXPECT_EQ(manager.getLastResult(), SYNC_RESULT_FAILED);
    EXPECT_EQ(manager.getLastFailReasons(), Reasons{QjStore::SYNC_FAIL_CLIENT_STATE_NOT_SENT});
    EXPECT_TRUE(manager.isSyncPending());
    emit store->syncingComplete(SYNC_RESULT_SUCCESS, {});
    EXPECT_EQ(timer.interval(), 1000);
    EXPECT_FALSE(manager.isSyncPending());
}

TEST_F(SyncManagerTest, NotAuthenticatedAsksForALoginAndRetries)
{
    saveCurrentUser();
    openStore(USER_ID, QStringLiteral("racer"));
    AnsweringSyncManager manager(store);
    QSignalSpy complete(&manager, &QuorvaneSyncManager::complete);
    QSignalSpy authenticated(&client(), &Quorvane::Auth::authenticated);

    // A cycle refused for want of tokens: a login with the saved token at once, a retry in 30 s.
    emit store->syncingComplete(SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_NOT_AUTHENTICATED});
    EXPECT_EQ(manager.syncTimer().interval(), 30000);
    ASSERT_TRUE(authenticated.wait(30000));
    // New tokens queue an attempt at once.
    EXPECT_EQ(manager.syncTimer().interval(), 0);

    // An attempt without tokens fails with reason 2, logs in and retries in 1 s.
    client().logout();
    complete.clear();
    manager.attemptSync();
    ASSERT_EQ(complete.size(), 1);
    EXPECT_EQ(resultAt(complete, 0), SYNC_RESULT_FAILED);
    EXPECT_EQ(reasonsAt(complete, 0), Reasons{QjStore::SYNC_FAIL_NOT_AUTHENTICATED});
    EXPECT_EQ(manager.syncTimer().interval(), 1000);
    EXPECT_TRUE(authenticated.wait(30000));
}

TEST_F(SyncManagerTest, DisabledSyncingFailsEveryAttemptWithoutSendingAnything)
{
    openStore(USER_ID, QStringLiteral("racer"));
    ASSERT_TRUE(logIn());
    AnsweringSyncManager manager(store);
    manager.disableSync();
    EXPECT_FALSE(JyxSettings::isSyncEnabled());
    EXPECT_EQ(manager.getState(), QjStore::SYNC_STATE_PAUSED);
    QSignalSpy complete(&manager, &QuorvaneSyncManager::complete);
    ASSERT_TRUE(waitFor([&] { return manager.getConnectionState() != QuorvaneSyncManager::CONNECTION_UNKNOWN; }));
    int const mark = cloud->server().log().size();

    for (int i = 0; i < 2; ++i)
        manager.attemptSync();
    QCoreApplication::processEvents();
    ASSERT_EQ(complete.size(), 2);
    EXPECT_EQ(resultAt(complete, 1), SYNC_RESULT_FAILED);
    EXPECT_EQ(reasonsAt(complete, 1), Reasons{QjStore::SYNC_FAIL_SYNCING_OFF});
    EXPECT_FALSE(manager.syncTimer().isActive());
    EXPECT_TRUE(requestsSince(mark).isEmpty());

    manager.enableSync();
    EXPECT_TRUE(JyxSettings::isSyncEnabled());
    EXPECT_TRUE(manager.isSyncEnabled());
}

TEST_F(SyncManagerTest, SyncingPausedWhileAnAttemptWaitsForTheServiceStartsNoCycle)
{
    saveCurrentUser();
    openStore(USER_ID, QStringLiteral("racer"));
    ASSERT_TRUE(logIn());
    AnsweringSyncManager manager(store);
    ASSERT_TRUE(waitFor([&] { return manager.getConnectionState() == QuorvaneSyncManager::CONNECTION_CONNECTED; }));

    // Paused while the reachability test is out, or as the profile arrives (this handler runs
    // before the manager's, which the attempt connects later).
    for (bool const whenProfileArrives : {false, true}) {
        SCOPED_TRACE(whenProfileArrives ? "paused as the profile arrives" : "paused during the reachability test");
        manager.enableSync();
        QSignalSpy complete(&manager, &QuorvaneSyncManager::complete);
        QSignalSpy started(store.data(), &QjStore::syncingStarted);
        int const mark = cloud->server().log().size();
        QObject pausing;
        if (whenProfileArrives)
            QObject::connect(&client(), &Quorvane::Auth::profileReady, &pausing, [&] { manager.disableSync(); });

        manager.attemptSync();
        if (!whenProfileArrives)
            manager.disableSync();
        ASSERT_TRUE(waitFor([&] { return !complete.isEmpty(); })) << requestsSince(mark).join(' ').constData();
        EXPECT_EQ(resultAt(complete, 0), SYNC_RESULT_FAILED);
        EXPECT_EQ(reasonsAt(complete, 0), Reasons{QjStore::SYNC_FAIL_SYNCING_OFF});
        EXPECT_TRUE(started.isEmpty());
        EXPECT_FALSE(store->isSyncing());
        EXPECT_EQ(QString::fromLatin1(requestsSince(mark).join(' ')), QStringLiteral("/api/webappinfo/version /api/profile"));
    }
}

TEST_F(SyncManagerTest, AnAttemptWithNothingToDoSendsAtMostFourRequests)
{
    profile.insert(QStringLiteral("avatarUrl"), cloud->root() + QStringLiteral("/pictures/racer.png"));
    cloud->server().setResponse(QStringLiteral("/pictures/racer.png"), {404});
    saveCurrentUser();
    openStore(USER_ID, QStringLiteral("racer"));
    ASSERT_TRUE(logIn());
    AnsweringSyncManager manager(store);
    ASSERT_TRUE(waitFor([&] { return manager.getConnectionState() == QuorvaneSyncManager::CONNECTION_CONNECTED; }));
    QSignalSpy complete(&manager, &QuorvaneSyncManager::complete);
    QSignalSpy avatar(&client(), &Quorvane::Auth::avatarReady);
    int const mark = cloud->server().log().size();

    // A manual request: the cycle it starts retries the sessions set aside.
    manager.syncLater(60000, true);
    EXPECT_TRUE(manager.isManualSyncPending());
    manager.attemptSync();
    ASSERT_TRUE(waitFor([&] { return complete.size() == 1 && avatar.size() == 1; }))
        << complete.size() << " " << avatar.size() << " " << requestsSince(mark).join(' ').constData() << " "
        << (complete.isEmpty() ? -1 : reasonsAt(complete, 0).values().value(0));
    EXPECT_EQ(resultAt(complete, 0), SYNC_RESULT_SUCCESS);
    EXPECT_FALSE(manager.isManualSyncPending());
    QList<QByteArray> const paths = requestsSince(mark);
    EXPECT_EQ(paths, (QList<QByteArray>{"/api/webappinfo/version", "/api/profile", "/pictures/racer.png", "/api/synchro"}))
        << paths.size();
    EXPECT_EQ(manager.syncTimer().interval(), 3600000);
    EXPECT_EQ(manager.getConnectionState(), QuorvaneSyncManager::CONNECTION_CONNECTED);
}

TEST_F(SyncManagerTest, AnUnreachableServiceEndsTheAttemptSilently)
{
    saveCurrentUser();
    openStore(USER_ID, QStringLiteral("racer"));
    ASSERT_TRUE(logIn());
    AnsweringSyncManager manager(store);
    ASSERT_TRUE(waitFor([&] { return manager.getConnectionState() == QuorvaneSyncManager::CONNECTION_CONNECTED; }));
    cloud->server().setResponse(QStringLiteral("/api/webappinfo/version"), {503});
    QSignalSpy states(&manager, &QuorvaneSyncManager::connectionStateChanged);
    QSignalSpy complete(&manager, &QuorvaneSyncManager::complete);
    int const mark = cloud->server().log().size();

    manager.attemptSync();
    ASSERT_TRUE(states.wait(30000));
    EXPECT_EQ(manager.getConnectionState(), QuorvaneSyncManager::CONNECTION_NOT_CONNECTED);
    EXPECT_EQ(requestsSince(mark), QList<QByteArray>{"/api/webappinfo/version"});
    EXPECT_TRUE(complete.isEmpty());
}

} // namespace

namespace {

TEST_F(SyncManagerTest, AProfileWithoutHandleAsksToCompleteItOnceAProfileArrived)
{
    saveCurrentUser();
    openStore(USER_ID, QStringLiteral("racer"));
    ASSERT_TRUE(logIn());
    AnsweringSyncManager manager(store);
    QSignalSpy complete(&manager, &QuorvaneSyncManager::complete);

    // Reason 4 before any profile of this run: no box.
    emit store->syncingComplete(SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_NO_USER_HANDLE});
    EXPECT_EQ(manager.asked, 0);

    profile.insert(QStringLiteral("handle"), QString());
    int const mark = cloud->server().log().size();
    manager.answers = {QuorvaneSyncManager::ProfileAnswer::OpenBrowser, QuorvaneSyncManager::ProfileAnswer::Cancel};
    complete.clear();
    MessageCatcher catcher;
    manager.attemptSync();
    ASSERT_TRUE(waitFor([&] { return complete.size() == 1 && browser.opened.size() == 1; }));
    EXPECT_EQ(manager.asked, 2);
    EXPECT_EQ(resultAt(complete, 0), SYNC_RESULT_FAILED);
    EXPECT_EQ(reasonsAt(complete, 0), Reasons{QjStore::SYNC_FAIL_PROFILE_INCOMPLETE});
    EXPECT_EQ(JyxUserSettings::getLastSyncResult(), SYNC_RESULT_FAILED);
    EXPECT_FALSE(requestsSince(mark).contains("/api/synchro"));
    EXPECT_EQ(catcher.problems(), QStringList{"Incomplete profile, aborting sync..."});
    // The profile-check page logs in on its own: no token in its address.
    QUrl const page = browser.opened.first();
    EXPECT_EQ(page.toString(), JyxSettings::getQuorvaneWebSite() + QStringLiteral("/profilecheck"));
    EXPECT_FALSE(page.toString().contains(client().idToken()));
    QString const log = syncLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("launching profile check in browser at url ")
                             + JyxSettings::getQuorvaneWebSite() + QStringLiteral("/profilecheck\n")));
    EXPECT_FALSE(log.contains(client().idToken()));

    // "Done" asks for an attempt at once.
    manager.answers = {QuorvaneSyncManager::ProfileAnswer::Done};
    emit store->syncingComplete(SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_NO_USER_HANDLE});
    EXPECT_EQ(manager.asked, 3);
    EXPECT_EQ(manager.syncTimer().interval(), 0);
}

TEST_F(SyncManagerTest, TheProfileAndTheUnitSchemeFollowEachOther)
{
    // First login on this machine: the profile becomes the saved user (named by its handle when
    // it has no names), the store switches to it and its imperial units are taken over.
    openStore();
    ASSERT_TRUE(logIn());
    AnsweringSyncManager manager(store);
    profile.insert(QStringLiteral("firstName"), QString());
    profile.insert(QStringLiteral("lastName"), QString());
    profile.insert(QStringLiteral("unitMeasure"), QStringLiteral("i"));
    QSignalSpy complete(&manager, &QuorvaneSyncManager::complete);
    manager.attemptSync();
    ASSERT_TRUE(waitFor([&] { return complete.size() == 1; }));
    EXPECT_EQ(resultAt(complete, 0), SYNC_RESULT_SUCCESS);
    // The switch and the units each asked for another attempt.
    EXPECT_TRUE(manager.syncTimer().isActive());
    JyxSettings::User const saved = JyxSettings::getMostRecentUser();
    EXPECT_EQ(saved.id, USER_ID);
    EXPECT_EQ(saved.name, QStringLiteral("racer"));
    EXPECT_EQ(saved.handle, QStringLiteral("racer"));
    EXPECT_EQ(saved.rowVersion, QStringLiteral("rv1"));
    EXPECT_FALSE(saved.refreshToken.isEmpty());
    EXPECT_EQ(store->getUserId(), USER_ID);
    EXPECT_EQ(store->getUserHandle(), QStringLiteral("racer"));
    EXPECT_EQ(GlobalState::instance()->getUnitScheme(), UNIT_SCHEME_IMPERIAL);
    ASSERT_EQ(JyxSettings::getPreviousUsers().size(), 1);

    // The saved copy is current and the user chose metric here: the profile goes up with it.
    profile.insert(QStringLiteral("rowVersion"), QStringLiteral("rv1"));
    GlobalState::instance()->setUnitScheme(UNIT_SCHEME_METRIC);
    EXPECT_EQ(manager.syncTimer().interval(), 0);
    ASSERT_TRUE(waitFor([&] { return !store->isSyncing(); }));
    manager.syncLater(3600000); // the test runs the attempt itself
    int const mark = cloud->server().log().size();
    complete.clear();
    manager.attemptSync();
    ASSERT_TRUE(waitFor([&] { return complete.size() == 1; })) << requestsSince(mark).join(' ').constData();
    QList<pellwick::test::FakeQuorvaneService::Request> const uploads
        = cloud->apiRequests("PUT", QStringLiteral("profile/") + USER_ID);
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(uploads.first().body).object().value(QStringLiteral("unitMeasure")).toString(),
              QStringLiteral("m"));
    EXPECT_TRUE(requestsSince(mark).contains("/api/synchro"));
    EXPECT_EQ(JyxSettings::getPreviousUsers().first().rowVersion, QStringLiteral("rv-uploaded"));
}

// The service writes the signed-in user's profile only, and only over the version it holds.
TEST_F(SyncManagerTest, OnlyTheUsersOwnCurrentProfileIsWritten)
{
    ASSERT_TRUE(logIn());
    struct Case
    {
        QString id;
        QString rowVersion;
        int status; // 0: written
    };
    for (Case const& c : {Case{OTHER_ID, QStringLiteral("rv1"), 403}, Case{USER_ID, QStringLiteral("rv0"), 412},
                          Case{USER_ID, QStringLiteral("rv1"), 0}}) {
        Quorvane::User user;
        user.id = c.id;
        user.handle = QStringLiteral("racer");
        user.rowVersion = c.rowVersion;
        QSignalSpy ready(&client(), &Quorvane::Auth::profileUploadReady);
        QSignalSpy failed(&client(), &Quorvane::Auth::profileUploadError);
        client().updateProfile(user);
        ASSERT_TRUE(waitFor([&] { return !ready.isEmpty() || !failed.isEmpty(); })) << c.status;
        if (c.status == 0) {
            ASSERT_EQ(ready.size(), 1);
            EXPECT_EQ(ready.first().first().value<Quorvane::User>().rowVersion, QStringLiteral("rv-uploaded"));
        } else {
            ASSERT_EQ(failed.size(), 1);
            EXPECT_EQ(failed.first().first().value<JyxOAuth::Error>().httpStatus, c.status);
        }
    }
    EXPECT_EQ(profile.value(QStringLiteral("rowVersion")).toString(), QStringLiteral("rv-uploaded"));
}

// A profile upload the service refuses (not this user's to write, or written by another computer
// since the fetch) is logged; the saved copy keeps its version and the cycle runs all the same.
TEST_F(SyncManagerTest, ARefusedProfileUploadIsLoggedAndTheCycleStillRuns)
{
    saveCurrentUser();
    JyxSettings::addPreviousUser(JyxSettings::getMostRecentUser());
    openStore(USER_ID, QStringLiteral("racer"));
    ASSERT_TRUE(logIn());
    AnsweringSyncManager manager(store);
    GlobalState::instance()->setUnitScheme(UNIT_SCHEME_IMPERIAL); // the profile says metric: an upload
    manager.syncLater(3600000); // the test runs the attempts itself
    struct Case
    {
        char const* name;
        int status;
    };
    for (Case const& c : {Case{"not this user's", 403}, Case{"written since the fetch", 412}}) {
        SCOPED_TRACE(c.name);
        if (c.status == 403) {
            cloud->setFault("PUT", QStringLiteral("/api/profile/*"), pellwick::test::FakeQuorvaneService::Fault::ServerError, 403);
        } else {
            cloud->setFault("PUT", QStringLiteral("/api/profile/*"), pellwick::test::FakeQuorvaneService::Fault::None);
            // Another computer writes the profile just after this one fetched it.
            cloud->handleApi("GET", QStringLiteral("profile"), [this](LoopbackHttpsServer::Request const&) {
                QJsonObject const fetched = profile;
                profile.insert(QStringLiteral("rowVersion"), QStringLiteral("rv2"));
                return LoopbackHttpsServer::Response{200, QJsonDocument(fetched).toJson(QJsonDocument::Compact)};
            });
        }
        ASSERT_TRUE(waitFor([&] { return !store->isSyncing(); }));
        int const logMark = syncLogText().size();
        int const mark = cloud->server().log().size();
        QSignalSpy complete(&manager, &QuorvaneSyncManager::complete);
        manager.attemptSync();
        ASSERT_TRUE(waitFor([&] { return complete.size() == 1; })) << requestsSince(mark).join(' ').constData();
        EXPECT_EQ(resultAt(complete, 0), SYNC_RESULT_SUCCESS);
        QList<QByteArray> const paths = requestsSince(mark);
        int const upload = paths.indexOf(QByteArray("/api/profile/") + USER_ID.toUtf8());
        ASSERT_GE(upload, 0) << paths.join(' ').constData();
        EXPECT_EQ(cloud->server().log().at(mark + upload).method, "PUT");
        EXPECT_GT(paths.indexOf("/api/synchro"), upload) << paths.join(' ').constData();
        EXPECT_TRUE(syncLogText().mid(logMark).contains(QStringLiteral("Error uploading the profile: ")));
        EXPECT_EQ(JyxSettings::getPreviousUsers().first().rowVersion, QStringLiteral("rv1"));
        EXPECT_EQ(profile.value(QStringLiteral("unitMeasure")).toString(), QStringLiteral("m")) << "nothing written";
    }
}

TEST_F(SyncManagerTest, AProfileOfAnotherUserLogsOut)
{
    saveCurrentUser();
    openStore(USER_ID, QStringLiteral("racer"));
    JyxSettings::addPreviousUser(JyxSettings::getMostRecentUser());
    ASSERT_TRUE(logIn());
    AnsweringSyncManager manager(store);
    profile.insert(QStringLiteral("id"), OTHER_ID);
    QSignalSpy loggedOut(&manager, &QuorvaneSyncManager::loggedOut);
    MessageCatcher catcher;
    manager.attemptSync();
    ASSERT_TRUE(loggedOut.wait(30000));
    EXPECT_EQ(catcher.problems(), QStringList{"Incorrect profile fetched"});
    EXPECT_FALSE(JyxSettings::profileDownloaded());
    EXPECT_TRUE(JyxSettings::getPreviousUsers().isEmpty());
    EXPECT_TRUE(store->getUserId().isEmpty());
    EXPECT_TRUE(client().idToken().isEmpty());
}

TEST_F(SyncManagerTest, ARefusedTokenLogsInAgainWithTheSavedOne)
{
    saveCurrentUser();
    openStore(USER_ID, QStringLiteral("racer"));
    ASSERT_TRUE(logIn());
    AnsweringSyncManager manager(store);
    refuseEveryToken();
    QString const refused = client().idToken();
    QSignalSpy authenticated(&client(), &Quorvane::Auth::authenticated);
    int const mark = cloud->server().log().size();
    manager.attemptSync();
    ASSERT_TRUE(authenticated.wait(30000));
    EXPECT_NE(client().idToken(), refused);
    QList<QByteArray> const paths = requestsSince(mark);
    int const token = paths.indexOf("/oauth/token");
    ASSERT_GE(token, 0) << paths.join(' ').constData();
    EXPECT_EQ(pellwick::test::FakeQuorvaneService::formFields(cloud->server().log().at(mark + token).body)
                  .value(QStringLiteral("refresh_token")),
              REFRESH_TOKEN) << paths.join(' ').constData();
    EXPECT_FALSE(manager.reloginTimer().isActive());

    // Host not found: the whole login again after 30 s, nothing now.
    JyxOAuth::Error hostNotFound;
    hostNotFound.networkError = QNetworkReply::HostNotFoundError;
    authenticated.clear();
    emit client().authenticationError(hostNotFound);
    EXPECT_TRUE(manager.reloginTimer().isActive());
    EXPECT_EQ(manager.reloginTimer().interval(), 30000);
}

// A service that refuses every token it hands out, or keeps naming objects the client did not
// send, is asked again after growing delays, not in a tight loop; a cycle that goes through
// starts the delays afresh.
TEST_F(SyncManagerTest, RefusedTokensAndRerunsAreRetriedWithGrowingDelays)
{
    saveCurrentUser();
    openStore(USER_ID, QStringLiteral("racer"));
    ASSERT_TRUE(logIn());
    AnsweringSyncManager manager(store);
    refuseEveryToken();
    auto tokenRequests = [&] {
        int count = 0;
        for (QUrl const& url : cloud->server().requests())
            count += url.path() == QLatin1String("/oauth/token") ? 1 : 0;
        return count;
    };
    QTimer const& retry = manager.tokenRetryTimer();
    int const before = tokenRequests();
    manager.attemptSync();
    // The first refusal logs in again at once; each later one waits twice as long as the last.
    QList<int> delays;
    for (int i = 0; i < 4; ++i) {
        int const last = delays.isEmpty() ? 0 : delays.last();
        ASSERT_TRUE(waitFor([&] { return retry.isActive() && retry.interval() > last; })) << i;
        delays.append(retry.interval());
        EXPECT_EQ(tokenRequests() - before, i + 1) << i;
        manager.loginAgainAfterRefusedToken();
    }
    EXPECT_EQ(delays, (QList<int>{1000, 2000, 4000, 8000}));

    // A cycle that went through: the next refusal is retried at once again.
    ASSERT_TRUE(waitFor([&] { return retry.isActive(); }));
    manager.loginAgainAfterRefusedToken();
    emit store->syncingComplete(SYNC_RESULT_SUCCESS, {});
    JyxOAuth::Error refused(401, QNetworkReply::AuthenticationRequiredError, QStringLiteral("refused"));
    emit client().authenticationError(refused);
    EXPECT_TRUE(retry.isActive());
    EXPECT_EQ(retry.interval(), 0);
    manager.logout();
    EXPECT_FALSE(retry.isActive());

    // Cycles that must run again.
    QList<int> reruns;
    for (int i = 0; i < 12; ++i) {
        emit store->syncingComplete(SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_OBJECT_NOT_PROCESSING});
        reruns.append(manager.syncTimer().interval());
    }
    EXPECT_EQ(reruns.mid(0, 4), (QList<int>{1000, 2000, 4000, 8000}));
    EXPECT_EQ(reruns.last(), QuorvaneSyncManager::MAX_RETRY_DELAY_MS);
    emit store->syncingComplete(SYNC_RESULT_SUCCESS, {});
    emit store->syncingComplete(SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_CHANGED_WHILE_SYNCING});
    EXPECT_EQ(manager.syncTimer().interval(), 1000);
}

// A provider that rotates refresh tokens: the new one is saved as soon as the login brings it,
// before the profile has come back.
TEST_F(SyncManagerTest, ARotatedRefreshTokenIsSavedAtOnce)
{
    saveCurrentUser();
    openStore(USER_ID, QStringLiteral("racer"));
    cloud->rotateRefreshTokens = true;
    cloud->handleApi("GET", QStringLiteral("profile"), [](pellwick::test::FakeQuorvaneService::Request const&) {
        return pellwick::test::FakeQuorvaneService::Response::faulty(pellwick::test::LoopbackHttpsServer::Response::Fault::Hold);
    });
    AnsweringSyncManager manager(store);
    QSignalSpy authenticated(&client(), &Quorvane::Auth::authenticated);
    manager.loginToCloud(REFRESH_TOKEN);
    ASSERT_TRUE(authenticated.wait(30000));
    QString const rotated = client().refreshToken();
    ASSERT_NE(rotated, REFRESH_TOKEN);
    EXPECT_EQ(JyxSettings::getMostRecentUser().refreshToken, rotated);
    EXPECT_EQ(JyxSettings::getMostRecentUser().id, USER_ID);
}

TEST_F(SyncManagerTest, OneBrowserLoginAtATimeAndAFailedTestFreesTheNext)
{
    openStore();
    AnsweringSyncManager manager(store);
    QUrl const first(cloud->root() + QStringLiteral("/authorize?state=1"));
    QUrl const second(cloud->root() + QStringLiteral("/authorize?state=2"));

    emit client().browserAuthRequired(first);
    emit client().browserAuthRequired(second);
    EXPECT_EQ(manager.pendingLoginUrl(), first);
    ASSERT_TRUE(waitFor([&] { return !browser.opened.isEmpty(); }));
    EXPECT_EQ(browser.opened, QList<QUrl>{first});
    EXPECT_TRUE(manager.pendingLoginUrl().isEmpty());

    // The service does not answer: nothing opens, and the next login is not blocked.
    cloud->server().setResponse(QStringLiteral("/api/webappinfo/version"), {503});
    emit client().browserAuthRequired(second);
    ASSERT_TRUE(waitFor([&] { return manager.pendingLoginUrl().isEmpty(); }));
    cloud->server().setResponse(QStringLiteral("/api/webappinfo/version"), {200, "{}"});
    emit client().browserAuthRequired(second);
    ASSERT_TRUE(waitFor([&] { return browser.opened.size() == 2; }));
    EXPECT_EQ(browser.opened.last(), second);
}

// A store whose file for one user cannot be opened.
class BrokenUserStore : public QjStore
{
public:
    BrokenUserStore(QString brokenUserId)
        : QjStore(QString(), nullptr, QString())
        , m_broken(std::move(brokenUserId))
    {
    }

protected:
    JyxReference<Store> openStoreFile(QString const& fileName, QProgressDialog* progress, bool signedIn) override
    {
        if (fileName.contains(m_broken))
            throw StoreException(QStringLiteral("The store is damaged."), QStringLiteral("page 7"));
        return QjStore::openStoreFile(fileName, progress, signedIn);
    }

private:
    QString m_broken;
};

TEST_F(SyncManagerTest, ABrokenStoreOnASwitchOffersRecoveryOfThatUsersStore)
{
    struct Recovery
    {
        QString userId, message, detail;
    };
    QList<Recovery> recoveries;
    QuorvaneSyncManager::setStoreRecovery([&](QString const& id, QString const& message, QString const& detail) {
        recoveries.append({id, message, detail});
    });
    store = JyxReference<QjStore>(new BrokenUserStore(OTHER_ID));
    AnsweringSyncManager manager(store);
    JyxSettings::User other;
    other.id = OTHER_ID;
    other.handle = QStringLiteral("other");
    QSignalSpy loggedOut(&manager, &QuorvaneSyncManager::loggedOut);
    {
        MessageCatcher catcher;
        manager.login(other);
        ASSERT_TRUE(loggedOut.wait(30000));
        EXPECT_EQ(catcher.problems(), QStringList{"Store exception while switching users: The store is damaged. - page 7"});
    }
    QuorvaneSyncManager::setStoreRecovery(nullptr);
    ASSERT_EQ(recoveries.size(), 1);
    EXPECT_EQ(recoveries.first().userId, OTHER_ID);
    EXPECT_EQ(recoveries.first().message, QStringLiteral("The store is damaged."));
    EXPECT_EQ(recoveries.first().detail, QStringLiteral("page 7"));
    EXPECT_TRUE(store->getUserId().isEmpty());
    EXPECT_FALSE(manager.syncTimer().isActive());
}

} // namespace

} // namespace quorvane_sync_manager_test
