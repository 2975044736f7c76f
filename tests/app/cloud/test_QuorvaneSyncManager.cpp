// The sync manager: its schedule, what one attempt sends, the profile it insists on, logins and
// user switches, against the fake cloud. Timers are read, never waited for.

#include "support_AccountFixture.h"

#include "TestSupport.h"

#include "cloud/QuorvaneSyncManager.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "model/entities/Run.h"
#include "model/foundation/Exception.h"

#include <QSignalSpy>
#include <QtTest/QTest>

namespace {

using pellwick::test::AccountTest;
using pellwick::test::AnsweringSyncManager;
using pellwick::test::MessageCatcher;
using Reasons = QSet<QjStore::SyncFailReason>;

class SyncManagerTest : public AccountTest
{
protected:
    void openStore(QString const& userId = QString(), QString const& handle = QString())
    {
        store = QjStore::getStore(userId, handle, nullptr);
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
        {SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_OBJECT_NOT_PROCESSING}, 1000},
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
    ASSERT_TRUE(authenticated.wait(5000));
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
    EXPECT_TRUE(authenticated.wait(5000));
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
    ASSERT_TRUE(states.wait(5000));
    EXPECT_EQ(manager.getConnectionState(), QuorvaneSyncManager::CONNECTION_NOT_CONNECTED);
    EXPECT_EQ(requestsSince(mark), QList<QByteArray>{"/api/webappinfo/version"});
    EXPECT_TRUE(complete.isEmpty());
}

} // namespace
