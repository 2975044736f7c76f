// Start-up and the cloud: the environment names the store files, the sync manager is made for the
// opened store, and the saved user logs in again at every start.

#include "support_StartupFixture.h"

#include "application/JyxApplication.h"
#include "cloud/QuorvaneSyncManager.h"
#include "settings/JyxSettings.h"
#include "state/StatePrompts.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/sync/QjStore.h"
#include "model/entities/Run.h"
#include "store/engine/SqliteStore.h"

#include "LoopbackHttpsServer.h"

#include <QFile>

namespace {

struct Seen
{
    bool manager = false;
    int loginState = 0;
    bool timerActive = false;
    int interval = -1;
    QString storeUser;
    QStringList runNames;
};

class StartupCloudTest : public StartupTest
{
protected:
    void TearDown() override
    {
        Quorvane::Auth::instance().setConfiguration(Quorvane::Auth::defaultConfiguration());
        Quorvane::Auth::instance().environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
        JyxApplication::setLoginState(JyxApplication::LOGGED_OUT);
        StartupTest::TearDown();
    }

    // The cloud client's service: a loopback server that answers 404 to everything.
    void useService()
    {
        ASSERT_TRUE(m_cloud.isListening());
        Quorvane::Auth::Configuration configuration;
        configuration.productionRoot = m_cloud.baseUrl();
        configuration.login.authUrl = QUrl(m_cloud.baseUrl() + QStringLiteral("/authorize"));
        configuration.login.tokenUrl = QUrl(m_cloud.baseUrl() + QStringLiteral("/oauth/token"));
        configuration.login.trustedCas = pellwick::test::LoopbackHttpsServer::trustedCas();
        Quorvane::Auth::instance().setConfiguration(configuration);
    }

    // One start; what the sync manager looked like in its event loop.
    Seen startAndLook()
    {
        Seen seen;
        host->duringLoop = [&seen] {
            QuorvaneSyncManager* manager = JyxApplication::getSyncManager();
            seen.manager = manager != nullptr;
            seen.loginState = JyxApplication::getLoginState();
            if (!manager)
                return;
            seen.timerActive = manager->syncTimer().isActive();
            seen.interval = manager->syncTimer().interval();
            seen.storeUser = manager->getSyncStore()->getUserId();
            for (auto const& run : manager->getSyncStore()->getRuns())
                seen.runNames.append(run->getName());
        };
        EXPECT_EQ(start(), 0);
        EXPECT_EQ(JyxApplication::getSyncManager(), nullptr); // gone with the run
        return seen;
    }

private:
    pellwick::test::LoopbackHttpsServer m_cloud;
};

TEST_F(StartupCloudTest, EnvironmentNamesTheStoresAndASavedUserLogsInAtEveryStart)
{
    JyxSettings::setAgreedEULAVersion(1);

    // Staging, nobody logged in: the staging guest store; the manager starts nothing.
    JyxSettings::setQuorvaneEnvironment(Quorvane::Auth::ENVIRONMENT_STAGING);
    Seen seen = startAndLook();
    EXPECT_TRUE(QFile::exists(dataPath(QStringLiteral("E5-STAGING-qjstore-guest.jyxdb"))));
    EXPECT_FALSE(QFile::exists(dataPath(QStringLiteral("E5-qjstore-guest.jyxdb"))));
    EXPECT_EQ(Quorvane::Auth::instance().environment, Quorvane::Auth::ENVIRONMENT_STAGING);
    EXPECT_TRUE(seen.manager);
    EXPECT_EQ(seen.loginState, JyxApplication::LOGGED_OUT);
    EXPECT_FALSE(seen.timerActive);

    // Production with a saved user: that user's store, a login, and an attempt in 1 s. The
    // service answers nothing it is asked (404): the start only has to have one.
    JyxSettings::setQuorvaneEnvironment(Quorvane::Auth::ENVIRONMENT_PRODUCTION);
    JyxSettings::User user;
    user.id = QStringLiteral("0f2c6a51-93c4-4d1e-9a43-7b2b9c1d5e01");
    user.handle = QStringLiteral("racer");
    user.name = QStringLiteral("Ada Byrne");
    user.refreshToken = QStringLiteral("saved-refresh-token");
    JyxSettings::setMostRecentUser(user);

    // A build without a service: the user's store, and no login nor attempt.
    Quorvane::Auth::instance().setConfiguration(Quorvane::Auth::Configuration());
    seen = startAndLook();
    EXPECT_EQ(seen.storeUser, user.id);
    EXPECT_EQ(seen.loginState, JyxApplication::LOGGED_OUT);
    EXPECT_FALSE(seen.timerActive);
    EXPECT_EQ(JyxSettings::getMostRecentUser().refreshToken, user.refreshToken);

    useService();
    for (int restart = 0; restart < 2; ++restart) {
        seen = startAndLook();
        EXPECT_TRUE(QFile::exists(dataPath(QjStore::getStoreName(user.id, QjStore::ENVIRONMENT_PRODUCTION))));
        EXPECT_EQ(seen.loginState, JyxApplication::LOGGING_IN) << restart;
        EXPECT_TRUE(seen.timerActive);
        EXPECT_EQ(seen.interval, 1000);
        EXPECT_EQ(seen.storeUser, user.id);
        // The login survives the start, token and all, for the next one.
        JyxSettings::User const saved = JyxSettings::getMostRecentUser();
        EXPECT_EQ(saved.id, user.id);
        EXPECT_EQ(saved.refreshToken, user.refreshToken);
    }
}

TEST_F(StartupCloudTest, ASavedUserWithoutAStoreIsOfferedTheGuestStoreBeforeItOpens)
{
    JyxSettings::setAgreedEULAVersion(1);
    startAndLook(); // nobody logged in: the guest's store
    QString const guestFile = dataPath(QjStore::getStoreName(QString(), QjStore::ENVIRONMENT_PRODUCTION));
    ASSERT_TRUE(QFile::exists(guestFile));
    {
        JyxReference<SqliteStore> const guest = SqliteStore::getStore(guestFile, nullptr, false);
        guest->newRun()->setName(QStringLiteral("guest run"));
        guest->clearCache();
    }

    JyxSettings::User user;
    user.id = QStringLiteral("0f2c6a51-93c4-4d1e-9a43-7b2b9c1d5e01");
    user.refreshToken = QStringLiteral("saved-refresh-token");
    user.handle = QStringLiteral("racer");
    JyxSettings::setMostRecentUser(user);
    int asked = 0;
    QString named;
    useService();
    StatePrompts::setGuestStoreQuestion([&asked, &named](QString const& handle) {
        ++asked;
        named = handle;
        return true;
    });
    Seen const seen = startAndLook();
    EXPECT_EQ(asked, 1);
    // The question names the account before anything moves.
    EXPECT_EQ(named, QStringLiteral("racer"));
    EXPECT_EQ(StatePrompts::guestStoreAdoptionText(named),
        QStringLiteral("Would you like to add the current data to the Quorvane account @racer?"));
    EXPECT_FALSE(QFile::exists(guestFile));
    EXPECT_TRUE(QFile::exists(dataPath(QjStore::getStoreName(user.id, QjStore::ENVIRONMENT_PRODUCTION))));
    EXPECT_TRUE(seen.runNames.contains(QStringLiteral("guest run")));
    EXPECT_EQ(seen.storeUser, user.id);
    EXPECT_EQ(seen.loginState, JyxApplication::LOGGING_IN);
}

} // namespace
