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
    Quorvane::Auth::instance().logout();
    cloud.reset();
    CloudFolderTest::TearDown();
}

bool CloudStoreTest::logIn()
{
    cloud->acceptRefreshToken(QStringLiteral("saved-refresh-token"));
    QSignalSpy authenticated(&Quorvane::Auth::instance(), &Quorvane::Auth::authenticated);
    Quorvane::Auth::instance().login(QStringLiteral("saved-refresh-token"));
    return authenticated.wait(5000);
}

SyncResult CloudStoreTest::cycle()
{
    QSignalSpy complete(store.data(), &QjStore::syncingComplete);
    if (!store->sync())
        return SYNC_RESULT_NONE;
    if (!QTest::qWaitFor([&] { return !complete.isEmpty(); }, 20000))
        return SYNC_RESULT_NONE;
    QTest::qWait(20); // nothing late may follow
    EXPECT_EQ(complete.size(), 1);
    return complete.first().at(0).value<SyncResult>();
}

} // namespace pellwick::test
