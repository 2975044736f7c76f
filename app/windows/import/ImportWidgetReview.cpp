// The import widget's review page: the run on screen with its proposed layout, driver and
// vehicle, start time, laps, tags and notes, the duplicate tests and button texts, and the
// models of the three choice combos.

#include "windows/import/ImportChoiceModels.h"
#include "windows/import/ImportWidget.h"
#include "widgets/TableHost.h"

#include "windows/browser/AddUnknownProxyModel.h"
#include "windows/laps/LapModel.h"
#include "windows/models/DriverModel.h"
#include "windows/models/SimpleVehicleModel.h"
#include "windows/models/TrackModel.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"

#include "model/entities/Track.h"
#include "model/entities/Video.h"
#include "video/VideoManagement.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TextUtilities.h"
#include "model/platform/Icons.h"
#include "model/values/Data.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTimeEdit>

#include <algorithm>
#include <limits>

namespace {

// Gives null for a null model and for one of another class, so callers use the result both as the
// test and as the access to the extra rows.
NMoreProxyModel* top(QAbstractItemModel* model)
{
    return qobject_cast<NMoreProxyModel*>(model);
}

NMoreProxyModel const* top(QAbstractItemModel const* model)
{
    return qobject_cast<NMoreProxyModel const*>(model);
}

// Order matters to checkIfRunsAreTheSame(): it stops at the first of these types whose samples
// match and vary, so the later ones may not be looked at.
Channel::Type const SAME_RUN_TYPES[] = {Channel::TYPE_RPM, Channel::TYPE_LATITUDE, Channel::TYPE_GPS_SPEED};

// Asks for the width that shows the edit's whole text (a package's session is named after its
// source file, often long), at most half the screen: the window widens to it.
void askWidthForWholeText(QLineEdit* edit)
{
    // The style is asked with the same option a line edit would paint with, so that the frame
    // width it adds is the one on screen.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    QMargins const margins = edit->textMargins();
    // The text, the edit's own two pixels on either side and the text margins, in the style's frame.
    QSize const contents(edit->fontMetrics().horizontalAdvance(edit->text()) + 2 * 2 + margins.left() + margins.right(),
                         edit->sizeHint().height());
    // A text 300 pixels wide without text margins asks for 304 pixels here, and the style adds its
    // frame to that.
    int width = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, edit).width();
    // Without a screen there is no upper limit. On one with 1920 available pixels the minimum
    // stops at 960, and a longer name has to be scrolled.
    if (QScreen const* screen = edit->screen())
        width = std::min(width, screen->availableGeometry().width() / 2);
    // Replaces the minimum set for the run before, so a short name takes back the width that a
    // long one asked for.
    edit->setMinimumWidth(width);
}

} // namespace

// Fills the page from top to bottom, and the order counts: the track, driver and start time must
// be in place before the notes, because setNotesFromPrevious() reads them back from the page. The
// duplicate tests come last and adjust the texts and buttons that the two or three button mode has
// set up. Without a parse store or a current run the page stays as it is.
void ImportWidget::updateUIWithCurrentRun()
{
    if (!parseStore)
        return;
    JyxReference<Run> const run = getCurrentRun();
    if (!run)
        return;

    // Track layout: stored counterparts are selected, the others offered as new rows.
    QList<JyxReference<TrackLayout>> const layouts = parseStore->getTrackLayouts();
    if (!layouts.isEmpty() && top(trackModel)) {
        // The extra rows belong to the run shown before; they go before this run's new layouts
        // take their places.
        top(trackModel)->clearExtraItemData();
        int matched = 0;
        JyxReference<TrackLayout> const runLayout = run->getTrackLayout();
        for (int i = 0; i < layouts.size(); ++i) {
            JyxReference<TrackLayout> const& layout = layouts.at(i);
            JyxReference<TrackLayout> counterpart;
            QString name;
            try {
                name = layout->getName();
                // A counterpart already recorded under this name wins over the store's search by
                // similarity. The test is for the key, so an entry holding a null reference also
                // decides, and the layout is then offered as new.
                counterpart = parseObjectMaps.trackLayouts.contains(name) ? parseObjectMaps.trackLayouts.value(name)
                                                                          : actualStore->getMostSimilarTrackLayout(layout);
            } catch (StoreException const& e) {
                // A failed lookup is shown and then treated as no counterpart, so the layout can
                // still be offered as a new row and the remaining layouts are still handled.
                showStoreException(e);
                counterpart = JyxReference<TrackLayout>();
            }
            if (!runLayout)
                continue;
            if (counterpart) {
                ++matched;
                if (layout == runLayout) {
                    // The counterpart may be missing from the model, in which case the first row
                    // is chosen.
                    QModelIndex const found = findInModel(trackModel, ImportRoles::TrackLayout, counterpart);
                    ui->comboTrack->setCurrentIndex(found.isValid() ? found.row() : 0);
                }
            } else {
                // Numbers the unmatched layouts without gaps. With three layouts of which the
                // second has a counterpart, the first gets 0 - 0 = 0 and the third 2 - 1 = 1.
                int const n = i - matched;
                // The row carries the parsed layout itself under the same role as a stored one;
                // existingChoice() tells the two apart by the row's position, not by this value.
                top(trackModel)->setExtraItemData(n,
                    {{Qt::DisplayRole, name}, {Qt::EditRole, name}, {Qt::DecorationRole, getIcon("new")},
                        {ImportRoles::TrackLayout, QVariant::fromValue(layout)}});
                if (layout == runLayout)
                    ui->comboTrack->setCurrentIndex(top(trackModel)->extraItemIndex(n).row());
            }
        }
    }

    // Start time: the run's own, or now when it has none.
    QDateTime time = run->getStartTime();
    if (!time.isValid())
        time = QDateTime::currentDateTime();
    // Date and time come from one conversion, so they belong together: 23:30 UTC is shown two
    // hours east as 01:30 of the next day.
    QDateTime const local = time.toLocalTime();
    ui->dateStartTime->setDate(local.date());
    ui->timeStartTime->setTime(local.time());
    // The edits are filled before getStartTime() is called, so shownStartTime holds what the page
    // gives for this run before anybody changes it, next to the exact time.
    exactStartTime = time;
    shownStartTime = getStartTime();

    // Laps.
    auto* laps = new LapModel(this, LapModel::SUMMARY_VIEW);
    RunList single;
    single.append(run);
    laps->setRuns(single);
    QAbstractItemModel* old = ui->tableLaps->model();
    // The view takes the new model first and the old one is deleted after that, so the view is not
    // left pointing at a deleted model. A table without a model gives null here, which delete
    // accepts.
    ui->tableLaps->setModel(laps);
    delete old;
    // The last column is left out: with six columns, 0 to 4 are fitted to their contents.
    for (int column = 0; column < laps->columnCount() - 1; ++column)
        ui->tableLaps->resizeColumnToContents(column);
    setMinimumWidthForAllColumns(ui->tableLaps);

    ui->lineEditName->setText(run->getName());
    // Must follow setText(), since the width is measured from the text in the edit.
    askWidthForWholeText(ui->lineEditName);

    // Driver: the run's, else the logged-in user's.
    JyxReference<Driver> driver = run->getDriver();
    if (!driver && actualStore) {
        // An empty user id would not identify anybody, so the lookup is skipped and the driver
        // stays null.
        QString const userId = JyxSettings::getMostRecentUser().id;
        if (!userId.isEmpty())
            driver = actualStore->getDriverWithProperty(WithProperties::PropertyKey(0), userId);
    }
    if (driver && top(driverModel)) {
        top(driverModel)->clearExtraItemData();
        JyxReference<Driver> counterpart;
        QString name;
        try {
            name = driver->getName();
            // The same rule as for layouts: a recorded counterpart for the name first, then the
            // most similar stored driver.
            counterpart = parseObjectMaps.drivers.contains(name) ? parseObjectMaps.drivers.value(name)
                                                                 : actualStore->getMostSimilarDriver(driver);
        } catch (StoreException const& e) {
            showStoreException(e);
            counterpart = JyxReference<Driver>();
        }
        if (counterpart) {
            QModelIndex const found = findInModel(driverModel, ImportRoles::Driver, counterpart);
            ui->comboDriver->setCurrentIndex(found.isValid() ? found.row() : 0);
        } else {
            // A run has one driver, so a single extra row, number 0, is enough. It holds name and
            // icon but no driver reference.
            top(driverModel)->setExtraItemData(
                0, {{Qt::DisplayRole, name}, {Qt::EditRole, name}, {Qt::DecorationRole, getIcon("new")}});
            ui->comboDriver->setCurrentIndex(top(driverModel)->extraItemIndex(0).row());
        }
    }

    // Vehicle.
    JyxReference<Vehicle> vehicle;
    // Reading the vehicle can itself throw. The reference then stays null, the block below is
    // skipped and the rest of the page is still filled.
    try {
        vehicle = run->getVehicle();
    } catch (StoreException const& e) {
        showStoreException(e);
    }
    if (vehicle && top(vehicleModel)) {
        top(vehicleModel)->clearExtraItemData();
        JyxReference<Vehicle> counterpart;
        QString name;
        try {
            name = vehicle->getName();
            // Vehicles follow the driver's pattern: recorded counterpart, similar stored vehicle,
            // else extra row 0 with the parsed name.
            counterpart = parseObjectMaps.vehicles.contains(name) ? parseObjectMaps.vehicles.value(name)
                                                                  : actualStore->getMostSimilarVehicle(vehicle);
        } catch (StoreException const& e) {
            showStoreException(e);
            counterpart = JyxReference<Vehicle>();
        }
        if (counterpart) {
            QModelIndex const found = findInModel(vehicleModel, ImportRoles::Vehicle, counterpart);
            ui->comboVehicle->setCurrentIndex(found.isValid() ? found.row() : 0);
        } else {
            top(vehicleModel)->setExtraItemData(
                0, {{Qt::DisplayRole, name}, {Qt::EditRole, name}, {Qt::DecorationRole, getIcon("new")}});
            ui->comboVehicle->setCurrentIndex(top(vehicleModel)->extraItemIndex(0).row());
        }
    }

    // Video: the first default chapter of the run (a package's own).
    JyxReference<Video> const video = run->getVideos().first(Video::DEFAULT_SPECIFIER);
    ui->lineEditVideoPath->setText(video ? video->getPath().absoluteFilePath() : QString());

    // Tags carry over to a run without any, except from a package, which says it has none.
    QString const tags = run->getSortedTags().join(", ");
    // isEmpty() has to be tested before head(), which must not be called on an empty queue.
    if (!tags.isEmpty() || (!fileQueue.isEmpty() && fileQueue.head().endsWith(".jyx")))
        ui->lineTags->setText(tags);

    // The run's own notes win. Otherwise the notes of an earlier session are looked up with the
    // track, driver and start time chosen above.
    if (!run->getNotes().isEmpty())
        ui->txtNotes->setPlainText(run->getNotes());
    else
        setNotesFromPrevious();

    if (sessionCount == 1)
        setTwoButtonMode();
    else
        setThreeButtonMode();

    bool storedDuplicate = false;
    if (actualStore) {
        // The checksum narrows the search to runs from the same source file; isDuplicateOf() then
        // compares the start times, because one file can hold several sessions.
        for (JyxReference<Run> const& stored : actualStore->getRuns(run->getSourceFileChecksum())) {
            if (isDuplicateOf(run, stored)) {
                storedDuplicate = true;
                break;
            }
        }
    }
    // A stored duplicate ends the importing of all sessions, so that the user is asked about this
    // one. If duplicates are to be included, the run gets the plain texts like a new one.
    if (storedDuplicate && !includeDuplicates) {
        importingAll = false;
        setDuplicateTexts();
        if (sessionCount >= 2)
            ui->buttonImportNew->show();
    } else {
        setPlainTexts();
        // Runs imported earlier in this window are compared by content, which also finds the same
        // recording under a different checksum. The comparison is skipped when the user has
        // already decided about duplicates through one of the two flags.
        if (!includeDuplicates && !newOnly) {
            for (JyxReference<Run> const& imported : importedRuns) {
                if (checkIfRunsAreTheSame(run, imported)) {
                    importingAll = false;
                    setDuplicateTexts();
                    ui->buttonImportNew->show();
                    break;
                }
            }
        }
    }
    updateProgressBar(-1, nullptr);
}

// Two runs count as the same session when both the file checksum and the start time agree. A null
// reference on either side is no duplicate.
bool ImportWidget::isDuplicateOf(JyxReference<Run> const& run, JyxReference<Run> const& other)
{
    if (!run || !other)
        return false;
    return other->getSourceFileChecksum() == run->getSourceFileChecksum() && other->getStartTime() == run->getStartTime();
}

// The ampersands mark the keyboard shortcuts. The three texts use the letters I, M and A; a letter
// used twice would move the focus between the buttons instead of pressing one.
void ImportWidget::setDuplicateTexts()
{
    setIgnoreText(tr("&Ignore duplicate session"));
    ui->buttonImportLeaveOnDevice->setText(tr("I&mport duplicate session"));
    ui->buttonAddAll->setText(tr("Import &all, even duplicates"));
}

void ImportWidget::setPlainTexts()
{
    setIgnoreText(tr("&Ignore session"));
    ui->buttonImportLeaveOnDevice->setText(tr("I&mport session"));
}

// Compares recordings by content, for runs that both come from the one parser type tested here.
// The channel sets must agree in size and types, and then the samples decide. True needs a channel
// that agrees sample for sample and also varies; matching constant channels prove nothing, so two
// runs with just those count as different.
bool ImportWidget::checkIfRunsAreTheSame(JyxReference<Run> const& a, JyxReference<Run> const& b)
{
    if (!a || !b || a->getParserType() != PARSER_TYPE_AIM_XRK || a->getParserType() != b->getParserType())
        return false;
    ChannelSet const channelsA = a->getChannelsWithData();
    ChannelSet const channelsB = b->getChannelsWithData();
    if (channelsA.size() != channelsB.size())
        return false;
    for (JyxReference<Channel> const& channel : channelsA) {
        if (!channelsB.containsChannelsWithType(channel->getType()))
            return false;
    }
    for (Channel::Type const type : SAME_RUN_TYPES) {
        ChannelSet const ca = channelsA.getChannelsWithType(type);
        ChannelSet const cb = channelsB.getChannelsWithType(type);
        // A type that one run has and the other lacks is a difference. If both lack it, the next
        // type is tried.
        if (ca.isEmpty() != cb.isEmpty())
            return false;
        if (ca.isEmpty())
            continue;
        JyxReference<Data> const da = a->getData(*ca.begin(), false);
        JyxReference<Data> const db = b->getData(*cb.begin(), false);
        // Data present in one run and absent in the other is a difference as well; absent in both
        // says nothing either way.
        if (bool(da) != bool(db))
            return false;
        if (!da)
            continue;
        QVector<Measurement> const va = da->getRawValues();
        QVector<Measurement> const vb = db->getRawValues();
        if (va.size() != vb.size())
            return false;
        if (va.isEmpty())
            continue;
        bool varies = false;
        for (int i = 0; i < va.size(); ++i) {
            // Exact comparison: a NaN sample never equals anything, so it is a difference.
            if (va.at(i).time != vb.at(i).time || !(va.at(i).value == vb.at(i).value))
                return false;
            // Both runs agree on this sample by now, so looking at one of them is enough. The
            // values 5, 5, 5 do not vary; 5, 5, 6 do.
            if (!(va.at(i).value == va.first().value))
                varies = true;
        }
        // The first matching channel that varies settles it. If RPM stays at 0 in both runs, the
        // loop goes on to latitude.
        if (varies)
            return true;
    }
    return false;
}

// Copies the notes of the most recent earlier session with the chosen track and driver, and says
// where they come from. Where there is nothing to copy, the message tells why and the text falls
// back to the run's own notes, unless keepTyped is set.
void ImportWidget::setNotesFromPrevious(bool keepTyped)
{
    JyxReference<Run> const run = getCurrentRun();
    if (!run)
        return;
    auto fallback = [&](QString const& message) {
        ui->txtNotes->setMessage(message);
        // Asked for by the button: what the user typed stays.
        if (!keepTyped)
            ui->txtNotes->setPlainText(run->getNotes());
    };
    if (!isTrackLayoutValid()) {
        fallback(tr("Please select a track first."));
        return;
    }
    // Null when the chosen layout is a new row, since the validity test above accepts new rows
    // too.
    JyxReference<TrackLayout> const layout = getExistingTrackLayout();
    JyxReference<Driver> const driver = getExistingDriver();
    // A driver who is valid but not stored can have no earlier session. An invalid choice, such as
    // the unknown row, passes this test, and the search is made with a null driver.
    if (!driver && isDriverValid()) {
        fallback(tr("There is no earlier session."));
        return;
    }
    // Without a store the result is null and ends in the same message as a search that finds
    // nothing.
    JyxReference<Run> const previous
        = actualStore ? actualStore->getMostRecentSession(layout, driver, getStartTime(), JyxReference<Run>())
                      : JyxReference<Run>();
    if (!previous) {
        fallback(tr("There is no earlier session."));
        return;
    }
    if (previous->getNotes().isEmpty()) {
        fallback(tr("There are no previous notes."));
        return;
    }
    ui->txtNotes->setMessage(tr("from %0", "as in \"From just now\" or \"From 10 minutes ago\"")
                                 .replace("%0", agoText(previous->getStartTime())));
    // Replaces typed text even when keepTyped is set; that flag protects the text just in the
    // cases where nothing was found to copy.
    ui->txtNotes->setPlainText(previous->getNotes());
}

void ImportWidget::on_btnFillFromPrevious_clicked()
{
    setNotesFromPrevious(true);
}

void ImportWidget::on_btnFindVideo_clicked()
{
    QString const path = VideoManagement::chooseVideoFile(this, ui->lineEditVideoPath->text());
    // An empty path means that no file was chosen, and the path already shown stays.
    if (!path.isEmpty())
        ui->lineEditVideoPath->setText(path);
}

// Choice models.

void ImportWidget::setupModels()
{
    // Each combo's model is built in its own try block. A store failure is shown, closes the
    // widget and returns, so the combos after it get no model here; the methods that read the
    // choices therefore test their model for null.
    try {
        driverModel = getModel(new DriverModel(actualStore, this));
        ui->comboDriver->setModel(driverModel);
        // Starts on the last row. An empty combo would give -1, which Qt takes as no selection.
        ui->comboDriver->setCurrentIndex(ui->comboDriver->count() - 1);
    } catch (StoreException const& e) {
        showStoreException(e);
        close();
        return;
    }
    try {
        QList<JyxReference<TrackLayout>> const layouts
            = actualStore ? actualStore->getTrackLayouts() : QList<JyxReference<TrackLayout>>();
        trackModel = getModel(new TrackModel(actualStore, layouts, this));
        ui->comboTrack->setModel(trackModel);
        ui->comboTrack->setCurrentIndex(ui->comboTrack->count() - 1);
    } catch (StoreException const& e) {
        showStoreException(e);
        close();
        return;
    }
    try {
        vehicleModel = getModel(new SimpleVehicleModel(actualStore, this));
        ui->comboVehicle->setModel(vehicleModel);
        ui->comboVehicle->setCurrentIndex(ui->comboVehicle->count() - 1);
    } catch (StoreException const& e) {
        showStoreException(e);
        close();
        return;
    }
}

// Builds the chain behind a choice combo: the source model, sorted, then the unknown entry, then
// the extra row. Sorting sits at the bottom, so the entries added above it are not sorted in among
// the stored names.
QAbstractItemModel* ImportWidget::getModel(QAbstractItemModel* model)
{
    auto* sorter = new QSortFilterProxyModel(this);
    sorter->setSourceModel(model);
    // Puts "alpha" before "Beta"; a case-sensitive sort would list the capital letters first.
    sorter->setSortCaseSensitivity(Qt::CaseInsensitive);
    sorter->sort(0, Qt::AscendingOrder);
    sorter->setDynamicSortFilter(true);
    auto* unknown = new AddUnknownProxyModel(sorter, this);
    auto* result = new OneMoreProxyModel(unknown, this);
    // The outermost proxy becomes the owner of the whole chain, so deleting it frees the other
    // three models with it.
    sorter->setParent(result);
    unknown->setParent(result);
    model->setParent(result);
    return result;
}

// Finds the row for the combo's text, typed or selected, with both sides normalized. The first hit
// wins, so a stored entry comes before an extra row of the same text. Gives -1 when no row
// matches.
int ImportWidget::findByNormalizedText(QComboBox const* combo) const
{
    QString const key = normalize(combo->currentText());
    for (int i = 0; i < combo->count(); ++i) {
        if (normalize(combo->itemText(i)) == key)
            return i;
    }
    return -1;
}

// The extra rows follow the source rows: with 12 source rows, 0 to 11 are existing and 12 is new.
// The unknown entry sits below this proxy and counts as a source row, which is why callers test
// for it separately.
bool ImportWidget::isNewRow(QAbstractItemModel const* model, int row) const
{
    NMoreProxyModel const* proxy = top(model);
    return proxy && row >= proxy->sourceRowCount();
}

// Accepts a choice that can be imported: a new row, or an existing row that has data for the role.
// Blank text, text that matches no row and the unknown entry are refused.
bool ImportWidget::isChoiceValid(QComboBox const* combo, QAbstractItemModel const* model, int role) const
{
    if (!model || normalize(combo->currentText()).isEmpty())
        return false;
    int const i = findByNormalizedText(combo);
    if (i < 0)
        return false;
    // The combo shows this model from its top level, so a combo row is also the model's row.
    QModelIndex const index = model->index(i, 0);
    if (index.data(ImportRoles::Unknown).toBool())
        return false;
    if (!isNewRow(model, i))
        return index.data(role).isValid();
    return true;
}

// The stored object behind the choice, or an invalid QVariant for blank text, no match, the
// unknown entry and new rows. It goes by the text and not by the current index, which may lag
// behind what is typed.
QVariant ImportWidget::existingChoice(QComboBox const* combo, QAbstractItemModel const* model, int role) const
{
    if (!model || normalize(combo->currentText()).isEmpty())
        return QVariant();
    int const i = findByNormalizedText(combo);
    if (i < 0)
        return QVariant();
    QModelIndex const index = model->index(i, 0);
    if (index.data(ImportRoles::Unknown).toBool() || isNewRow(model, i))
        return QVariant();
    return index.data(role);
}

bool ImportWidget::isTrackLayoutValid() const
{
    return isChoiceValid(ui->comboTrack, trackModel, ImportRoles::TrackLayout);
}

bool ImportWidget::isDriverValid() const
{
    return isChoiceValid(ui->comboDriver, driverModel, ImportRoles::Driver);
}

bool ImportWidget::isVehicleValid() const
{
    return isChoiceValid(ui->comboVehicle, vehicleModel, ImportRoles::Vehicle);
}

// An invalid QVariant converts to a null reference, so null here stands for any choice that is not
// a stored layout.
JyxReference<TrackLayout> ImportWidget::getExistingTrackLayout() const
{
    return existingChoice(ui->comboTrack, trackModel, ImportRoles::TrackLayout).value<JyxReference<TrackLayout>>();
}

JyxReference<Driver> ImportWidget::getExistingDriver() const
{
    return existingChoice(ui->comboDriver, driverModel, ImportRoles::Driver).value<JyxReference<Driver>>();
}

JyxReference<Vehicle> ImportWidget::getExistingVehicle() const
{
    return existingChoice(ui->comboVehicle, vehicleModel, ImportRoles::Vehicle).value<JyxReference<Vehicle>>();
}

// Valid but without a stored object. An invalid choice is therefore neither existing nor new, so a
// false result does not mean that a stored layout is selected.
bool ImportWidget::isTrackLayoutNew() const
{
    return !getExistingTrackLayout() && isTrackLayoutValid();
}

bool ImportWidget::isDriverNew() const
{
    return !getExistingDriver() && isDriverValid();
}

bool ImportWidget::isVehicleNew() const
{
    return !getExistingVehicle() && isVehicleValid();
}

// Looks for a row whose text equals the typed text exactly, without normalize(), and hands on the
// first one. Text that matches no row gives -1, which handleVehicleChanged() treats as a vehicle
// not in the list.
void ImportWidget::on_comboVehicle_editTextChanged(QString const& text)
{
    int index = -1;
    for (int i = 0; i < ui->comboVehicle->count(); ++i) {
        if (ui->comboVehicle->itemData(i, Qt::DisplayRole) == QVariant(text)) {
            index = i;
            break;
        }
    }
    handleVehicleChanged(index);
}

void ImportWidget::replaceSetupModel(QAbstractItemModel* model)
{
    // The combo deletes a model of its own when it gets another; one of ours goes later.
    QAbstractItemModel* old = ui->comboSetup->model();
    // Has to be read before setModel(): a model owned by the combo is deleted in that call, and
    // asking it for its parent afterwards would touch freed memory.
    bool const ours = old && old->parent() == this;
    ui->comboSetup->setModel(model);
    if (ours)
        old->deleteLater();
}

// Sets the setup choice to suit the vehicle. Text without a row offers the single entry "Current
// Setup", a row with a vehicle offers what lies below it in the vehicle model, and a row without
// one clears and disables the combo.
void ImportWidget::handleVehicleChanged(int index)
{
    if (index < 0) {
        replaceSetupModel([this] {
            // Parented to the widget, which is how replaceSetupModel() later recognizes the model
            // as one it must delete.
            auto* model = new QStandardItemModel(this);
            model->appendRow(new QStandardItem(getIcon("currentsetup"), "Current Setup"));
            return model;
        }());
        ui->comboSetup->setCurrentIndex(0);
        ui->comboSetup->setEnabled(true);
        return;
    }
    if (!vehicleModel)
        return;
    QModelIndex const root = vehicleModel->index(index, 0);
    if (root.data(ImportRoles::Vehicle).value<JyxReference<Vehicle>>()) {
        ui->comboSetup->setEnabled(true);
        auto* model = new TreeChildProxyModel(this);
        model->root = root;
        model->setSourceModel(vehicleModel);
        replaceSetupModel(model);
    } else {
        // lineEdit() is null for a combo that is not editable.
        if (ui->comboSetup->lineEdit())
            ui->comboSetup->lineEdit()->clear();
        ui->comboSetup->setEnabled(false);
    }
}

// Nearby layout choice.

bool ImportWidget::fitsRun(JyxReference<Run> const& run, JyxReference<TrackLayout> const& layout) const
{
    if (!run || !layout)
        return false;
    LocationList const points = layout->getSplitPoints();
    // Asks for more split times than there are split points, so the run must have gone beyond one
    // pass over them: with 3 points, 4 times fit and 3 do not. A layout without split points fits
    // no run.
    return !points.isEmpty() && run->getGPSSplitTimes(points).size() > points.size();
}

// Picks a layout in falling order of certainty: the candidate if it shares the run's third-party
// id or fits the run, then the first listed layout that fits, then a fallback. The result is
// remembered as detectedLayout and shown in the track combo.
void ImportWidget::selectBestLayout(JyxReference<TrackLayout> const& candidate)
{
    JyxReference<Run> const run = getCurrentRun();
    JyxReference<TrackLayout> result;
    if (candidate && run) {
        JyxReference<TrackLayout> const own = run->getTrackLayout();
        if (own && !own->getThirdPartyId().isEmpty() && own->getThirdPartyId() == candidate->getThirdPartyId())
            result = candidate;
        else if (fitsRun(run, candidate))
            result = candidate;
    }
    Location2D const midpoint = run ? run->getGPSMidpoint() : Location2D();
    bool const present = midpoint.latitude != 0.0 && midpoint.longitude != 0.0;
    if (!result && present && trackModel) {
        // The loop condition stops at the first fitting row, so the order of the model decides
        // between several that fit.
        for (int row = 0; row < trackModel->rowCount() && !result; ++row) {
            JyxReference<TrackLayout> const layout
                = trackModel->index(row, 0).data(ImportRoles::TrackLayout).value<JyxReference<TrackLayout>>();
            if (layout && fitsRun(run, layout))
                result = layout;
        }
    }
    if (!result) {
        // While all sessions are imported, no layout is guessed from its distance; the candidate
        // is taken even if it is null.
        if (importingAll) {
            result = candidate;
        } else if (present && trackModel) {
            double best = std::numeric_limits<double>::max();
            for (int row = 0; row < trackModel->rowCount(); ++row) {
                JyxReference<TrackLayout> const layout
                    = trackModel->index(row, 0).data(ImportRoles::TrackLayout).value<JyxReference<TrackLayout>>();
                // first() below must not be called on an empty list, so layouts without split
                // points are passed over.
                if (!layout || layout->getSplitPoints().isEmpty())
                    continue;
                double const distance = midpoint.distanceTo(layout->getSplitPoints().first());
                // Starting from the largest double, the first usable layout is taken at once. The
                // strict comparison keeps the earlier row when two are equally far.
                if (distance < best) {
                    best = distance;
                    result = layout;
                }
            }
        }
    }
    // Keeps what was detected, before the replacement below, because layoutsByDetectedLayout is
    // keyed by the detected layout and not by the one shown.
    detectedLayout = result;
    JyxReference<TrackLayout> const shown = layoutsByDetectedLayout.contains(result) ? layoutsByDetectedLayout.value(result)
                                                                                     : result;
    // The first row without a layout, or row 0 if there is none, serves when nothing was found or
    // the layout is not in the model.
    int fallback = 0;
    if (trackModel) {
        for (int row = 0; row < trackModel->rowCount(); ++row) {
            if (!trackModel->index(row, 0).data(ImportRoles::TrackLayout).value<JyxReference<TrackLayout>>()) {
                fallback = row;
                break;
            }
        }
    }
    if (!shown) {
        ui->comboTrack->setCurrentIndex(fallback);
        return;
    }
    QModelIndex const found = findInModel(trackModel, ImportRoles::TrackLayout, shown);
    ui->comboTrack->setCurrentIndex(found.isValid() ? found.row() : fallback);
}
