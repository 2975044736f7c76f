/*
 * Prepares a store of one fixed user on a fake cloud service and makes it current, but leaves the
 * client signed out until a test calls logIn. The messages of the whole test, teardown included,
 * are collected and checked last. The helpers add drivers and sessions to that store and give them
 * cloud ids.
 */
#include "support_CloudUiFixture.h"

#include "SharedSyncLog.h"
#include "cloud/client/QuorvaneAuth.h"
#include "settings/JyxSettings.h"
#include "state/GlobalState.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest/QTest>

namespace pellwick::test {

QString const CloudUiTest::USER_ID = QStringLiteral("u1");

void CloudUiTest::SetUp()
{
    sharedSyncLogger();
    // Created before the first assertion: TearDown also runs after a failed SetUp and reads the
    // messages without a null check.
    messages = std::make_unique<MessageCatcher>();
    ASSERT_TRUE(m_folder.isValid());
    m_previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_folder.path()));
    cloud = std::make_unique<FakeQuorvaneService>();
    Quorvane::Auth& client = Quorvane::Auth::instance();
    client.setConfiguration(cloud->configuration());
    client.environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
    JyxSettings::User user;
    // The same id and handle open the store below, so the saved user and the store's owner agree.
    user.id = USER_ID;
    user.handle = QStringLiteral("me");
    JyxSettings::setMostRecentUser(user);
    store = QjStore::getStore(USER_ID, QStringLiteral("me"), nullptr);
    GlobalState::instance()->setStore(store);
}

void CloudUiTest::TearDown()
{
    Quorvane::Auth::instance().logout();
    GlobalState::instance()->closeStore();
    // The store is still null if SetUp stopped at one of its assertions.
    if (store)
        store->close();
    store = JyxReference<QjStore>();
    cloud.reset();
    JyxSettings::clearMostRecentUser();
    QDir::setCurrent(m_previous);
    QStringList const offscreenNotes{QStringLiteral("This plugin does not support raise()"),
        QStringLiteral("This plugin does not support grabbing the keyboard"),
        QStringLiteral("This plugin does not support propagateSizeHints()")};
    // Runs after the client, store and service are gone, so their closing messages count too. A
    // problem passes just when it equals one of the notes as a whole, and each other one is
    // reported separately.
    for (QString const& problem : messages->problems())
        EXPECT_TRUE(offscreenNotes.contains(problem)) << "Unexpected message: " << problem.toStdString();
    messages.reset();
}

// The token is accepted here and not in SetUp, so the sign-in needs nothing prepared by the test.
// Returns false if no authenticated signal comes within 30 s.
bool CloudUiTest::logIn()
{
    cloud->acceptRefreshToken(QStringLiteral("saved-refresh-token"));
    QSignalSpy authenticated(&Quorvane::Auth::instance(), &Quorvane::Auth::authenticated);
    Quorvane::Auth::instance().login(QStringLiteral("saved-refresh-token"));
    return authenticated.wait(30000);
}

// Returns false after 30 s without failing the test itself, so the caller has to assert the
// result.
bool CloudUiTest::waitFor(std::function<bool()> const& condition)
{
    return QTest::qWaitFor(condition, 30000);
}

JyxReference<Driver> CloudUiTest::cloudDriver(QString const& id, QString const& handle, QString const& name)
{
    JyxReference<Driver> driver = store->newDriver();
    driver->setName(name);
    QjStore::setQjId(driver.data(), id);
    QjStore::setQjHandle(driver.data(), handle);
    return driver;
}

JyxReference<::Run> CloudUiTest::cloudRun(QString const& id, QString const& owner)
{
    JyxReference<::Run> run = store->newRun();
    QjStore::setQjId(run.data(), id);
    // With an empty owner the property is left unset rather than set to an empty id.
    if (!owner.isEmpty())
        QjStore::setQjOwnerId(run.data(), owner);
    return run;
}

} // namespace pellwick::test
