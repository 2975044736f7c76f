/*
 * Drives the track management window through its form and compares what it shows with what the
 * store holds. The window edits working copies: changes in the editors, new tracks and deletions
 * stay there until Apply or OK writes them, and changes made elsewhere come back in a deferred
 * refresh. A typical test creates layouts, sets the saved filters, opens the window, acts on it
 * and then checks rows, copies and store. The filters have to be set before the window opens,
 * since its first fill uses them. The country list behind the editors is tested on its own, and a
 * final scene checks that no text is cut.
 */
#include "support_TracksFixture.h"

#include "CutTexts.h"

#include "windows/tracks/CountryModel.h"

#include "cloud/sync/QjStore.h"
#include "model/platform/Icons.h"
#include "model/storage/MemoryStore.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "widgets/ListViews.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace track_management_window_test {

namespace {

using namespace pellwick::test;

// QIcon has no comparison of its own, so icons are compared by the pixels they draw at one fixed
// size.
QImage picture(QIcon const& icon)
{
    return icon.pixmap(16, 16).toImage();
}

class TrackManagementWindowTest : public TracksFixture
{
protected:
    static QPushButton* applyButton(TrackManagementWindow& window)
    {
        return window.form()->buttonBox->button(QDialogButtonBox::Apply);
    }
    static void click(TrackManagementWindow& window, QDialogButtonBox::StandardButton which)
    {
        // click() has no effect on a disabled button, so a test that relies on a write needs the
        // button to be enabled first.
        window.form()->buttonBox->button(which)->click();
        settleTracks();
    }
    // Types a name into the name field and finishes the edit as Return does.
    static void typeName(TrackManagementWindow& window, QString const& name)
    {
        QLineEdit* const edit = window.form()->lineEditName;
        // setText bypasses the validator and does not emit editingFinished, so the signal is
        // raised by hand below to make the window take the name over.
        edit->setText(name);
        QMetaObject::invokeMethod(edit, "editingFinished");
    }
    static QIcon rowIcon(TrackManagementWindow& window, QString const& name)
    {
        QList<QListWidgetItem*> const found = window.form()->listTracks->findItems(name, Qt::MatchExactly);
        // A missing row gives a null icon, so the comparison in the test fails instead of the
        // lookup crashing.
        return found.isEmpty() ? QIcon() : found.first()->icon();
    }
};

TEST_F(TrackManagementWindowTest, ListsLayoutsByNameAndSelectsTheFirst)
{
    layout("Zolder", QLocale::Belgium, 1);
    layout("  assen ", QLocale::Netherlands, 2);
    layout("École", QLocale::France);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    auto window = open();
    // The row shows the name without its outer blanks, while the working copy keeps "  assen " as
    // stored. Sorting ignores case and accents, which puts "École" between the other two.
    EXPECT_EQ(rows(*window), (QStringList{"assen", "École", "Zolder"}));
    EXPECT_EQ(window->getCurrentLayout().name, QStringLiteral("  assen "));
    EXPECT_EQ(window->form()->labelRunCount->text(), "2");
    // The fixture gives each run two laps, so two runs make four.
    EXPECT_EQ(window->form()->labelLapCount->text(), "4");
    EXPECT_FALSE(applyButton(*window)->isEnabled());
    EXPECT_EQ(window->windowTitle(), "Track Management");
    // Track files and the split-point editor (GPS receivers) are there.
    EXPECT_TRUE(window->saveAction()->isEnabled());
    EXPECT_TRUE(window->loadAction()->isEnabled());
    EXPECT_EQ(window->saveAction()->toolTip(), "Save to file");
    EXPECT_TRUE(window->form()->pushButtonEditSplitPoints->isEnabled());
}

TEST_F(TrackManagementWindowTest, NothingListedAfterTheFirstFillClearsTheSavedCountryFilter)
{
    layout("Spa", QLocale::Belgium);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    // No layout is in Germany, so the first fill finds nothing to list.
    JyxUserSettings::setTrackCountryFilters({QLocale::Germany});
    auto window = open();
    EXPECT_TRUE(JyxUserSettings::getTrackCountryFilters().isEmpty());
    EXPECT_EQ(rows(*window), QStringList{"Spa"});
    window.reset();

    // Through the sessions filter: the country filter goes all the same; the list stays empty.
    JyxUserSettings::setShowOnlyUsedTracks(true);
    JyxUserSettings::setTrackCountryFilters({QLocale::Belgium});
    // Spa matches the Belgian filter but has no run, so this time the sessions filter is what
    // empties the list. That filter stays on, unlike the country filter.
    window = open();
    EXPECT_TRUE(JyxUserSettings::getTrackCountryFilters().isEmpty());
    EXPECT_TRUE(rows(*window).isEmpty());
    // No layout: both tabs off, read-only, nothing to delete.
    EXPECT_FALSE(window->form()->tabInformation->isEnabled());
    EXPECT_FALSE(window->form()->tabProperties->isEnabled());
    EXPECT_FALSE(window->form()->lineEditName->isEnabled());
    EXPECT_FALSE(window->deleteAction()->isEnabled());
    EXPECT_FALSE(window->saveAction()->isEnabled());
}

TEST_F(TrackManagementWindowTest, SessionsFilterHidesUnusedAndUnappliedLayouts)
{
    layout("Used", QLocale::Belgium, 1);
    layout("Unused", QLocale::Belgium);
    JyxUserSettings::setShowOnlyUsedTracks(true);
    auto window = open();
    EXPECT_EQ(rows(*window), QStringList{"Used"});
    EXPECT_TRUE(window->showTracksWithRunsAction()->isChecked());

    // New switches the filter off so that the new track shows.
    nameAnswer = "Fresh";
    window->newAction()->trigger();
    EXPECT_FALSE(JyxUserSettings::getShowOnlyUsedTracks());
    // With the filter off, "Unused" comes into view together with the new track.
    EXPECT_EQ(rows(*window), (QStringList{"Fresh", "Unused", "Used"}));
    EXPECT_EQ(window->getCurrentLayout().name, QStringLiteral("Fresh"));
    EXPECT_TRUE(applyButton(*window)->isEnabled());
    window->showTracksWithRunsAction()->setChecked(true);
    // A track that is not applied yet cannot have sessions, so switching the filter on again hides
    // "Fresh" as well.
    EXPECT_EQ(rows(*window), QStringList{"Used"});
}

TEST_F(TrackManagementWindowTest, RowIconsNewLinkedFlagAndWorld)
{
    JyxReference<TrackLayout> const official = layout("Official", QLocale::Germany);
    official->setOfficial(true);
    layout("Flagged", QLocale::Germany);
    layout("Nowhere", QLocale::AnyCountry);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    auto window = open();
    nameAnswer = "Fresh";
    window->newAction()->trigger();
    // Without this guard two missing flags would compare as equal empty pictures and the "Flagged"
    // check would pass for nothing.
    ASSERT_FALSE(CountryModel::flagIcon(QLocale::Germany).isNull());
    EXPECT_EQ(picture(rowIcon(*window, "Fresh")), picture(getIcon("new")));
    // "Official" and "Flagged" are both in Germany, so the linked icon takes precedence over the
    // flag.
    EXPECT_EQ(picture(rowIcon(*window, "Official")), picture(getIcon("linked")));
    EXPECT_EQ(picture(rowIcon(*window, "Flagged")), picture(CountryModel::flagIcon(QLocale::Germany)));
    EXPECT_EQ(picture(rowIcon(*window, "Nowhere")), picture(getIcon("world")));
    // Once applied, the new track's row shows its country instead of "new".
    click(*window, QDialogButtonBox::Apply);
    EXPECT_EQ(picture(rowIcon(*window, "Fresh")), picture(getIcon("world")));
    // After Apply each copy refers to a stored layout, which is what makes a later Apply update
    // the new track instead of creating it again.
    for (UiTrackLayout const& copy : window->getWorkingCopies())
        EXPECT_TRUE(copy.layout) << copy.name.toStdString();
}

TEST_F(TrackManagementWindowTest, ReceiverOpensItsEditors)
{
    layout("Spa", QLocale::Belgium);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    auto window = open();
    Ui_TrackManagementWindow* const ui = window->form();
    // One receiver and the editors it is expected to open; the magnet flag covers both the count
    // and the delay.
    struct Case
    {
        TrackReceiver::Type receiver;
        bool magnet;
        bool ir;
        bool loop;
    };
    // GPS would open "Edit...", which is not available yet.
    Case const cases[] = {
        {TrackReceiver::MAGNET, true, false, false}, {TrackReceiver::IR, false, true, false},
        {TrackReceiver::LOOP, false, false, true},   {TrackReceiver::GPS, false, false, false},
        {TrackReceiver::UNKNOWN, false, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(int(c.receiver));
        // The combo box holds the receiver type as item data, so the entry is found by its value
        // and not by its text or position.
        ui->comboStartFinishReceiver->setCurrentIndex(ui->comboStartFinishReceiver->findData(int(c.receiver)));
        EXPECT_EQ(ui->spinMagnetCount->isEnabled(), c.magnet);
        EXPECT_EQ(ui->spinMagnetDelay->isEnabled(), c.magnet);
        EXPECT_EQ(ui->spinBoxIRDelay->isEnabled(), c.ir);
        EXPECT_EQ(ui->spinBoxLoopDelay->isEnabled(), c.loop);
        EXPECT_EQ(ui->pushButtonEditSplitPoints->isEnabled(), c.receiver == TrackReceiver::GPS);
        EXPECT_EQ(window->getCurrentLayout().receiverInfo.startFinishReceiver, int(c.receiver));
        // A single combo box sets the start/finish and the split receiver together.
        EXPECT_EQ(window->getCurrentLayout().receiverInfo.splitReceiver, int(c.receiver));
    }
    EXPECT_TRUE(applyButton(*window)->isEnabled());
}

TEST_F(TrackManagementWindowTest, MagnetsAndDelays)
{
    JyxReference<TrackLayout> const spa = layout("Spa", QLocale::Belgium);
    spa->setStartFinishReceiver(TrackReceiver::MAGNET);
    spa->setSplitReceiver(TrackReceiver::MAGNET);
    spa->setIrDelayTime(0);
    // 1.9 seconds is shown as 1 in an editor of whole seconds, so the fraction is cut off and not
    // rounded up to 2.
    spa->setLoopDelayTime(1900 * TD_ONE_MSECOND);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    auto window = open();
    Ui_TrackManagementWindow* const ui = window->form();
    // Delays out of the editors' range show clamped; the copy keeps the stored value.
    EXPECT_EQ(ui->spinBoxIRDelay->value(), 1);
    EXPECT_EQ(ui->spinBoxLoopDelay->value(), 1);
    EXPECT_EQ(window->getCurrentLayout().receiverInfo.irDelayTime, 0);
    // Showing an adjusted value is not an edit, so Apply stays off.
    EXPECT_FALSE(applyButton(*window)->isEnabled());

    ui->spinMagnetCount->setValue(3);
    // The delay can be at most the magnet count less one: three magnets allow 0 to 2.
    EXPECT_EQ(ui->spinMagnetDelay->maximum(), 2);
    ui->spinMagnetDelay->setValue(2);
    EXPECT_EQ(window->getCurrentLayout().receiverInfo.magnetDelay, 2);
    ui->spinMagnetCount->setValue(1);
    // With one magnet the maximum falls to 0. The spin box pulls its value down from 2, and the
    // working copy has to follow.
    EXPECT_EQ(ui->spinMagnetDelay->value(), 0);
    EXPECT_EQ(window->getCurrentLayout().receiverInfo.magnetDelay, 0);

    ui->comboStartFinishReceiver->setCurrentIndex(ui->comboStartFinishReceiver->findData(int(TrackReceiver::IR)));
    ui->spinBoxIRDelay->setValue(45);
    // The editor counts in seconds and the copy in nanoseconds, so 45 becomes 45'000'000'000.
    EXPECT_EQ(window->getCurrentLayout().receiverInfo.irDelayTime, 45'000'000'000LL);
    click(*window, QDialogButtonBox::Apply);
    EXPECT_EQ(spa->getIrDelayTime(), 45'000'000'000LL);
    EXPECT_EQ(spa->getStartFinishReceiver(), TrackReceiver::IR);
    EXPECT_EQ(spa->getSplitReceiver(), TrackReceiver::IR);
    // The loop delay was not edited, so its 1900 ms survive the save. Writing back the 1 shown in
    // the editor would have lost 900 ms.
    EXPECT_EQ(spa->getLoopDelayTime(), 1900 * TD_ONE_MSECOND);
}

TEST_F(TrackManagementWindowTest, OfficialAndOtherOwnersLayoutsAreReadOnly)
{
    JyxReference<TrackLayout> const official = layout("Official", QLocale::Germany);
    official->setOfficial(true);
    JyxReference<TrackLayout> const foreign = layout("Foreign", QLocale::Germany);
    // Each of the two layouts has just one reason to be read-only, the official flag or another
    // owner, so each rule is tested by itself.
    QjStore::setQjOwnerId(foreign.data(), "someone-else");
    layout("Mine", QLocale::Germany);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    auto window = open();
    Ui_TrackManagementWindow* const ui = window->form();
    for (QString const name : {"Official", "Foreign"}) {
        SCOPED_TRACE(name.toStdString());
        select(*window, name);
        for (QWidget* const editor :
             std::initializer_list<QWidget*>{ui->lineEditName, ui->comboCountry, ui->comboType,
                                             ui->comboStartFinishReceiver, ui->spinMagnetCount, ui->spinMagnetDelay,
                                             ui->spinBoxIRDelay, ui->spinBoxLoopDelay, ui->pushButtonEditSplitPoints})
            EXPECT_FALSE(editor->isEnabled()) << editor->objectName().toStdString();
        EXPECT_FALSE(window->deleteAction()->isEnabled());
    }
    select(*window, "Mine");
    EXPECT_TRUE(ui->lineEditName->isEnabled());
    EXPECT_TRUE(ui->comboType->isEnabled());
    EXPECT_TRUE(window->deleteAction()->isEnabled());
    // Back to a read-only one and out again: the editors still reach the copy.
    select(*window, "Official");
    select(*window, "Mine");
    ui->comboType->setCurrentIndex(ui->comboType->findData(int(TrackLayout::CAR)));
    // The change has to land in the copy of "Mine", which also shows that the editors were
    // reconnected to the selected layout.
    EXPECT_EQ(window->getCurrentLayout().type, int(TrackLayout::CAR));
}

TEST_F(TrackManagementWindowTest, CountryFilterAndCaptions)
{
    layout("Spa", QLocale::Belgium);
    layout("Assen", QLocale::Netherlands);
    layout("Nowhere", QLocale::AnyCountry);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    JyxUserSettings::setTrackCountryFilters({QLocale::Belgium, QLocale::Netherlands});
    auto window = open();
    CheckableComboBox* const filter = window->form()->comboCountryFilter;
    EXPECT_EQ(filter->displayText(), "Filtering by 2 country(s)");
    EXPECT_EQ(rows(*window), (QStringList{"Assen", "Spa"}));
    // Every country of the copies, the whole world first; then a "Clear" item.
    ASSERT_EQ(filter->count(), 4);
    EXPECT_EQ(filter->itemText(0), "Other");
    EXPECT_EQ(picture(filter->itemIcon(0)), picture(getIcon("world")));
    EXPECT_EQ(filter->itemText(1), "Belgium");
    EXPECT_EQ(filter->itemText(2), "Netherlands");
    EXPECT_TRUE(filter->isChecked(1));
    EXPECT_FALSE(filter->isChecked(0));
    // Index 2 is the Netherlands. Unchecking it saves the setting and refills the list at once,
    // without Apply.
    filter->setChecked(2, false);
    EXPECT_EQ(JyxUserSettings::getTrackCountryFilters(), QList<QLocale::Country>{QLocale::Belgium});
    EXPECT_EQ(rows(*window), QStringList{"Spa"});
    // The last item is "Clear"; handing its index to the click handler stands for choosing it in
    // the popup.
    filter->handleItemClicked(filter->model()->index(filter->count() - 1, 0));
    EXPECT_TRUE(JyxUserSettings::getTrackCountryFilters().isEmpty());
    EXPECT_EQ(filter->displayText(), "Filter Country...");
    EXPECT_EQ(rows(*window).size(), 3);

    // Pairs the function that switches the program's mode with the caption expected in a window
    // opened afterwards.
    struct Caption
    {
        void (*mode)();
        char const* text;
    };
    for (Caption const& c : {Caption{&JyxSettings::setKartMode, "Karts:"}, Caption{&JyxSettings::setCarMode, "Cars:"},
                             Caption{&JyxSettings::setSpeedwayMode, "Bikes:"}}) {
        c.mode();
        auto captioned = open();
        EXPECT_EQ(captioned->form()->labelVehicles->text(), c.text);
    }
}

TEST_F(TrackManagementWindowTest, ChoosingACountryKeepsAFilteredLayoutVisible)
{
    JyxReference<TrackLayout> const spa = layout("Spa", QLocale::Belgium);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    JyxUserSettings::setTrackCountryFilters({QLocale::Belgium});
    auto window = open();
    QComboBox* const country = window->form()->comboCountry;
    country->setCurrentIndex(country->findText("France"));
    EXPECT_EQ(window->getCurrentLayout().country, QLocale::France);
    // France joins the filter as soon as it is chosen. With Belgium alone, the layout would vanish
    // from the list while it is being edited.
    EXPECT_TRUE(JyxUserSettings::getTrackCountryFilters().contains(QLocale::France));
    EXPECT_EQ(rows(*window), QStringList{"Spa"});
    click(*window, QDialogButtonBox::Apply);
    // The country is kept on the layout's track and reaches it only with Apply.
    EXPECT_EQ(spa->getTrack()->getCountry(), QLocale::France);
}

TEST_F(TrackManagementWindowTest, OwnSplitReceiverIsBroughtInLineAndApplied)
{
    // The SQLite rows already report the start/finish receiver for both; the memory store keeps
    // what it is given.
    JyxReference<Store> const memory(new MemoryStore);
    JyxReference<TrackLayout> spa;
    for (QString const name : {"Assen", "Spa"}) {
        JyxReference<TrackLayout> const made = memory->newTrack()->newTrackLayout();
        if (name == "Spa")
            spa = made;
        made->setName(name);
        made->getTrack()->setName(name);
        made->setStartFinishReceiver(TrackReceiver::MAGNET);
        // Only Spa has a split receiver that differs from its start/finish receiver.
        made->setSplitReceiver(name == "Spa" ? TrackReceiver::GPS : TrackReceiver::MAGNET);
    }
    JyxUserSettings::setShowOnlyUsedTracks(false);
    // The window is built directly on the memory store here, because the values under test have to
    // come from that store.
    TrackManagementWindow window(memory, false, JyxReference<TrackLayout>(), nullptr);
    settleTracks();
    EXPECT_EQ(window.getCurrentLayout().name, QStringLiteral("Assen"));
    // Assen is selected first and its receivers agree, so showing it changes nothing.
    EXPECT_FALSE(applyButton(window)->isEnabled());
    select(window, "Spa");
    // Selecting Spa is enough to make a change: the form has one receiver for both, so the copy's
    // split receiver is set to the start/finish one and has to be written.
    EXPECT_TRUE(applyButton(window)->isEnabled());
    EXPECT_EQ(window.getCurrentLayout().receiverInfo.splitReceiver, int(TrackReceiver::MAGNET));
    click(window, QDialogButtonBox::Apply);
    EXPECT_EQ(spa->getSplitReceiver(), TrackReceiver::MAGNET);
    EXPECT_FALSE(applyButton(window)->isEnabled());
}

TEST_F(TrackManagementWindowTest, NewWithAKnownOrBlankNameCreatesNothing)
{
    layout("ecole", QLocale::France);
    layout("Spa", QLocale::Belgium);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    auto window = open();
    EXPECT_EQ(window->getCurrentLayout().name, QStringLiteral("ecole"));
    select(*window, "Spa");
    for (QString const answer : {"École", " ECOLE "}) {
        // Going back to Spa before each attempt makes the jump to "ecole" visible; otherwise it
        // would still be selected from the round before.
        select(*window, "Spa");
        nameAnswer = answer;
        window->newAction()->trigger();
        // Both answers equal "ecole" once case, accents and outer blanks are ignored, so the
        // window selects the existing layout instead of adding a second one.
        EXPECT_EQ(window->getCurrentLayout().name, QStringLiteral("ecole"));
        EXPECT_EQ(window->getWorkingCopies().size(), 2);
    }
    for (QString const answer : {"", "   "}) {
        nameAnswer = answer;
        window->newAction()->trigger();
        EXPECT_EQ(window->getWorkingCopies().size(), 2);
    }
    // Two known and two blank names make four prompts: a refused name is not asked for again.
    EXPECT_EQ(namesAsked, 4);
    EXPECT_FALSE(applyButton(*window)->isEnabled());
}

TEST_F(TrackManagementWindowTest, DeleteTakesTheLastRowAndCancelKeepsTheLayout)
{
    layout("Assen", QLocale::Netherlands);
    layout("Spa", QLocale::Belgium);
    JyxReference<TrackLayout> const zolder = layout("Zolder", QLocale::Belgium);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    auto window = open();
    select(*window, "Zolder");
    window->deleteAction()->trigger();
    EXPECT_EQ(rows(*window), (QStringList{"Assen", "Spa"}));
    // Zolder was the last row, so the selection moves up to the row before it.
    EXPECT_EQ(window->getCurrentLayout().name, QStringLiteral("Spa"));
    EXPECT_TRUE(applyButton(*window)->isEnabled());
    // The deletion is only noted in the working copies, so the stored layout lives on until OK or
    // Apply, and Cancel drops the note.
    EXPECT_FALSE(zolder->isRemoved());
    click(*window, QDialogButtonBox::Cancel);
    EXPECT_FALSE(zolder->isRemoved());
    EXPECT_EQ(store->getTrackLayouts().size(), 3);

    // OK writes the deletion.
    window = open();
    select(*window, "Zolder");
    window->deleteAction()->trigger();
    click(*window, QDialogButtonBox::Ok);
    EXPECT_TRUE(zolder->isRemoved());
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

TEST_F(TrackManagementWindowTest, NameValidatorRefusesNamesOfOtherCopies)
{
    layout("Monza", QLocale::Italy);
    layout("Spa", QLocale::Belgium);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    auto window = open();
    select(*window, "Spa");
    QValidator const* const validator = window->form()->lineEditName->validator();
    // Validates a text as the name field would for the selected layout; the position argument is
    // required by QValidator and is not used further.
    auto state = [&](QString text) {
        int position = 0;
        return validator->validate(text, position);
    };
    // Intermediate and not Invalid, because a line edit refuses invalid input: the user could then
    // not type "Monza" on the way to a longer name that is free.
    EXPECT_EQ(state(" monza "), QValidator::Intermediate);
    EXPECT_EQ(state("Mónza"), QValidator::Intermediate);
    EXPECT_EQ(state(""), QValidator::Intermediate);
    EXPECT_EQ(state("   "), QValidator::Intermediate);
    // The layout's own name is acceptable, since the comparison is with the other copies only.
    EXPECT_EQ(state("Spa"), QValidator::Acceptable);
    EXPECT_EQ(state("Imola"), QValidator::Acceptable);
    QString fixed = "monza";
    validator->fixup(fixed);
    // fixup puts back the name of the selected copy, so a refused text falls back to the last good
    // name.
    EXPECT_EQ(fixed, QStringLiteral("Spa"));

    // A deleted copy that is not applied yet still holds its name.
    select(*window, "Monza");
    window->deleteAction()->trigger();
    EXPECT_EQ(window->getCurrentLayout().name, QStringLiteral("Spa"));
    // Until the deletion is applied the stored layout still exists under this name, so the name is
    // not free yet.
    EXPECT_EQ(state("MONZA"), QValidator::Intermediate);
}

TEST_F(TrackManagementWindowTest, OkWithAClashingNameKeepsTheOldNameAndAppliesTheRest)
{
    JyxReference<TrackLayout> const monza = layout("Monza", QLocale::Italy);
    JyxReference<TrackLayout> const spa = layout("Spa", QLocale::Belgium);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    auto window = open();
    select(*window, "Spa");
    Ui_TrackManagementWindow* const ui = window->form();
    ui->comboType->setCurrentIndex(ui->comboType->findData(int(TrackLayout::CAR)));
    // The text is set without finishing the edit, so OK is pressed while the clashing name still
    // stands in the field. It equals "Monza" once case and blanks are ignored.
    ui->lineEditName->setText(" MONZA");
    click(*window, QDialogButtonBox::Ok);
    EXPECT_EQ(spa->getName(), QStringLiteral("Spa"));
    // The clash does not block the save: the name is left as it was and the changed type is
    // written.
    EXPECT_EQ(spa->getType(), TrackLayout::CAR);
    EXPECT_EQ(monza->getName(), QStringLiteral("Monza"));

    // An acceptable name goes through, to the track too.
    window = open();
    select(*window, "Spa");
    typeName(*window, "Spa-Francorchamps");
    click(*window, QDialogButtonBox::Apply);
    EXPECT_EQ(spa->getName(), QStringLiteral("Spa-Francorchamps"));
    EXPECT_EQ(spa->getTrack()->getName(), QStringLiteral("Spa-Francorchamps"));
}

TEST_F(TrackManagementWindowTest, SecondApplyWritesNothing)
{
    JyxReference<TrackLayout> const spa = layout("Spa", QLocale::Belgium);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    auto window = open();
    nameAnswer = "Zolder";
    window->newAction()->trigger();
    click(*window, QDialogButtonBox::Apply);
    ASSERT_EQ(store->getTrackLayouts().size(), 2);
    // The counter is attached after the first Apply, so it sees only what the second one writes.
    ChangeCounter changes;
    for (JyxReference<TrackLayout> const& layout : store->getTrackLayouts()) {
        layout->addMonitor(&changes);
        layout->getTrack()->addMonitor(&changes);
    }
    click(*window, QDialogButtonBox::Apply);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(store->getTrackLayouts().size(), 2);
    // The applied new track can be edited further in the same window.
    select(*window, "Zolder");
    typeName(*window, "Zolder Circuit");
    click(*window, QDialogButtonBox::Apply);
    // The renamed track updates the layout made by the first Apply; a count of three would mean
    // that it had been created a second time.
    EXPECT_EQ(store->getTrackLayouts().size(), 2);
    EXPECT_EQ(store->getTrackLayoutsByName("Zolder Circuit").size(), 1);
    EXPECT_GT(changes.count, 0);
    // The counter is a local object, so it is detached from each layout and track before it goes
    // out of scope.
    for (JyxReference<TrackLayout> const& layout : store->getTrackLayouts()) {
        layout->removeMonitor(&changes);
        layout->getTrack()->removeMonitor(&changes);
    }
}

TEST_F(TrackManagementWindowTest, FailedApplyWritesNothingShowsTheErrorAndKeepsTheEdits)
{
    JyxReference<TrackLayout> const assen = layout("Assen", QLocale::Netherlands);
    JyxReference<TrackLayout> const spa = layout("Spa", QLocale::Belgium);
    spa->setStartFinishReceiver(TrackReceiver::MAGNET);
    spa->setSplitReceiver(TrackReceiver::MAGNET);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    auto window = open();
    // Assen is the first row and therefore selected after opening, so the typed name goes to it.
    typeName(*window, "Assen TT");
    nameAnswer = "Zolder";
    window->newAction()->trigger();
    select(*window, "Spa");
    window->form()->spinMagnetCount->setValue(7);
    // The trigger refuses only the update that sets the magnet count to 7. The rename of Assen and
    // the new Zolder are valid by themselves, so their absence from the store afterwards shows
    // that the whole save was taken back.
    store->exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON trackLayouts WHEN NEW.magnetCount = 7 "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // -1 is neither Accepted nor Rejected, so finding it unchanged later proves that the dialog
    // did not finish.
    window->setResult(-1);
    {
        MessageCatcher catcher;
        click(*window, QDialogButtonBox::Ok);
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("magnet count")) << errors.first().toStdString();
    // The refused save keeps the window open: it is neither accepted nor rejected.
    EXPECT_EQ(window->result(), -1);
    // The store holds what it held: the live objects read it again.
    EXPECT_EQ(assen->getName(), QStringLiteral("Assen"));
    EXPECT_EQ(assen->getTrack()->getName(), QStringLiteral("Assen"));
    EXPECT_EQ(spa->getMagnetCount(), 1);
    // The new Zolder is not left behind by the failed save.
    EXPECT_EQ(store->getTrackLayouts().size(), 2);
    // The edits wait in the window, and Apply is still on.
    EXPECT_EQ(rows(*window), (QStringList{"Assen TT", "Spa", "Zolder"}));
    EXPECT_EQ(window->getCurrentLayout().receiverInfo.magnetCount, 7);
    EXPECT_TRUE(applyButton(*window)->isEnabled());

    store->exec(QStringLiteral("DROP TRIGGER refuse"));
    // The edits are not entered again: the copies kept in the window are enough for the second
    // attempt.
    click(*window, QDialogButtonBox::Apply);
    // Still the one error of the first attempt.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(assen->getName(), QStringLiteral("Assen TT"));
    EXPECT_EQ(spa->getMagnetCount(), 7);
    EXPECT_EQ(store->getTrackLayouts().size(), 3);
    EXPECT_FALSE(applyButton(*window)->isEnabled());
}

TEST_F(TrackManagementWindowTest, ChangesMadeElsewhereArriveInOneDeferredRefreshPerBurst)
{
    JyxReference<TrackLayout> const assen = layout("Assen", QLocale::Netherlands);
    JyxReference<TrackLayout> const spa = layout("Spa", QLocale::Belgium);
    JyxReference<TrackLayout> const zolder = layout("Zolder", QLocale::Belgium);
    JyxReference<TrackLayout> const monza = layout("Monza", QLocale::Italy);
    JyxUserSettings::setShowOnlyUsedTracks(false);
    auto window = open();
    select(*window, "Spa");
    window->form()->comboType->setCurrentIndex(window->form()->comboType->findData(int(TrackLayout::CAR)));
    // A refill of the list resets its model, so the resets count the refreshes.
    QSignalSpy resets(window->form()->listTracks->model(), &QAbstractItemModel::modelReset);

    spa->setName("Spa Classic");
    spa->setMagnetCount(2);
    assen->setName("Assen TT");
    // Three changes to two layouts have been made, but the refresh waits for the event loop, so
    // nothing has happened yet. It then runs once for all three.
    EXPECT_EQ(resets.count(), 0);
    settleTracks();
    EXPECT_EQ(resets.count(), 1);
    // Replaced in place: the list keeps its order until the next sort.
    EXPECT_EQ(rows(*window), (QStringList{"Assen TT", "Monza", "Spa Classic", "Zolder"}));
    // The pending edit of the layout changed elsewhere gave way.
    select(*window, "Spa Classic");
    // CAR was chosen in the window but not applied. The refresh took the stored layout again, so
    // its type is back to KART.
    EXPECT_EQ(window->getCurrentLayout().type, int(TrackLayout::KART));

    zolder->remove();
    monza->remove();
    EXPECT_EQ(resets.count(), 1);
    settleTracks();
    // Two removals in a row again cost a single refresh.
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(rows(*window), (QStringList{"Assen TT", "Spa Classic"}));
    EXPECT_EQ(window->getWorkingCopies().size(), 2);
}

TEST(CountryModelTest, WorldFirstThenEveryCountryByName)
{
    CountryModel model;
    // The entry for the whole world and 220 countries.
    ASSERT_EQ(model.rowCount(), 221);
    QModelIndex const first = model.index(0, 0);
    EXPECT_EQ(first.data().toString(), "Other");
    // 0 is the value of QLocale::AnyCountry, which has no country code.
    EXPECT_EQ(first.data(CountryModel::CountryRole).toInt(), 0);
    EXPECT_TRUE(first.data(CountryModel::CodeRole).toString().isEmpty());
    EXPECT_EQ(picture(first.data(Qt::DecorationRole).value<QIcon>()), picture(getIcon("world")));
    int afghanistan = -1;
    int zimbabwe = -1;
    for (int row = 1; row < model.rowCount(); ++row) {
        QString const name = model.index(row, 0).data().toString();
        // The first country is not compared with row 0, because "Other" stands outside the
        // alphabetical order and would sort after "Afghanistan".
        if (row > 1) {
            // The strict comparison also rules out two rows with the same name.
            EXPECT_LT(model.index(row - 1, 0).data().toString(), name) << row;
        }
        if (name == "Afghanistan")
            afghanistan = row;
        if (name == "Zimbabwe")
            zimbabwe = row;
    }
    EXPECT_GT(afghanistan, 0);
    EXPECT_GT(zimbabwe, afghanistan);
    // If nothing matches, value(0) gives an invalid index whose row is -1, and the checks below
    // fail without a crash.
    QModelIndex const germany = model.index(model.match(model.index(0, 0), Qt::DisplayRole, "Germany").value(0).row(), 0);
    EXPECT_EQ(germany.data(CountryModel::CodeRole).toString(), "DE");
    EXPECT_EQ(germany.data(CountryModel::CountryRole).toInt(), int(QLocale::Germany));
    EXPECT_FALSE(germany.data(Qt::DecorationRole).value<QIcon>().isNull());
    // A row outside the model gives an invalid index, and with it no data.
    EXPECT_FALSE(model.index(-1, 0).data().isValid());
}

} // namespace

namespace {

using namespace pellwick::test;

// A dozen layouts in four countries, one official, one of another owner and one new, with the
// magnet layout selected: the picture a person sees. Saved when PELLWICK_SCREENSHOTS names a
// folder (run under Xvfb with QT_QPA_PLATFORM=xcb to look at it as drawn on a screen).
TEST_F(TrackManagementWindowTest, ADozenLayoutsWithTheMagnetLayoutSelected)
{
    // One layout of the scene; `runs` is the number of sessions created for it, and 0 leaves it
    // unused.
    struct Entry
    {
        char const* name;
        QLocale::Country country;
        int runs;
    };
    Entry const entries[] = {
        {"Circuit de Spa-Francorchamps", QLocale::Belgium, 3}, {"Circuit Zolder", QLocale::Belgium, 2},
        {"Karting Genk", QLocale::Belgium, 4},                 {"Mariembourg", QLocale::Belgium, 0},
        {"TT Circuit Assen", QLocale::Netherlands, 1},         {"Circuit Zandvoort", QLocale::Netherlands, 0},
        {"Berghem", QLocale::Netherlands, 2},                  {"Nürburgring Nordschleife", QLocale::Germany, 1},
        {"Erftlandring Kerpen", QLocale::Germany, 2},          {"Oschersleben", QLocale::Germany, 0},
        {"Autodromo Nazionale Monza", QLocale::Italy, 1},      {"South Garda Karting", QLocale::Italy, 5},
    };
    QMap<QString, JyxReference<TrackLayout>> made;
    for (Entry const& entry : entries)
        made.insert(entry.name, layout(entry.name, entry.country, entry.runs));
    made.value("Nürburgring Nordschleife")->setOfficial(true);
    QjStore::setQjOwnerId(made.value("Erftlandring Kerpen").data(), "another-user");
    JyxReference<TrackLayout> const genk = made.value("Karting Genk");
    genk->setStartFinishReceiver(TrackReceiver::MAGNET);
    genk->setSplitReceiver(TrackReceiver::MAGNET);
    genk->setMagnetCount(3);
    // With three magnets the delay may go up to 2, so 1 can be shown without being adjusted.
    genk->setMagnetDelay(1);
    // A team's day: a driver and a kart for each session.
    QStringList const drivers{"Ann Peeters", "Nicholas Thornbury", "Annelies Vandersteen", "Sam Jacobs"};
    QStringList const vehicles{"Rotax Max", "Tony Kart Racer 401", "Sodi Sigma KZ2", "CRG Road Rebel"};
    QList<RunRef> const genkRuns = store->getRuns(genk);
    // Genk was made with four runs, which matches the four drivers and four vehicles: each session
    // gets a pair of its own.
    for (int i = 0; i < genkRuns.size(); ++i) {
        JyxReference<Driver> const driver = store->newDriver();
        driver->setName(drivers.value(i));
        JyxReference<Vehicle> const vehicle = store->newVehicle();
        vehicle->setName(vehicles.value(i));
        genkRuns.at(i)->setDriver(driver);
        genkRuns.at(i)->setVehicle(vehicle);
    }
    JyxUserSettings::setShowOnlyUsedTracks(false);
    auto window = open(genk);
    nameAnswer = "Franciacorta";
    window->newAction()->trigger();
    // New selects the track it creates, so Genk has to be selected again although the window was
    // opened on it.
    select(*window, "Karting Genk");
    // The window has to be shown and settled before widths are measured, since the layout gives
    // the widgets their final sizes only then.
    window->show();
    settleTracks();

    Ui_TrackManagementWindow* const ui = window->form();
    // The twelve entries and the new "Franciacorta".
    EXPECT_EQ(rows(*window).size(), 13);
    EXPECT_EQ(ui->spinMagnetCount->value(), 3);
    EXPECT_EQ(ui->spinMagnetDelay->value(), 1);
    EXPECT_TRUE(ui->spinMagnetCount->isEnabled());
    EXPECT_EQ(ui->labelRunCount->text(), "4");
    // The names are listed alphabetically and not by session: the driver of the second session
    // comes third.
    EXPECT_EQ(ui->labelDriverList->text(), "Ann Peeters, Annelies Vandersteen, Nicholas Thornbury, Sam Jacobs");
    EXPECT_EQ(ui->labelVehicleList->text(), "CRG Road Rebel, Rotax Max, Sodi Sigma KZ2, Tony Kart Racer 401");
    // Nothing is cut: the editors get their size hints and the list shows the longest name whole.
    for (QWidget* const editor : std::initializer_list<QWidget*>{ui->lineEditName, ui->comboCountry, ui->comboType,
                                                                 ui->comboStartFinishReceiver, ui->spinBoxIRDelay})
        EXPECT_GE(editor->width(), editor->minimumSizeHint().width()) << editor->objectName().toStdString();
    QFontMetrics const metrics(ui->listTracks->font());
    // The longest name has to fit into the visible part of the list with 28 pixels to spare beside
    // the text.
    EXPECT_LE(metrics.horizontalAdvance("Autodromo Nazionale Monza") + 16 + 12, ui->listTracks->viewport()->width());
    // Nor is any label or button, on either tab.
    settleLayout();
    EXPECT_EQ(cutTexts(window.get()), QStringList());
    // The texts are checked once for each tab, after the layout has settled on the page just
    // shown.
    ui->tabWidgetRight->setCurrentWidget(ui->tabInformation);
    settleLayout();
    EXPECT_EQ(cutTexts(window.get()), QStringList());

    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    if (!folder.isEmpty()) {
        window->grab().save(folder + QStringLiteral("/track-management-information.png"));
        ui->tabWidgetRight->setCurrentWidget(ui->tabProperties);
        settleTracks();
        window->grab().save(folder + QStringLiteral("/track-management.png"));
        ui->tabWidgetRight->setCurrentWidget(ui->tabInformation);
        settleTracks();
        ui->comboCountryFilter->showPopup();
        settleTracks();
        // The open popup is a window of its own and would be missing from a grab of the main
        // window, so the whole screen is taken. Without a primary screen this picture is left out.
        if (QScreen* const screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(folder + QStringLiteral("/track-management-screen.png"));
        ui->comboCountryFilter->hidePopup();
    }
}

} // namespace

} // namespace track_management_window_test
