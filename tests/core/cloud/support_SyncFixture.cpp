/*
 * Drives a store's sync cycle against a fake cloud through the shared Auth instance. SetUp()
 * points that instance at the fake before getting the store. cycle() then starts a sync, runs the
 * event loop until the store reports, and uses settled() to expose a second report.
 */
#include "support_SyncFixture.h"

#include "cloud/client/QuorvaneAuth.h"

#include <QSignalSpy>
#include <QtTest/QTest>

namespace pellwick::test {

void CloudStoreTest::SetUp()
{
    CloudFolderTest::SetUp();
    cloud = std::make_unique<FakeQuorvaneService>();
    Quorvane::Auth::instance().setConfiguration(cloud->configuration());
    Quorvane::Auth::instance().environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
    store = QjStore::getStore(QStringLiteral("u1"), QStringLiteral("h1"), nullptr);
}

void CloudStoreTest::TearDown()
{
    store = nullptr;
    // The Auth instance outlives the test, so it is logged out here, while the fake it was
    // configured for still exists.
    Quorvane::Auth::instance().logout();
    cloud.reset();
    CloudFolderTest::TearDown();
}

bool CloudStoreTest::logIn()
{
    cloud->acceptRefreshToken(QStringLiteral("saved-refresh-token"));
    QSignalSpy authenticated(&Quorvane::Auth::instance(), &Quorvane::Auth::authenticated);
    Quorvane::Auth::instance().login(QStringLiteral("saved-refresh-token"));
    return authenticated.wait(30000);
}

SyncResult CloudStoreTest::cycle()
{
    // Attached before sync() so that a report emitted during that call is counted too.
    QSignalSpy complete(store.data(), &QjStore::syncingComplete);
    if (!store->sync())
        return SYNC_RESULT_NONE;
    if (!QTest::qWaitFor([&] { return !complete.isEmpty(); }, 20000))
        return SYNC_RESULT_NONE;
    EXPECT_TRUE(settled(store.data())); // nothing late may follow
    EXPECT_EQ(complete.size(), 1);
    return complete.first().at(0).value<SyncResult>();
}

bool settled(QjStore const* store)
{
    auto const idle = [store] {
        JyxOAuth const* const session = Quorvane::Auth::instance().session();
        return (!store || !store->hasWorkInFlight()) && (!session || session->requestsInFlight() == 0);
    };
    if (!QTest::qWaitFor(idle, 20000))
        return false;
    // Handling posted events can start new work, so idleness is checked again after these rounds.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    return idle();
}

} // namespace pellwick::test
