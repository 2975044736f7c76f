// TrackManagementWindow: editing the current working copy, New, Delete, OK and Apply, and the
// following of changes that other parts of the program make to the layouts shown.

#include "windows/tracks/TrackManagementWindow.h"

#include "windows/tracks/CountryModel.h"
#include "windows/tracks/TrackManagementWindowForm.h"
#include "windows/tracks/TrackNameValidator.h"
#include "windows/tracks/TrackPrompts.h"

#include "model/entities/SortPredicates.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TextUtilities.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/StoreTransaction.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>

// ---- Editors -----------------------------------------------------------------------------------

void TrackManagementWindow::updateCurrentLayout(UiTrackLayout const& changed)
{
    // The row and workingCopies each hold a copy of the layout, and they are matched by value. So
    // both are replaced together here: if only one changed, the next edit would find no match,
    // indexOf would give -1 and the edit would be left out.
    QListWidgetItem* const item = ui->listTracks->currentItem();
    int const at = workingCopies.indexOf(copyOf(item));
    if (at >= 0) {
        workingCopies[at] = changed;
        showInRow(item, changed);
    }
    updateEnabledProperties();
    ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
}

// One box sets both receivers, so start/finish and splits always get the same value from here.
// With no entry chosen (index -1) itemData is an invalid variant, toInt reports failure and the
// layout stays untouched.
void TrackManagementWindow::comboStartFinishReceiverChanged(int index)
{
    bool isNumber = false;
    int const receiver = ui->comboStartFinishReceiver->itemData(index).toInt(&isNumber);
    if (!isNumber)
        return;
    UiTrackLayout copy = getCurrentLayout();
    copy.receiverInfo.startFinishReceiver = receiver;
    copy.receiverInfo.splitReceiver = receiver;
    updateCurrentLayout(copy);
}

void TrackManagementWindow::typeChanged(int index)
{
    bool isNumber = false;
    int const type = ui->comboType->itemData(index).toInt(&isNumber);
    // An entry without a number as its data, or index -1, changes nothing.
    if (!isNumber)
        return;
    UiTrackLayout copy = getCurrentLayout();
    copy.type = type;
    updateCurrentLayout(copy);
}

void TrackManagementWindow::magnetCountChanged(int count)
{
    UiTrackLayout copy = getCurrentLayout();
    copy.receiverInfo.magnetCount = count;
    updateCurrentLayout(copy);
}

void TrackManagementWindow::magnetDelayChanged(int delay)
{
    UiTrackLayout copy = getCurrentLayout();
    copy.receiverInfo.magnetDelay = delay;
    updateCurrentLayout(copy);
}

void TrackManagementWindow::IRDelayTimeChanged(int seconds)
{
    UiTrackLayout copy = getCurrentLayout();
    // The spin box counts whole seconds while the layout keeps the time in units of TD_ONE_SECOND:
    // 10 in the box is stored as 10 * TD_ONE_SECOND.
    copy.receiverInfo.irDelayTime = seconds * TD_ONE_SECOND;
    updateCurrentLayout(copy);
}

void TrackManagementWindow::loopDelayTimeChanged(int seconds)
{
    UiTrackLayout copy = getCurrentLayout();
    copy.receiverInfo.loopDelayTime = seconds * TD_ONE_SECOND;
    updateCurrentLayout(copy);
}

void TrackManagementWindow::nameChanged(QString const& name)
{
    UiTrackLayout copy = getCurrentLayout();
    // Leaving the name field or pressing OK or Apply comes through here even when nothing was
    // typed. Without this test that alone would enable Apply.
    if (copy.name == name)
        return;
    copy.name = name;
    updateCurrentLayout(copy);
}

// Connected by its name: on_, the object name given in the form, then the signal. Renaming the
// slot or the widget drops the connection without a compile error.
void TrackManagementWindow::on_lineEditName_editingFinished()
{
    nameChanged(ui->lineEditName->text());
}

void TrackManagementWindow::handleCountryChanged(int index)
{
    bool isNumber = false;
    // The country is read from the model by its role, from column 0 of the row. Index -1 gives an
    // invalid model index, whose data is no number, so the method ends below.
    QModelIndex const row = ui->comboCountry->model()->index(index, 0);
    int const country = row.data(CountryModel::CountryRole).toInt(&isNumber);
    if (!isNumber)
        return;
    UiTrackLayout copy = getCurrentLayout();
    copy.country = QLocale::Country(country);
    updateCurrentLayout(copy);
    // A filtered list keeps showing the layout under its new country.
    QList<QLocale::Country> filter = JyxUserSettings::getTrackCountryFilters();
    // An empty filter has to stay empty: appending one country to it would turn an unfiltered list
    // into one restricted to that country.
    if (!filter.isEmpty()) {
        filter.append(copy.country);
        JyxUserSettings::setTrackCountryFilters(filter);
    }
    refreshCountryList();
    // The layout is selected again by its new value, once the filter and the list have been
    // brought up to date.
    setCurrentLayout(copy);
}

// ---- New and Delete ----------------------------------------------------------------------------

void TrackManagementWindow::newActionTriggered()
{
    QString const answer = TrackPrompts::askTrackName(this);
    // A name of blanks would give a row without a name.
    QString const key = normalize(answer).trimmed();
    // An empty answer, or one of blanks only, ends the action without a new track.
    if (key.isEmpty())
        return;
    // Names are compared in normalized, trimmed form, so an answer that differs from an existing
    // name only by outer blanks selects that layout and creates no second one.
    for (UiTrackLayout const& copy : qAsConst(workingCopies)) {
        if (normalize(copy.name).trimmed() == key) {
            setCurrentLayout(copy);
            return;
        }
    }
    actionShowTracksWithRuns->setChecked(false);
    UiTrackLayout const created = UiTrackLayout::newTrack(answer, JyxSettings::getMode());
    // The new layout lives only in the working copies until apply() writes it; its row then takes
    // over the copy bound to the stored layout.
    workingCopies.append(created);
    QList<QLocale::Country> filter = JyxUserSettings::getTrackCountryFilters();
    if (!filter.isEmpty()) {
        filter.append(QLocale::AnyCountry);
        JyxUserSettings::setTrackCountryFilters(filter);
    }
    // Sorting and rebuilding come before the selection, since the new layout needs a row before it
    // can be made current.
    sortWorkingCopies();
    ui->frameFewTracks->hide();
    refreshTrackList();
    setCurrentLayout(created);
    // The new track waits to be applied like any other edit.
    ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
}

void TrackManagementWindow::deleteActionTriggered()
{
    // Scroll position and row are noted before the list is rebuilt, so that the view can return to
    // the same place.
    QScrollBar* const bar = ui->listTracks->verticalScrollBar();
    int const position = bar->value();
    int const row = ui->listTracks->currentRow();
    UiTrackLayout copy = getCurrentLayout();
    if (copy.isEmpty())
        return;
    // Deleting only marks the copy. It stays in workingCopies so that apply() can carry the
    // removal to the store and drop it afterwards; until then nothing is written.
    copy.removed = true;
    updateCurrentLayout(copy);
    refreshTrackList();
    int const rows = ui->listTracks->count();
    if (rows > 0) {
        // The same row number now belongs to the next track. At the end it is capped: deleting row
        // 4 of five leaves four rows, and min(4, 3) selects row 3, the new last one.
        ui->listTracks->setCurrentRow(std::min(row, rows - 1));
        // Comes after the row is set, because making a row current may itself scroll the list.
        bar->setValue(position);
    }
}

// ---- OK and Apply ------------------------------------------------------------------------------

void TrackManagementWindow::on_buttonBox_clicked(QAbstractButton* button)
{
    // OK has the accept role and Apply the apply role. Cancel has the reject role and returns
    // here, so it writes nothing.
    QDialogButtonBox::ButtonRole const role = ui->buttonBox->buttonRole(button);
    if (role != QDialogButtonBox::AcceptRole && role != QDialogButtonBox::ApplyRole)
        return;
    QString name = ui->lineEditName->text();
    int position = 0;
    // The button may be pressed while the name is still being edited, so the text is taken over
    // here as well. validate() works on this local string and may change it. A name it does not
    // accept is left out, and the copy keeps its previous name while the rest is applied. The
    // field must have a validator.
    if (ui->lineEditName->validator()->validate(name, position) == QValidator::Acceptable)
        nameChanged(name);
    // OK closes through accepted(), which comes after this: a failed apply keeps the window open.
    applyFailed = !apply();
}

void TrackManagementWindow::accept()
{
    // The form connects accepted() to the virtual QDialog::accept, which lands here. The flag
    // holds the outcome of the click just handled and is used up by one refusal, so a later OK
    // that succeeds closes the window.
    if (applyFailed) {
        applyFailed = false;
        return;
    }
    TrackLoader::accept();
}

bool TrackManagementWindow::apply()
{
    // The window stops monitoring the layouts while it writes them. Otherwise its own changes
    // would come back through objectChanged and queue a refresh.
    unwatchAll();
    // The writing is done on a second list. copy.apply() changes its elements, and workingCopies
    // must stay as it was in case the transaction fails.
    QList<UiTrackLayout> applied = workingCopies;
    try {
        inStoreTransaction(store, "applyTrackManagement", [&] {
            for (UiTrackLayout& copy : applied)
                copy.apply(store);
        });
    } catch (StoreException const& failure) {
        // Nothing was written. The rows read what the file holds again; the copies keep the
        // user's edits, bound to the layouts they had, and Apply stays enabled.
        store->clearCache();
        // The monitors were taken off at the start, so the failure path has to put them back, or
        // later changes from elsewhere would go unnoticed.
        for (UiTrackLayout const& copy : qAsConst(workingCopies))
            watch(copy.layout);
        TrackPrompts::showError(this, tr("Track Management"),
                                tr("The tracks could not be saved:\n%1").arg(failure.getMessage()));
        return false;
    }

    QList<UiTrackLayout> kept;
    QList<QPair<UiTrackLayout, UiTrackLayout>> changedRows;
    for (int i = 0; i < applied.size(); ++i) {
        // Index i means the same layout in both lists: applied began as a copy of workingCopies,
        // and neither has gained or lost an element since. These references end their use before
        // workingCopies is replaced below.
        UiTrackLayout const& before = workingCopies.at(i);
        UiTrackLayout const& after = applied.at(i);
        // A removed layout is now gone from the store, so it is neither kept nor watched.
        if (before.removed)
            continue;
        if (!after.layout) {
            qWarning() << "Store layout still null after applying ui layout";
            kept.append(before);
            continue;
        }
        watch(after.layout);
        kept.append(after);
        // Only copies that differ after writing need their rows updated, for example a new track
        // that now has a stored layout.
        if (after != before)
            changedRows.append({before, after});
    }
    workingCopies = kept;
    // Rows of applied copies carry them from now on (a new track's row its stored layout).
    for (int row = 0; row < ui->listTracks->count() && !changedRows.isEmpty(); ++row) {
        // The rows are found by the value they had before the write and updated in place. Without
        // this they would carry outdated copies, and updateCurrentLayout could no longer match
        // them. The list is not rebuilt, and rows without a match are left alone.
        QListWidgetItem* const item = ui->listTracks->item(row);
        UiTrackLayout const shown = copyOf(item);
        for (auto const& change : qAsConst(changedRows)) {
            if (change.first == shown) {
                showInRow(item, change.second);
                break;
            }
        }
    }
    ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
    return true;
}

// ---- Changes made elsewhere --------------------------------------------------------------------

void TrackManagementWindow::objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value)
{
    JyxReference<TrackLayout> const layout = object.dynamicCast<TrackLayout>();
    if (!layout)
        return;
    // A value that cannot be read as an integer counts as field 0, which passes the range test
    // below.
    int const field = value.canConvert<int>() ? value.toInt() : 0;
    // Sync bookkeeping (update time, creation time, dirty flag) changes nothing the window shows:
    // it must not drop the user's pending edits.
    if (field >= 1 && field <= 3)
        return;
    // A layout removed elsewhere takes its working copy along at once, pending edits included.
    // Only the rebuild of the list waits for the event loop.
    if (field == TrackLayout::REMOVED) {
        for (int i = 0; i < workingCopies.size(); ++i) {
            if (workingCopies.at(i).layout == layout) {
                workingCopies.removeAt(i);
                break;
            }
        }
        layout->removeMonitor(this);
        refreshTrackListLater();
        return;
    }
    // The set holds each layout once, so several changed fields of one layout lead to a single
    // reload.
    changedLayouts.insert(layout);
    refreshLayoutsLater();
}

void TrackManagementWindow::refreshTrackListLater()
{
    if (trackListRefreshPending)
        return;
    // The zero timer fires once control is back in the event loop, so a burst of removals costs
    // one rebuild. The flag is tested again then: if it was cleared in between, the rebuild is
    // skipped. With this window as context the timer does nothing once the window is destroyed.
    trackListRefreshPending = true;
    QTimer::singleShot(0, this, [this] {
        if (trackListRefreshPending)
            refreshTrackList();
    });
}

void TrackManagementWindow::refreshLayoutsLater()
{
    if (layoutsRefreshPending)
        return;
    layoutsRefreshPending = true;
    QTimer::singleShot(0, this, &TrackManagementWindow::refreshChangedLayouts);
}

void TrackManagementWindow::refreshChangedLayouts()
{
    layoutsRefreshPending = false;
    // Pending edits of a layout changed elsewhere give way to what it holds now.
    for (UiTrackLayout& copy : workingCopies) {
        // remove() both tests and takes out: after the loop the set holds only layouts that had no
        // working copy, which are the ones to add. New tracks not yet applied have no layout and
        // are passed over.
        if (copy.layout && changedLayouts.remove(copy.layout))
            copy = UiTrackLayout(copy.layout);
    }
    // Layouts new to the window join the list by name, then id: the set's order is their addresses.
    QList<QPair<QString, UiTrackLayout>> added;
    for (JyxReference<TrackLayout> const& layout : qAsConst(changedLayouts)) {
        UiTrackLayout const copy(layout);
        added.append({normalize(copy.name), copy});
        watch(layout);
    }
    // If neither name sorts before the other, as with two layouts of the same name, the id
    // decides. That gives the same order on every run.
    std::sort(added.begin(), added.end(), [](auto const& a, auto const& b) {
        if (stringsLessThanByCaseInsensitiveLocaleAware(a.first, b.first))
            return true;
        if (stringsLessThanByCaseInsensitiveLocaleAware(b.first, a.first))
            return false;
        return a.second.layout->getId() < b.second.layout->getId();
    });
    for (auto const& entry : qAsConst(added))
        workingCopies.append(entry.second);
    changedLayouts.clear();
    refreshTrackList();
}
