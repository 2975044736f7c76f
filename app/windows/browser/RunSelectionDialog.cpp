/*
 * Shows the store's runs in a table that can be filtered and sorted, and opens, downloads,
 * deletes, exports or edits the chosen ones. Filters, sorting and column widths live in the user
 * settings: a handler writes the setting first, then recreateRunList queries the store with it and
 * recreateRunView resets the table. buildRowBatch fills the rows in passes through the event loop,
 * those in view first, and a raised generation number ends passes meant for an earlier list. Row r
 * of the table stands for runs.at(r), which objectChanged relies on when a run reports a change.
 */
#include "windows/browser/RunSelectionDialog.h"

#include "windows/browser/RunPropertiesWindow.h"

#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"
#include "widgets/ListViews.h"
#include "widgets/TableHost.h"

#include "application/JyxApplication.h"
#include "cloud/QuorvaneSyncManager.h"
#include "cloud/SessionDataDownloadDialog.h"
#include "cloud/ShareRunDialog.h"
#include "cloud/client/QuorvaneAuth.h"
#include "cloud/sync/QjStore.h"

#include "model/entities/Driver.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/platform/Icons.h"
#include "model/values/Countries.h"
#include "model/values/ValueFormatter.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QListView>
#include <QMap>
#include <QMenu>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpacerItem>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

// Stands outside the unnamed namespace below because Q_INIT_RESOURCE declares an external
// function, which has to be found in the global namespace; inside a namespace the macro cannot be
// used.
static void registerBrowserResources()
{
    Q_INIT_RESOURCE(browser);
}

namespace {

// Key of the boolean run property that splits sync state 2 into "Synced" and "On Cloud".
// objectChanged compares the key of a property change with it to decide whether the sync cell
// needs a refresh.
constexpr int PROPERTY_DATA_DOWNLOADED = 35;

// The order has to match the COLUMN_ constants, because the table assigns header labels by
// position. The list is built at the first call and keeps its texts from then on.
QStringList const& getRunTableColumnHeaderNames()
{
    static QStringList const names = {
        RunSelectionDialog::tr("Sync Status"), RunSelectionDialog::tr("Track"), RunSelectionDialog::tr("Start Time"),
        RunSelectionDialog::tr("Owner"), RunSelectionDialog::tr("Lap Count"), RunSelectionDialog::tr("Driver"),
        JyxSettings::getModeVehicleString(), RunSelectionDialog::tr("Best Lap"), RunSelectionDialog::tr("Tags"),
        RunSelectionDialog::tr("Name"),
    };
    return names;
}

// Field code of a run change -> the columns that show it.
QMultiMap<int, int> const& fieldColumnMap()
{
    // A multimap, since one field can feed several columns: a change of Run::LAPS gives both Lap
    // Count and Best Lap. A field without an entry gives an empty list, so objectChanged then
    // refreshes no cell.
    static QMultiMap<int, int> const map = [] {
        QMultiMap<int, int> m;
        m.insert(3, RunSelectionDialog::COLUMN_SYNC_STATUS);
        m.insert(Run::DRIVER, RunSelectionDialog::COLUMN_DRIVER);
        m.insert(Run::VEHICLE, RunSelectionDialog::COLUMN_VEHICLE);
        m.insert(Run::TRACK_LAYOUT, RunSelectionDialog::COLUMN_TRACK);
        m.insert(Run::START_TIME, RunSelectionDialog::COLUMN_START_TIME);
        m.insert(Run::NAME, RunSelectionDialog::COLUMN_NAME);
        m.insert(Run::LAPS, RunSelectionDialog::COLUMN_LAP_COUNT);
        m.insert(Run::LAPS, RunSelectionDialog::COLUMN_BEST_LAP);
        m.insert(Run::TAGS, RunSelectionDialog::COLUMN_TAGS);
        return m;
    }();
    return map;
}

// The world icon stands in wherever the chain breaks: no layout, a layout without a track, a track
// without a country, or a country whose code has no flag icon.
QIcon layoutIcon(TrackLayoutRef const& layout)
{
    if (layout) {
        TrackRef const track = layout->getTrack();
        if (track && track->getCountry() != QLocale::AnyCountry) {
            QIcon const flag = getIconIfPresent(getCountryCode(track->getCountry()));
            if (!flag.isNull())
                return flag;
        }
    }
    return getIcon(QStringLiteral("world"));
}

QStringList toList(QSet<QString> const& set)
{
    return set.values();
}

} // namespace

// ---- FilteredColumnHeaderView ----------------------------------------------------------------

FilteredColumnHeaderView::FilteredColumnHeaderView(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

void FilteredColumnHeaderView::paintSection(QPainter* painter, QRect const& rect, int logicalIndex) const
{
    // The base class may leave another pen, font or clip on the painter, so its state is saved
    // around the call and the filter symbol is drawn with the painter as it came in.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // The filters are read from the settings at each paint, so a repaint of the header is enough
    // to show or remove the symbol; updateFilterUI asks for that repaint.
    QMap<int, QList<QVariant>> const filters = JyxUserSettings::getRunSelectionFilters();
    if (!filters.value(logicalIndex).isEmpty()) {
        QPixmap const pixmap = getIcon(QStringLiteral("filter")).pixmap(16, 16, QIcon::Normal, QIcon::Off);
        // Centres the 16 pixel symbol. QRect::bottom() is top + height - 1, hence 15 and not 16: a
        // header 24 high has top 0 and bottom 23, and (23 - 15) / 2 = 4 leaves 4 pixels above and
        // below.
        painter->drawPixmap(rect.left() + 3, rect.top() + (rect.bottom() - rect.top() - 15) / 2, pixmap);
    }
}

// ---- RunSelectionDialog: construction --------------------------------------------------------

RunSelectionDialog::RunSelectionDialog(JyxReference<Store> const& store, QWidget* parent, GlobalState* state)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , state(state ? state : GlobalState::instance())
    , store(store)
    , user(JyxSettings::getMostRecentUser())
    , runsOpenAtStart(this->state->getSelectedRunSet())
{
    registerBrowserResources();
    setObjectName(QStringLiteral("RunSelectionDialog"));
    setWindowModality(Qt::WindowModal);
    setModal(true);
    setWindowTitle(tr("Open Session ..."));

    auto* verticalLayout = new QVBoxLayout(this);
    auto* filterRow = new QHBoxLayout;
    filterRow->setSpacing(20);
    filterRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The boxes take their width from a fixed number of characters rather than from their longest
    // entry, so a long track or driver name does not stretch the row and the width stays put when
    // the entries are refilled.
    auto makeBox = [this, filterRow](char const* name) {
        auto* box = new CheckableComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        box->setMaxVisibleItems(16);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(16);
        filterRow->addWidget(box);
        return box;
    };
    comboTrack = makeBox("comboTrack");
    comboDriver = makeBox("comboDriver");
    comboVehicle = makeBox("comboVehicle");
    buttonClearFilters = new QPushButton(tr("Clear Filters"), this);
    buttonClearFilters->setObjectName(QStringLiteral("buttonClearFilters"));
    buttonClearFilters->setEnabled(false);
    filterRow->addWidget(buttonClearFilters);
    filterRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(filterRow);

    auto* tableLayout = new QVBoxLayout;
    tableLayout->setSpacing(0);
    tableLayout->setContentsMargins(-1, 0, -1, -1);
    tableRuns = new QTableWidget(this);
    tableRuns->setObjectName(QStringLiteral("tableRuns"));
    // Without this policy the table would not emit customContextMenuRequested, on which the
    // context menu depends.
    tableRuns->setContextMenuPolicy(Qt::CustomContextMenu);
    tableRuns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableRuns->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableRuns->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableRuns->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableRuns->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableLayout->addWidget(tableRuns);
    verticalLayout->addLayout(tableLayout);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::clicked, this, &RunSelectionDialog::on_buttonBox_clicked);
    connect(tableRuns, &QTableWidget::doubleClicked, this, &RunSelectionDialog::on_tableRuns_doubleClicked);
    connect(tableRuns, &QTableWidget::customContextMenuRequested, this,
            &RunSelectionDialog::on_tableRuns_customContextMenuRequested);
    connect(buttonClearFilters, &QPushButton::clicked, this, &RunSelectionDialog::on_buttonClearFilters_clicked);

    auto* header = new FilteredColumnHeaderView(tableRuns);
    tableRuns->setHorizontalHeader(header);
    connect(header, &QHeaderView::sectionResized, this, &RunSelectionDialog::saveColumnWidth);
    // A plain QHeaderView does not react to clicks, unlike the header a table creates for itself,
    // so clicking has to be switched on for the replacement.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);

    statusBar = new QStatusBar(this);
    tableLayout->addWidget(statusBar);
    statusBar->setSizeGripEnabled(false);
    updateStatusBar();

    auto* keys = new KeyPressEventFilter(this);
    tableRuns->installEventFilter(keys);
    connect(keys, &KeyPressEventFilter::deletePressed, this, &RunSelectionDialog::deleteSelectedRuns);

    // The saved size and its layout first, so that the first rows built are the ones in view.
    resize(JyxUserSettings::getRunSelectionWindowSize());
    // Applies the layout now instead of at the first show. buildRowBatch works out the number of
    // rows in sight from the table's height, which would otherwise still be the one from before
    // the resize.
    verticalLayout->activate();
    recreateRunList();
    updateFilterUI();

    // Uniform item sizes and layout in batches of one popup's length (16 entries) let a long list
    // open without measuring and placing all its entries first.
    for (CheckableComboBox* box : {comboTrack, comboDriver, comboVehicle}) {
        if (auto* list = qobject_cast<QListView*>(box->view())) {
            list->setUniformItemSizes(true);
            list->setLayoutMode(QListView::Batched);
            list->setBatchSize(box->maxVisibleItems());
        }
    }
    connect(comboTrack, &CheckableComboBox::cleared, this, [this] { clearColumnFilter(COLUMN_TRACK); });
    connect(comboDriver, &CheckableComboBox::cleared, this, [this] { clearColumnFilter(COLUMN_DRIVER); });
    connect(comboVehicle, &CheckableComboBox::cleared, this, [this] { clearColumnFilter(COLUMN_VEHICLE); });
    // One connection lasts for the dialog's life: recreateRunView clears the table's model but
    // does not replace it, so the selection model stays the same object.
    connect(tableRuns->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RunSelectionDialog::selectionChanged);
    // Connected after the first fill because recreateRunView sets the sort indicator, which can
    // emit this signal. Later rebuilds emit it too, and saveSorting then recognises the saved
    // sorting and returns.
    connect(header, &QHeaderView::sortIndicatorChanged, this, &RunSelectionDialog::saveSorting);

    tableRuns->setFocus(Qt::OtherFocusReason);
    // Comes after the selectionChanged connection, so the status bar counts this run. The first
    // building pass has already run inside recreateRunList, so the row has its items; with an
    // empty table the call does nothing.
    tableRuns->selectRow(0);
}

// Takes back the registrations with the listed runs. The runs are shared and can outlive the
// dialog, and would otherwise report their changes to a destroyed object.
RunSelectionDialog::~RunSelectionDialog()
{
    ++buildGeneration;
    for (RunRef const& run : runs)
        forget(run);
}

QString RunSelectionDialog::unknownFilterName()
{
    // One word for both sides: the store's name filters and count queries match this text.
    return QCoreApplication::translate("QObject", "Unknown");
}

// Asks first, so that the list adds no second registration to a run that already has one and a
// single forget takes it back. A null run is accepted.
void RunSelectionDialog::observe(RunRef const& run)
{
    if (run && !run->hasMonitor(this))
        run->addMonitor(this);
}

void RunSelectionDialog::forget(RunRef const& run)
{
    if (run)
        run->removeMonitor(this);
}

// ---- the list and its rows ------------------------------------------------------------------

void RunSelectionDialog::recreateRunList()
{
    // Has to happen before `runs` is overwritten: afterwards the old runs could no longer be
    // reached from here and would go on notifying the dialog.
    for (RunRef const& run : runs)
        forget(run);
    openRuns.clear();

    QList<QPair<int, Qt::SortOrder>> const sorting = JyxUserSettings::getRunSelectionSorting();
    QSet<QString> const tracks = getFilters(COLUMN_TRACK);
    QSet<QString> const drivers = getFilters(COLUMN_DRIVER);
    QSet<QString> const vehicles = getFilters(COLUMN_VEHICLE);
    // The choice has three branches: no store gives an empty list, no saved sorting leaves the
    // order to the store, and otherwise the first saved entry picks the query. The filter names go
    // into the query, so a run that is filtered out does not reach the table.
    if (!store) {
        runs.clear();
    } else if (sorting.isEmpty()) {
        runs = store->getTDVFilteredRuns(tracks, drivers, vehicles);
    } else {
        bool const ascending = sorting.first().second == Qt::AscendingOrder;
        switch (sorting.first().first) {
        case COLUMN_SYNC_STATUS:
            runs = store->getRunsSortedBySyncState(tracks, drivers, vehicles, ascending);
            break;
        case COLUMN_TRACK:
            runs = store->getRunsSortedByTrack(tracks, drivers, vehicles, ascending);
            break;
        case COLUMN_START_TIME:
            runs = store->getRunsSortedByStartTime(tracks, drivers, vehicles, ascending);
            break;
        case COLUMN_OWNER:
            runs = store->getRunsSortedByOwner(tracks, drivers, vehicles, ascending);
            break;
        case COLUMN_LAP_COUNT:
            runs = store->getRunsSortedByLapCount(tracks, drivers, vehicles, ascending);
            break;
        case COLUMN_DRIVER:
            runs = store->getRunsSortedByDriver(tracks, drivers, vehicles, ascending);
            break;
        case COLUMN_VEHICLE:
            runs = store->getRunsSortedByVehicle(tracks, drivers, vehicles, ascending);
            break;
        case COLUMN_BEST_LAP:
            // "Best Lap" cannot be sorted: the list goes by track instead.
            saveSorting(COLUMN_TRACK, Qt::AscendingOrder);
            // saveSorting has stored the track sorting and called recreateRunList again, which has
            // already queried, registered and built the view. Going on here would do that work
            // twice.
            return;
        case COLUMN_TAGS:
            runs = store->getRunsSortedByTags(tracks, drivers, vehicles, ascending);
            break;
        case COLUMN_NAME:
            runs = store->getRunsSortedByName(tracks, drivers, vehicles, ascending);
            break;
        default:
            break;
        }
    }
    for (RunRef const& run : runs)
        observe(run);
    // Set before the view is built, because fillItem consults it to disable the rows of runs that
    // are already open, and the first rows are built inside recreateRunView.
    openRuns = state->getSelectedRunSet();
    recreateRunView();
}

void RunSelectionDialog::recreateRunView()
{
    QHeaderView* header = tableRuns->horizontalHeader();
    tableRuns->clear();
    // The store's query decides the order. The table's own sorting would move rows and break the
    // rule that row r shows runs.at(r); the header's indicator is merely set to match the saved
    // sorting.
    tableRuns->setSortingEnabled(false);
    tableRuns->verticalHeader()->hide();
    tableRuns->setColumnCount(COLUMN_COUNT);
    tableRuns->setHorizontalHeaderLabels(getRunTableColumnHeaderNames());

    QList<QPair<int, Qt::SortOrder>> const sorting = JyxUserSettings::getRunSelectionSorting();
    if (sorting.isEmpty()) {
        header->setSortIndicatorShown(false);
    } else {
        header->setSortIndicatorShown(true);
        header->setSortIndicator(sorting.first().first, sorting.first().second);
    }

    tableRuns->setRowCount(runs.size());

    // Columns the user sized keep that width; the others follow their contents once the rows in
    // view are built.
    QList<int> const widths = JyxUserSettings::getRunSelectionColumnWidths(COLUMN_COUNT, 0);
    // Owner and sync state have a meaning only with a login. The columns are hidden before the
    // widths are set, as the loop below gives no stored width to a hidden column.
    bool const loggedIn = isLoggedIn();
    tableRuns->setColumnHidden(COLUMN_OWNER, !loggedIn);
    tableRuns->setColumnHidden(COLUMN_SYNC_STATUS, !loggedIn);
    columnsSizedByContents.clear();
    for (int column = 0; column < COLUMN_COUNT && column < widths.size(); ++column) {
        // A stored width of 0 counts as "not sized by the user", and the column goes to those that
        // fitColumnsToRowsInView widens to their contents.
        if (widths.at(column) > 0 && !tableRuns->isColumnHidden(column))
            tableRuns->setColumnWidth(column, widths.at(column));
        else
            columnsSizedByContents.append(column);
    }

    // A pass still waiting in the event loop carries the old number and returns at once when it
    // runs. The first pass for the new list is called directly below, so the rows in view exist
    // when this method returns.
    ++buildGeneration;
    nextUnbuiltRow = -1;
    lastBatchStart = -1;
    // Icons and locale are kept for one view only: they are fetched once instead of for each cell,
    // and a changed icon or system setting shows up with the next rebuild.
    driverIcons.clear();
    systemLocale = QLocale::system();
    buildRowBatch(buildGeneration);
}

// One call makes one pass: it either completes the rows in view or builds others for a limited
// time, then queues itself with a zero timer until no row is missing. An item in column 0 marks a
// row as built, since createRunRow fills the whole row. The user can scroll between passes, so
// each pass works out the view afresh.
void RunSelectionDialog::buildRowBatch(int generation)
{
    // Besides outdated passes this stops empty lists, for which there is no row 0 to measure and
    // no valid row to start from.
    if (generation != buildGeneration || runs.isEmpty() || tableRuns->rowCount() == 0)
        return;
    ++buildPasses;
    int const rowCount = qMin(tableRuns->rowCount(), runs.size());
    // The height of row 0 stands for all rows: a table 600 high with rows of 30 gives a `unit` of
    // 20 rows. A height of 0 gives 10 rows instead of a division by zero.
    int const firstRowHeight = tableRuns->rowHeight(0);
    // At least one row in sight, also for a table lower than its first row.
    int const unit = firstRowHeight != 0 ? qMax(1, tableRuns->height() / firstRowHeight) : 10;
    // rowAt gives -1 when no row lies at the upper edge; the last screenful is then taken as the
    // one in view.
    int top = tableRuns->rowAt(0);
    if (top < 0)
        top = qMax(0, rowCount - unit);
    // One row more than fits, because scrolling by pixels can cut both the first and the last row:
    // with top 40 and unit 20 the rows 40 to 60 count as in view, which is 21 rows.
    int const visibleEnd = qMin(rowCount, top + unit + 1);

    // The rows in sight first, all in this pass, painted once.
    bool visibleMissing = false;
    for (int row = top; row < visibleEnd && !visibleMissing; ++row)
        visibleMissing = !tableRuns->item(row, 0);
    if (visibleMissing) {
        readBestLapsOfRows(top, visibleEnd);
        tableRuns->setUpdatesEnabled(false);
        // The generation is tested before each row: should a rebuild begin while a row is being
        // made, the remaining row numbers belong to a list that no longer exists.
        for (int row = top; row < visibleEnd && generation == buildGeneration; ++row) {
            if (!tableRuns->item(row, 0))
                createRunRow(row);
        }
        // Painting comes back on and the times read are dropped before the generation test below.
        // Returning first would leave the table frozen and keep times that belong to the old list.
        tableRuns->setUpdatesEnabled(true);
        bestTimesRead.clear();
        if (generation != buildGeneration)
            return;
        // Widths are fitted at this point because the rows in view have just got their contents;
        // the passes for rows out of sight leave the columns as they are, so they do not shift
        // while the user reads.
        fitColumnsToRowsInView(visibleEnd - top);
        QTimer::singleShot(0, this, [this, generation] { buildRowBatch(generation); });
        return;
    }

    // Then the others from a screenful above the view on (or from where the last pass stopped
    // while the view stayed), in passes short enough for the event loop to stay responsive, at
    // least one row each; rows out of sight repaint nothing as they arrive.
    int const start = qBound(0, top - unit, rowCount - 1);
    // With top 40 and unit 20 the search starts at row 20. While the view stays, the next pass
    // goes on where this one stopped; scrolling changes `start`, and the search begins again near
    // the new view.
    int from = start;
    if (start == lastBatchStart && nextUnbuiltRow >= 0 && nextUnbuiltRow < rowCount)
        from = nextUnbuiltRow;
    lastBatchStart = start;
    int found = -1;
    for (int i = 0; i < rowCount && found < 0; ++i) {
        // Goes round in a circle so that the rows above the start are reached as well: with 100
        // rows and a start at 20 the order is 20 to 99, then 0 to 19.
        int const row = (from + i) % rowCount;
        if (!tableRuns->item(row, 0))
            found = row;
    }
    if (found < 0)
        return; // every row is built
    QElapsedTimer clock;
    clock.start();
    int row = found;
    // The best laps are read a screenful ahead at a time, one query each.
    int readEnd = row;
    for (; row < rowCount && generation == buildGeneration; ++row) {
        // The clock counts only after the first row. Even if one row takes longer than the limit,
        // each pass adds one, so the building comes to an end.
        if (row > found && clock.elapsed() >= buildPassMsecs)
            break;
        if (row >= readEnd) {
            // With unit 20, a pass starting at row 20 reads the times of rows 20 to 40 in one
            // query and the next block when it gets to row 41. Times left over when the clock
            // stops the pass are dropped and read again later.
            readEnd = qMin(rowCount, row + unit + 1);
            readBestLapsOfRows(row, readEnd);
        }
        if (!tableRuns->item(row, 0))
            createRunRow(row);
    }
    bestTimesRead.clear();
    if (generation != buildGeneration)
        return;
    // Equals rowCount when the pass ran to the end of the table. The next pass then does not use
    // it but starts from `start` again, and the circular search finds what is left at the top.
    nextUnbuiltRow = row;
    QTimer::singleShot(0, this, [this, generation] { buildRowBatch(generation); });
}

// Fills bestTimesRead for the rows in [first, end) that are not built yet. Leaving it empty is a
// valid result: fillItem then asks the run itself, at the cost of one request per run.
void RunSelectionDialog::readBestLapsOfRows(int first, int end)
{
    bestTimesRead.clear();
    // Only the Best Lap column reads laps.
    if (!store || tableRuns->isColumnHidden(COLUMN_BEST_LAP))
        return;
    RunList unbuilt;
    for (int row = qMax(0, first); row < end && row < runs.size(); ++row) {
        if (!tableRuns->item(row, 0))
            unbuilt.append(runs.at(row));
    }
    if (unbuilt.isEmpty())
        return;
    QList<qint64> const times = store->getBestPreRoundedTimes(unbuilt);
    // Times are matched to runs by position. If the store returns fewer times than runs, the rest
    // stay out of the map and fillItem asks those runs one by one.
    for (int i = 0; i < unbuilt.size() && i < times.size(); ++i)
        bestTimesRead.insert(unbuilt.at(i).data(), times.at(i));
}

void RunSelectionDialog::fitColumnsToRowsInView(int rows)
{
    // Widths set here are not the user's: they are not stored.
    fittingColumns = true;
    widenColumnsToContents(tableRuns, columnsSizedByContents, rows);
    fittingColumns = false;
    widenWindowForColumns(this, tableRuns);
}

void RunSelectionDialog::createRunRow(int row)
{
    if (row < 0 || row >= runs.size())
        return;
    RunRef const run = runs.at(row);
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        auto* item = new QTableWidgetItem(0);
        // Filled before it is handed to the table: an item without a table sends no change signal,
        // whereas setting text, icon and run afterwards would report each of them. The table owns
        // the item from setItem on.
        fillItem(item, column, run);
        tableRuns->setItem(row, column, item);
    }
}

// A row that is not built yet has no item and is skipped. Nothing is lost, since it reads the
// run's current values when its pass comes.
void RunSelectionDialog::updateCellData(int row, int column, RunRef const& run)
{
    QTableWidgetItem* item = tableRuns->item(row, column);
    if (item && run)
        fillItem(item, column, run);
}

// Looks up each icon name once per view, as the same few drivers tend to recur over many rows. A
// missing driver and a driver without an icon name share the entry of the empty name.
QIcon RunSelectionDialog::driverIcon(QString const& name)
{
    auto found = driverIcons.constFind(name);
    if (found == driverIcons.constEnd())
        found = driverIcons.insert(name, name.isEmpty() ? getIcon(QStringLiteral("unknownDriver"))
                                                        : getIconFromName(name));
    return *found;
}

// Serves both new cells and the refresh of existing ones. The run is stored in each cell, so
// selection and double click find it whatever the column. Cells of open runs lose the selectable
// and enabled flags, so these runs cannot be chosen again; a rebuild starts with new items and
// thus with full flags.
void RunSelectionDialog::fillItem(QTableWidgetItem* item, int column, RunRef const& run)
{
    item->setData(RunRole, QVariant::fromValue(run));
    if (openRuns.contains(run))
        item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    switch (column) {
    case COLUMN_SYNC_STATUS:
        if (isLoggedIn()) {
            item->setData(Qt::DecorationRole, getSyncStateIcon(run));
            item->setData(Qt::ToolTipRole, getSyncStateText(run));
        }
        break;
    case COLUMN_TRACK: {
        TrackLayoutRef const layout = run->getTrackLayout();
        item->setText(layout ? layout->getName() : tr("Unknown"));
        break;
    }
    case COLUMN_START_TIME:
        item->setText(systemLocale.toString(run->getStartTime(), QLocale::ShortFormat));
        break;
    case COLUMN_OWNER:
        if (isLoggedIn())
            item->setText(getOwnerHandle(run));
        break;
    case COLUMN_LAP_COUNT:
        item->setText(QString::number(run->getLapCount()));
        break;
    case COLUMN_DRIVER: {
        DriverRef const driver = run->getDriver();
        item->setText(driver ? driver->getName() : tr("Unknown"));
        item->setData(Qt::DecorationRole, driver ? driverIcon(driver->getIcon()) : driverIcon(QString()));
        break;
    }
    case COLUMN_VEHICLE: {
        VehicleRef const vehicle = run->getVehicle();
        item->setText(vehicle ? vehicle->getName() : tr("Unknown"));
        break;
    }
    case COLUMN_BEST_LAP:
        // A hidden column's laps are not read. The rows being built have their times read
        // together; a cell refreshed later asks its run.
        if (!tableRuns->isColumnHidden(COLUMN_BEST_LAP)) {
            auto const read = bestTimesRead.constFind(run.data());
            qint64 const best = read != bestTimesRead.constEnd() ? *read : run->getBestPreRoundedTime();
            item->setText(formatTimeDeltaWithNull(best, false));
        }
        break;
    case COLUMN_TAGS:
        item->setText(run->getSortedTags().join(QLatin1Char(',')));
        break;
    case COLUMN_NAME:
        item->setText(run->getName());
        break;
    default:
        break;
    }
}

// Takes the runs from the cells rather than from row numbers. Passing 0 gives one index per
// selected row, that of the first column, which works while that column is hidden too. A cell
// without a run is passed over.
RunSet RunSelectionDialog::getSelectedRuns() const
{
    RunSet selected;
    QItemSelectionModel* selection = tableRuns->selectionModel();
    if (!selection)
        return selected;
    for (QModelIndex const& index : selection->selectedRows(0)) {
        RunRef const run = index.data(RunRole).value<RunRef>();
        if (run)
            selected.insert(run);
    }
    return selected;
}

// Goes from the run to its owner's id, from there to the driver who carries that id as a property,
// and shows this driver's handle or, if that is empty, the name. A break in the chain, or a store
// that is not a QjStore, gives "Unknown".
QString RunSelectionDialog::getOwnerHandle(RunRef const& run) const
{
    QString const unknown = QCoreApplication::translate("QObject", "Unknown");
    if (!run)
        return unknown;
    QString const ownerId = QjStore::getQjOwnerId(run.data(), user.id);
    if (!store.dynamicCast<QjStore>())
        return unknown;
    DriverRef const driver = store->getDriverWithProperty(WithProperties::PropertyKey(0), ownerId);
    if (!driver)
        return unknown;
    QString const handle = QjStore::getQjHandle(driver.data());
    return handle.isEmpty() ? driver->getName() : handle;
}

// The cases have to stay in step with getSyncStateText, which supplies the tool tip for the same
// cell: 0 unsynced, 1 processing, 2 on the cloud or, with the data here, synced, 3 unsyncable.
// Other values give no icon and no text.
QIcon RunSelectionDialog::getSyncStateIcon(RunRef const& run) const
{
    if (!run) {
        qWarning() << "Unexpected NULL run";
        return QIcon();
    }
    switch (int(run->getDirtyFlag())) {
    case 0:
        return getIcon(QStringLiteral("astrisk"));
    case 1:
        return getIcon(QStringLiteral("update"));
    case 2:
        return getIcon(run->getProperty(WithProperties::PropertyKey(PROPERTY_DATA_DOWNLOADED), false).toBool()
                           ? QStringLiteral("tick")
                           : QStringLiteral("cloud"));
    case 3:
        return getIcon(QStringLiteral("warning"));
    default:
        return QIcon();
    }
}

QString RunSelectionDialog::getSyncStateText(RunRef const& run) const
{
    if (!run) {
        qWarning() << "Unexpected NULL run";
        return QString();
    }
    switch (int(run->getDirtyFlag())) {
    case 0:
        return tr("Unsynced");
    case 1:
        return tr("Processing");
    case 2:
        return run->getProperty(WithProperties::PropertyKey(PROPERTY_DATA_DOWNLOADED), false).toBool() ? tr("Synced")
                                                                                                         : tr("On Cloud");
    case 3: {
        // A reason is appended after a dash, so "too short" becomes "Unsyncable - too short";
        // without one the placeholder vanishes and the bare word remains.
        QString const reason = run->getUnsyncableReason();
        return tr("Unsyncable%1").arg(reason.isEmpty() ? QString() : QStringLiteral(" - %1").arg(reason));
    }
    default:
        return QString();
    }
}

void RunSelectionDialog::selectionChanged(QItemSelection const&, QItemSelection const&)
{
    updateStatusBar();
}

void RunSelectionDialog::updateStatusBar()
{
    if (!statusBar)
        return;
    // "Old" runs are those open when the dialog was created. runsOpenAtStart is taken once in the
    // constructor, unlike openRuns, which recreateRunList reads anew.
    int newSessions = 0, newLaps = 0, oldSessions = 0, oldLaps = 0;
    for (RunRef const& run : getSelectedRuns()) {
        if (runsOpenAtStart.contains(run)) {
            ++oldSessions;
            oldLaps += run->getLapCount();
        } else {
            ++newSessions;
            newLaps += run->getLapCount();
        }
    }
    QString const first = QStringLiteral("%1 %2 %3")
                              .arg(tr("%n new sessions(s)", nullptr, newSessions),
                                   tr("(%n new lap(s))", nullptr, newLaps), tr("selected"));
    // Each part is empty when its count is zero, so without old sessions only blanks follow the
    // first text. The new sessions are shown even at zero, so the bar is not blank when nothing is
    // selected.
    QString const second = QStringLiteral("%1 %2 %3")
                               .arg(oldSessions > 0 ? tr("%n old sessions(s)", nullptr, oldSessions) : QString(),
                                    oldLaps > 0 ? tr("(%n old lap(s))", nullptr, oldLaps) : QString(),
                                    oldSessions > 0 ? tr("selected") : QString());
    statusBar->showMessage(QStringLiteral("%1    %2").arg(first, second));
}

// Called by the runs the dialog has registered with. `value` says what changed: a property pair, a
// number with the field code, or nothing valid for a general change. Removal is looked at first,
// since a removed run has no cells to refresh.
void RunSelectionDialog::objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value)
{
    RunRef const run = object.dynamicCast<Run>();
    if (!run)
        return;
    int const row = runs.indexOf(run);
    if (run->isRemoved()) {
        if (row >= 0) {
            // The list and the table lose the entry together, or the rows below would show one run
            // and be looked up as another. The local reference keeps the run alive until
            // runDeleted has been delivered.
            runs.removeAt(row);
            tableRuns->removeRow(row);
        }
        openRuns.remove(run);
        forget(run);
        emit runDeleted(run);
        return;
    }
    // The exact type is tested as well, because canConvert also accepts types that can merely be
    // converted; a plain field code must not end up in this branch.
    if (value.canConvert<WithProperties::PropertyPair>() && value.userType() == qMetaTypeId<WithProperties::PropertyPair>()) {
        if (value.value<WithProperties::PropertyPair>().first == PROPERTY_DATA_DOWNLOADED && row >= 0)
            updateCellData(row, COLUMN_SYNC_STATUS, run);
        return;
    }
    int field = Run::GENERAL;
    if (value.isValid()) {
        bool ok = false;
        field = value.toInt(&ok);
        if (!ok)
            field = 0;
    }
    // The filter boxes list names with run counts, which these three fields change. This comes
    // before the row test, so the counts are also brought up to date for a registered run that is
    // not in the list.
    if (field == Run::DRIVER || field == Run::VEHICLE || field == Run::TRACK_LAYOUT)
        updateFilterUI();
    if (row < 0)
        return;
    // Only cells are refreshed. A run whose new values no longer fit the filter or the sorting
    // keeps its row until the next recreateRunList.
    for (int column : fieldColumnMap().values(field))
        updateCellData(row, column, run);
}

// OK, Cancel and the close button all hide the dialog, so the size is stored here once for all of
// them; the constructor restores it.
void RunSelectionDialog::hideEvent(QHideEvent* event)
{
    JyxUserSettings::setRunSelectionWindowSize(size());
    QDialog::hideEvent(event);
}

// ---- filters ---------------------------------------------------------------------------------

QSet<QString> RunSelectionDialog::getFilters(int column) const
{
    QSet<QString> names;
    for (QVariant const& value : JyxUserSettings::getRunSelectionFilters().value(column))
        names.insert(value.toString());
    return names;
}

// Changes only the settings; the caller has to run recreateRunList and updateFilterUI afterwards.
// A name is stored once per column, and a column whose last name goes is removed from the map.
void RunSelectionDialog::saveFilter(bool add, int column, QVariant const& value)
{
    QMap<int, QList<QVariant>> filters = JyxUserSettings::getRunSelectionFilters();
    QList<QVariant> list = filters.value(column);
    if (add) {
        if (!list.contains(value))
            list.append(value);
    } else {
        list.removeAll(value);
    }
    if (list.isEmpty())
        filters.remove(column);
    else
        filters.insert(column, list);
    JyxUserSettings::setRunSelectionFilters(filters);
}

// The filter is stored before the two rebuilds, since both read the settings anew instead of
// taking the filter as an argument.
void RunSelectionDialog::clearColumnFilter(int column)
{
    QMap<int, QList<QVariant>> filters = JyxUserSettings::getRunSelectionFilters();
    filters.remove(column);
    JyxUserSettings::setRunSelectionFilters(filters);
    recreateRunList();
    updateFilterUI();
}

void RunSelectionDialog::on_buttonClearFilters_clicked()
{
    JyxUserSettings::setRunSelectionFilters({});
    recreateRunList();
    updateFilterUI();
}

// All three boxes are refilled even if one filter changed, because the counts in each box depend
// on the filters of the other two. The repaint at the end brings the filter symbols in the header
// up to date.
void RunSelectionDialog::updateFilterUI()
{
    recreateTrackFilter();
    recreateDriverFilter();
    recreateVehicleFilter();
    QMap<int, QList<QVariant>> const filters = JyxUserSettings::getRunSelectionFilters();
    bool any = false;
    for (int column = 0; column < COLUMN_COUNT; ++column)
        any = any || !filters.value(column).isEmpty();
    buttonClearFilters->setEnabled(any);
    tableRuns->horizontalHeader()->viewport()->update();
}

namespace {

// Fills a filter box from the store's (entity, count) pairs.
template <class T, class IconOf>
void fillFilterBox(CheckableComboBox* box, QList<QPair<JyxReference<T>, int>> const& entries, int role,
                   QSet<QString> const& checkedNames, IconOf iconOf)
{
    // An entry without an entity stands for the runs that have no track, driver or vehicle. It
    // goes by the same word that handleFilterChanged stores and the store's queries receive, so
    // its check mark survives a refill.
    QString const unknown = RunSelectionDialog::unknownFilterName();
    box->clear();
    box->addClearItem();
    for (auto const& entry : entries) {
        JyxReference<T> const& entity = entry.first;
        QString const name = entity ? entity->getName() : unknown;
        // Only the shown text is trimmed. The check mark compares the name as it is, which is also
        // the form handleFilterChanged stores; trimming here alone would lose the marks of names
        // with outer blanks.
        box->addCheckableItem(iconOf(entity), QStringLiteral("%1 (%2)").arg(name.trimmed()).arg(entry.second),
                              QVariant(), checkedNames.contains(name));
        // The entity is stored in the last row but one of the model, which is index 0 when there
        // are two rows. An entry for unknown gets no entity, and handleFilterChanged then keeps
        // the word for unknown as its name.
        if (entity)
            box->setItemData(box->model()->rowCount() - 2, QVariant::fromValue(entity), role);
    }
}

} // namespace

void RunSelectionDialog::recreateTrackFilter()
{
    // Disconnected while the box is refilled: setting check marks could otherwise reach
    // handleTrackFilterChanged, which saves the filter and refills the box again. The last line
    // connects the signal once more, so there is one connection at a time.
    disconnect(comboTrack, &CheckableComboBox::checkStateChanged, this, nullptr);
    // Counts under the driver and vehicle filters but not under the track filter itself. With its
    // own filter applied, the box would offer only the tracks already chosen and no second one
    // could be added.
    auto const entries = store ? store->getTrackLayoutsWithCountSortedByName(
                                     toList(getFilters(COLUMN_DRIVER)), toList(getFilters(COLUMN_VEHICLE)),
                                     unknownFilterName(), Qt::AscendingOrder)
                               : QList<QPair<TrackLayoutRef, int>>();
    QSet<QString> const own = getFilters(COLUMN_TRACK);
    fillFilterBox(comboTrack, entries, TrackLayoutRole, own, [](TrackLayoutRef const& layout) { return layoutIcon(layout); });
    comboTrack->setDisplayText(own.isEmpty() ? tr("Filter Tracks") + QStringLiteral("...")
                                             : tr("Filtering by %n track(s)", nullptr, own.size()));
    comboTrack->ensurePolished();
    comboTrack->update();
    connect(comboTrack, &CheckableComboBox::checkStateChanged, this, &RunSelectionDialog::handleTrackFilterChanged);
}

// Follows the same steps as recreateTrackFilter, with the counts taken under the track and vehicle
// filters. The signal is cut off during the refill for the same reason.
void RunSelectionDialog::recreateDriverFilter()
{
    disconnect(comboDriver, &CheckableComboBox::checkStateChanged, this, nullptr);
    auto const entries = store ? store->getDriversWithCountSortedByName(
                                     toList(getFilters(COLUMN_TRACK)), toList(getFilters(COLUMN_VEHICLE)),
                                     unknownFilterName(), Qt::AscendingOrder)
                               : QList<QPair<DriverRef, int>>();
    QSet<QString> const own = getFilters(COLUMN_DRIVER);
    fillFilterBox(comboDriver, entries, DriverRole, own, [](DriverRef const& driver) {
        // Two cases end in the unknown-driver icon: an entry without a driver, and a driver whose
        // icon name yields no image.
        QIcon icon = driver ? getIconFromName(driver->getIcon()) : QIcon();
        return icon.isNull() ? getIcon(QStringLiteral("unknownDriver")) : icon;
    });
    comboDriver->setDisplayText(own.isEmpty() ? tr("Filter Drivers") + QStringLiteral("...")
                                              : tr("Filtering by %n driver(s)", nullptr, own.size()));
    comboDriver->ensurePolished();
    comboDriver->update();
    connect(comboDriver, &CheckableComboBox::checkStateChanged, this, &RunSelectionDialog::handleDriverFilterChanged);
}

// Counts under the track and driver filters. Vehicles have no icon of their own, so the function
// passed on returns an empty one.
void RunSelectionDialog::recreateVehicleFilter()
{
    disconnect(comboVehicle, &CheckableComboBox::checkStateChanged, this, nullptr);
    auto const entries = store ? store->getVehiclesWithCountSortedByName(
                                     toList(getFilters(COLUMN_TRACK)), toList(getFilters(COLUMN_DRIVER)),
                                     unknownFilterName(), Qt::AscendingOrder)
                               : QList<QPair<VehicleRef, int>>();
    QSet<QString> const own = getFilters(COLUMN_VEHICLE);
    fillFilterBox(comboVehicle, entries, VehicleRole, own, [](VehicleRef const&) { return QIcon(); });
    comboVehicle->setDisplayText(own.isEmpty() ? tr("Filter Vehicles") + QStringLiteral("...")
                                               : tr("Filtering by %n vehicle(s)", nullptr, own.size()));
    comboVehicle->ensurePolished();
    comboVehicle->update();
    connect(comboVehicle, &CheckableComboBox::checkStateChanged, this, &RunSelectionDialog::handleVehicleFilterChanged);
}

// `role` must be the one under which fillFilterBox stored the entity, as it also decides which
// type is read back. The name and the check mark are taken from the box before updateFilterUI
// refills it; after that, `index` may point at another entry.
void RunSelectionDialog::handleFilterChanged(CheckableComboBox* box, int index, int role, int column)
{
    QVariant const entity = box->itemData(index, role);
    QString name = unknownFilterName();
    if (role == TrackLayoutRole && entity.value<TrackLayoutRef>())
        name = entity.value<TrackLayoutRef>()->getName();
    else if (role == DriverRole && entity.value<DriverRef>())
        name = entity.value<DriverRef>()->getName();
    else if (role == VehicleRole && entity.value<VehicleRef>())
        name = entity.value<VehicleRef>()->getName();
    saveFilter(box->isChecked(index), column, name);
    recreateRunList();
    updateFilterUI();
}

void RunSelectionDialog::handleTrackFilterChanged(int index)
{
    handleFilterChanged(comboTrack, index, TrackLayoutRole, COLUMN_TRACK);
}

void RunSelectionDialog::handleDriverFilterChanged(int index)
{
    handleFilterChanged(comboDriver, index, DriverRole, COLUMN_DRIVER);
}

void RunSelectionDialog::handleVehicleFilterChanged(int index)
{
    handleFilterChanged(comboVehicle, index, VehicleRole, COLUMN_VEHICLE);
}

// ---- sorting and column widths ----------------------------------------------------------------

void RunSelectionDialog::saveSorting(int column, Qt::SortOrder order)
{
    QList<QPair<int, Qt::SortOrder>> sorting = JyxUserSettings::getRunSelectionSorting();
    if (!sorting.isEmpty()) {
        // Ends the circle of signals: recreateRunView sets the indicator to the saved sorting, the
        // header can report that back to this method, and without the test the list would be
        // rebuilt again and again.
        if (sorting.first() == qMakePair(column, order))
            return;
        // A click on Best Lap puts the indicator back on the saved column and leaves the list
        // alone. If no sorting is saved yet, Best Lap is stored for a moment and recreateRunList
        // replaces it with the track.
        if (column == COLUMN_BEST_LAP) {
            tableRuns->horizontalHeader()->setSortIndicator(sorting.first().first, sorting.first().second);
            return;
        }
        sorting.clear();
    }
    sorting.append(qMakePair(column, order));
    JyxUserSettings::setRunSelectionSorting(sorting);
    recreateRunList();
}

void RunSelectionDialog::saveColumnWidth(int logicalIndex, int, int newSize)
{
    // Sizes of 0 come from columns being hidden, and changes made during fitColumnsToRowsInView
    // are the program's own. Storing either would make them look like a width chosen by the user.
    if (newSize <= 0 || logicalIndex < 0 || fittingColumns)
        return;
    QList<int> widths = JyxUserSettings::getRunSelectionColumnWidths(
        logicalIndex + 1, tableRuns->horizontalHeader()->defaultSectionSize());
    // Fills the gap up to the column with the default width. If two widths are stored and column 5
    // is resized, columns 2 to 5 are appended first, and the last of them then gets its new size.
    while (widths.size() <= logicalIndex)
        widths.append(tableRuns->horizontalHeader()->defaultSectionSize());
    widths[logicalIndex] = newSize;
    JyxUserSettings::setRunSelectionColumnWidths(widths);
}

// ---- actions ---------------------------------------------------------------------------------

void RunSelectionDialog::on_buttonBox_clicked(QAbstractButton* button)
{
    if (buttonBox->buttonRole(button) != QDialogButtonBox::AcceptRole)
        reject();
    else
        openSelectedAndClose();
}

void RunSelectionDialog::openSelectedAndClose()
{
    openRunsAndCloseDialog(getSelectedRuns());
}

void RunSelectionDialog::openRunsAndCloseDialog(RunSet const& runsToOpen)
{
    // The data is fetched before the runs are selected, so whoever reacts to the selection finds
    // what could be downloaded. With nothing selected the dialog still closes as accepted and the
    // open runs stay as they are.
    if (!runsToOpen.isEmpty()) {
        downloadRuns(runsToOpen);
        state->selectRuns(runsToOpen);
    }
    accept();
}

void RunSelectionDialog::on_tableRuns_doubleClicked(QModelIndex const& index)
{
    if (!index.isValid())
        return;
    Qt::ItemFlags const flags = index.flags();
    // Rows of open runs have lost both flags in fillItem, so a double click on them neither opens
    // anything nor closes the dialog.
    if (!(flags & (Qt::ItemIsSelectable | Qt::ItemIsEnabled)))
        return;
    RunRef const run = index.data(RunRole).value<RunRef>();
    if (run) {
        // Opens the clicked run alone, even if more rows are selected.
        downloadRuns(RunSet{run});
        state->selectRuns(RunSet{run});
    }
    accept();
}

void RunSelectionDialog::downloadSelected()
{
    downloadRuns(getSelectedRuns());
}

void RunSelectionDialog::downloadRuns(RunSet const& runs)
{
    JyxReference<QjStore> const cloudStore = store.dynamicCast<QjStore>();
    // A store with no service to fetch from (a guest's, a build without addresses) has its data.
    if (runs.isEmpty() || !cloudStore || Quorvane::Auth::instance().getAPIRoot().isEmpty())
        return;
    // Background syncing stays off while the data is fetched, and comes back as it was.
    QuorvaneSyncManager* const manager = JyxApplication::getSyncManager();
    // Both states are read before disableSync, which may change them. From there on the way has to
    // lead through the restoring code at the end, or background syncing would stay off.
    bool const syncWasEnabled = manager && manager->isSyncEnabled();
    bool const wasSyncing = manager && manager->getSyncStore() && manager->getSyncStore()->isSyncing();
    if (manager)
        manager->disableSync();
    {
        // The block destroys the download dialog before syncing is switched on again.
        SessionDataDownloadDialog dialog(cloudStore, runs, this);
        dialog.exec();
    }
    if (!manager)
        return;
    if (syncWasEnabled)
        manager->enableSync();
    if (wasSyncing)
        manager->syncLater(1000, false);
}

void RunSelectionDialog::exportToJyxSelected()
{
    emit exportRunsToJyxRequested(getSelectedRuns());
}

void RunSelectionDialog::deleteSelectedRuns()
{
    QProgressDialog progress(this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setWindowFlags(progress.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    progress.setWindowTitle(tr("Deleting Sessions"));
    progress.setLabelText(tr("Deleting Sessions"));
    // A deletion expected to take less than 1.5 seconds shows no progress window.
    progress.setMinimumDuration(1500);
    // The rows are not removed here: each deleted run reports its removal to objectChanged, which
    // takes it out of the list and the table. The progress window lives on the stack, so the
    // pointer is good only during this call.
    state->deleteRuns(getSelectedRuns(), &progress);
    tableRuns->clearSelection();
    updateStatusBar();
}

// Returns null when no run is selected; otherwise the caller shows the menu and disposes of it.
// The entries for properties and sharing need exactly one selected run.
QMenu* RunSelectionDialog::createContextMenu()
{
    RunSet const selected = getSelectedRuns();
    if (selected.isEmpty())
        return nullptr;
    int const count = selected.size();
    QString const userId = JyxSettings::getMostRecentUser().id;
    // One run of another owner among the selected ones is enough to disable the export for the
    // whole selection.
    bool allOwn = true;
    for (RunRef const& run : selected)
        allOwn = allOwn && !QjStore::isOwnedByAnother(run.data(), userId);

    auto* menu = new QMenu(this);
    menu->addAction(getIcon(QStringLiteral("add")), tr("Open Session(s)", nullptr, count), this,
                    &RunSelectionDialog::openSelectedAndClose);
    menu->addAction(getIcon(QStringLiteral("download")), tr("Download Session(s)", nullptr, count), this,
                    &RunSelectionDialog::downloadSelected);
    QAction* exportAction = menu->addAction(getIcon(QStringLiteral("jyx")), tr("Export as Jyx file", nullptr, count),
                                            this, &RunSelectionDialog::exportToJyxSelected);
    exportAction->setEnabled(allOwn);
    menu->addAction(getIcon(QStringLiteral("delete")), tr("Delete Session(s)", nullptr, count), this,
                    &RunSelectionDialog::deleteSelectedRuns);
    if (count == 1) {
        RunRef const run = *selected.begin();
        menu->addSeparator();
        // The function holds its own reference to the run, so the run stays valid while the menu
        // exists, even if a rebuild drops it from the list in the meantime.
        menu->addAction(getIcon(QStringLiteral("editrun")), tr("Session properties"), this,
                        [this, run] { showRunProperties(run); });
        if (JyxSettings::profileDownloaded() && !QjStore::isOwnedByAnother(run.data(), userId)) {
            menu->addAction(getIcon(QStringLiteral("upload")), tr("Sharing"), this, [this, run] {
                ShareRunDialog dialog(run, this);
                dialog.exec();
            });
        }
    }
    menu->setToolTipsVisible(true);
    return menu;
}

void RunSelectionDialog::on_tableRuns_customContextMenuRequested(QPoint const&)
{
    QMenu* menu = createContextMenu();
    if (!menu)
        return;
    // Uses the cursor's screen position, as exec expects; the position in the signal is relative
    // to the table's viewport. The menu is deleted later through the event loop, when the chosen
    // action has returned.
    menu->exec(QCursor::pos());
    menu->deleteLater();
}

void RunSelectionDialog::showRunProperties(RunRef const& run)
{
    if (!run)
        return;
    // A registration of its own for the time of the dialog: the table follows its edits.
    run->addMonitor(this);
    {
        // The window reads and writes the run itself. Its edits arrive in objectChanged while exec
        // is still running, so the cells and filter boxes behind it change at once.
        RunPropertiesWindow window(store, run, this);
        // Passes the signal straight on to this dialog's own listeners; the table is not rebuilt
        // by it here.
        connect(&window, &RunPropertiesWindow::runsImported, this, &RunSelectionDialog::runsImported);
        window.exec();
    }
    run->removeMonitor(this);
}
