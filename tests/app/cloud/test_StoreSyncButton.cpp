// The sync button: what it shows for each state of the manager and the login, and its menu.

#include "support_AccountFixture.h"

#include "application/JyxApplication.h"
#include "cloud/QuorvaneSyncManager.h"
#include "cloud/StoreSyncButton.h"
#include "settings/JyxSettings.h"

#include "QStringPrinter.h"
#include "TestSupport.h"

#include "model/foundation/TextUtilities.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include <memory>

namespace {

using pellwick::test::AccountTest;
using Inputs = StoreSyncButton::Inputs;
using Reasons = QSet<QjStore::SyncFailReason>;

// One row of the expected tool tip: %1 is the direction, %2 the words of the sub-state followed by
// " - <count> remaining". Without such words the text starts with a space, which the pre element
// preserves.
QString const TABLE_ROW = QStringLiteral("<tr><td><b>%1</b></td><td><pre>%2</pre></td></tr>");

// Calls lookFor() directly with made-up inputs, so no button, manager or login is needed. The
// cases run from what outranks the rest to what is outranked: the connection, then the login, then
// the manager's state, and for an idle manager the last result with its fail reasons.
TEST(StoreSyncButtonLook, FollowsConnectionLoginStateResultAndReasons)
{
    QDateTime const justNow = QDateTime::currentDateTime();
    // The arguments are positional, and those left out mean no fail reasons, nothing remaining and
    // sub-states of 0. A connection value of 2 is the one that reads as offline in the cases
    // below.
    auto inputs = [&](int connection, int login, int state, int result, Reasons reasons = {}, int downloads = 0,
                      int uploads = 0, int downloading = 0, int uploading = 0) {
        Inputs in;
        in.connectionState = connection;
        in.loginState = login;
        in.state = state;
        in.lastResult = result;
        in.lastFailReasons = reasons;
        in.downloadsRemaining = downloads;
        in.uploadsRemaining = uploads;
        in.downloadingState = downloading;
        in.uploadingState = uploading;
        // Handed over as a function, not a number. Every case carries it, but the 3 appears only
        // in the tool tip of a sync that ended with object errors.
        in.unsyncableSessionCount = [] { return 3; };
        in.lastSuccessfulSync = justNow;
        return in;
    };
    int const OUT = JyxApplication::LOGGED_OUT;
    int const IN = JyxApplication::LOGGING_IN;
    int const AUTH = JyxApplication::AUTHENTICATED;
    // Made from the same moment that inputs() stores as the last successful sync, so that both
    // sides describe the same age.
    QString const synced = QStringLiteral("Cloud Synced %1").arg(agoText(justNow));
    struct Case
    {
        Inputs in;
        char const* icon;
        QString text;
        // A null QString compares equal to an empty one, so QString() here means that no tool tip
        // is expected.
        QString toolTip;
    };
    // Where a case gives two fail reasons it tests their rank, since a QSet has no order of its
    // own: a missing user handle outranks not being authenticated and reads "Waiting for
    // Server...". The counts decide the rows of the table: 12 downloads and 0 uploads give one
    // row, 1 and 4 give two. The sub-state only adds words, and a finished one adds none, hence "
    // - 1 remaining".
    Case const cases[] = {
        // Not connected wins over a running cycle and hides the counts.
        {inputs(2, AUTH, QjStore::SYNC_STATE_SYNCHRONIZING, 0, {}, 5, 5, 10, 30), "cross", "Offline",
         "Cannot connect to the cloud"},
        {inputs(1, OUT, 0, 0), "unlock", "Log in to Cloud Sync", QString()},
        // Logged out, the counts still make the table.
        {inputs(1, OUT, 0, 0, {}, 0, 2), "unlock", "Log in to Cloud Sync",
         "<table>" + TABLE_ROW.arg("Uploading", " - 2 remaining") + "</table>"},
        {inputs(0, IN, 0, 0), "update", "Waiting to Sync", QString()},
        {inputs(1, AUTH, QjStore::SYNC_STATE_IDLE, SYNC_RESULT_NONE), "cross", "Not Cloud Synced", QString()},
        {inputs(1, AUTH, QjStore::SYNC_STATE_IDLE, SYNC_RESULT_STOPPED), "cross", "Not Cloud Synced", QString()},
        {inputs(1, AUTH, QjStore::SYNC_STATE_IDLE, SYNC_RESULT_SUCCESS), "tick", synced, QString()},
        {inputs(1, AUTH, QjStore::SYNC_STATE_IDLE, SYNC_RESULT_OBJECT_ERRORS), "tick",
         QStringLiteral("Partially Cloud Synced %1").arg(agoText(justNow)), "3 session(s) still not synced."},
        {inputs(1, AUTH, QjStore::SYNC_STATE_IDLE, SYNC_RESULT_FAILED,
                {QjStore::SYNC_FAIL_PROFILE_INCOMPLETE, QjStore::SYNC_FAIL_NO_USER_ID}),
         "cross", "Not Cloud Synced", QString()},
        {inputs(1, AUTH, QjStore::SYNC_STATE_IDLE, SYNC_RESULT_FAILED,
                {QjStore::SYNC_FAIL_NO_USER_HANDLE, QjStore::SYNC_FAIL_NOT_AUTHENTICATED}),
         "update", "Waiting for Server...", QString()},
        {inputs(1, AUTH, QjStore::SYNC_STATE_IDLE, SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_NOT_AUTHENTICATED}), "cross",
         "Not Authenticated", QString()},
        {inputs(1, AUTH, QjStore::SYNC_STATE_IDLE, SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_ALREADY_SYNCING}), "update",
         "Waiting to Sync", QString()},
        {inputs(1, AUTH, QjStore::SYNC_STATE_IDLE, SYNC_RESULT_FAILED, {QjStore::SYNC_FAIL_SYNCING_OFF}), "cross",
         "Not Cloud Synced", QString()},
        {inputs(1, AUTH, QjStore::SYNC_STATE_GATHERING_DATA, 0), "update", "Gathering Data", QString()},
        {inputs(1, AUTH, QjStore::SYNC_STATE_TALKING_TO_SERVER, 0), "update", "Talking to Server", QString()},
        {inputs(1, AUTH, QjStore::SYNC_STATE_PROCESSING_RESPONSE, 0), "update", "Processing Server Response",
         QString()},
        {inputs(1, AUTH, QjStore::SYNC_STATE_PAUSED, 0), "littlepause", "Syncing Paused", QString()},
        // New layouts downloading with 12 left, nothing to upload: one row.
        {inputs(1, AUTH, QjStore::SYNC_STATE_SYNCHRONIZING, 0, {}, 12, 0, QjStore::SYNC_STATE_DOWNLOADING_NEW_LAYOUTS,
                QjStore::SYNC_STATE_UPLOADING_FINISHED),
         "update", "Synchronizing...", "<table>" + TABLE_ROW.arg("Downloading", "new layouts - 12 remaining") + "</table>"},
        {inputs(1, AUTH, QjStore::SYNC_STATE_SYNCHRONIZING, 0, {}, 1, 4, QjStore::SYNC_STATE_DOWNLOADING_FINISHED,
                QjStore::SYNC_STATE_UPLOADING_UPDATED_SESSIONS),
         "update", "Synchronizing...",
         "<table>" + TABLE_ROW.arg("Downloading", " - 1 remaining")
             + TABLE_ROW.arg("Uploading", "updated sessions - 4 remaining") + "</table>"},
        // A sub-state word without counts shows no tooltip.
        {inputs(1, AUTH, QjStore::SYNC_STATE_SYNCHRONIZING, 0, {}, 0, 0, QjStore::SYNC_STATE_DOWNLOADING_NEW_DATA), "update",
         "Synchronizing...", QString()},
    };
    for (Case const& c : cases) {
        StoreSyncButton::Look const look = StoreSyncButton::lookFor(c.in);
        EXPECT_EQ(look.iconName, QString::fromLatin1(c.icon)) << c.text.toStdString();
        EXPECT_EQ(look.text, c.text);
        EXPECT_EQ(look.toolTip, c.toolTip) << c.text.toStdString();
    }

    // Created after the loop, so that it collects only the messages of the call below.
    pellwick::test::MessageCatcher catcher;
    // Neither 3 nor 40 is a known sub-state. Each is reported, even the downloading one, whose
    // count of 0 gives it no row; the uploading row keeps its count and merely lacks the words.
    Inputs odd = inputs(1, AUTH, QjStore::SYNC_STATE_SYNCHRONIZING, 0, {}, 0, 1, 3, 40);
    EXPECT_EQ(StoreSyncButton::lookFor(odd).toolTip, "<table>" + TABLE_ROW.arg("Uploading", " - 1 remaining") + "</table>");
    EXPECT_EQ(catcher.problems(),
              (QStringList{"Unknown downloading sync state: 3", "Unknown uploading sync state: 40"}));
}

class StoreSyncButtonTest : public AccountTest
{
protected:
    void TearDown() override
    {
        // The manager was created on the test's store, so it goes before the base class clears up.
        // The login state belongs to the whole application and follows the manager's signals; it
        // is reset once the manager is gone, so that the next test starts logged out.
        delete JyxApplication::getSyncManager();
        JyxApplication::setLoginState(JyxApplication::LOGGED_OUT);
        AccountTest::TearDown();
    }

    // The texts in menu order, so that a comparison checks the order of the entries as well as
    // their wording.
    static QStringList entries(QMenu const& menu)
    {
        QStringList texts;
        for (QAction* action : menu.actions())
            texts.append(action->text());
        return texts;
    }
    // Matches the whole text. A text that is not in the menu triggers nothing and reports nothing,
    // so the caller has to check the effect.
    static void trigger(QMenu& menu, QString const& text)
    {
        for (QAction* action : menu.actions()) {
            if (action->text() == text)
                action->trigger();
        }
    }
};

TEST_F(StoreSyncButtonTest, ReadsTheApplicationsManagerAndOffersItsMenu)
{
    {
        // Without a manager the button never changes.
        StoreSyncButton button;
        button.updateUsingCurrentState();
        EXPECT_TRUE(button.text().isEmpty());
        // Callers have to expect null here: there is no menu while there is no manager.
        EXPECT_EQ(button.createMenu(), nullptr);
    }
    // Set before the manager exists, so that its first look at the service already fails and the
    // button has an offline state to show.
    cloud->server().setResponse(QStringLiteral("/api/webappinfo/version"), {503});
    store = QjStore::getStore(USER_ID, QStringLiteral("racer"), nullptr);
    JyxApplication::createSyncManager(store);
    QuorvaneSyncManager* manager = JyxApplication::getSyncManager();
    ASSERT_NE(manager, nullptr);
    StoreSyncButton button;
    // One refresh a second. The timer runs from construction, but no event loop has run since
    // then, so the text is still empty below.
    EXPECT_EQ(button.refreshTimer().interval(), 1000);
    EXPECT_TRUE(button.refreshTimer().isActive());
    EXPECT_TRUE(button.text().isEmpty()); // the first refresh comes from a signal or the timer

    QSignalSpy connection(manager, &QuorvaneSyncManager::connectionStateChanged);
    // The check of the connection runs in the background, so its result can only arrive while the
    // event loop runs.
    ASSERT_TRUE(connection.wait(30000));
    EXPECT_EQ(button.text(), "Offline");

    // The application's login state follows the manager; the button follows it.
    cloud->server().setResponse(QStringLiteral("/api/webappinfo/version"), {200, "{}"});
    // No event loop runs between this and the next check, so it is the signal that takes the
    // manager back online, not the server's new answer.
    emit client().authNetworkRequestFinished(0);
    EXPECT_EQ(button.text(), "Log in to Cloud Sync");
    emit manager->loggingIn();
    EXPECT_EQ(JyxApplication::getLoginState(), JyxApplication::LOGGING_IN);
    EXPECT_EQ(button.text(), "Waiting to Sync");

    // The caller owns the menu. Its first entry depends on whether syncing is enabled at the time
    // it is created.
    std::unique_ptr<QMenu> menu(button.createMenu());
    EXPECT_EQ(entries(*menu), (QStringList{"Pause Syncing", "Start Syncing"}));
    // "Start Syncing" retries the sessions set aside after failed uploads, at once.
    trigger(*menu, "Start Syncing");
    EXPECT_TRUE(manager->isManualSyncPending());
    // With an interval of 0 the sync would start on the next turn of the event loop. No turn
    // follows in this test, so the request is still pending when it is checked.
    EXPECT_EQ(manager->syncTimer().interval(), 0);
    trigger(*menu, "Pause Syncing");
    EXPECT_FALSE(manager->isSyncEnabled());

    emit manager->authenticated();
    // The pause was made during the login; it outlasts the login and now decides the text.
    EXPECT_EQ(button.text(), "Syncing Paused");
    // A new menu is made instead of reading the old one again, as the first entry should now offer
    // to resume.
    menu.reset(button.createMenu());
    EXPECT_EQ(entries(*menu), (QStringList{"Resume Syncing", "Start Syncing"}));
    trigger(*menu, "Resume Syncing");
    EXPECT_TRUE(manager->isSyncEnabled());
    // Resuming plans the next sync a second ahead, unlike "Start Syncing", which set the interval
    // to 0.
    EXPECT_EQ(manager->syncTimer().interval(), 1000);

    emit manager->loggedOut();
    EXPECT_EQ(JyxApplication::getLoginState(), JyxApplication::LOGGED_OUT);
    // Syncing is enabled again, yet the button asks for a login: being logged out outranks the
    // manager's own state.
    EXPECT_EQ(button.text(), "Log in to Cloud Sync");
}

} // namespace
