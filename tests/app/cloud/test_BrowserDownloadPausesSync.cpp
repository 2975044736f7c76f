// The session browser's "Download Session(s)" against the fake cloud: background syncing is off
// while the download dialog is open, and afterwards is as it was before (a cycle it stopped is
// queued again in 1 s), whether the dialog finished, failed or was cancelled.
#include "support_CloudUiFixture.h"

#include "application/JyxApplication.h"
#include "cloud/QuorvaneSyncManager.h"
#include "cloud/SessionDataDownloadDialog.h"
#include "settings/JyxSettings.h"
#include "state/GlobalState.h"
#include "windows/browser/RunSelectionDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>

namespace pellwick::test {
namespace {

using Request = LoopbackHttpsServer::Request;
using Response = LoopbackHttpsServer::Response;

enum class Outcome { Finished, ListingFails, Cancelled };

// One row of the table: the sync switch and cycle before the download, and how the download ends.
struct Case
{
    char const* label;
    bool enabledBefore;
    bool cycleRunning;
    Outcome outcome;
};

// What the sync switches read while the download dialog was open.
struct DuringDownload
{
    // The defaults are the opposite of what the test expects, so a handler that never ran cannot
    // pass for syncing being off.
    bool seen = false;
    bool managerEnabled = true;
    bool settingEnabled = true;
    bool syncing = true;
};

class BrowserDownloadTest : public CloudUiTest
{
protected:
    void SetUp() override
    {
        CloudUiTest::SetUp();
        ASSERT_TRUE(logIn());
        JyxApplication::createSyncManager(store);
        manager = JyxApplication::getSyncManager();
        // A local change of the test's sessions must not start an attempt meanwhile.
        manager->syncLater(QuorvaneSyncManager::NEXT_SYNC_DELAY_MS);
    }
    void TearDown() override
    {
        // The manager goes before the base class closes the store it was created with. If SetUp
        // failed before creating it, the pointer is null and the delete does nothing.
        delete manager.data();
        // The rows with syncing disabled change this setting, so it is put back for later tests.
        JyxSettings::setSyncEnabled(true);
        CloudUiTest::TearDown();
    }

    QPointer<QuorvaneSyncManager> manager;
};

// Each row sets the switch, starts a cycle if asked, and runs a real download whose listing
// request is the moment of observation: the handler records the switches, then answers by the
// row's outcome. The checks after it compare the recorded values with off and the present ones
// with the row's start.
TEST_F(BrowserDownloadTest, SyncingIsOffDuringTheDownloadAndAsBeforeAfterIt)
{
    Case const cases[] = {
        {"enabled, finished", true, false, Outcome::Finished},
        {"enabled, listing fails", true, false, Outcome::ListingFails},
        {"enabled, cancelled", true, false, Outcome::Cancelled},
        {"enabled, a cycle running, cancelled", true, true, Outcome::Cancelled},
        {"enabled, a cycle running, finished", true, true, Outcome::Finished},
        {"disabled, finished", false, false, Outcome::Finished},
        {"disabled, a cycle running, listing fails", false, true, Outcome::ListingFails},
    };
    int number = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        // The number is padded to twelve digits, so the first id ends in 000000000001. A new
        // session per row keeps one row's downloaded mark out of the next.
        JyxReference<::Run> session = cloudRun(QStringLiteral("6c1e0b7a-0000-4000-8000-%1").arg(++number, 12, 10, QLatin1Char('0')), USER_ID);
        // Queues the long delay again, since an earlier row with a stopped cycle ends on the short
        // one, which the interval check below would mistake for this row's result.
        manager->syncLater(QuorvaneSyncManager::NEXT_SYNC_DELAY_MS);
        if (c.enabledBefore)
            manager->enableSync();
        else
            manager->disableSync();
        if (c.cycleRunning) {
            // The cycle waits for the service's answer to its client state.
            cloud->handleApi("POST", QStringLiteral("synchro"), [](Request const&) { return Response::faulty(Response::Fault::Hold); });
            ASSERT_TRUE(store->sync());
            // Waits until the request has reached the service, so the cycle is surely under way
            // when the download starts. The count of exactly 1 relies on the previous row having
            // released its held requests.
            ASSERT_TRUE(waitFor([this] { return cloud->server().heldCount() == 1; }));
            ASSERT_TRUE(store->isSyncing());
        }

        DuringDownload during;
        // Captures this row's locals by reference, so it is valid for this pass of the loop alone;
        // each pass registers its own.
        cloud->handleApi("GET", QStringLiteral("entityfiles"), [&](Request const&) {
            during.seen = true;
            during.managerEnabled = manager->isSyncEnabled();
            during.settingEnabled = JyxSettings::isSyncEnabled();
            during.syncing = store->isSyncing();
            switch (c.outcome) {
            case Outcome::Finished:
                // An empty listing is enough for the download to count as finished.
                return Response(200, "[]");
            case Outcome::ListingFails:
                return Response(503, "busy");
            case Outcome::Cancelled:
                break;
            }
            auto* dialog = qobject_cast<SessionDataDownloadDialog*>(QApplication::activeModalWidget());
            EXPECT_TRUE(dialog);
            if (dialog) {
                QPushButton* cancel = dialog->form()->buttonBox->button(QDialogButtonBox::Cancel);
                // The click is queued, so it comes from the event loop after this handler has
                // returned its held answer. The listing is then still unanswered when the dialog
                // is cancelled.
                QMetaObject::invokeMethod(cancel, [cancel] { cancel->click(); }, Qt::QueuedConnection);
            }
            return Response::faulty(Response::Fault::Hold);
        });

        {
            RunSelectionDialog browser(store, nullptr, GlobalState::instance());
            browser.downloadRuns(RunSet{session});
        }

        EXPECT_TRUE(during.seen);
        EXPECT_FALSE(during.managerEnabled);
        EXPECT_FALSE(during.settingEnabled);
        EXPECT_FALSE(during.syncing) << "the running cycle is stopped first";
        EXPECT_EQ(manager->isSyncEnabled(), c.enabledBefore);
        EXPECT_EQ(JyxSettings::isSyncEnabled(), c.enabledBefore);
        QTimer const& timer = manager->syncTimer();
        // Depends on the stopped cycle, not on the switch: the disabled row with a running cycle
        // expects the short delay too.
        if (c.cycleRunning) {
            EXPECT_TRUE(timer.isActive());
            EXPECT_EQ(timer.interval(), QuorvaneSyncManager::START_DELAY_MS) << "the stopped cycle comes again";
        } else {
            EXPECT_NE(timer.interval(), QuorvaneSyncManager::START_DELAY_MS);
        }
        // A failed or cancelled download must leave the session unmarked; a missing property reads
        // as false.
        EXPECT_EQ(session->getProperty(WithProperties::DATA_DOWNLOADED, false).toBool(), c.outcome == Outcome::Finished);
        // Frees what the cycle or the cancelled listing left waiting, so the next row counts from
        // zero.
        cloud->server().releaseHeld(Response(503));
    }
}

} // namespace
} // namespace pellwick::test
