// The track, driver and vehicle combos: their model chains, what a typed or chosen text names,
// and the setup combo that follows the vehicle.

#include "support_ImportFixture.h"

#include "windows/import/ImportChoiceModels.h"
#include "widgets/NMoreProxyModel.h"
#include "windows/models/TrackModel.h"

#include "model/entities/Driver.h"
#include "model/entities/Track.h"
#include "model/entities/Vehicle.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>

using namespace pellwick::test;

namespace {

using ChoiceModels = ImportFixture;

// Each test fills a store, attaches an ImportWidget or a bare TrackModel to it, and compares what
// the choices report with what was stored. Entities are added before or after the models exist, so
// both the initial fill and later store signals are exercised. The combos list stored entities
// first and one extra row last, which stands for no stored entity and can be relabelled. Vehicle
// changes must also reach the setup combo, whose content and enabled state depend on whether the
// vehicle is stored, new or unknown.
TEST_F(ChoiceModels, ReadersOfTheDriverChoice)
{
    JyxReference<Driver> const ecole = store->newDriver();
    ecole->setName("ecole");
    ImportWidget widget;
    widget.setActualStore(store);
    QComboBox* combo = widget.form()->comboDriver;
    EXPECT_EQ(combo->currentText(), "Unknown");
    // Relabels the extra row in both roles, so that "Newcomer" becomes a valid choice with no
    // stored driver behind it. The "newcomer" case below relies on this.
    qobject_cast<NMoreProxyModel*>(widget.getDriverModel())
        ->setExtraItemData(0, {{Qt::DisplayRole, "Newcomer"}, {Qt::EditRole, "Newcomer"}});
    struct Case
    {
        QString text;
        bool valid;
        JyxReference<Driver> existing;
    };
    // Matching ignores case and accents: "ÉCOLE" finds the driver stored as "ecole". Text that
    // names no row, such as "nobody", is invalid rather than new.
    Case const cases[] = {
        {"", false, {}},
        {"Unknown", false, {}},
        {"ÉCOLE", true, ecole},
        {"ecole", true, ecole},
        {"newcomer", true, {}},
        {"nobody", false, {}},
    };
    for (Case const& c : cases) {
        // setEditText itself leaves the combo's current index alone, so the readers have to go by
        // the text.
        combo->setEditText(c.text);
        EXPECT_EQ(widget.isDriverValid(), c.valid) << c.text.toStdString();
        EXPECT_EQ(widget.getExistingDriver(), c.existing) << c.text.toStdString();
        // New means valid without a stored match: "newcomer" gives true, "ecole" gives false
        // because it exists, and "nobody" gives false because it is invalid.
        EXPECT_EQ(widget.isDriverNew(), c.valid && !c.existing) << c.text.toStdString();
    }
    // A stored driver named like the "Unknown" row sorts above it and wins.
    JyxReference<Driver> const unknown = store->newDriver();
    unknown->setName("unknown");
    combo->setEditText("Unknown");
    EXPECT_TRUE(widget.isDriverValid());
    EXPECT_EQ(widget.getExistingDriver(), unknown);
}

TEST_F(ChoiceModels, ChainsStayConsistentAsEntitiesArrive)
{
    ImportWidget widget;
    widget.setActualStore(store);
    // In Warning mode the testers log a broken model rule instead of aborting, so the catcher has
    // to exist before them and is checked at the end.
    MessageCatcher catcher;
    QAbstractItemModelTester driverTester(widget.getDriverModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester trackTester(widget.getTrackModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester vehicleTester(
        widget.getVehicleModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    // The names arrive out of order, so Adam has to sort before Zoe and Mia between them. Each
    // entity is named after its creation, which makes the models handle a change as well as an
    // insertion.
    for (QString const& name : QStringList{"Zoe", "Adam", "Mia"}) {
        store->newDriver()->setName(name);
        store->newVehicle()->setName(name + "'s kart");
        JyxReference<Track> const track = store->newTrack();
        track->setName(name + " Ring");
        track->newTrackLayout()->setName("Full");
    }
    qobject_cast<NMoreProxyModel*>(widget.getTrackModel())->setExtraItemData(0, {{Qt::DisplayRole, "New"}});
    qobject_cast<NMoreProxyModel*>(widget.getTrackModel())->clearExtraItemData();
    // Removes Zoe, the first driver created, although she sorts last by name.
    store->getDrivers().first()->remove();
    EXPECT_TRUE(catcher.problems().isEmpty()) << catcher.problems().join("\n").toStdString();
    QStringList drivers;
    for (int row = 0; row < widget.getDriverModel()->rowCount(); ++row)
        drivers.append(widget.getDriverModel()->index(row, 0).data().toString());
    EXPECT_EQ(drivers, (QStringList{"Adam", "Mia", "Unknown"}));
    EXPECT_EQ(widget.getTrackModel()->index(0, 0).data().toString(), "Adam Ring (Full)");
    // Three tracks with one layout each fill rows 0 to 2, so the extra row is row 3 and survives
    // clearing its data.
    EXPECT_EQ(widget.getTrackModel()->index(3, 0).data(ImportRoles::Unknown).toBool(), true);
}

TEST_F(ChoiceModels, SetupComboFollowsTheVehicle)
{
    store->newVehicle()->setName("Kart");
    ImportWidget widget;
    widget.setActualStore(store);
    Ui_ImportWidget* ui = widget.form();
    ui->comboVehicle->setEditText("Something new");
    EXPECT_EQ(ui->comboSetup->count(), 1);
    EXPECT_EQ(ui->comboSetup->itemText(0), "Current Setup");
    EXPECT_TRUE(ui->comboSetup->isEnabled());
    ui->comboVehicle->setCurrentIndex(0);
    EXPECT_EQ(ui->comboVehicle->currentText(), "Kart");
    EXPECT_TRUE(ui->comboSetup->isEnabled());
    // A stored vehicle without setups leaves the list empty but enabled, unlike the unknown
    // vehicle below.
    EXPECT_EQ(ui->comboSetup->count(), 0);
    ui->comboVehicle->setCurrentIndex(1);
    EXPECT_EQ(ui->comboVehicle->currentText(), "Unknown");
    EXPECT_FALSE(ui->comboSetup->isEnabled());
    settle();
}

TEST_F(ChoiceModels, FindInModelMatchesReferences)
{
    JyxReference<Track> const track = store->newTrack();
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    TrackModel model(store, {layout, JyxReference<TrackLayout>()}, nullptr);
    JyxReference<TrackLayout> const elsewhere = store->newTrack()->newTrackLayout();
    EXPECT_EQ(findInModel(&model, ImportRoles::TrackLayout, layout).row(), 0);
    // A null reference is a value to look for here: it finds the null entry given to the model,
    // not an invalid index.
    EXPECT_EQ(findInModel(&model, ImportRoles::TrackLayout, JyxReference<TrackLayout>()).row(), 1);
    // The store announced the second layout: it was appended as row 2.
    EXPECT_EQ(findInModel(&model, ImportRoles::TrackLayout, elsewhere).row(), 2);
    JyxReference<Store> const other(new MemoryStore);
    // A layout of another store never entered this model, so the search ends with an invalid
    // index.
    EXPECT_FALSE(findInModel(&model, ImportRoles::TrackLayout, other->newTrack()->newTrackLayout()).isValid());
    other->close();
}

} // namespace
