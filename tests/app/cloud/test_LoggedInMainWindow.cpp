// The main window of a logged-in user against the fake cloud: the account action shows the
// user's name and picture, the status bar's sync button the outcome of the first sync.
//
// With PELLWICK_SCREENSHOT set to a file name, the screen is saved there once the sync is done
// (run under xvfb-run with QT_QPA_PLATFORM=xcb to look at it).

#include "support_AccountFixture.h"
#include "../windows/support_OffscreenMessages.h"

#include "application/JyxApplication.h"
#include "cloud/QuorvaneSyncManager.h"
#include "cloud/StoreSyncButton.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"
#include "state/GlobalState.h"
#include "state/StatePrompts.h"
#include "windows/main/MainDockingWindow.h"

#include "model/entities/Run.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest/QTest>

namespace {

using pellwick::test::AccountTest;

TEST_F(AccountTest, LoggedInMainWindowShowsTheUserAndTheFirstSync)
{
    QPixmap picture(32, 32);
    picture.fill(QColor(30, 110, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    cloud->server().setResponse(QStringLiteral("/pictures/ada.png"), {200, png, "Content-Type: image/png\r\n"});
    profile.insert(QStringLiteral("avatarUrl"), cloud->root() + QStringLiteral("/pictures/ada.png"));
    saveCurrentUser();

    store = QjStore::getStore(USER_ID, QStringLiteral("racer"), nullptr);
    for (QString const& name : {QStringLiteral("Morning practice"), QStringLiteral("Qualifying"), QStringLiteral("Race 1")})
        store->newRun()->setName(name);
    JyxApplication::createSyncManager(store);
    QuorvaneSyncManager* manager = JyxApplication::getSyncManager();
    JyxReference<Store> storeRef = store;
    {
        pellwick::test::OffscreenMessages messages;
        MainDockingWindow window(storeRef);
        window.resize(1400, 800);
        window.show();
        StoreSyncButton* button = window.syncButton();
        EXPECT_TRUE(button->isHidden());

        QSignalSpy complete(manager, &QuorvaneSyncManager::complete);
        manager->login(JyxSettings::getMostRecentUser());
        EXPECT_FALSE(button->isHidden());
        ASSERT_TRUE(logIn());
        EXPECT_EQ(JyxApplication::getLoginState(), JyxApplication::AUTHENTICATED);
        manager->syncLater(3600000); // the test runs the attempt itself
        manager->attemptSync();
        ASSERT_TRUE(waitFor([&] { return !complete.isEmpty() && !window.accountAction()->icon().isNull(); }));
        EXPECT_EQ(complete.last().at(0).value<SyncResult>(), SYNC_RESULT_SUCCESS);
        // A signal refreshed the button (the one-second refresh is not waited for), after the
        // time of the success was stored.
        EXPECT_EQ(button->text(), QStringLiteral("Cloud Synced just now"));
        EXPECT_EQ(window.accountAction()->text(), QStringLiteral("Ada Byrne"));

        QString const shot = qEnvironmentVariable("PELLWICK_SCREENSHOT");
        if (!shot.isEmpty()) {
            QTest::qWait(500);
            QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
        }
        window.close();
    }
    EXPECT_EQ(JyxApplication::getSyncManager(), manager); // deleted later, from the event loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(JyxApplication::getSyncManager(), nullptr);
    JyxApplication::setLoginState(JyxApplication::LOGGED_OUT);
}

// A first login on this machine with the guest's store present, a guest's session open in the
// window: Yes carries the guest's data and settings over to the user, No starts the user empty
// and leaves the guest's store alone. Either way the switch ends logged in on the user's store.
TEST_F(AccountTest, AFirstLoginOffersTheGuestDataToTheUser)
{
    for (bool const yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        QString const userId = yes ? USER_ID : OTHER_ID;
        store = QjStore::getStore(QString(), QString(), nullptr);
        {
            JyxReference<::Run> const run = store->newRun();
            run->setName(QStringLiteral("guest run"));
            run->newLaps(2);
        }
        store->clearCache(); // what the window shows of the session is read from the file
        JyxUserSettings::setGridVisibility(true); // in the guest's group
        GlobalState* const state = GlobalState::instance();
        state->setStore(store);
        int asked = 0;
        QString named;
        StatePrompts::setGuestStoreQuestion([&](QString const& handle) {
            ++asked;
            named = handle;
            return yes;
        });
        JyxApplication::createSyncManager(store);
        QuorvaneSyncManager* const manager = JyxApplication::getSyncManager();
        QSignalSpy loggedOut(manager, &QuorvaneSyncManager::loggedOut);
        JyxReference<Store> storeRef = store;
        {
            pellwick::test::OffscreenMessages messages;
            MainDockingWindow window(storeRef);
            window.show();
            state->selectRuns({store->getRuns().first()});
            ASSERT_FALSE(state->getSelectedLaps().isEmpty()); // the graphs open the laps

            JyxSettings::User user;
            user.id = userId;
            user.handle = QStringLiteral("racer");
            QString const logBefore = syncLogText();
            manager->login(user);
            QCoreApplication::processEvents(); // a failed switch logs out from the event loop
            EXPECT_EQ(named, QStringLiteral("racer")); // the account is named before anything moves
            QString const log = syncLogText().mid(logBefore.size());
            EXPECT_FALSE(log.contains(QStringLiteral("[EROR]"))) << qPrintable(log);
            EXPECT_EQ(log.contains(QStringLiteral("Moving store at ")), yes) << qPrintable(log);
            // The window opens the saved selection again, from the user's store.
            QList<JyxReference<::Run>> const open = state->getSelectedRuns();
            ASSERT_EQ(open.size(), yes ? 1 : 0);
            if (yes) {
                EXPECT_EQ(open.first()->getName(), QStringLiteral("guest run"));
            }
            window.close();
        }
        StatePrompts::setGuestStoreQuestion(nullptr);

        EXPECT_EQ(asked, 1);
        EXPECT_EQ(loggedOut.count(), 0);
        EXPECT_EQ(store->getUserId(), userId);
        EXPECT_EQ(QFileInfo::exists(QjStore::getStoreName(QString())), !yes);
        QList<JyxReference<::Run>> const runs = store->getRuns();
        if (yes) {
            ASSERT_EQ(runs.size(), 1);
            EXPECT_EQ(runs.first()->getName(), QStringLiteral("guest run"));
            EXPECT_EQ(runs.first()->getLaps().size(), 2);
        } else {
            EXPECT_TRUE(runs.isEmpty());
        }
        store->newRun()->setName(QStringLiteral("user run")); // the user's store is usable
        EXPECT_EQ(store->getRuns().size(), runs.size() + 1);
        JyxSettings settings;
        settings.beginGroup(userId);
        EXPECT_EQ(settings.value(GRAPHS_GRIDS).isValid(), yes);

        state->reset(); // the window opened the saved selection again, from the user's store
        state->closeStore();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(JyxApplication::getSyncManager(), nullptr);
        JyxApplication::setLoginState(JyxApplication::LOGGED_OUT);
        JyxSettings::logout();
        store = nullptr;
    }
}

} // namespace
