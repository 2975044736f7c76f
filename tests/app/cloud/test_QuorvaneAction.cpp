// The account action: its look by login, and the account menu by the users saved on this machine.

#include "support_AccountFixture.h"

#include "application/JyxApplication.h"
#include "cloud/QuorvaneAction.h"
#include "cloud/QuorvaneSyncManager.h"
#include "settings/JyxSettings.h"

#include "QStringPrinter.h"
#include "TestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

using pellwick::test::AccountTest;

QString const THIRD_ID = QStringLiteral("9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d");

JyxSettings::User user(QString id, QString handle, QString name)
{
    JyxSettings::User record;
    record.id = std::move(id);
    record.handle = std::move(handle);
    record.name = std::move(name);
    return record;
}

// "text" for an entry, "text>" for a submenu followed by its entries, "-" for a separator.
QStringList describe(QMenu const& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            texts.append(QStringLiteral("-"));
        } else if (QMenu* sub = action->menu()) {
            texts.append(action->text() + QLatin1Char('>'));
            for (QString const& text : describe(*sub))
                texts.append(QStringLiteral("  ") + text);
        } else {
            texts.append(action->text());
        }
    }
    return texts;
}

QAction* find(QMenu const& menu, QString const& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction* inner = find(*action->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

class QuorvaneActionTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        store = QjStore::getStore(QString(), QString(), nullptr);
    }
    void TearDown() override
    {
        delete JyxApplication::getSyncManager();
        AccountTest::TearDown();
    }
};

TEST_F(QuorvaneActionTest, MenuFollowsTheLoginAndTheEarlierUsers)
{
    struct Case
    {
        QList<JyxSettings::User> previous;
        JyxSettings::User saved;
        QStringList menu;
    };
    JyxSettings::User const ada = user(USER_ID, QStringLiteral("racer"), QStringLiteral("Ada Byrne"));
    Case const cases[] = {
        {{}, {}, {"Log in to Cloud", "What's this?"}},
        {{user(OTHER_ID, QString(), QString()), user(THIRD_ID, QString(), QStringLiteral("Ada Byrne")), ada},
         {},
         {"Log in as>", "  Unknown user", "  Ada Byrne", "  racer", "  -", "  Another user", "What's this?"}},
        {{ada}, ada, {"Sync", "Profile", "Logout"}},
    };
    for (Case const& c : cases) {
        JyxSettings::setPreviousUsers(c.previous);
        if (c.saved.id.isEmpty())
            JyxSettings::clearMostRecentUser();
        else
            JyxSettings::setMostRecentUser(c.saved);
        QuorvaneAction action(store);
        std::unique_ptr<QMenu> menu(action.createMenu());
        EXPECT_EQ(describe(*menu), c.menu);
        for (QAction* entry : menu->actions())
            EXPECT_TRUE(entry->shortcut().isEmpty());
    }
}

TEST_F(QuorvaneActionTest, EntriesLogInSyncOpenPagesAndLogOut)
{
    JyxApplication::createSyncManager(store);
    QuorvaneSyncManager* manager = JyxApplication::getSyncManager();
    // The manager tests the service as it starts: its answer is taken now, so that nothing of
    // the network is left to land between the steps below or after the test.
    ASSERT_TRUE(waitFor([&] { return manager->getConnectionState() == QuorvaneSyncManager::CONNECTION_CONNECTED; }));
    QuorvaneAction action(store);
    EXPECT_EQ(action.text(), "Quorvane");

    // No earlier user: "Log in to Cloud" with no saved token starts the browser login (here
    // refused at once: the provider's page is left out, so no callback port opens). The refusal
    // and the browser's pages come inside the calls: nothing is waited for.
    {
        Quorvane::Auth::Configuration configuration = cloud->configuration();
        configuration.login.authUrl = QUrl();
        client().setConfiguration(configuration);
        std::unique_ptr<QMenu> menu(action.createMenu());
        QSignalSpy browserLogin(&client(), &Quorvane::Auth::authorizationError);
        find(*menu, "Log in to Cloud")->trigger();
        EXPECT_EQ(JyxApplication::getLoginState(), JyxApplication::LOGGING_IN);
        ASSERT_EQ(browserLogin.size(), 1);
        client().setConfiguration(cloud->configuration());
        find(*menu, "What's this?")->trigger();
        ASSERT_EQ(browser.opened.size(), 1);
        EXPECT_EQ(browser.opened.first(), QUrl(QuorvaneAction::homePage()));
    }

    // Logged in: the name, the picture when one arrives; "Profile" opens the user's page with
    // the handle as one path segment.
    JyxSettings::User ada = user(USER_ID, QStringLiteral("fast & co"), QStringLiteral("Ada & Co"));
    JyxSettings::setMostRecentUser(ada);
    action.updateIconAndText();
    EXPECT_EQ(action.text(), "Ada && Co");
    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    emit client().avatarReady(USER_ID, picture);
    EXPECT_FALSE(action.icon().isNull());
    emit client().avatarReady(USER_ID, QPixmap());
    EXPECT_FALSE(action.icon().isNull()); // "unknownDriver"

    browser.opened.clear();
    std::unique_ptr<QMenu> menu(action.createMenu());
    find(*menu, "Profile")->trigger();
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.first().toString(QUrl::FullyEncoded),
              JyxSettings::getQuorvaneWebSite() + QStringLiteral("/users/fast%20%26%20co"));

    find(*menu, "Sync")->trigger();
    EXPECT_EQ(manager->syncTimer().interval(), 1000);

    QSignalSpy logout(&action, &QuorvaneAction::logout);
    find(*menu, "Logout")->trigger();
    EXPECT_EQ(logout.size(), 1);
    manager->logout();
    EXPECT_EQ(action.text(), "Quorvane");
    EXPECT_FALSE(JyxSettings::profileDownloaded());
}

TEST_F(QuorvaneActionTest, LoggingInWithoutAConfiguredServiceSaysSoAndKeepsTheMenu)
{
    JyxApplication::createSyncManager(store);
    QuorvaneSyncManager* manager = JyxApplication::getSyncManager();
    ASSERT_TRUE(waitFor([&] { return manager->getConnectionState() == QuorvaneSyncManager::CONNECTION_CONNECTED; }));
    // A build made without the cloud settings: no addresses at all.
    client().setConfiguration(Quorvane::Auth::Configuration());
    QuorvaneAction action(store);
    QSignalSpy browserLogin(&client(), &Quorvane::Auth::authorizationError);
    pellwick::test::MessageCatcher messages; // the offscreen platform's note on showing a window

    QStringList told;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::unique_ptr<QMenu> menu(action.createMenu());
        ASSERT_NE(find(*menu, "Log in to Cloud"), nullptr);
        QTimer::singleShot(0, [&told] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            told.append(box->text());
            box->accept();
        });
        find(*menu, "Log in to Cloud")->trigger();
    }
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told.first().contains(QStringLiteral("no cloud service configured"))) << told.first().toStdString();
    // Nothing was started: no browser login, no login waiting for an answer.
    EXPECT_EQ(browserLogin.size(), 0);
    EXPECT_NE(JyxApplication::getLoginState(), JyxApplication::LOGGING_IN);
    EXPECT_TRUE(action.isEnabled());
    // The log says it once in the life of the program: in this process's log (kept for the whole
    // process) once, whether this test or an earlier run of it asked first.
    EXPECT_EQ(syncLogText().count(QStringLiteral("no cloud service configured")), 1);
    for (QString const& problem : messages.problems())
        EXPECT_EQ(problem, QStringLiteral("This plugin does not support propagateSizeHints()"));
    client().setConfiguration(cloud->configuration());
}

} // namespace
