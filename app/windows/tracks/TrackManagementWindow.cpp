// TrackManagementWindow: construction, the list of working copies with its filters, and how the
// current copy is shown and which editors are open. Editing, New, Delete, Apply and the following
// of outside changes are in TrackManagementWindowEditing.cpp.

#include "windows/tracks/TrackManagementWindow.h"

#include "windows/tracks/CountryModel.h"
#include "windows/tracks/TrackManagementWindowForm.h"
#include "windows/tracks/TrackNameValidator.h"

#include "cloud/sync/QjStore.h"
#include "model/entities/Driver.h"
#include "model/entities/SortPredicates.h"
#include "model/entities/Track.h"
#include "model/entities/TrackReceiver.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/TextUtilities.h"
#include "model/foundation/TimeConstants.h"
#include "model/platform/Icons.h"
#include "model/values/Countries.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "widgets/ContentFit.h"
#include "widgets/ListViews.h"

#include <QCompleter>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

// Construction runs in two phases: this body builds the widgets, fills the list and registers the
// editor signals, and the zero timer then loads the tabs once the event loop runs. Until
// tabsFilled is set, a change of the current row loads nothing.
TrackManagementWindow::TrackManagementWindow(JyxReference<Store> const& store, bool recalculateAll,
                                             JyxReference<TrackLayout> const& layout, QWidget* parent)
    : TrackLoader(parent)
    , ui(new Ui_TrackManagementWindow)
    , store(store)
    , recalculateAll(recalculateAll)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Each entry carries its enum value as item data, so a layout's type is matched by findData()
    // and not by position. The loop needs the values from UNKNOWN to SPEEDWAY to be consecutive
    // and leaves out one added after SPEEDWAY.
    for (int type = TrackLayout::UNKNOWN; type <= TrackLayout::SPEEDWAY; ++type)
        ui->comboType->addItem(TrackLayout::getTypeName(TrackLayout::Type(type)), type);
    for (int receiver = TrackReceiver::UNKNOWN; receiver <= TrackReceiver::LOOP; ++receiver)
        ui->comboStartFinishReceiver->addItem(TrackReceiver::toTranslatedString(TrackReceiver::Type(receiver)),
                                              receiver);
    // The tool bar must exist before the first refreshTrackList(), which takes the sessions filter
    // from its action; while the action is null the filter counts as off.
    buildToolBar();
    ui->listTracks->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Every layout's name shows whole, whatever the information beside the list asks for.
    keepWideForRows(ui->listTracks);
    ui->lineEditName->setValidator(new TrackNameValidator(this));
    ui->frameFewTracks->hide();

    JyxUserSettings::setShowOnlyUsedTracks(JyxUserSettings::getShowOnlyUsedTracks());
    refreshTrackList();
    connect(ui->listTracks, &QListWidget::currentItemChanged, this, &TrackManagementWindow::listSelectionChanged);

    revert(); // sorted by name
    refreshTrackList();

    // Passing this as context drops the call if the window is destroyed first, and the lambda
    // keeps its own reference to layout.
    QTimer::singleShot(0, this, [this, layout] {
        tabsFilled = true;
        if (layout) {
            // A layout that the filters hide has no row, so the search changes nothing and the row
            // chosen by refreshTrackList() stays current.
            setCurrentLayout(UiTrackLayout(layout));
        } else {
            QScrollBar* const bar = ui->listTracks->verticalScrollBar();
            int const position = bar->value();
            ui->listTracks->setCurrentRow(0);
            bar->setValue(position);
        }
        // Needed when the row was current already: setCurrentRow() then emits nothing, and the
        // tabs would keep the empty values set by the constructor.
        listSelectionChanged();
    });

    // Nothing to show through the saved filters: the country filter goes.
    if (ui->listTracks->count() == 0) {
        JyxUserSettings::setTrackCountryFilters({});
        refreshTrackList();
    }

    connect(ui->comboCountryFilter, &CheckableComboBox::checkStateChanged, this,
            &TrackManagementWindow::handleCountryFilterChanged);
    connect(ui->comboCountryFilter, &CheckableComboBox::cleared, this,
            &TrackManagementWindow::handleCountryFilterCleared);
    auto* const countries = new CountryModel(this);
    ui->comboCountry->setModel(countries);
    auto* const completer = new QCompleter(countries, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    ui->comboCountry->setCompleter(completer);
    disableInformation();
    disableProperties();
    setVehicleCaption();

    // The editors go through addSignal() and not connect(), so that one disconnectSignals()
    // silences them together while code fills them. SIGNAL and SLOT names are resolved at run
    // time: a slot renamed only in its declaration still compiles here but no longer connects.
    addSignal(ui->comboStartFinishReceiver, SIGNAL(currentIndexChanged(int)), this,
              SLOT(comboStartFinishReceiverChanged(int)));
    addSignal(ui->comboType, SIGNAL(currentIndexChanged(int)), this, SLOT(typeChanged(int)));
    addSignal(ui->spinMagnetCount, SIGNAL(valueChanged(int)), this, SLOT(magnetCountChanged(int)));
    addSignal(ui->spinMagnetDelay, SIGNAL(valueChanged(int)), this, SLOT(magnetDelayChanged(int)));
    addSignal(ui->spinBoxIRDelay, SIGNAL(valueChanged(int)), this, SLOT(IRDelayTimeChanged(int)));
    addSignal(ui->spinBoxLoopDelay, SIGNAL(valueChanged(int)), this, SLOT(loopDelayTimeChanged(int)));
    addSignal(ui->comboCountry, SIGNAL(currentIndexChanged(int)), this, SLOT(handleCountryChanged(int)));
    connectSignals();
    ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
}

TrackManagementWindow::~TrackManagementWindow()
{
    delete ui;
}

void TrackManagementWindow::buildToolBar()
{
    auto* const toolBar = new QToolBar(ui->frameLeft);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    actionNew = toolBar->addAction(getIcon(QStringLiteral("add")), tr("New"), this,
                                   &TrackManagementWindow::newActionTriggered);
    actionDelete = toolBar->addAction(getIcon(QStringLiteral("delete")), tr("Delete"), this,
                                      &TrackManagementWindow::deleteActionTriggered);
    actionDelete->setEnabled(false);
    actionSave = toolBar->addAction(getIcon(QStringLiteral("save")), tr("Save to file ..."), this,
                                    &TrackManagementWindow::saveActionTriggered);
    actionSave->setEnabled(false);
    actionLoad = toolBar->addAction(getIcon(QStringLiteral("load")), tr("Load from file ..."), this,
                                    &TrackManagementWindow::loadActionTriggered);
    toolBar->addSeparator();
    actionShowTracksWithRuns = toolBar->addAction(getIcon(QStringLiteral("milestone")),
                                                  tr("Only show tracks with recorded sessions"));
    actionShowTracksWithRuns->setCheckable(true);
    // Set before the connect below, so restoring the saved state does not run
    // showTracksWithRunsChanged().
    actionShowTracksWithRuns->setChecked(JyxUserSettings::getShowOnlyUsedTracks());
    connect(actionShowTracksWithRuns, &QAction::toggled, this, &TrackManagementWindow::showTracksWithRunsChanged);
    ui->verticalLayoutLeft->addWidget(toolBar);
}

void TrackManagementWindow::setVehicleCaption()
{
    QString noun;
    switch (JyxSettings::getMode()) {
    case Jyx::MODE_CAR:
        noun = tr("Cars");
        break;
    case Jyx::MODE_SPEEDWAY:
        noun = tr("Bikes");
        break;
    default:
        noun = tr("Karts");
        break;
    }
    ui->labelVehicles->setText(noun + QStringLiteral(":"));
}

// ---- Working copies and the list ---------------------------------------------------------------

void TrackManagementWindow::watch(JyxReference<TrackLayout> const& layout)
{
    // The check keeps the window registered once per layout, so the single removeMonitor() in
    // unwatchAll() is enough even after repeated calls.
    if (layout && !layout->hasMonitor(this))
        layout->addMonitor(this);
}

void TrackManagementWindow::unwatchAll()
{
    // The watched layouts are found only through workingCopies, so this must run before that list
    // is cleared. Copies not applied yet have no layout to unwatch.
    for (UiTrackLayout const& copy : qAsConst(workingCopies)) {
        if (copy.layout)
            copy.layout->removeMonitor(this);
    }
}

void TrackManagementWindow::sortWorkingCopies()
{
    // Each name is normalised once, not once per comparison.
    QList<QPair<QString, UiTrackLayout>> keyed;
    keyed.reserve(workingCopies.size());
    for (UiTrackLayout const& copy : qAsConst(workingCopies))
        keyed.append({normalize(copy.name), copy});
    // Stable, so copies whose normalized names compare equal keep their earlier relative order.
    std::stable_sort(keyed.begin(), keyed.end(), [](auto const& a, auto const& b) {
        return stringsLessThanByCaseInsensitiveLocaleAware(a.first, b.first);
    });
    workingCopies.clear();
    for (auto const& entry : qAsConst(keyed))
        workingCopies.append(entry.second);
}

// Throws away the edits, new copies and removal marks and reads the store again. The list rows
// still carry the old copies afterwards, so the caller has to run refreshTrackList().
void TrackManagementWindow::revert()
{
    unwatchAll();
    workingCopies.clear();
    // The tracks, read in one go and kept while the copies read their countries.
    QList<JyxReference<Track>> const tracks = store->getTracks();
    for (JyxReference<TrackLayout> const& layout : store->getTrackLayouts()) {
        workingCopies.append(UiTrackLayout(layout));
        watch(layout);
    }
    sortWorkingCopies();
    ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
}

QList<QLocale::Country> TrackManagementWindow::savedCountryFilter() const
{
    return JyxUserSettings::getTrackCountryFilters();
}

// The row holds a value, not a link to workingCopies: after a copy changes, its row must be shown
// again or getCurrentLayout() returns the old state. Only the displayed text is trimmed; the
// carried name keeps its spaces.
void TrackManagementWindow::showInRow(QListWidgetItem* item, UiTrackLayout const& copy)
{
    item->setData(Qt::UserRole, QVariant::fromValue(copy));
    item->setText(copy.name.trimmed());
    item->setIcon(rowIcon(copy));
}

QIcon TrackManagementWindow::rowIcon(UiTrackLayout const& copy)
{
    int const NEW = -1;
    int const LINKED = -2;
    // New is tested before linked, and both before the country. A copy without a layout gives -1
    // whatever its country, an official stored one gives -2, and another stored one gives its
    // country number. QLocale's country numbers are not negative, so they cannot collide with the
    // two special keys.
    int const key = !copy.layout ? NEW : copy.official ? LINKED : int(copy.country);
    auto cached = rowIcons.find(key);
    if (cached == rowIcons.end()) {
        QIcon const icon = key == NEW      ? getIcon(QStringLiteral("new"))
                           : key == LINKED ? getIcon(QStringLiteral("linked"))
                                           : CountryModel::flagOrWorldIcon(copy.country);
        cached = rowIcons.insert(key, icon);
    }
    return cached.value();
}

// No row gives the empty copy, so callers test isEmpty() and not a null pointer. Changing the
// returned value changes neither the row nor workingCopies.
UiTrackLayout TrackManagementWindow::copyOf(QListWidgetItem const* item)
{
    return item ? item->data(Qt::UserRole).value<UiTrackLayout>() : UiTrackLayout();
}

UiTrackLayout TrackManagementWindow::getCurrentLayout() const
{
    return copyOf(ui->listTracks->currentItem());
}

void TrackManagementWindow::refreshTrackList()
{
    trackListRefreshPending = false;
    QList<QLocale::Country> const filter = savedCountryFilter();
    bool const onlyUsed = actionShowTracksWithRuns && actionShowTracksWithRuns->isChecked();
    // One count over the runs for all layouts, not a look-up per layout.
    QHash<JyxReference<TrackLayout>, int> const runCounts = onlyUsed && !workingCopies.isEmpty()
        ? store->getRunCountsByTrackLayout()
        : QHash<JyxReference<TrackLayout>, int>();
    QList<UiTrackLayout> kept;
    for (UiTrackLayout const& copy : qAsConst(workingCopies)) {
        if (copy.removed)
            continue;
        if (!filter.isEmpty() && !filter.contains(copy.country))
            continue;
        // A track not applied yet has no layout and is hidden while this filter is on; a layout
        // missing from the counts reads as 0 and is hidden too.
        if (onlyUsed && (!copy.layout || runCounts.value(copy.layout) == 0))
            continue;
        kept.append(copy);
    }

    QListWidgetItem const* const currentItem = ui->listTracks->currentItem();
    bool const hadCurrent = currentItem != nullptr;
    // Taken by value before clear(), which deletes the items and leaves currentItem dangling.
    UiTrackLayout const current = copyOf(currentItem);
    ui->listTracks->clear();
    for (UiTrackLayout const& copy : qAsConst(kept)) {
        auto* const item = new QListWidgetItem();
        showInRow(item, copy);
        ui->listTracks->addItem(item);
    }
    // The current row stays current when its layout is still listed, also when its copy changed
    // since (its split points edited and saved, its copy read again from the store); a track not
    // applied yet has no layout and is found by its copy.
    auto const sameRow = [&current](UiTrackLayout const& copy) {
        return current.layout ? copy.layout == current.layout : copy == current;
    };
    // Without a current row the search is skipped, since the empty copy is no row to look for, and
    // the first row is chosen. When no copy passes the filters, no row becomes current.
    auto const stays = hadCurrent ? std::find_if(kept.cbegin(), kept.cend(), sameRow) : kept.cend();
    if (stays != kept.cend())
        setCurrentLayout(*stays);
    else if (!kept.isEmpty())
        setCurrentLayout(kept.first());

    refreshCountryList();
    ui->listTracks->update();
}

void TrackManagementWindow::refreshCountryList()
{
    // With the signal connected, checking entries during the rebuild could run
    // handleCountryFilterChanged(), which would save a half-built filter and call back into this
    // method through refreshTrackList().
    disconnect(ui->comboCountryFilter, &CheckableComboBox::checkStateChanged, this,
               &TrackManagementWindow::handleCountryFilterChanged);
    // Taken from the working copies and not from the listed rows, so countries that the current
    // filter hides can still be checked.
    QSet<QLocale::Country> present;
    for (UiTrackLayout const& copy : qAsConst(workingCopies))
        present.insert(copy.country);
    QList<QPair<QString, QLocale::Country>> named;
    for (QLocale::Country const country : qAsConst(present))
        named.append({getTranslatedCountryName(country), country});
    std::sort(named.begin(), named.end(), [](auto const& a, auto const& b) {
        // The whole world first, then by name.
        if ((a.second == QLocale::AnyCountry) != (b.second == QLocale::AnyCountry))
            return a.second == QLocale::AnyCountry;
        return a.first < b.first;
    });

    QList<QLocale::Country> const filter = savedCountryFilter();
    CheckableComboBox* const combo = ui->comboCountryFilter;
    combo->clear();
    combo->addClearItem();
    for (auto const& entry : qAsConst(named))
        combo->addCheckableItem(CountryModel::flagOrWorldIcon(entry.second), entry.first, int(entry.second),
                                filter.contains(entry.second));
    combo->setDisplayText(filter.isEmpty() ? tr("Filter Country") + QStringLiteral("...")
                                           : tr("Filtering by %n country(s)", nullptr, filter.size()));
    combo->update();
    connect(ui->comboCountryFilter, &CheckableComboBox::checkStateChanged, this,
            &TrackManagementWindow::handleCountryFilterChanged);
}

// The filter is rebuilt from the check boxes, so the index is not needed. Two checked entries save
// a list of two countries; none checked saves an empty list, which lets every country through. It
// is saved first because refreshTrackList() reads it from the settings.
void TrackManagementWindow::handleCountryFilterChanged(int)
{
    CheckableComboBox* const combo = ui->comboCountryFilter;
    QList<QLocale::Country> filter;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->isChecked(i))
            filter.append(QLocale::Country(combo->itemData(i, Qt::UserRole).toInt()));
    }
    JyxUserSettings::setTrackCountryFilters(filter);
    refreshTrackList();
    loadCurrentLayoutProperties();
}

void TrackManagementWindow::handleCountryFilterCleared()
{
    JyxUserSettings::setTrackCountryFilters({});
    refreshTrackList();
    loadCurrentLayoutProperties();
}

void TrackManagementWindow::showTracksWithRunsChanged(bool checked)
{
    JyxUserSettings::setShowOnlyUsedTracks(checked);
    refreshTrackList();
}

// ---- The current working copy ------------------------------------------------------------------

void TrackManagementWindow::setCurrentLayout(UiTrackLayout const& copy)
{
    // The first row whose carried copy equals the given one is taken; with no match the current
    // row stays and the caller is not told. A row that is current already sends no signal, which
    // is why its copy is loaded directly.
    for (int row = 0; row < ui->listTracks->count(); ++row) {
        if (copyOf(ui->listTracks->item(row)) == copy) {
            // A new current row is loaded through listSelectionChanged.
            if (ui->listTracks->currentRow() != row)
                ui->listTracks->setCurrentRow(row);
            else if (tabsFilled)
                loadLayout(copy);
            return;
        }
    }
}

void TrackManagementWindow::listSelectionChanged()
{
    if (!tabsFilled)
        return;
    UiTrackLayout const current = getCurrentLayout();
    bool const exists = !current.isEmpty();
    actionSave->setEnabled(exists);
    // readOnly still describes the previous row here. loadLayout() corrects the action through
    // setReadOnly() when the lock changes: going from an official layout to an editable one,
    // Delete is off here and on afterwards.
    actionDelete->setEnabled(exists && !readOnly);
    if (exists)
        reloadCurrentLayout();
    else
        clearLayout();
}

void TrackManagementWindow::reloadCurrentLayout()
{
    loadLayout(getCurrentLayout());
}

// The lock is set last because setReadOnly(), when it unlocks, takes the receiver from the combo
// box that the properties have just filled. The properties come from the current row and not from
// the argument, so the copy passed in must be the current one.
void TrackManagementWindow::loadLayout(UiTrackLayout const& copy)
{
    loadLayoutInformation(copy);
    loadCurrentLayoutProperties();
    // A track without a stored layout stays editable. For a stored one the lock is read from the
    // layout itself, not from the copy's official flag.
    bool locked = false;
    if (copy.layout) {
        if (copy.layout->isOfficial()) {
            locked = true;
        } else {
            locked = QjStore::isOwnedByAnother(copy.layout.data(), JyxSettings::getMostRecentUser().id);
        }
    }
    setReadOnly(locked);
}

void TrackManagementWindow::clearLayout()
{
    loadLayoutInformation(UiTrackLayout());
    loadCurrentLayoutProperties();
    setReadOnly(true);
}

namespace {
// Null entries are skipped, as for runs without a driver or vehicle. Objects are not merged by
// name: two different drivers called Anna give "Anna, Anna".
template <class T> QString sortedNames(QList<JyxReference<T>> const& objects)
{
    QStringList names;
    for (JyxReference<T> const& object : objects) {
        if (object)
            names.append(object->getName());
    }
    // Upper case sorts before lower case: "adam" and "Zoe" give "Zoe, adam".
    names.sort(Qt::CaseSensitive);
    return names.join(QStringLiteral(", "));
}
} // namespace

void TrackManagementWindow::loadLayoutInformation(UiTrackLayout const& copy)
{
    if (!copy.layout) {
        disableInformation();
        return;
    }
    // The store's counts and lists of the layout, from one look-up of its runs.
    RunList const runs = store->getRuns(copy.layout);
    // Three runs of 10, 12 and 8 laps give 30 laps and 3 sessions. The sets make a driver or
    // vehicle shared by several runs appear once.
    int laps = 0;
    QSet<JyxReference<Driver>> drivers;
    QSet<JyxReference<Vehicle>> vehicles;
    for (JyxReference<Run> const& run : runs) {
        laps += run->getLapCount();
        drivers.insert(run->getDriver());
        vehicles.insert(run->getVehicle());
    }
    ui->labelLapCount->setText(QString::number(laps));
    ui->labelRunCount->setText(QString::number(runs.size()));
    ui->labelDriverList->setText(sortedNames(drivers.values()));
    ui->labelVehicleList->setText(sortedNames(vehicles.values()));
    enableRightSide();
}

void TrackManagementWindow::loadCurrentLayoutProperties()
{
    // Filling the editors would otherwise run their slots as if the user had changed something.
    // Each way out must reach a matching connectSignals(), including the early return for an empty
    // copy.
    disconnectSignals();
    UiTrackLayout copy = getCurrentLayout();
    if (copy.isEmpty()) {
        disableProperties();
        connectSignals();
        return;
    }
    enableRightSide();
    ui->lineEditName->setText(copy.name);
    ui->comboStartFinishReceiver->setCurrentIndex(
        ui->comboStartFinishReceiver->findData(copy.receiverInfo.startFinishReceiver));
    // One receiver for both: a split receiver of its own is brought in line (and applied later).
    if (copy.receiverInfo.splitReceiver != copy.receiverInfo.startFinishReceiver) {
        copy.receiverInfo.splitReceiver = copy.receiverInfo.startFinishReceiver;
        updateCurrentLayout(copy);
    }
    ui->comboType->setCurrentIndex(ui->comboType->findData(copy.type));
    // Whole seconds; the spin boxes clamp what is out of their range for display only.
    ui->spinBoxIRDelay->setValue(int(copy.receiverInfo.irDelayTime / TD_ONE_SECOND));
    ui->spinBoxLoopDelay->setValue(int(copy.receiverInfo.loopDelayTime / TD_ONE_SECOND));
    ui->spinMagnetCount->setValue(copy.receiverInfo.magnetCount);
    // The maximum comes before the value, or the spin box would clamp to the previous copy's
    // limit. After a copy with 1 magnet the limit is 0; a copy with 3 magnets and a delay of 2
    // needs it raised to 2 first.
    ui->spinMagnetDelay->setMaximum(std::max(0, ui->spinMagnetCount->value() - 1));
    ui->spinMagnetDelay->setValue(copy.receiverInfo.magnetDelay);
    QAbstractItemModel* const countries = ui->comboCountry->model();
    for (int row = 0; row < countries->rowCount(); ++row) {
        if (countries->index(row, 0).data(CountryModel::CountryRole).toInt() == int(copy.country)) {
            ui->comboCountry->setCurrentIndex(row);
            break;
        }
    }
    updateEnabledProperties();
    connectSignals();
}

void TrackManagementWindow::updateEnabledProperties()
{
    // The receiver is read from the combo box and not from the working copy, so the box must be
    // set first. With MAGNET chosen, both magnet boxes are open while the IR, loop and split point
    // editors are closed; read-only closes all five.
    int const receiver = ui->comboStartFinishReceiver->currentData().toInt();
    UiTrackLayout const current = getCurrentLayout();
    ui->spinMagnetCount->setEnabled(!readOnly && receiver == TrackReceiver::MAGNET);
    ui->spinMagnetDelay->setEnabled(!readOnly && receiver == TrackReceiver::MAGNET);
    ui->spinBoxIRDelay->setEnabled(!readOnly && receiver == TrackReceiver::IR);
    ui->spinBoxLoopDelay->setEnabled(!readOnly && receiver == TrackReceiver::LOOP);
    ui->pushButtonEditSplitPoints->setEnabled(!current.isEmpty() && !readOnly && receiver == TrackReceiver::GPS);
    // Lowering the limit also lowers a delay above it: going from 5 magnets to 3 turns a delay of
    // 4 into 2.
    ui->spinMagnetDelay->setMaximum(std::max(0, ui->spinMagnetCount->value() - 1));
    if (!current.isEmpty())
        ui->lineEditName->setText(current.name);
}

void TrackManagementWindow::setReadOnly(bool flag)
{
    // Calls that change nothing must stop here. A change to read-only takes one disconnect level
    // and the change back returns it; a repeated true would take a second level, and one later
    // false would not reconnect the editors.
    if (flag == readOnly)
        return;
    readOnly = flag;
    for (QWidget* const editor :
         std::initializer_list<QWidget*>{ui->comboStartFinishReceiver, ui->comboType, ui->lineEditName,
                                         ui->pushButtonEditSplitPoints, ui->spinBoxIRDelay, ui->spinBoxLoopDelay,
                                         ui->spinMagnetCount, ui->spinMagnetDelay, ui->comboCountry})
        editor->setEnabled(!flag);
    actionDelete->setEnabled(!flag);
    if (flag) {
        disconnectSignals();
    } else {
        // The loop has opened all the editors; this closes those that do not belong to the chosen
        // receiver. It reads readOnly, which therefore has to be set before.
        updateEnabledProperties();
        connectSignals();
    }
}

void TrackManagementWindow::disableInformation()
{
    ui->labelRunCount->setText(QStringLiteral("0"));
    ui->labelLapCount->setText(QStringLiteral("0"));
    ui->labelDriverList->clear();
    ui->labelVehicleList->clear();
    ui->tabInformation->setEnabled(false);
}

void TrackManagementWindow::disableProperties()
{
    // The defaults below must not reach the editor slots, which would take them for input to the
    // current copy. This pair nests inside the one of loadCurrentLayoutProperties().
    disconnectSignals();
    ui->comboStartFinishReceiver->setCurrentIndex(0);
    ui->comboType->setCurrentIndex(0);
    ui->comboCountry->setCurrentIndex(0);
    ui->lineEditName->clear();
    ui->spinBoxIRDelay->setValue(1);
    ui->spinBoxLoopDelay->setValue(1);
    ui->spinMagnetCount->setValue(1);
    ui->spinMagnetDelay->setValue(0);
    ui->tabProperties->setEnabled(false);
    connectSignals();
}

// Opening the tabs does not decide which editors are usable, so the read-only state and the
// receiver are applied again at the end. A track not applied yet gets its information tab enabled
// here as well, with zero counts.
void TrackManagementWindow::enableRightSide()
{
    ui->tabInformation->setEnabled(true);
    ui->tabProperties->setEnabled(true);
    updateEnabledProperties();
}
