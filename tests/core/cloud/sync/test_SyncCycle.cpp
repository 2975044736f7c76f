// The sync cycle of the cloud-backed store against the fake cloud: refusals, the order of the
// states, stops, and a cycle whose reply changes nothing.

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneJson.h"
#include "cloud/sync/QjStore.h"
#include "FakeQuorvaneService.h"
#include "model/entities/Run.h"
#include "store/engine/SqliteStore.h"
#include "support_CloudFixture.h"
#include "support_SyncFixture.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

using pellwick::test::CloudFolderTest;
using pellwick::test::FakeQuorvaneService;

// Runs whole sync cycles of a QjStore against a fake service and checks how each one ends. The
// fixture points the shared Quorvane::Auth client at a fresh fake; a test then logs in, opens a
// store, attaches signal spies and calls sync(). An accepted sync() finishes later, in the event
// loop, so tests wait for syncingComplete, which carries the result and the set of reasons. The
// service's side is scripted beforehand through syncAnswer or a fault, and the outcome is read
// from the runs' dirty flags and the fake's request log. Spies must exist before the call they
// observe.
class QjStoreSyncTest : public CloudFolderTest
{
protected:
    void SetUp() override
    {
        CloudFolderTest::SetUp();
        cloud = std::make_unique<FakeQuorvaneService>();
        // The client is shared by the whole process, so each test must point it at its own fake
        // before any login; the previous test's fake has been destroyed by then.
        client().setConfiguration(cloud->configuration());
        client().environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
    }

    void TearDown() override
    {
        // The order matters: the store goes first because it works through the client, then the
        // client logs out while the fake still exists, and the fake goes last. The base class
        // finishes after everything that was built on top of it.
        store = nullptr;
        client().logout();
        cloud.reset();
        CloudFolderTest::TearDown();
    }

    static Quorvane::Auth& client() { return Quorvane::Auth::instance(); }

    bool logIn()
    {
        // The fake has to know the token before login() presents it. The spy is also made first,
        // so the signal cannot slip by unseen. The result is false after 30 seconds without the
        // signal, or if the client ends up without an id token.
        cloud->acceptRefreshToken(QStringLiteral("saved-refresh-token"));
        QSignalSpy authenticated(&client(), &Quorvane::Auth::authenticated);
        client().login(QStringLiteral("saved-refresh-token"));
        return authenticated.wait(30000) && !client().idToken().isEmpty();
    }

    void openStore(QString const& userId = QStringLiteral("u1"), QString const& handle = QStringLiteral("h1"))
    {
        // Replaces whatever store the fixture held. The ids are passed on unchecked, which lets
        // the refusal test open a store with an empty user id or handle.
        store = QjStore::getStore(userId, handle, nullptr);
    }

    // Waits for the next syncingComplete; its (result, reasons).
    static bool waitForCompletion(QSignalSpy& spy, int count)
    {
        // The count is the total since the spy was made or last cleared, not the number still to
        // come. A test that has already seen one completion therefore passes 2 to wait for the
        // next. Events are processed meanwhile, and false means 10 seconds went by.
        return QTest::qWaitFor([&] { return spy.size() >= count; }, 10000);
    }

    static SyncResult resultAt(QSignalSpy const& spy, int index)
    {
        // The index must be below the spy's size, so callers first assert the size or a successful
        // wait.
        return spy.at(index).at(0).value<SyncResult>();
    }
    static QSet<QjStore::SyncFailReason> reasonsAt(QSignalSpy const& spy, int index)
    {
        return spy.at(index).at(1).value<QSet<QjStore::SyncFailReason>>();
    }

    // Declared before the store, so that if both are still set at destruction the store is
    // destroyed first.
    std::unique_ptr<FakeQuorvaneService> cloud;
    JyxReference<QjStore> store;
};

TEST_F(QjStoreSyncTest, RefusalsComeInOrderWithOneReasonEach)
{
    struct Case
    {
        bool loggedIn;
        QString userId;
        QString handle;
        // The one reason expected; the comparison is with a whole set, so an additional reason
        // would fail the row too.
        QjStore::SyncFailReason reason;
    };
    // Only the first failing check is reported: no token wins over an empty id and handle.
    Case const cases[] = {
        {false, QString(), QString(), QjStore::SYNC_FAIL_NOT_AUTHENTICATED},
        {true, QString(), QStringLiteral("h1"), QjStore::SYNC_FAIL_NO_USER_ID},
        {true, QStringLiteral("u1"), QString(), QjStore::SYNC_FAIL_NO_USER_HANDLE},
    };
    for (Case const& c : cases) {
        // Logging in happens once, at the second row, and lasts for the third. The row without a
        // login must therefore stay first: after logIn() nothing in this loop takes the token away
        // again.
        if (c.loggedIn && client().idToken().isEmpty()) {
            ASSERT_TRUE(logIn());
        }
        openStore(c.userId, c.handle);
        QSignalSpy complete(store.data(), &QjStore::syncingComplete);
        QSignalSpy states(store.data(), &QjStore::syncStateChanged);
        // A refusal is reported from within the call: sync() returns false and syncingComplete is
        // already in the spy, with no event loop run in between.
        EXPECT_FALSE(store->sync());
        ASSERT_EQ(complete.size(), 1) << c.reason;
        EXPECT_EQ(resultAt(complete, 0), SYNC_RESULT_FAILED);
        EXPECT_EQ(reasonsAt(complete, 0), QSet<QjStore::SyncFailReason>{c.reason});
        EXPECT_EQ(store->getSyncState(), QjStore::SYNC_STATE_IDLE);
        store = nullptr;
    }
}

TEST_F(QjStoreSyncTest, CycleWalksTheStatesAndABusyRefusalLeavesItRunning)
{
    ASSERT_TRUE(logIn());
    openStore();
    // A new run gives the cycle something to send, and its flag shows at the end whether the cycle
    // accepted it.
    store->newRun()->setName(QStringLiteral("first"));
    QSignalSpy complete(store.data(), &QjStore::syncingComplete);
    QSignalSpy states(store.data(), &QjStore::syncStateChanged);
    QSignalSpy started(store.data(), &QjStore::syncingStarted);

    ASSERT_TRUE(store->sync());
    EXPECT_EQ(started.size(), 1);
    EXPECT_TRUE(store->isSyncing());
    // The second call is refused while the first cycle runs. Its refusal takes index 0 of the spy,
    // so the running cycle's own completion is the second entry, at index 1.
    EXPECT_FALSE(store->sync());
    ASSERT_EQ(complete.size(), 1);
    EXPECT_EQ(reasonsAt(complete, 0), QSet<QjStore::SyncFailReason>{QjStore::SYNC_FAIL_ALREADY_SYNCING});

    ASSERT_TRUE(waitForCompletion(complete, 2));
    EXPECT_EQ(resultAt(complete, 1), SYNC_RESULT_SUCCESS);
    EXPECT_TRUE(reasonsAt(complete, 1).isEmpty());
    QList<int> seen;
    for (QList<QVariant> const& state : states) {
        // Only direct repeats are folded together: 1, 1, 2, 1 becomes 1, 2, 1. A state that is
        // entered again later still shows, which is how the refusal's return to idle stays visible
        // in the sequence.
        int const value = state.at(0).value<QjStore::SyncState>();
        if (seen.isEmpty() || seen.last() != value)
            seen.append(value);
    }
    // The start resets (1) before it gathers (2); the refusal shows idle for a moment (1) before
    // the cycle's next step sets its own state; sub-states do not emit syncStateChanged.
    EXPECT_EQ(seen, (QList<int>{1, 2, 1, 3, 4, 1}));
    EXPECT_EQ(store->getSyncState(), QjStore::SYNC_STATE_IDLE);
    EXPECT_EQ(store->getDownloadingState(), QjStore::SYNC_STATE_NONE);
    EXPECT_EQ(store->getUploadingState(), QjStore::SYNC_STATE_NONE);
    EXPECT_EQ(store->getRuns().first()->getDirtyFlag(), WithDirtyFlag::CLEAN);
    // One request in total: the refused call sent nothing of its own.
    EXPECT_EQ(cloud->apiRequests("POST", QStringLiteral("synchro")).size(), 1);

    // No late step reports a second time.
    ASSERT_TRUE(pellwick::test::settled(store.data()));
    EXPECT_EQ(complete.size(), 2);
}

TEST_F(QjStoreSyncTest, StopWhileGatheringReportsOnceAndIdleStopIsSilent)
{
    ASSERT_TRUE(logIn());
    openStore();
    // Enough runs that gathering does not finish within the single pass of the event loop below.
    // If it did, the assertion on the gathering state would end the test rather than let it stop
    // some later step.
    for (int i = 0; i < 120; ++i)
        store->newRun()->setName(QStringLiteral("run %1").arg(i));
    QSignalSpy complete(store.data(), &QjStore::syncingComplete);
    QSignalSpy stopping(store.data(), &QjStore::stoppingSyncing);

    // With no cycle running, a stop leaves only a log line. Neither signal may fire, or a listener
    // would see the end of a cycle that never began.
    store->stopSyncing();
    EXPECT_EQ(complete.size(), 0);
    EXPECT_EQ(stopping.size(), 0);
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("Not syncing.")));

    ASSERT_TRUE(store->sync());
    QTest::qWait(0);
    ASSERT_EQ(store->getSyncState(), QjStore::SYNC_STATE_GATHERING_DATA);
    store->stopSyncing();
    // The stop reports before stopSyncing() returns, so there is no wait here. Settling afterwards
    // gives the interrupted gathering its chance to report again or to send, and neither may
    // happen.
    ASSERT_EQ(complete.size(), 1);
    EXPECT_EQ(resultAt(complete, 0), SYNC_RESULT_STOPPED);
    EXPECT_EQ(reasonsAt(complete, 0), QSet<QjStore::SyncFailReason>{QjStore::SYNC_FAIL_STOPPED});
    EXPECT_EQ(stopping.size(), 1);
    ASSERT_TRUE(pellwick::test::settled(store.data()));
    EXPECT_EQ(complete.size(), 1);
    EXPECT_TRUE(cloud->apiRequests("POST", QStringLiteral("synchro")).isEmpty());
    EXPECT_EQ(store->getSyncState(), QjStore::SYNC_STATE_IDLE);
    EXPECT_FALSE(store->isSyncing());
}

} // namespace

namespace {

TEST_F(QjStoreSyncTest, UnsentClientStateFailsOnceAndTheNextCycleIsClean)
{
    ASSERT_TRUE(logIn());
    openStore();
    store->newRun()->setName(QStringLiteral("kept"));
    QSignalSpy complete(store.data(), &QjStore::syncingComplete);
    struct Case
    {
        FakeQuorvaneService::Fault fault;
        char const* what;
    };
    Case const cases[] = {
        {FakeQuorvaneService::Fault::ServerError, "503"},
        {FakeQuorvaneService::Fault::CutAnswer, "answer cut"},
        {FakeQuorvaneService::Fault::DamagedBody, "not an array"},
    };
    // A valid answer long enough to be cut short.
    cloud->syncAnswer = "[" + QByteArray(200, ' ') + "]";
    for (Case const& c : cases) {
        // Empties the spy so that a count of 1 means this row's cycle. All rows share one store
        // and one run, so each also shows that a failed cycle leaves the store able to start
        // another.
        complete.clear();
        cloud->setFault("POST", QStringLiteral("/api/synchro"), c.fault, 20);
        ASSERT_TRUE(store->sync()) << c.what;
        ASSERT_TRUE(waitForCompletion(complete, 1)) << c.what;
        EXPECT_EQ(resultAt(complete, 0), SYNC_RESULT_FAILED) << c.what;
        // The three faults end with the same reason, including those where the service did answer:
        // without a readable reply the client state does not count as sent.
        EXPECT_EQ(reasonsAt(complete, 0), QSet<QjStore::SyncFailReason>{QjStore::SYNC_FAIL_CLIENT_STATE_NOT_SENT});
        ASSERT_TRUE(pellwick::test::settled(store.data())) << c.what;
        EXPECT_EQ(complete.size(), 1) << c.what;
        // The run must not pass for synced, or its change would be left out of later cycles. Only
        // CLEAN is ruled out; which of the other flags it carries is left open.
        EXPECT_NE(store->getRuns().first()->getDirtyFlag(), WithDirtyFlag::CLEAN) << c.what;
        EXPECT_EQ(store->getRuns().first()->getName(), QStringLiteral("kept"));
    }
    // With the fault gone, the padded answer is a valid empty array. It changes nothing, and the
    // cycle succeeds and marks the run clean.
    cloud->setFault("POST", QStringLiteral("/api/synchro"), FakeQuorvaneService::Fault::None);
    complete.clear();
    ASSERT_TRUE(store->sync());
    ASSERT_TRUE(waitForCompletion(complete, 1));
    EXPECT_EQ(resultAt(complete, 0), SYNC_RESULT_SUCCESS);
    EXPECT_EQ(store->getRuns().first()->getDirtyFlag(), WithDirtyFlag::CLEAN);
}

TEST_F(QjStoreSyncTest, ConflictsKeepTheLocalObject)
{
    ASSERT_TRUE(logIn());
    struct Case
    {
        char const* what;
        QStringList ops;
        bool editMeanwhile;
        QString name; // the run's name afterwards
        WithDirtyFlag::DirtyFlag flag;
    };
    Case const cases[] = {
        {"update of a run edited during the cycle", {QStringLiteral("update")}, true, QStringLiteral("edited meanwhile"),
            WithDirtyFlag::MODIFIED},
        {"delete of a run edited during the cycle", {QStringLiteral("delete")}, true, QStringLiteral("edited meanwhile"),
            WithDirtyFlag::MODIFIED},
        {"add of a run that exists and was edited during the cycle", {QStringLiteral("add")}, true,
            QStringLiteral("edited meanwhile"), WithDirtyFlag::MODIFIED},
        // The first update is applied and marks the run clean; the second meets a clean run.
        {"two updates of one run", {QStringLiteral("update"), QStringLiteral("update")}, false,
            QStringLiteral("from the service"), WithDirtyFlag::CLEAN},
    };
    int user = 0;
    for (Case const& c : cases) {
        // Each row gets a user of its own, conflict1 to conflict4, so no run of an earlier row
        // takes part in its cycle.
        openStore(QStringLiteral("conflict%1").arg(++user));
        JyxReference<::Run> const run = store->newRun();
        run->setName(QStringLiteral("local"));
        // The id is fixed before the cycle so that the prepared reply can name this very run.
        QString const id = QjStore::getOrGenerateQjId(run.data());
        Quorvane::Session session;
        session.id = id;
        session.name = QStringLiteral("from the service");
        QJsonArray answer;
        for (QString const& op : c.ops) {
            QJsonObject diff{{QStringLiteral("op"), op}, {QStringLiteral("type"), QStringLiteral("session")}, {QStringLiteral("id"), id}};
            // A delete names only its object; update and add also carry the session, whose name
            // differs from the local one so that an applied diff can be told from a skipped one.
            if (op != QLatin1String("delete"))
                diff.insert(QStringLiteral("entity"), Quorvane::createJsonSession(session, false));
            answer.append(diff);
        }
        cloud->syncAnswer = QJsonDocument(answer).toJson();
        if (c.editMeanwhile) {
            // Edited once the client state is on its way.
            QObject::connect(store.data(), &QjStore::syncStateChanged, store.data(), [run](QjStore::SyncState state) {
                // The edit moves the run out of the processing state between sending and reply.
                // The diff then finds a run it may not overwrite, which is the reason reported
                // below.
                if (state == QjStore::SYNC_STATE_TALKING_TO_SERVER)
                    run->setName(QStringLiteral("edited meanwhile"));
            });
        }
        QSignalSpy complete(store.data(), &QjStore::syncingComplete);
        ASSERT_TRUE(store->sync()) << c.what;
        ASSERT_TRUE(waitForCompletion(complete, 1)) << c.what;
        // A skipped object does not fail the cycle: it runs to its end and reports object errors.
        // In the last row the name goes from "local" to "from the service" with the first update,
        // and the second update alone causes the error.
        EXPECT_EQ(resultAt(complete, 0), SYNC_RESULT_OBJECT_ERRORS) << c.what;
        EXPECT_EQ(reasonsAt(complete, 0), QSet<QjStore::SyncFailReason>{QjStore::SYNC_FAIL_OBJECT_NOT_PROCESSING}) << c.what;
        EXPECT_FALSE(run->isRemoved()) << c.what;
        EXPECT_EQ(run->getName(), c.name) << c.what;
        EXPECT_EQ(run->getDirtyFlag(), c.flag) << c.what;
        store = nullptr;
    }
}

// The rest of a reply walked when the cycle stops, or when the user changes, lands nowhere:
// not in the stopped cycle, and not in the next user's store.
TEST_F(QjStoreSyncTest, StopOrUserSwitchInTheMiddleOfTheReply)
{
    ASSERT_TRUE(logIn());
    openStore();
    // The second user holds a run that carries a cloud id of the reply, at processing.
    QString const otherId = Quorvane::generateObjectId();
    store->changeUserId(QStringLiteral("u2"), QStringLiteral("h2"));
    JyxReference<::Run> const other = store->newRun();
    QjStore::setQjId(other.data(), otherId);
    // Processing is the state in which a diff may be applied. A delete that leaked into this
    // user's store would thus really remove the run, instead of being turned away by its flag.
    other->setDirtyFlag(WithDirtyFlag::PROCESSING);
    store->changeUserId(QStringLiteral("u1"), QStringLiteral("h1"));

    // The switch has to be the second pass, as it leaves the store with u2; the final count of one
    // run relies on that.
    for (bool const switchUser : {false, true}) {
        QList<JyxReference<::Run>> runs;
        QJsonArray answer;
        for (int i = 0; i < 3; ++i) {
            runs.append(store->newRun());
            answer.append(QJsonObject{{QStringLiteral("op"), QStringLiteral("delete")}, {QStringLiteral("type"), QStringLiteral("session")},
                {QStringLiteral("id"), QjStore::getOrGenerateQjId(runs.last().data())}});
        }
        // The fourth delete aims at u2's run. In the switching pass it would come up when the
        // store already belongs to u2, so only abandoning the rest of the reply protects that run.
        answer.append(QJsonObject{{QStringLiteral("op"), QStringLiteral("delete")}, {QStringLiteral("type"), QStringLiteral("session")},
            {QStringLiteral("id"), otherId}});
        cloud->syncAnswer = QJsonDocument(answer).toJson();

        // Stopped from inside the walk, by a receiver of its first diff.
        QMetaObject::Connection const once = QObject::connect(&client(), &Quorvane::Auth::diffProcessed, store.data(),
            [this, switchUser] {
                if (switchUser)
                    store->changeUserId(QStringLiteral("u2"), QStringLiteral("h2"));
                else
                    store->stopSyncing();
            });
        QSignalSpy complete(store.data(), &QjStore::syncingComplete);
        ASSERT_TRUE(store->sync());
        ASSERT_TRUE(waitForCompletion(complete, 1));
        // The store outlives the pass, so the connection would too. Left in place, the first
        // pass's receiver would stop the second cycle before the user switch could.
        QObject::disconnect(once);
        EXPECT_EQ(resultAt(complete, 0), SYNC_RESULT_STOPPED);
        EXPECT_EQ(reasonsAt(complete, 0), QSet<QjStore::SyncFailReason>{QjStore::SYNC_FAIL_STOPPED});
        ASSERT_TRUE(pellwick::test::settled(store.data())) << switchUser;
        EXPECT_EQ(complete.size(), 1) << switchUser;
        for (JyxReference<::Run> const& run : runs) {
            // This holds for all three runs, including the one whose diff set off the stop: the
            // receiver runs before that delete takes effect.
            EXPECT_FALSE(run->isRemoved()) << switchUser;
            // No final pass after a stop: the next cycle marks them again.
            EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::PROCESSING) << switchUser;
        }
        EXPECT_FALSE(other->isRemoved()) << switchUser;
        EXPECT_EQ(store->getUserId(), switchUser ? QStringLiteral("u2") : QStringLiteral("u1"));
    }
    EXPECT_EQ(store->getRuns().size(), 1);
}

} // namespace

namespace {

// A store error while the client state is gathered fails the cycle once, with nothing sent; the
// next cycle goes through.
TEST_F(QjStoreSyncTest, AFailedGatheringFailsTheCycleOnce)
{
    ASSERT_TRUE(logIn());
    openStore();
    JyxReference<::Run> const run = store->newRun();
    run->setName(QStringLiteral("without a cloud id yet"));
    // The test needs the SQLite store underneath, since the failure is planted as a trigger in its
    // database.
    JyxReference<SqliteStore> const inner = store->getInnerStore().dynamicCast<SqliteStore>();
    ASSERT_TRUE(inner);
    // The builder cannot give the run its cloud id.
    inner->exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON runProperties WHEN NEW.key = 0 "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QSignalSpy complete(store.data(), &QjStore::syncingComplete);
    {
        pellwick::test::MessageCatcher messages; // the store reports the refused statement
        ASSERT_TRUE(store->sync());
        ASSERT_TRUE(waitForCompletion(complete, 1));
        // Settling inside the block keeps late messages within the catcher's lifetime.
        ASSERT_TRUE(pellwick::test::settled(store.data()));
    }
    ASSERT_EQ(complete.size(), 1);
    EXPECT_EQ(resultAt(complete, 0), SYNC_RESULT_FAILED);
    EXPECT_EQ(reasonsAt(complete, 0), QSet<QjStore::SyncFailReason>{QjStore::SYNC_FAIL_CLIENT_STATE_NOT_SENT});
    // The reason is the same as for a faulty reply; the empty request log is what shows that the
    // cycle failed before sending.
    EXPECT_TRUE(cloud->apiRequests("POST", QStringLiteral("synchro")).isEmpty());
    EXPECT_EQ(store->getSyncState(), QjStore::SYNC_STATE_IDLE);

    // A temporary trigger belongs to the connection that made it, so it is dropped through the
    // same inner store. The same run can then get its cloud id, and its clean flag at the end
    // shows that the failed attempt did not drop it from later cycles.
    inner->exec(QStringLiteral("DROP TRIGGER refuse"));
    complete.clear();
    ASSERT_TRUE(store->sync());
    ASSERT_TRUE(waitForCompletion(complete, 1));
    EXPECT_EQ(resultAt(complete, 0), SYNC_RESULT_SUCCESS);
    EXPECT_EQ(run->getDirtyFlag(), WithDirtyFlag::CLEAN);
}

} // namespace
