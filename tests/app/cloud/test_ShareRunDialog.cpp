// The share-session dialog: what it lists, what OK writes and what Cancel keeps.
#include "support_CloudUiFixture.h"

#include "cloud/ShareRunDialog.h"
#include "cloud/ShareWithWidget.h"
#include "cloud/SharedWithWidget.h"
#include "model/entities/Invitation.h"
#include "model/entities/Team.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "settings/JyxSettings.h"
#include "widgets/Labels.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

namespace pellwick::test {
namespace {

using Request = LoopbackHttpsServer::Request;
using Response = LoopbackHttpsServer::Response;

// The session's cloud id, and also the target id of the invitations stored for it. SetUp puts the
// same value into the service's answer, because an invitation with another target is not listed
// and open() would then wait in vain for "sent".
QString const RUN_ID = QStringLiteral("6f1c2b8e-0000-4000-8000-000000000001");

// Each test starts logged in, with a session of the user's own that is shared with a driver and a
// team and has one invitation stored locally and one held by the service. The tests work the
// dialog through its form and then read the session back, so they see what was really written.
class ShareRunDialogTest : public CloudUiTest
{
protected:
    // The base SetUp comes first because the login and the entities below use the store and the
    // fake cloud. A failed login ends the set-up with a fatal failure, and the test body does not
    // run.
    void SetUp() override
    {
        CloudUiTest::SetUp();
        ASSERT_TRUE(logIn());
        cloudDriver(USER_ID, QStringLiteral("me"), QStringLiteral("Me Myself"));
        // Handle and name differ on purpose: the dialog lists this driver as "bob", while shares()
        // reads the name "Bob" from the session.
        bob = cloudDriver(QStringLiteral("d-bob"), QStringLiteral("bob"), QStringLiteral("Bob"));
        crew = store->newTeam();
        crew->setName(QStringLiteral("Crew"));
        run = cloudRun(RUN_ID, USER_ID);
        run->shareWith(bob);
        run->shareWith(crew);
        run->inviteToShare(RUN_ID, QStringLiteral("stored@x.org"), QStringLiteral("user"), QString());
        // The service holds one invitation of this session, and one of another.
        cloud->handleApi("GET", QStringLiteral("invitations"), [](Request const&) {
            // The first entry carries this session's id and must appear as "sent". The second has
            // the target "other", so "elsewhere" must not turn up in the list.
            return Response(200, QStringLiteral(R"([{"recipientType": "user", "recipientObject": {"handle": "sent"}, "targetId": "%1"},
                {"recipientType": "team", "recipientObject": {"handle": "elsewhere"}, "targetId": "other"}])")
                                     .arg(RUN_ID)
                                     .toUtf8());
        });
    }

    // Opens the dialog and waits for the service's invitations.
    std::unique_ptr<ShareRunDialog> open()
    {
        auto dialog = std::make_unique<ShareRunDialog>(run, nullptr);
        // The service's answer arrives through the event loop after the constructor has returned,
        // so a test that compared the rows at once could miss "sent". EXPECT is used since ASSERT
        // cannot stand in a function that returns a value.
        EXPECT_TRUE(waitFor([&] { return dialog->form()->sharedWith->row(QStringLiteral("sent")); }));
        return dialog;
    }
    // Enters a recipient as a user would, by typing it and pressing Return. The key event goes to
    // the widget around the line edit, and sendEvent delivers it before returning, so the caller
    // can check the list right away.
    static void share(ShareRunDialog& dialog, QString const& recipient)
    {
        dialog.form()->shareWith->lineEditWidget()->setText(recipient);
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog.form()->shareWith, &event);
    }
    // A row that can be removed has a clickable label in it, and a fixed row has none. The name
    // must be in the list, as the row is used without a check.
    static bool removable(ShareRunDialog& dialog, QString const& name)
    {
        return dialog.form()->sharedWith->row(name)->findChild<ClickableLabel*>() != nullptr;
    }
    QStringList storedInvitations()
    {
        QStringList names;
        for (JyxReference<Invitation> const& invitation : run->getInvitations(RUN_ID))
            names << invitation->getDestinationIdentifier() + "/" + invitation->getDestinationType();
        names.sort();
        return names;
    }
    // Reads the shares from the session itself, not from the dialog, which shows whether a change
    // has been written yet.
    QStringList shares()
    {
        QStringList names;
        for (JyxReference<Driver> const& driver : run->getDriversSharedWith())
            names << driver->getName();
        for (JyxReference<Team> const& team : run->getTeamsSharedWith())
            names << team->getName();
        names.sort();
        return names;
    }

    JyxReference<Driver> bob;
    JyxReference<Team> crew;
    JyxReference<::Run> run;
};

TEST_F(ShareRunDialogTest, ListsOwnerSharesAndInvitations)
{
    std::unique_ptr<ShareRunDialog> dialog = open();
    SharedWithWidget* list = dialog->form()->sharedWith;
    // The expected names are in character order, where capitals come before small letters: "Crew"
    // stands before "bob".
    EXPECT_EQ(list->names(), (QStringList{"Crew", "bob", "me", "sent", "stored@x.org"}));
    EXPECT_FALSE(removable(*dialog, QStringLiteral("me"))) << "the owner's row is fixed";
    EXPECT_TRUE(removable(*dialog, QStringLiteral("bob")));
    EXPECT_TRUE(removable(*dialog, QStringLiteral("Crew"))) << "a team without handle is listed by name";
    EXPECT_TRUE(removable(*dialog, QStringLiteral("stored@x.org")));
    EXPECT_FALSE(removable(*dialog, QStringLiteral("sent"))) << "the service holds it";
    EXPECT_EQ(cloud->apiRequests("GET", QStringLiteral("invitations")).size(), 1);
}

TEST_F(ShareRunDialogTest, OkWritesTheChangesAndStoresOnlyInvitationsAddedHere)
{
    std::unique_ptr<ShareRunDialog> dialog = open();
    SharedWithWidget* list = dialog->form()->sharedWith;
    list->remove(QStringLiteral("bob"));
    list->remove(QStringLiteral("stored@x.org"));
    share(*dialog, QStringLiteral("new@x.org"));
    share(*dialog, QStringLiteral("Crew")); // listed already: no new row, but an invitation on OK
    share(*dialog, QStringLiteral("added@x.org"));
    list->remove(QStringLiteral("added@x.org")); // added and taken back: nothing stored
    EXPECT_EQ(list->names(), (QStringList{"Crew", "me", "new@x.org", "sent"}));
    EXPECT_EQ(shares(), (QStringList{"Bob", "Crew"})) << "nothing written before OK";

    dialog->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(shares(), (QStringList{"Crew"})) << "the removed share stopped";
    // "sent" is held by the service: storing it would send it again with every sync.
    EXPECT_EQ(storedInvitations(), (QStringList{"Crew/user", "new@x.org/user"}));
}

TEST_F(ShareRunDialogTest, CancelChangesNothing)
{
    // Stored value 1 opens at index 0, so choosing index 1 below is a real change: OK would store
    // 0 for it, and Cancel has to leave the 1.
    run->setVisibility(SessionVisibility(1));
    std::unique_ptr<ShareRunDialog> dialog = open();
    dialog->form()->sharedWith->remove(QStringLiteral("bob"));
    dialog->form()->sharedWith->remove(QStringLiteral("stored@x.org"));
    share(*dialog, QStringLiteral("new@x.org"));
    dialog->form()->comboVisibility->setCurrentIndex(1);
    dialog->form()->buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(shares(), (QStringList{"Bob", "Crew"}));
    EXPECT_EQ(storedInvitations(), (QStringList{"stored@x.org/user"}));
    EXPECT_EQ(int(run->getVisibility()), 1);
}

TEST_F(ShareRunDialogTest, VisibilityIsKeptUnlessChosen)
{
    struct Case
    {
        int stored;
        int shownIndex;
        int chosenIndex; // -1: left as shown
        int afterOk;
    };
    // Index and stored value run crosswise: 0 is shown at index 1, and 1 at index 0. In the third
    // row a stored 1 opens at index 0, and choosing index 1 stores 0. A stored 2 has no entry, so
    // the box shows -1, and only an explicit choice, as in the last row, replaces it.
    Case const cases[] = {
        {0, 1, -1, 0},
        {1, 0, -1, 1},
        {1, 0, 1, 0},
        {2, -1, -1, 2}, // not offered: opens unselected and stays
        {2, -1, 0, 1},
    };
    for (Case const& c : cases) {
        run->setVisibility(SessionVisibility(c.stored));
        // The dialog is built after the value is set, and anew for each case, because it picks the
        // shown index on opening.
        ShareRunDialog dialog(run, nullptr);
        EXPECT_EQ(dialog.form()->comboVisibility->currentIndex(), c.shownIndex) << c.stored;
        // The -1 must not reach the box, where it would clear the selection instead of leaving it
        // as shown.
        if (c.chosenIndex >= 0)
            dialog.form()->comboVisibility->setCurrentIndex(c.chosenIndex);
        dialog.form()->buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(int(run->getVisibility()), c.afterOk) << c.stored << " chosen " << c.chosenIndex;
    }
}

TEST_F(ShareRunDialogTest, SummaryLinksEscapeTheServicesTexts)
{
    // The handle goes into a link's path and the name into its visible text, so each needs its own
    // escaping: "/" and "&" become %2F and %26, while "<" becomes &lt;.
    JyxReference<Driver> driver = cloudDriver(QStringLiteral("d-x"), QStringLiteral("a/b&c"), QStringLiteral("<i>Al</i>"));
    JyxReference<Vehicle> vehicle = store->newVehicle();
    vehicle->setName(QStringLiteral("Kart \"7\""));
    QjStore::setQjId(vehicle.data(), QStringLiteral("v-1"));
    JyxReference<Track> track = store->newTrack();
    QjStore::setQjId(track.data(), QStringLiteral("t-1"));
    JyxReference<TrackLayout> layout = track->newTrackLayout();
    layout->setName(QStringLiteral("Full <Loop>"));
    JyxReference<::Run> other = cloudRun(QString(), USER_ID); // no cloud id yet
    other->setName(QStringLiteral("Heat & Final"));
    other->setDriver(driver);
    other->setVehicle(vehicle);
    other->setTrackLayout(layout);

    ShareRunDialog dialog(other, nullptr);
    QString const root = JyxSettings::getQuorvaneWebSite();
    // A single arg() call replaces only the lowest-numbered marker, here both %1. The %2F and %26
    // therefore survive as text; a second arg() on this string would overwrite them.
    EXPECT_EQ(dialog.form()->labelNameDriverCar->text(),
        QStringLiteral("Heat &amp; Final, <a href=\"%1/users/a%2Fb%26c\">&lt;i&gt;Al&lt;/i&gt;</a>, "
                       "<a href=\"%1/vehicles/v-1\">Kart &quot;7&quot;</a>")
            .arg(root));
    // The link takes its id from the track but its text from the layout. Only the start is
    // compared, as the rest of the label follows the session's date.
    EXPECT_TRUE(dialog.form()->labelTrackDate->text().startsWith(
        QStringLiteral("<a href=\"%1/tracks/t-1\">Full &lt;Loop&gt;</a>, ").arg(root)));
    EXPECT_EQ(dialog.form()->labelLapTextInfo->text(), QStringLiteral("0 lap(s)"));
    EXPECT_FALSE(QjStore::getQjId(other.data()).isEmpty()) << "opening gives the session a cloud id";
    EXPECT_TRUE(dialog.form()->labelDriverImage->isHidden());
}

// A session imported before logging in keeps an empty owner: it is the user's, listed first.
TEST_F(ShareRunDialogTest, AGuestsSessionListsTheUserAsItsOwner)
{
    JyxReference<::Run> guest = cloudRun(QStringLiteral("6f1c2b8e-0000-4000-8000-000000000003"), QString());
    QjStore::setQjOwnerId(guest.data(), QString());
    guest->shareWith(bob);
    // Built directly, not with open(): the service's "sent" belongs to RUN_ID, so it would never
    // appear for this session.
    ShareRunDialog dialog(guest, nullptr);
    EXPECT_EQ(dialog.form()->sharedWith->names(), (QStringList{"bob", "me"}));
    EXPECT_FALSE(removable(dialog, QStringLiteral("me"))) << "the owner's row is fixed";
}

TEST_F(ShareRunDialogTest, AnotherUsersSessionListsNoRecipients)
{
    JyxReference<::Run> foreign = cloudRun(QStringLiteral("6f1c2b8e-0000-4000-8000-000000000002"), QStringLiteral("u2"));
    // With a share in place, the empty list below shows that recipients are left out for a foreign
    // session, not that there are none.
    foreign->shareWith(bob);
    ShareRunDialog dialog(foreign, nullptr);
    EXPECT_TRUE(dialog.form()->sharedWith->names().isEmpty());
    EXPECT_TRUE(dialog.form()->shareWith->lineEditWidget()->isEnabled()) << "the entry still works";
    EXPECT_TRUE(cloud->apiRequests("GET", QStringLiteral("invitations")).isEmpty());
}

} // namespace
} // namespace pellwick::test
