/*
 * Checks that the vehicle dialog words its texts by mode, that ownership decides what can be done
 * with the selected vehicle, and that a delete without Apply leaves the store alone. A scripted
 * subclass answers the question for a name, and the fixture makes a new model for each dialog it
 * opens. Mode, login, vehicles and sessions are set up before opening; the tests then move the
 * selection and read the edit triggers, actions and labels again.
 */
#include "windows/library/SimpleVehicleManagementDialog.h"
#include "windows/models/SimpleVehicleModel.h"

#include "widgets/ListViews.h"
#include "widgets/WithChangesProxyModel.h"

#include "cloud/sync/QjStore.h"

#include "support_LibraryFixture.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

using pellwick::test::LibraryFixture;

namespace {

// Stands in for the modal question for a name, which would otherwise wait for input.
class ScriptedVehicleDialog : public SimpleVehicleManagementDialog
{
public:
    using SimpleVehicleManagementDialog::SimpleVehicleManagementDialog;

    // Used up from the front; when none is left, the question is answered with a null string.
    QStringList names;
    QStringList asked;

protected:
    QString askName(QString const& title, QString const& label) override
    {
        asked.append(title + QLatin1Char('|') + label);
        return names.isEmpty() ? QString() : names.takeFirst();
    }
};

class VehicleDialogTest : public LibraryFixture
{
protected:
    // Each call replaces the fixture's model, to which the dialog gets only a plain pointer.
    std::unique_ptr<ScriptedVehicleDialog> open()
    {
        model = std::make_unique<SimpleVehicleModel>(StoreRef(store), nullptr);
        return std::make_unique<ScriptedVehicleDialog>(model.get(), StoreRef(store), nullptr);
    }

    static void select(LibraryManagementDialog& dialog, QString const& name)
    {
        selectName(dialog.form()->listView, name);
    }

    std::unique_ptr<SimpleVehicleModel> model;
};

} // namespace

TEST_F(VehicleDialogTest, TitleAndQuestionFollowTheMode)
{
    struct Case
    {
        Jyx::Mode mode;
        char const* title;
        // Title and label of the question, joined by a bar in the way askName records them.
        char const* asked;
    };
    for (Case const& c : {Case{Jyx::MODE_KART, "Kart Management", "New kart|Name of the kart:"},
             Case{Jyx::MODE_CAR, "Car Management", "New car|Name of the car:"},
             Case{Jyx::MODE_SPEEDWAY, "Bike Management", "New bike|Name of the bike:"}}) {
        SCOPED_TRACE(c.title);
        // Set before open, because the title is read from the newly made dialog without any
        // further step.
        JyxSettings::setMode(c.mode);
        auto dialog = open();
        EXPECT_EQ(dialog->windowTitle(), QString::fromLatin1(c.title));
        ASSERT_NE(dialog->deleteAction(), nullptr);
        // No name is scripted, so this brings up the question without adding a vehicle. Comparing
        // the whole list also shows that it was asked just once.
        dialog->newActionTriggered();
        EXPECT_EQ(dialog->asked, QStringList({QString::fromLatin1(c.asked)}));
    }
}

TEST_F(VehicleDialogTest, AnotherUsersVehicleIsNotRenamedInPlace)
{
    logIn(QStringLiteral("me"));
    VehicleRef const mine = makeVehicle(QStringLiteral("Mine"));
    QjStore::setQjOwnerId(mine.data(), QStringLiteral("me"));
    VehicleRef const theirs = makeVehicle(QStringLiteral("Theirs"));
    QjStore::setQjOwnerId(theirs.data(), QStringLiteral("them"));
    // Only the id is set and no handle, so the owner label below shows the plain name "Owner".
    DriverRef const owner = makeDriver(QStringLiteral("Owner"));
    QjStore::setQjId(owner.data(), QStringLiteral("them"));
    TrackLayoutRef const layout = makeLayout(QStringLiteral("Ring"));
    // Two sessions of 2 + 3 = 5 laps on one layout, which must be listed only once.
    makeRun(2, layout, {}, theirs);
    makeRun(3, layout, {}, theirs);
    auto dialog = open();
    NonSubmittingListView* list = dialog->form()->listView;

    EXPECT_EQ(list->currentIndex().data().toString(), QStringLiteral("Mine"));
    // Edit triggers belong to the whole view and not to a row, so the dialog has to set them again
    // whenever the selection changes.
    EXPECT_NE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(dialog->deleteAction()->isEnabled());
    EXPECT_FALSE(dialog->form()->labelOwnerName->isVisibleTo(dialog.get()));

    select(*dialog, QStringLiteral("Theirs"));
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(dialog->deleteAction()->isEnabled());
    EXPECT_TRUE(dialog->form()->labelOwnerName->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->form()->labelOwnerName->text(), QStringLiteral("Owner"));
    EXPECT_EQ(dialog->form()->labelRunCount->text(), QStringLiteral("2"));
    EXPECT_EQ(dialog->form()->labelLapCount->text(), QStringLiteral("5"));
    EXPECT_EQ(dialog->form()->labelTrackList->text(), QStringLiteral("Ring"));
    // Another user's vehicle is closed to renaming and deleting, yet its details stay enabled.
    EXPECT_TRUE(dialog->form()->frameRight->isEnabled());

    // A vehicle not applied yet is no one's: not editable, not deletable, nothing to show.
    dialog->names = QStringList{QStringLiteral("Newbie")};
    dialog->newActionTriggered();
    EXPECT_EQ(list->currentIndex().data().toString(), QStringLiteral("Newbie"));
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(dialog->deleteAction()->isEnabled());
    EXPECT_FALSE(dialog->form()->frameRight->isEnabled());
}

TEST_F(VehicleDialogTest, ALikeNameSelectsTheVehicleAndDeleteWaitsForApply)
{
    makeVehicle(QStringLiteral("Rotax"));
    makeVehicle(QStringLiteral("Ámbar"));
    auto dialog = open();
    // "AMBAR" matches "Ámbar" without regard to case and accent and selects it. The second answer
    // is only a space and must neither add a vehicle nor move the selection.
    dialog->names = QStringList{QStringLiteral("AMBAR"), QStringLiteral(" ")};
    dialog->newActionTriggered();
    dialog->newActionTriggered();
    EXPECT_EQ(dialog->form()->listView->currentIndex().data().toString(), QStringLiteral("Ámbar"));
    EXPECT_FALSE(dialog->changesModel()->hasChanges());

    select(*dialog, QStringLiteral("Rotax"));
    dialog->deleteAction()->trigger();
    // The list is down to one row while the store still has both vehicles, and Cancel keeps it
    // that way.
    EXPECT_EQ(dialog->listModel()->rowCount(), 1);
    EXPECT_EQ(store->getVehicles().size(), 2);
    dialog->form()->buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(store->getVehicles().size(), 2);
}

// A racer's cars after a season, the own one and a team mate's of another account: every label
// and button of the dialog shows its text whole.
TEST_F(VehicleDialogTest, ASeasonsCarsShowTheirTextsWhole)
{
    JyxSettings::setMode(Jyx::MODE_CAR);
    logIn(QStringLiteral("me"));
    VehicleRef const mine = makeVehicle(QStringLiteral("Porsche 911 GT3 Cup (992)"));
    QjStore::setQjOwnerId(mine.data(), QStringLiteral("me"));
    VehicleRef const theirs = makeVehicle(QStringLiteral("BMW M2 CS Racing"));
    QjStore::setQjOwnerId(theirs.data(), QStringLiteral("them"));
    // Has the id "them" but no handle, so the team mate's car shows this full name as its owner.
    DriverRef const owner = makeDriver(QStringLiteral("Annelies Vandersteen"));
    QjStore::setQjId(owner.data(), QStringLiteral("them"));
    DriverRef const nicholas = makeDriver(QStringLiteral("Nicholas Thornbury"));
    // Five sessions of 12 laps give 60 laps and a long list of tracks. The names are read as UTF-8
    // because one of them contains "ü".
    for (char const* track : {"Circuit de Spa-Francorchamps", "Autodromo Nazionale Monza", "Nürburgring Nordschleife",
                              "TT Circuit Assen", "Circuit Zandvoort"})
        makeRun(12, makeLayout(QString::fromUtf8(track)), nicholas, mine);
    makeRun(8, makeLayout(QStringLiteral("Circuit Zolder")), owner, theirs);
    auto dialog = open();
    // The two cars cover the right side without an owner and with one.
    expectTextsWholeFor(dialog.get(), dialog->form()->listView,
                        QStringList{QStringLiteral("Porsche 911 GT3 Cup (992)"), QStringLiteral("BMW M2 CS Racing")}, QStringLiteral("cars"));
}
