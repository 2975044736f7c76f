/*
 * Opens the driver management dialog over a fresh model and the fixture's store, acts through its
 * actions, buttons and list view, and checks the list, the labels and the store. A scripted
 * subclass answers the questions for a name and an icon, so a test fills in the answers before it
 * triggers the action that asks. Edits show in the list at once and reach the store through Apply
 * or Ok, which is why many checks read both sides. Login, owner ids, icons and sessions are set up
 * before the dialog opens.
 */
#include "windows/library/DriverManagementDialog.h"
#include "windows/models/DriverModel.h"

#include "widgets/ListViews.h"
#include "widgets/WithChangesProxyModel.h"

#include "cloud/sync/QjStore.h"

#include "support_LibraryFixture.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using pellwick::test::LibraryFixture;

namespace {

// Answers the name and icon questions from lists.
class ScriptedDriverDialog : public DriverManagementDialog
{
public:
    using DriverManagementDialog::DriverManagementDialog;

    // Answers are used up from the front, one for each question. Once the list is empty the answer
    // is a null string, so a test that scripts no name gets the case of a question without an
    // answer.
    QStringList names;
    // Each question is kept as title and label joined by a bar, so one comparison covers both
    // texts.
    QStringList asked;
    QString iconAnswer;
    // False until a test sets it, so the icon question counts as refused by default.
    bool iconAccepted = false;

protected:
    QString askName(QString const& title, QString const& label) override
    {
        asked.append(title + QLatin1Char('|') + label);
        // takeFirst must not be called on an empty list, hence the test before it.
        return names.isEmpty() ? QString() : names.takeFirst();
    }
    bool askIcon(QString const&, QString const&, QString& chosen) override
    {
        // The icon is written even when the answer is a refusal, so the caller has to go by the
        // returned value and not by whether chosen has changed.
        chosen = iconAnswer;
        return iconAccepted;
    }
};

class DriverDialogTest : public LibraryFixture
{
protected:
    // The fixture owns the model and the dialog gets a plain pointer to it. Each call makes a new
    // model, and the assignment destroys the one from the call before. Without an argument the
    // dialog gets a null driver and starts on the first row.
    std::unique_ptr<ScriptedDriverDialog> open(DriverRef const& driver = {})
    {
        model = std::make_unique<DriverModel>(StoreRef(store), nullptr);
        return std::make_unique<ScriptedDriverDialog>(model.get(), StoreRef(store), driver, true, nullptr);
    }

    // The qualified call is needed because this function hides the fixture's listed, which takes
    // the model instead of the dialog.
    static QStringList listed(LibraryManagementDialog& dialog) { return LibraryFixture::listed(dialog.listModel()); }

    // Gives an empty string when there is no current row, since an invalid index has no data.
    static QString current(LibraryManagementDialog& dialog)
    {
        return dialog.form()->listView->currentIndex().data().toString();
    }

    static void select(LibraryManagementDialog& dialog, QString const& name)
    {
        selectName(dialog.form()->listView, name);
    }

    // Types a new name into the current row's editor and presses Return.
    static void rename(LibraryManagementDialog& dialog, QString const& name)
    {
        NonSubmittingListView* view = dialog.form()->listView;
        view->edit(view->currentIndex());
        // The view creates its editor inside its viewport; findChild searches all levels below the
        // view and so reaches it.
        auto* editor = view->findChild<QLineEdit*>();
        // A failed ASSERT leaves only this helper, not the test that called it; the checks after
        // the call still run. It also requires the helper to return void.
        ASSERT_NE(editor, nullptr);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the delegate commits from the event loop
        // processEvents leaves deferred deletions pending. Without this line the closed editor
        // could still be a child of the view, and the next rename might find it instead of the new
        // one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The button box returns null for a standard button it does not have, so which must be one
    // that the dialog offers.
    static void click(LibraryManagementDialog& dialog, QDialogButtonBox::StandardButton which)
    {
        dialog.form()->buttonBox->button(which)->click();
    }

    // Reads the store and not the dialog's model, so changes that are still pending do not appear.
    // Sorting makes the result independent of the order in which the store returns its drivers.
    QStringList storedNames()
    {
        QStringList names;
        for (DriverRef const& driver : store->getDrivers())
            names.append(driver->getName());
        names.sort();
        return names;
    }

    // A member rather than a local of open, because the returned dialog goes on using the model
    // after open has ended.
    std::unique_ptr<DriverModel> model;
};

} // namespace

// "Émile" differs from "emile" in case and accent only, so the existing driver is selected instead
// of a second one being made. The three answers that follow give no usable name and must leave
// both the list and the current row as they are.
TEST_F(DriverDialogTest, ANameLikeAnExistingOneSelectsItAndBlankNamesMakeNothing)
{
    makeDriver(QStringLiteral("emile"));
    makeDriver(QStringLiteral("Ann"));
    auto dialog = open();
    EXPECT_EQ(current(*dialog), QStringLiteral("Ann"));
    dialog->names = QStringList{QStringLiteral("Émile"), QString(), QStringLiteral("   "), QString::fromLatin1("")};
    for (int i = 0; i < 4; ++i)
        dialog->newActionTriggered();
    EXPECT_EQ(dialog->asked.first(), QStringLiteral("New Driver|Name of the Driver:"));
    EXPECT_EQ(current(*dialog), QStringLiteral("emile"));
    EXPECT_EQ(listed(*dialog), QStringList({"Ann", "emile"}));
    // Finding an existing driver is not an edit, so nothing is left to apply.
    EXPECT_FALSE(dialog->changesModel()->hasChanges());
}

TEST_F(DriverDialogTest, ANewDriverGetsAPersonOrSmileyAndIsStoredOnApply)
{
    // One icon from each of three folders: the first two may be given to a new driver, the flag
    // may not.
    useIcons({QStringLiteral("People/helmet"), QStringLiteral("Smileys/grin"), QStringLiteral("Flags/de")});
    makeDriver(QStringLiteral("Zoe"));
    auto dialog = open();
    dialog->names = QStringList{QStringLiteral("Bea")};
    dialog->newActionTriggered();
    EXPECT_EQ(listed(*dialog), QStringList({"Bea", "Zoe"}));
    EXPECT_EQ(current(*dialog), QStringLiteral("Bea"));
    QString const icon = dialog->form()->listView->currentIndex().data(DriverModel::IconNameRole).toString();
    // Either icon passes, because the test does not fix which of the allowed ones is picked. The
    // value read here is compared with the stored one after Apply.
    EXPECT_TRUE(icon == QStringLiteral("People/helmet") || icon == QStringLiteral("Smileys/grin"))
        << icon.toStdString();
    // The list already shows Bea, but the store must not know her before Apply.
    EXPECT_EQ(storedNames(), QStringList({"Zoe"}));

    click(*dialog, QDialogButtonBox::Apply);
    EXPECT_EQ(storedNames(), QStringList({"Bea", "Zoe"}));
    // Counts on a newly stored driver coming last in the store's list; sorted by name, Bea would
    // come before Zoe.
    DriverRef const bea = store->getDrivers().last();
    EXPECT_EQ(bea->getIcon(), icon);
}

// With no icon to choose from, the icon name stays empty in the model and later in the store. The
// picture for an unknown driver is only what the row displays and is never saved as the driver's
// icon.
TEST_F(DriverDialogTest, WithoutIconFilesANewDriverShowsTheUnknownDriverIcon)
{
    useIcons({});
    auto dialog = open();
    dialog->names = QStringList{QStringLiteral("Bea")};
    dialog->newActionTriggered();
    QModelIndex const row = dialog->form()->listView->currentIndex();
    EXPECT_TRUE(row.data(DriverModel::IconNameRole).toString().isEmpty());
    QIcon const shown = row.data(Qt::DecorationRole).value<QIcon>();
    // QIcon has no comparison of its own, so both icons are drawn at the same size and compared as
    // images.
    EXPECT_EQ(shown.pixmap(16, 16).toImage(), getIcon(QStringLiteral("unknownDriver")).pixmap(16, 16).toImage());
    click(*dialog, QDialogButtonBox::Ok);
    // An ASSERT, because first() on an empty list in the next line would not be valid.
    ASSERT_EQ(store->getDrivers().size(), 1);
    EXPECT_EQ(store->getDrivers().first()->getIcon(), QString());
}

TEST_F(DriverDialogTest, RenamesInPlaceAreRefusedOntoAnothersNameOrANameless)
{
    DriverRef const ann = makeDriver(QStringLiteral("Ann"));
    makeDriver(QStringLiteral("Bob"));
    auto dialog = open();
    dialog->show();
    // The renames below go through a real editor with key presses, so the window has to be on
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ASSERT_EQ(current(*dialog), QStringLiteral("Ann"));

    // "BÖB" counts as "Bob" once case and accent are ignored. The rename of Ann is refused and the
    // current row jumps to the driver who has that name, so Ann has to be selected again before
    // the next attempt.
    rename(*dialog, QStringLiteral("BÖB"));
    EXPECT_EQ(listed(*dialog), QStringList({"Ann", "Bob"}));
    EXPECT_EQ(current(*dialog), QStringLiteral("Bob"));

    select(*dialog, QStringLiteral("Ann"));
    for (QString const& nameless : {QString::fromLatin1(""), QStringLiteral("  ")}) {
        rename(*dialog, nameless);
        EXPECT_EQ(listed(*dialog), QStringList({"Ann", "Bob"}));
    }
    EXPECT_FALSE(dialog->changesModel()->hasChanges());

    // The same driver in another case is accepted; the store hears of it on Apply.
    rename(*dialog, QStringLiteral("ANN"));
    EXPECT_EQ(listed(*dialog), QStringList({"ANN", "Bob"}));
    // ann refers to the driver in the store, so it shows the old name until Apply while the list
    // already shows the new one.
    EXPECT_EQ(ann->getName(), QStringLiteral("Ann"));
    click(*dialog, QDialogButtonBox::Apply);
    EXPECT_EQ(ann->getName(), QStringLiteral("ANN"));
}

TEST_F(DriverDialogTest, DeleteWaitsForApplyAndCancelKeepsTheDriver)
{
    makeDriver(QStringLiteral("Ann"));
    makeDriver(QStringLiteral("Bob"));
    makeDriver(QStringLiteral("Cid"));
    {
        // The block destroys the first dialog before the second call of open replaces the model it
        // uses.
        auto dialog = open();
        select(*dialog, QStringLiteral("Bob"));
        dialog->deleteAction()->trigger();
        EXPECT_EQ(listed(*dialog), QStringList({"Ann", "Cid"}));
        EXPECT_EQ(storedNames(), QStringList({"Ann", "Bob", "Cid"}));
        click(*dialog, QDialogButtonBox::Cancel);
    }
    EXPECT_EQ(storedNames(), QStringList({"Ann", "Bob", "Cid"}));

    auto dialog = open();
    // Bob is at row 1 of Ann, Bob, Cid. Once he is gone, row 1 holds Cid, which the check on the
    // current row below expects.
    select(*dialog, QStringLiteral("Bob"));
    dialog->deleteAction()->trigger();
    click(*dialog, QDialogButtonBox::Apply);
    EXPECT_EQ(storedNames(), QStringList({"Ann", "Cid"}));
    // The row at the same position as before is current again.
    EXPECT_EQ(current(*dialog), QStringLiteral("Cid"));
    // Without a selected row Delete does nothing.
    dialog->form()->listView->clearSelection();
    // clearSelection leaves the current index alone, so Cid is still current here. Delete must
    // therefore go by the selection, or it would remove him.
    dialog->deleteAction()->trigger();
    EXPECT_EQ(listed(*dialog), QStringList({"Ann", "Cid"}));
}

TEST_F(DriverDialogTest, ShowsSessionsLapsAndTracksOfTheSelectedDriver)
{
    DriverRef const ann = makeDriver(QStringLiteral("Ann"));
    DriverRef const bob = makeDriver(QStringLiteral("Bob"));
    TrackLayoutRef const south = makeLayout(QStringLiteral("South"));
    TrackLayoutRef const north = makeLayout(QStringLiteral("North"));
    // Ann drives four sessions with 3 + 2 + 4 + 1 = 10 laps. South occurs twice but is listed
    // once, the session without a layout adds laps but no track, and the track names come out
    // sorted: "North, South".
    makeRun(3, south, ann);
    makeRun(2, north, ann);
    makeRun(4, south, ann);
    makeRun(1, {}, ann);
    makeRun(5, north, bob);
    // The dialog opens on the driver it is given, although Ann comes first in the list.
    auto dialog = open(bob);
    EXPECT_EQ(current(*dialog), QStringLiteral("Bob"));
    EXPECT_EQ(dialog->form()->labelRunCount->text(), QStringLiteral("1"));

    select(*dialog, QStringLiteral("Ann"));
    EXPECT_EQ(dialog->form()->labelRunCount->text(), QStringLiteral("4"));
    EXPECT_EQ(dialog->form()->labelLapCount->text(), QStringLiteral("10"));
    EXPECT_EQ(dialog->form()->labelTrackList->text(), QStringLiteral("North, South"));

    // A driver added but not applied has none; no selection disables the right side.
    dialog->names = QStringList{QStringLiteral("Cid")};
    dialog->newActionTriggered();
    EXPECT_EQ(dialog->form()->labelRunCount->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog->form()->labelTrackList->text(), QString());
    dialog->form()->listView->clearSelection();
    EXPECT_FALSE(dialog->form()->frameRight->isEnabled());
    EXPECT_EQ(dialog->form()->labelLapCount->text(), QStringLiteral("0"));

    // Opened for a driver that is not in the store: the first row stays.
    auto other = open(JyxReference<MemoryStore>(new MemoryStore)->newDriver());
    // The driver passed in belongs to a temporary second store, so this model has no row for it.
    EXPECT_EQ(current(*other), QStringLiteral("Ann"));
}

TEST_F(DriverDialogTest, OwnershipDecidesIconDeleteAndTheOwnerLink)
{
    // One row of the ownership table: the login and owner id to set up, and what the dialog must
    // then allow and show.
    struct Case
    {
        // Serves both as the label of a failure and as the name of the driver made for the case.
        char const* name;
        // An empty text means that nobody is logged in.
        char const* user;
        char const* owner; // null: no owner id
        // When false, the checks look at a driver just added through the dialog and not yet
        // applied, instead of the one in the store.
        bool stored;
        // Expected state of both the icon button and the Delete action.
        bool owned;
        // Whether the owner's label and link are expected to show.
        bool link;
    };
    // A stored driver may be changed if it has no owner id or the id is the user's; one not yet
    // applied, only while nobody is logged in. The link needs a foreign owner id that also belongs
    // to a driver in the store: "them" is found, "ghost" is not.
    Case const cases[] = {
        {"own", "me", "me", true, true, false},
        {"another user's", "me", "them", true, false, true},
        {"no owner id, nobody logged in", "", nullptr, true, true, false},
        {"no owner id, logged in", "me", nullptr, true, true, false},
        {"owner id, nobody logged in", "", "them", true, false, true},
        {"unknown owner", "me", "ghost", true, false, false},
        {"not applied, logged in", "me", nullptr, false, false, false},
        {"not applied, nobody logged in", "", nullptr, false, true, false},
    };
    // This driver is what the id "them" leads to, and its handle "speedy" supplies both the
    // address and the text of the link.
    DriverRef const owner = makeDriver(QStringLiteral("Their Name"));
    QjStore::setQjId(owner.data(), QStringLiteral("them"));
    QjStore::setQjHandle(owner.data(), QStringLiteral("speedy"));
    QjStore::setQjOwnerId(owner.data(), QStringLiteral("them"));
    JyxSettings::setQuorvaneWebSite(QStringLiteral("https://web.example"));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The login is kept in the settings from one pass to the next, so each case sets or clears
        // it.
        if (QString::fromLatin1(c.user).isEmpty())
            JyxSettings::clearMostRecentUser();
        else
            logIn(QString::fromLatin1(c.user));
        DriverRef const driver = makeDriver(QString::fromLatin1(c.name));
        // A null owner leaves the id unset rather than storing an empty one.
        if (c.owner)
            QjStore::setQjOwnerId(driver.data(), QString::fromLatin1(c.owner));
        auto dialog = open();
        if (c.stored) {
            select(*dialog, QString::fromLatin1(c.name));
        } else {
            dialog->names = QStringList{QStringLiteral("Newcomer")};
            dialog->newActionTriggered();
        }
        EXPECT_EQ(dialog->form()->btnIcon->isEnabled(), c.owned);
        EXPECT_EQ(dialog->deleteAction()->isEnabled(), c.owned);
        // The dialog is not shown in this test, so isVisible would be false in any case.
        // isVisibleTo tells whether the label would appear along with the dialog.
        EXPECT_EQ(dialog->form()->labelOwnerName->isVisibleTo(dialog.get()), c.link);
        EXPECT_EQ(dialog->form()->labelOwner->isVisibleTo(dialog.get()), c.link);
        if (c.link) {
            EXPECT_EQ(dialog->form()->labelOwnerName->text(),
                QStringLiteral("<a href=\"https://web.example/users/speedy\">@speedy</a>"));
        }
        // Another user's driver can still be renamed in place.
        EXPECT_TRUE(dialog->form()->listView->currentIndex().flags() & Qt::ItemIsEditable);
        // The store lasts for the whole loop, so the driver is taken out before the next case
        // makes its own.
        driver->remove();
    }
}

TEST_F(DriverDialogTest, AnOwnersHandleShowsAsText)
{
    logIn(QStringLiteral("me"));
    DriverRef const owner = makeDriver(QStringLiteral("<b>Owner</b>"));
    QjStore::setQjId(owner.data(), QStringLiteral("them"));
    QjStore::setQjOwnerId(owner.data(), QStringLiteral("them"));
    DriverRef const theirs = makeDriver(QStringLiteral("Theirs"));
    QjStore::setQjOwnerId(theirs.data(), QStringLiteral("them"));
    auto dialog = open(theirs);
    dialog->show();
    QLabel* link = dialog->form()->labelOwnerName;
    // The owner has no handle yet, so the name stands in for it, without a link. The label can
    // display rich text, so the markup in the name has to be escaped to appear as typed.
    EXPECT_EQ(link->text(), QStringLiteral("&lt;b&gt;Owner&lt;/b&gt;"));

    QjStore::setQjHandle(owner.data(), QStringLiteral("\"><img src=x>"));
    // The handle is changed directly in the store. Selecting another row and coming back makes the
    // dialog build the owner text again.
    select(*dialog, QStringLiteral("<b>Owner</b>"));
    select(*dialog, QStringLiteral("Theirs"));
    // The same handle is encoded in two ways: percent codes inside the address, where a space
    // becomes %20, and HTML entities in the visible text, where the quote becomes &quot;. arg
    // fills only the place marker with the lowest number, so %1 is replaced while %22, %3E and %20
    // stay as they are.
    EXPECT_EQ(link->text(),
        QStringLiteral("<a href=\"%1/users/%22%3E%3Cimg%20src%3Dx%3E\">@&quot;&gt;&lt;img src=x&gt;</a>")
            .arg(QjStore::DEFAULT_WEB_SITE_ROOT));
}

TEST_F(DriverDialogTest, AChosenIconIsBufferedUntilOk)
{
    useIcons({QStringLiteral("People/helmet"), QStringLiteral("Flags/de")});
    DriverRef const ann = makeDriver(QStringLiteral("Ann"), QStringLiteral("People/helmet"));
    auto dialog = open();
    dialog->iconAnswer = QStringLiteral("Flags/de");
    // iconAccepted is still false, so this click offers "Flags/de" but refuses it; the second
    // click accepts the same icon.
    dialog->form()->btnIcon->click();
    EXPECT_EQ(ann->getIcon(), QStringLiteral("People/helmet"));
    dialog->iconAccepted = true;
    dialog->form()->btnIcon->click();
    EXPECT_EQ(dialog->form()->listView->currentIndex().data(DriverModel::IconNameRole).toString(),
        QStringLiteral("Flags/de"));
    // The row already shows the new icon while the stored driver keeps the old one, which is the
    // buffering that Ok ends.
    EXPECT_EQ(ann->getIcon(), QStringLiteral("People/helmet"));
    click(*dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(ann->getIcon(), QStringLiteral("Flags/de"));
}

// A racer's drivers after a season on several circuits, the own one and a team mate's of another
// account: every label and button of the dialog shows its text whole.
TEST_F(DriverDialogTest, ASeasonsDriversShowTheirTextsWhole)
{
    useIcons({QStringLiteral("People/helmet"), QStringLiteral("Flags/be")});
    logIn(QStringLiteral("me"));
    JyxSettings::setQuorvaneWebSite(QStringLiteral("https://web.example"));
    DriverRef const nicholas = makeDriver(QStringLiteral("Nicholas Thornbury"), QStringLiteral("People/helmet"));
    DriverRef const owner = makeDriver(QStringLiteral("Annelies Vandersteen"), QStringLiteral("Flags/be"));
    QjStore::setQjId(owner.data(), QStringLiteral("them"));
    // With a handle set, the owner text for the team mate is the long link "@annelies.vandersteen"
    // and not the name.
    QjStore::setQjHandle(owner.data(), QStringLiteral("annelies.vandersteen"));
    QjStore::setQjOwnerId(owner.data(), QStringLiteral("them"));
    QjStore::setQjOwnerId(nicholas.data(), QStringLiteral("me"));
    // Six sessions of 14 laps give 84 laps and a long list of tracks. The names are read as UTF-8
    // because of the "ü", which takes two bytes.
    for (char const* track : {"Circuit de Spa-Francorchamps", "Karting Genk", "Autodromo Nazionale Monza",
                              "Nürburgring Nordschleife", "TT Circuit Assen", "Erftlandring Kerpen"})
        makeRun(14, makeLayout(QString::fromUtf8(track)), nicholas);
    DriverRef const teamMate = makeDriver(QStringLiteral("Ann Peeters"), QStringLiteral("Flags/be"));
    QjStore::setQjOwnerId(teamMate.data(), QStringLiteral("them"));
    makeRun(9, makeLayout(QStringLiteral("South Garda Karting")), teamMate);
    auto dialog = open(nicholas);
    // The two names cover both forms of the right side: the user's own driver without an owner
    // link, and a driver of another account with one.
    expectTextsWholeFor(dialog.get(), dialog->form()->listView,
                        QStringList{QStringLiteral("Nicholas Thornbury"), QStringLiteral("Ann Peeters")}, QStringLiteral("drivers"));
}
