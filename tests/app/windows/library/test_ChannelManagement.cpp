/*
 * Drives the channel dialog through its own widgets and compares what the form shows with what the
 * channels in the memory store hold. A test makes its channels first, then calls open(), edits the
 * form and clicks a button of the box. Edits wait in the dialog until Apply or Ok writes them, and
 * Cancel drops them. Channels are found and compared by reference, because a pending rename
 * changes both the name and the row. The last test shows the dialog for real and looks for texts
 * that do not fit.
 */
#include "windows/library/ChannelManagement.h"
#include "windows/library/ColorButton.h"
#include "windows/models/ChannelModel.h"

#include "widgets/WithChangesProxyModel.h"

#include "import/channels/DramoChannels.h"
#include "model/values/Units.h"
#include "store/codecs/SqliteBlobCodecs.h"

#include "CutTexts.h"
#include "support_LibraryFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <cmath>

using pellwick::test::cutTexts;
using pellwick::test::LibraryFixture;
using pellwick::test::settleLayout;

namespace {

// Adds to the library fixture the channel model the dialog works on and short ways to read and
// press the dialog's widgets.
class ChannelManagementTest : public LibraryFixture
{
protected:
    // The dialog gets a bare pointer to the model, so the fixture keeps the model and the test
    // keeps the dialog. A second call replaces the model, so the first dialog must be gone by
    // then.
    std::unique_ptr<ChannelManagement> open()
    {
        model = std::make_unique<ChannelModel>(StoreRef(store), nullptr);
        return std::make_unique<ChannelManagement>(model.get(), nullptr);
    }

    // With no current row the index is invalid and its data converts to a null reference, which
    // equals none of the channels a test made.
    static ChannelRef currentChannel(ChannelManagement& dialog)
    {
        return dialog.form()->listView->currentIndex().data(ChannelModel::ChannelRole).value<ChannelRef>();
    }

    // Walks the rows the dialog lists at this moment, so it also works after a rename has moved
    // the channel. A channel that is not listed fails the test but does not stop it, and the old
    // row stays current.
    static void select(ChannelManagement& dialog, ChannelRef const& channel)
    {
        QAbstractItemModel* list = dialog.listModel();
        for (int row = 0; row < list->rowCount(); ++row) {
            if (list->index(row, 0).data(ChannelModel::ChannelRole).value<ChannelRef>() == channel) {
                dialog.form()->listView->setCurrentIndex(list->index(row, 0));
                return;
            }
        }
        ADD_FAILURE() << "channel not listed";
    }

    static bool applyEnabled(ChannelManagement& dialog)
    {
        return dialog.form()->buttonBox->button(QDialogButtonBox::Apply)->isEnabled();
    }

    // QAbstractButton::click() does nothing on a disabled button. A click on Apply without pending
    // changes therefore writes nothing, and the store check after it shows that.
    static void click(ChannelManagement& dialog, QDialogButtonBox::StandardButton which)
    {
        dialog.form()->buttonBox->button(which)->click();
    }

    // This name hides the fixture's listed(), hence the qualified call.
    static QStringList listed(ChannelManagement& dialog) { return LibraryFixture::listed(dialog.listModel()); }

    // Declared in the fixture so that it outlives the dialog, which is a local of the test body.
    std::unique_ptr<ChannelModel> model;
};

} // namespace

// The expected order ignores case: by character code "brake" would come after "Coolant".
TEST_F(ChannelManagementTest, OpensOnTheFirstSortedChannelAndSelectingWritesNothing)
{
    ChannelRef const b = makeChannel(QStringLiteral("brake"));
    ChannelRef const a = makeChannel(QStringLiteral("Abs"));
    ChannelRef const c = makeChannel(QStringLiteral("Coolant"));
    b->setSmoothing(250);
    auto dialog = open();
    EXPECT_EQ(listed(*dialog), QStringList({"Abs", "brake", "Coolant"}));
    EXPECT_EQ(currentChannel(*dialog), a);
    EXPECT_EQ(dialog->form()->lineEditName->text(), QStringLiteral("Abs"));
    EXPECT_TRUE(dialog->form()->frameRight->isEnabled());
    EXPECT_FALSE(applyEnabled(*dialog));

    // Filling the form for another channel changes its widgets just as a user would, and that must
    // not count as an edit. The round ends on b, so the slider checks below see its 250.
    for (ChannelRef const& channel : {b, c, a, b}) {
        select(*dialog, channel);
        EXPECT_EQ(dialog->form()->lineEditShortName->text(), channel->getShortDisplayName());
        EXPECT_FALSE(applyEnabled(*dialog));
    }
    EXPECT_EQ(dialog->form()->sliderSmoothing->value(), 250);
    EXPECT_EQ(dialog->form()->labelSmoothing->text(), QStringLiteral("250 ms"));
    EXPECT_FALSE(dialog->changesModel()->hasChanges());

    // clearSelection() leaves the current index where it is, so this shows that the right side
    // follows the selection.
    dialog->form()->listView->clearSelection();
    EXPECT_FALSE(dialog->form()->frameRight->isEnabled());
}

// The test reads the minimum from the slider instead of assuming 0: at that position the label
// says "0 ms" and the channel stores 0.0, whatever number the slider itself holds.
TEST_F(ChannelManagementTest, TheSlidersMinimumStandsForNoSmoothing)
{
    ChannelRef const speed = makeChannel(QStringLiteral("Speed"));
    speed->setSmoothing(0);
    auto dialog = open();
    QSlider* slider = dialog->form()->sliderSmoothing;
    EXPECT_EQ(slider->value(), slider->minimum());
    EXPECT_EQ(dialog->form()->labelSmoothing->text(), QStringLiteral("0 ms"));

    slider->setValue(400);
    EXPECT_EQ(dialog->form()->labelSmoothing->text(), QStringLiteral("400 ms"));
    EXPECT_TRUE(applyEnabled(*dialog));
    click(*dialog, QDialogButtonBox::Apply);
    EXPECT_EQ(speed->getSmoothing(), 400.0);

    slider->setValue(slider->minimum());
    EXPECT_EQ(dialog->form()->labelSmoothing->text(), QStringLiteral("0 ms"));
    click(*dialog, QDialogButtonBox::Apply);
    EXPECT_EQ(speed->getSmoothing(), 0.0);
    EXPECT_FALSE(applyEnabled(*dialog));
}

TEST_F(ChannelManagementTest, AnEmptiedNameGetsTheStoredNameBack)
{
    ChannelRef const speed = makeChannel(QStringLiteral("Speed"));
    auto dialog = open();
    QLineEdit* name = dialog->form()->lineEditName;
    name->setText(QStringLiteral("Velocity"));
    // The list shows the pending name before anything is applied.
    EXPECT_EQ(dialog->form()->listView->currentIndex().data().toString(), QStringLiteral("Velocity"));
    name->clear();
    // clear() does not emit editingFinished, which Qt sends on Return or when the field loses
    // focus, so the test emits it.
    emit name->editingFinished();
    // The name that returns is the stored "Speed", not the pending "Velocity".
    EXPECT_EQ(name->text(), QStringLiteral("Speed"));

    QLineEdit* shortName = dialog->form()->lineEditShortName;
    shortName->clear();
    emit shortName->editingFinished();
    // makeChannel() took the short name from the first three letters of "Speed".
    EXPECT_EQ(shortName->text(), QStringLiteral("Spe"));

    // Ok must not write the "Velocity" typed earlier, since restoring the field replaced that
    // edit.
    click(*dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(speed->getDisplayName(), QStringLiteral("Speed"));
    EXPECT_EQ(speed->getShortDisplayName(), QStringLiteral("Spe"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(ChannelManagementTest, ARenameMovesTheRowAndTheChannelStaysSelectedAfterApply)
{
    ChannelRef const abs = makeChannel(QStringLiteral("Abs"));
    makeChannel(QStringLiteral("Brake"));
    makeChannel(QStringLiteral("Coolant"));
    auto dialog = open();
    ASSERT_EQ(currentChannel(*dialog), abs);
    // The row moves from first to last, and the current index has to move with it. Otherwise the
    // next edit would go to "Brake".
    dialog->form()->lineEditName->setText(QStringLiteral("Zeta"));
    EXPECT_EQ(listed(*dialog), QStringList({"Brake", "Coolant", "Zeta"}));
    EXPECT_EQ(currentChannel(*dialog), abs);
    // The list already shows "Zeta" while the store still has the old name.
    EXPECT_EQ(abs->getDisplayName(), QStringLiteral("Abs"));

    // Applying changes the model under the list, and the same channel must still be current
    // afterwards.
    click(*dialog, QDialogButtonBox::Apply);
    EXPECT_EQ(abs->getDisplayName(), QStringLiteral("Zeta"));
    EXPECT_EQ(currentChannel(*dialog), abs);
    EXPECT_EQ(dialog->form()->lineEditName->text(), QStringLiteral("Zeta"));
    EXPECT_FALSE(applyEnabled(*dialog));
}

// The distance channels share one unit: feet chosen for "Distance" also reaches "GPS Distance",
// while "Speed" keeps its km/h.
TEST_F(ChannelManagementTest, ADistanceChannelsUnitReachesEveryDistanceChannel)
{
    ChannelRef const distance = makeChannel(QStringLiteral("Distance"), Channel::TYPE_DISTANCE);
    ChannelRef const gpsDistance = makeChannel(QStringLiteral("GPS Distance"), Channel::TYPE_GPS_DISTANCE);
    ChannelRef const speed = makeChannel(QStringLiteral("Speed"));
    for (ChannelRef const& channel : {distance, gpsDistance})
        channel->setDisplayUnit(Unit::getSpecificUnit(Unit::METERS));
    speed->setDisplayUnit(Unit::getSpecificUnit(Unit::KM_PER_HOUR));
    auto dialog = open();
    ASSERT_EQ(currentChannel(*dialog), distance);
    QComboBox* units = dialog->form()->comboBoxDisplayUnit;
    EXPECT_EQ(units->currentData().toInt(), int(Unit::METERS));
    // Each item carries its unit as an integer. A distance channel may be offered units of length
    // only.
    for (int item = 0; item < units->count(); ++item)
        EXPECT_EQ(Unit::getSpecificUnit(Unit::Specific(units->itemData(item).toInt()))->unitType, Unit::TYPE_LENGTH);

    units->setCurrentIndex(units->findData(int(Unit::FEET)));
    click(*dialog, QDialogButtonBox::Apply);
    EXPECT_EQ(distance->getDisplayUnit()->specific, Unit::FEET);
    EXPECT_EQ(gpsDistance->getDisplayUnit()->specific, Unit::FEET);
    EXPECT_EQ(speed->getDisplayUnit()->specific, Unit::KM_PER_HOUR);

    // Any other channel's unit is its own.
    select(*dialog, speed);
    // The same combo box must now offer speed units. If it did not, findData() would give -1 and
    // the choice would be cleared.
    units->setCurrentIndex(units->findData(int(Unit::MILES_PER_HOUR)));
    click(*dialog, QDialogButtonBox::Apply);
    EXPECT_EQ(speed->getDisplayUnit()->specific, Unit::MILES_PER_HOUR);
    EXPECT_EQ(distance->getDisplayUnit()->specific, Unit::FEET);
}

// The check box knows two states only. Bounds of -5 to 50 open as checked, unchecking stores a
// pair of NaN, and checking again stores 0 to 1, not the earlier numbers.
TEST_F(ChannelManagementTest, ScaledStoresARatioOrNoBoundsAndCancelKeepsEverything)
{
    ChannelRef const throttle = makeChannel(QStringLiteral("Throttle"));
    throttle->setDisplayBounds({-5.0, 50.0});
    throttle->setColor(Qt::red);
    auto dialog = open();
    QCheckBox* scaled = dialog->form()->chkDisplayBounds;
    EXPECT_TRUE(scaled->isChecked());

    scaled->setChecked(false);
    click(*dialog, QDialogButtonBox::Apply);
    // NaN is unequal even to itself, so the pair cannot be compared with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(throttle->getDisplayBounds().first));
    EXPECT_TRUE(std::isnan(throttle->getDisplayBounds().second));
    scaled->setChecked(true);
    click(*dialog, QDialogButtonBox::Apply);
    EXPECT_EQ(throttle->getDisplayBounds(), qMakePair(0.0, 1.0));

    // Four kinds of edit are pending at once, so Cancel has to drop each of them.
    scaled->setChecked(false);
    dialog->form()->lineEditName->setText(QStringLiteral("Gas"));
    dialog->form()->colorButton->setColor(Qt::blue);
    dialog->form()->sliderSmoothing->setValue(700);
    click(*dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(throttle->getDisplayName(), QStringLiteral("Throttle"));
    EXPECT_EQ(throttle->getColor(), QColor(Qt::red));
    EXPECT_EQ(throttle->getSmoothing(), 0.0);
    // These are the bounds of the last Apply, because Cancel goes back to the stored state and not
    // to the state at opening.
    EXPECT_EQ(throttle->getDisplayBounds(), qMakePair(0.0, 1.0));
}

TEST_F(ChannelManagementTest, AColourCancelledInItsDialogChangesNothing)
{
    ChannelRef const rpm = makeChannel(QStringLiteral("RPM"));
    rpm->setColor(Qt::green);
    auto dialog = open();
    // The answer is queued before the click, since click() returns only after the colour dialog
    // has closed. Queued later, it would never run and the test would hang.
    whenModal<QDialog>([](QDialog* colours) { colours->reject(); });
    dialog->form()->colorButton->click();
    EXPECT_EQ(dialog->form()->colorButton->color(), QColor(Qt::green));
    EXPECT_FALSE(dialog->changesModel()->hasChanges());
}

TEST_F(ChannelManagementTest, TakingAnotherChannelsDramoChannelUnmapsItThereWithAWarning)
{
    ChannelRef const first = makeChannel(QStringLiteral("Alpha"));
    ChannelRef const second = makeChannel(QStringLiteral("Beta"));
    second->setDramoChannelId(3);
    auto dialog = open();
    // The dialog is never shown here, so isVisible() would be false for every widget. isHidden()
    // tells whether the widget itself was hidden.
    EXPECT_TRUE(dialog->form()->checkBoxAdvanced->isHidden());
    dialog->setupDramoChannels();
    QComboBox* dramo = dialog->form()->comboDramoChannel;
    EXPECT_EQ(dramo->itemText(0), QStringLiteral("None"));
    // "Alpha" is current and has no Dramo channel, so "None" is chosen.
    EXPECT_EQ(dramo->currentIndex(), 0);

    // Id 3 belongs to "Beta" at this point, which is what brings up the warning.
    dramo->setCurrentIndex(dramo->findData(3));
    EXPECT_FALSE(dialog->form()->widgetOverrideWarning->isHidden());
    EXPECT_EQ(dialog->form()->labelOverrideWarningText->text(),
        QStringLiteral("Pellwick channel \"Beta\" has been unmapped from Dramo channel \"%1\".")
            .arg(DramoChannels::getDisplayName(3)));
    click(*dialog, QDialogButtonBox::Apply);
    // A single Apply writes both sides of the move: the id goes to "Alpha", and "Beta" gets -1,
    // the value for unmapped.
    EXPECT_EQ(first->getDramoChannelId(), 3);
    EXPECT_EQ(second->getDramoChannelId(), -1);
}

// The channels of a current logger export: every label and button of the dialog shows its text
// whole, whichever channel is selected and whatever the warning says.
TEST_F(ChannelManagementTest, AnExportsChannelsShowTheirTextsWhole)
{
    struct Made
    {
        char const* name;
        Channel::Type type;
        Unit::Specific unit;
    };
    // Long names together with differing types and units, so that the form is filled differently
    // for each row.
    Made const made[] = {
        {"GPS Longitudinal Acceleration", Channel::TYPE_LONGITUDINAL_ACCELERATION, Unit::GRAVITY},
        {"GPS Lateral Acceleration", Channel::TYPE_LATERAL_ACCELERATION, Unit::GRAVITY},
        {"Water Temperature", Channel::TYPE_WATER_TEMPERATURE, Unit::CELSIUS},
        {"Distance on GPS Speed", Channel::TYPE_GPS_DISTANCE, Unit::KILOMETERS},
        {"Throttle Position Sensor", Channel::TYPE_THROTTLE_POSITION, Unit::PERCENT},
        {"External Voltage", Channel::TYPE_OTHER, Unit::VOLTS},
    };
    QList<ChannelRef> channels;
    for (Made const& m : made) {
        channels.append(makeChannel(QString::fromLatin1(m.name), m.type));
        channels.last()->setDisplayUnit(Unit::getSpecificUnit(m.unit));
        channels.last()->setSmoothing(1250);
    }
    // Gives the channel with the longest name the id that is taken away at the end, which makes
    // the warning text long.
    channels.first()->setDramoChannelId(3);
    // Index 4 is the throttle channel, the one row with display bounds set.
    channels.at(4)->setDisplayBounds({0.0, 1.0});
    auto dialog = open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    for (ChannelRef const& channel : channels) {
        select(*dialog, channel);
        settleLayout();
        EXPECT_EQ(cutTexts(dialog.get()), QStringList()) << channel->getDisplayName().toStdString();
    }
    if (!folder.isEmpty())
        dialog->grab().save(folder + QStringLiteral("/channels.png"));
    // The warning of a Dramo channel taken from another channel.
    dialog->setupDramoChannels();
    QComboBox* const dramo = dialog->form()->comboDramoChannel;
    // The last channel of the loop, "External Voltage", is still selected and takes id 3 from the
    // first one.
    dramo->setCurrentIndex(dramo->findData(3));
    // Stops here if no warning shows, since the check for cut texts would then pass without having
    // seen it.
    ASSERT_FALSE(dialog->form()->widgetOverrideWarning->isHidden());
    settleLayout();
    EXPECT_EQ(cutTexts(dialog.get()), QStringList());
    if (!folder.isEmpty())
        dialog->grab().save(folder + QStringLiteral("/channels-warning.png"));
}
