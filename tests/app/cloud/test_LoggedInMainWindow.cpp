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
#include "windows/main/MainDockingWindow.h"

#include "model/entities/Run.h"

#include <QBuffer>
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

} // namespace
