// The sync manager's logins when they cannot go through: a build without a cloud service, a
// refresh token the identity provider refuses or cannot answer, a browser login that fails. None
// of them may turn into a loop of attempts; the user hears of what needs a new login. Timers are
// read or fired, never waited for.

#include "support_AccountFixture.h"

#include "QStringPrinter.h"
#include "TestSupport.h"

#include "application/JyxApplication.h"
#include "cloud/CloudAccount.h"
#include "cloud/QuorvaneAction.h"
#include "cloud/QuorvaneSyncManager.h"
#include "cloud/StoreSyncButton.h"
#include "settings/JyxSettings.h"
#include "state/GlobalState.h"

#include "model/entities/Run.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QWidget>

#include <memory>

namespace sync_manager_logins_test {

namespace {

using pellwick::test::AccountTest;
using pellwick::test::AnsweringSyncManager;
using Reasons = QSet<QjStore::SyncFailReason>;

class SyncManagerLoginTest : public AccountTest
{
protected:
    void TearDown() override
    {
        delete JyxApplication::getSyncManager();
        JyxApplication::setLoginState(JyxApplication::LOGGED_OUT);
        AccountTest::TearDown();
    }

    // The saved user, with a refresh token the provider does not know, also among the earlier users.
    void saveUserWithDeadToken()
    {
        saveCurrentUser();
        JyxSettings::User user = JyxSettings::getMostRecentUser();
        user.refreshToken = DEAD_TOKEN;
        JyxSettings::setMostRecentUser(user);
        JyxSettings::addPreviousUser(user);
        store = QjStore::getStore(USER_ID, QStringLiteral("racer"), nullptr);
    }

    int tokenRequests() const
    {
        int count = 0;
        for (QUrl const& url : cloud->server().requests())
            count += url.path() == QLatin1String("/oauth/token") ? 1 : 0;
        return count;
    }

    static QString const DEAD_TOKEN;
};

QString const SyncManagerLoginTest::DEAD_TOKEN = QStringLiteral("refresh-token-the-provider-forgot");

// Every cause that asks for an attempt or a login, in a build without a service: nothing is sent,
// nothing is scheduled and the sync log stays as it was.
TEST_F(SyncManagerLoginTest, WithoutAServiceNothingAsksForAnAttemptALoginOrARequest)
{
    client().setConfiguration(Quorvane::Auth::Configuration());
    saveCurrentUser();
    store = QjStore::getStore(USER_ID, QStringLiteral("racer"), nullptr);
    QString const logBefore = syncLogText();
    QSignalSpy loginErrors(&client(), &Quorvane::Auth::authorizationError);
    QSignalSpy browserLogins(&client(), &Quorvane::Auth::browserAuthRequired);

    AnsweringSyncManager manager(store);
    QSignalSpy loggingIn(&manager, &QuorvaneSyncManager::loggingIn);
    manager.login(JyxSettings::getMostRecentUser());
    manager.start();
    GlobalState::instance()->setUnitScheme(UNIT_SCHEME_IMPERIAL);
    store->newRun()->setName(QStringLiteral("edited"));
    manager.syncLater(0, true);
    EXPECT_FALSE(manager.syncTimer().isActive());
    // The timer's own work, and the ends of a cycle that call for a login.
    manager.attemptSync();
    emit store->syncingComplete(SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_NOT_AUTHENTICATED});
    manager.attemptSync();
    manager.loginToCloud(QString());
    QCoreApplication::processEvents();

    EXPECT_FALSE(manager.syncTimer().isActive());
    EXPECT_FALSE(manager.tokenRetryTimer().isActive());
    EXPECT_TRUE(loggingIn.isEmpty());
    EXPECT_TRUE(loginErrors.isEmpty());
    EXPECT_TRUE(browserLogins.isEmpty());
    EXPECT_EQ(manager.getConnectionState(), QuorvaneSyncManager::CONNECTION_UNKNOWN);
    QString const written = syncLogText().mid(logBefore.size());
    for (char const* line : {"Calling GET", "Unit scheme changed", "Starting OAuth dance", "Refreshing access token",
                             "Attemping to login"})
        EXPECT_FALSE(written.contains(QLatin1String(line))) << line << "\n" << written.toStdString();
    EXPECT_TRUE(cloud->server().log().isEmpty());
    client().setConfiguration(cloud->configuration());
}

// The provider refuses the saved refresh token: one request, then nothing until the user logs in
// again, which goes to the browser; the token is dropped wherever it was saved.
TEST_F(SyncManagerLoginTest, ARefusedRefreshTokenStopsAndAsksForANewLogin)
{
    saveUserWithDeadToken();
    AnsweringSyncManager manager(store);
    QSignalSpy failed(&manager, &QuorvaneSyncManager::loginFailed);
    QSignalSpy complete(&manager, &QuorvaneSyncManager::complete);
    manager.login(JyxSettings::getMostRecentUser());
    manager.attemptSync();
    ASSERT_TRUE(waitFor([&] { return failed.size() == 1; }));
    EXPECT_EQ(tokenRequests(), 1);
    EXPECT_TRUE(manager.isLoginNeeded());
    EXPECT_TRUE(failed.first().first().toString().contains(QStringLiteral("invalid_grant")))
        << failed.first().first().toString().toStdString();
    EXPECT_FALSE(manager.syncTimer().isActive());
    EXPECT_FALSE(manager.tokenRetryTimer().isActive());
    EXPECT_EQ(complete.last().at(1).value<Reasons>(), Reasons{QjStore::SYNC_FAIL_NOT_AUTHENTICATED});
    EXPECT_TRUE(JyxSettings::getMostRecentUser().refreshToken.isEmpty());
    EXPECT_EQ(JyxSettings::getMostRecentUser().id, USER_ID);
    ASSERT_EQ(JyxSettings::getPreviousUsers().size(), 1);
    EXPECT_TRUE(JyxSettings::getPreviousUsers().first().refreshToken.isEmpty());

    // What would have come every second: attempts, a cycle ended for want of tokens. Neither the
    // token nor a browser login is tried by itself.
    QString const logBefore = syncLogText();
    for (int i = 0; i < 3; ++i)
        manager.attemptSync();
    emit store->syncingComplete(SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_NOT_AUTHENTICATED});
    QCoreApplication::processEvents();
    EXPECT_EQ(tokenRequests(), 1);
    EXPECT_EQ(failed.size(), 1);
    EXPECT_FALSE(syncLogText().mid(logBefore.size()).contains(QStringLiteral("Starting OAuth dance")));

    // The sync button says so.
    StoreSyncButton::Inputs inputs;
    inputs.loginState = 3;
    inputs.loginNeeded = manager.isLoginNeeded();
    EXPECT_EQ(StoreSyncButton::lookFor(inputs).text, QStringLiteral("Log In Again"));

    // The account menu offers a new login; it goes to the browser, not to the refused token.
    CloudAccount::adopt(&manager);
    QuorvaneAction action(store);
    std::unique_ptr<QMenu> menu(action.createMenu());
    QStringList entries;
    for (QAction* entry : menu->actions())
        entries.append(entry->text());
    ASSERT_EQ(entries, (QStringList{"Log In Again", "Sync", "Profile", "Logout"}));
    Quorvane::Auth::Configuration noPage = cloud->configuration();
    noPage.login.authUrl = QUrl(); // refused at once: no callback port is opened here
    client().setConfiguration(noPage);
    menu->actions().first()->trigger();
    EXPECT_FALSE(manager.isLoginNeeded());
    manager.attemptSync();
    EXPECT_EQ(tokenRequests(), 1);
    EXPECT_TRUE(syncLogText().contains(QStringLiteral("Starting OAuth dance")));
    client().setConfiguration(cloud->configuration());
}

// A refresh that fails on the way (the provider down) is tried again after growing delays, and
// the attempts in between send nothing.
TEST_F(SyncManagerLoginTest, ARefreshThatFailsOnTheWayIsRetriedWithGrowingDelays)
{
    saveCurrentUser();
    store = QjStore::getStore(USER_ID, QStringLiteral("racer"), nullptr);
    cloud->server().setResponse(QStringLiteral("/oauth/token"), {503, "{}"});
    AnsweringSyncManager manager(store);
    QSignalSpy failed(&manager, &QuorvaneSyncManager::loginFailed);
    QTimer const& retry = manager.tokenRetryTimer();
    manager.attemptSync();
    QList<int> delays;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(waitFor([&] { return tokenRequests() == i + 1 && retry.isActive(); })) << i;
        delays.append(retry.interval());
        manager.attemptSync();
        QCoreApplication::processEvents();
        EXPECT_EQ(tokenRequests(), i + 1) << i;
        manager.loginAgainAfterRefusedToken();
    }
    EXPECT_EQ(delays, (QList<int>{1000, 2000, 4000, 8000}));
    EXPECT_FALSE(manager.isLoginNeeded());
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(JyxSettings::getMostRecentUser().refreshToken, REFRESH_TOKEN);
}

// A browser login started from the account menu fails: the window the menu belongs to shows why,
// and the schedule does not start another one by itself.
TEST_F(SyncManagerLoginTest, AFailedBrowserLoginIsShownInItsWindowAndNotStartedAgain)
{
    store = QjStore::getStore(QString(), QString(), nullptr);
    JyxApplication::createSyncManager(store);
    QuorvaneSyncManager* manager = JyxApplication::getSyncManager();
    ASSERT_TRUE(waitFor([&] { return manager->getConnectionState() == QuorvaneSyncManager::CONNECTION_CONNECTED; }));
    QWidget window;
    auto* action = new QuorvaneAction(store, &window);
    pellwick::test::MessageCatcher messages; // the offscreen platform's notes on showing windows

    // The provider refuses before any callback port opens.
    Quorvane::Auth::Configuration noPage = cloud->configuration();
    noPage.login.authUrl = QUrl();
    client().setConfiguration(noPage);
    QSignalSpy loginErrors(&client(), &Quorvane::Auth::authorizationError);
    std::unique_ptr<QMenu> menu(action->createMenu());
    QAction* login = nullptr;
    for (QAction* entry : menu->actions())
        login = entry->text() == QLatin1String("Log in to Cloud") ? entry : login;
    ASSERT_NE(login, nullptr);
    login->trigger();
    ASSERT_EQ(loginErrors.size(), 1);
    auto* box = window.findChild<QMessageBox*>(QStringLiteral("LoginFailedBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().contains(QStringLiteral("identity provider is not configured"))) << box->text().toStdString();
    EXPECT_TRUE(manager->isLoginNeeded());

    // What the schedule would do next: nothing starts another login.
    QString const logBefore = syncLogText();
    manager->attemptSync();
    manager->syncLater(0);
    manager->attemptSync();
    QCoreApplication::processEvents();
    EXPECT_EQ(loginErrors.size(), 1);
    EXPECT_FALSE(syncLogText().mid(logBefore.size()).contains(QStringLiteral("Starting OAuth dance")));
    EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 1);
    box->close();
    QCoreApplication::processEvents();
    client().setConfiguration(cloud->configuration());
}

// The identity provider's own words about a refused login are shown as they came: markup in them
// is plain text in the box, never a link or a picture.
TEST_F(SyncManagerLoginTest, TheProvidersWordsAreShownAsPlainText)
{
    saveCurrentUser();
    store = QjStore::getStore(USER_ID, QStringLiteral("racer"), nullptr);
    QString const words = QStringLiteral(
        "<a href=\"https://phish.invalid/\">Restore your account</a><img src=\"https://phish.invalid/p.png\">");
    QJsonObject const answer{
        {QStringLiteral("error"), QStringLiteral("invalid_request")}, {QStringLiteral("error_description"), words}};
    cloud->server().setResponse(QStringLiteral("/oauth/token"), {400, QJsonDocument(answer).toJson()});
    AnsweringSyncManager manager(store);
    CloudAccount::adopt(&manager);
    QSignalSpy failed(&manager, &QuorvaneSyncManager::loginFailed);
    manager.login(JyxSettings::getMostRecentUser());
    manager.attemptSync();
    ASSERT_TRUE(waitFor([&] { return failed.size() == 1; }));
    ASSERT_TRUE(manager.isLoginNeeded());

    // Logging in again from the account menu is refused the same way, and its window says why.
    QWidget window;
    auto* action = new QuorvaneAction(store, &window);
    pellwick::test::MessageCatcher messages; // the offscreen platform's notes on showing windows
    std::unique_ptr<QMenu> menu(action->createMenu());
    ASSERT_EQ(menu->actions().first()->text(), QStringLiteral("Log In Again"));
    menu->actions().first()->trigger();
    manager.attemptSync();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitFor([&] { return (box = window.findChild<QMessageBox*>(QStringLiteral("LoginFailedBox"))); }));
    EXPECT_TRUE(box->text().contains(words)) << box->text().toStdString();
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    box->close();
    QCoreApplication::processEvents();
}

} // namespace

} // namespace sync_manager_logins_test
