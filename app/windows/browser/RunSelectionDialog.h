#pragma once
// RunSelectionDialog: the session browser ("Open Session ..."), a modal dialog that lists every
// run of a store in a ten-column table, filters it by track layout, driver and vehicle names,
// sorts it by a clicked column and opens the selected runs in the shared state.
//
// Ordering and filtering are the store's queries; the table's own sorting stays off. Filters and
// sorting live in the per-user settings and are re-read at every rebuild. The rows are filled
// lazily: a rebuild sets the row count and builds the cells around the visible part at once,
// then one batch of about two screenfuls per event-loop pass until every row exists; a newer
// rebuild stops the older passes through the build generation.
//
// The dialog observes the listed runs: a changed run repaints the cells of the changed field, a
// removed run loses its row (and runDeleted is emitted).
//
// With the cloud-backed store, opening or downloading sessions first fetches their channel data
// (SessionDataDownloadDialog, background syncing off meanwhile); "Sharing" opens ShareRunDialog
// for the user's own session. GUI thread only.

#include "settings/JyxSettings.h"

#include "model/entities/Run.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/storage/Store.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QHeaderView>
#include <QItemSelection>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QStatusBar>

class CheckableComboBox;
class GlobalState;
class QAbstractButton;
class QDialogButtonBox;
class QMenu;
class QPushButton;

class QTableWidget;
class QTableWidgetItem;

// The table header that marks filtered columns with the "filter" icon at their left end.
class FilteredColumnHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit FilteredColumnHeaderView(QWidget* parent);

protected:
    void paintSection(QPainter* painter, QRect const& rect, int logicalIndex) const override;
};

class RunSelectionDialog : public QDialog, public virtual ChangeMonitor
{
    Q_OBJECT

public:
    enum RunTableColumns : int {
        COLUMN_SYNC_STATUS = 0,
        COLUMN_TRACK = 1,
        COLUMN_START_TIME = 2,
        COLUMN_OWNER = 3,
        COLUMN_LAP_COUNT = 4,
        COLUMN_DRIVER = 5,
        COLUMN_VEHICLE = 6,
        COLUMN_BEST_LAP = 7,
        COLUMN_TAGS = 8,
        COLUMN_NAME = 9,
        COLUMN_COUNT = 10,
    };
    // The run of every cell ("RunRef").
    static constexpr int RunRole = Qt::UserRole + 7; // 263
    static constexpr int TrackLayoutRole = 305;
    static constexpr int DriverRole = Qt::UserRole + 6; // 262
    static constexpr int VehicleRole = Qt::UserRole + 8; // 264

    // The shared state gives the open runs and receives the opened ones.
    RunSelectionDialog(JyxReference<Store> const& store, QWidget* parent, GlobalState* state = nullptr);
    ~RunSelectionDialog() override;

    // The word that stands for "no layout, driver or vehicle" in filters, as the store's queries
    // use it.
    static QString unknownFilterName();

    void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) override;

    RunSet getSelectedRuns() const;
    RunList const& listedRuns() const { return runs; }
    int buildGenerationNumber() const { return buildGeneration; }
    // Building passes that went to work (for tests of the lazy building).
    int buildPassCount() const { return buildPasses; }
    // How long a building pass for rows out of sight may take (16 ms); it builds at least one
    // row, so 0 builds one row per pass.
    void setBuildPassMilliseconds(int msecs) { buildPassMsecs = msecs; }
    QSet<QString> getFilters(int column) const;
    QTableWidget* table() const { return tableRuns; }
    CheckableComboBox* trackFilterBox() const { return comboTrack; }
    CheckableComboBox* driverFilterBox() const { return comboDriver; }
    CheckableComboBox* vehicleFilterBox() const { return comboVehicle; }
    QPushButton* clearFiltersButton() const { return buttonClearFilters; }
    QStatusBar* statusBarWidget() const { return statusBar; }
    QDialogButtonBox* buttons() const { return buttonBox; }

    // The context menu of the current selection (null without selection); the caller owns it.
    QMenu* createContextMenu();
    // Opens the session properties of the run (modal).
    void showRunProperties(JyxReference<Run> const& run);

    QIcon getSyncStateIcon(JyxReference<Run> const& run) const;
    QString getSyncStateText(JyxReference<Run> const& run) const;
    QString getOwnerHandle(JyxReference<Run> const& run) const;

signals:
    void runsImported(RunSet const& runs);
    void exportRunsToJyxRequested(RunSet const& runs);
    void runDeleted(JyxReference<Run> const& run);

public slots:
    void on_buttonBox_clicked(QAbstractButton* button);
    void selectionChanged(QItemSelection const& selected, QItemSelection const& deselected);
    void on_tableRuns_doubleClicked(QModelIndex const& index);
    void on_tableRuns_customContextMenuRequested(QPoint const& point);
    void deleteSelectedRuns();
    void updateFilterUI();
    void handleTrackFilterChanged(int index);
    void handleVehicleFilterChanged(int index);
    void handleDriverFilterChanged(int index);
    void saveSorting(int column, Qt::SortOrder order);
    void openSelectedAndClose();
    void openRunsAndCloseDialog(RunSet const& runs);
    void downloadSelected();
    void on_buttonClearFilters_clicked();

public:
    void recreateRunList();
    void recreateRunView();
    void createRunRow(int row);
    void updateCellData(int row, int column, JyxReference<Run> const& run);
    void updateStatusBar();
    void downloadRuns(RunSet const& runs);
    void exportToJyxSelected();
    void saveFilter(bool add, int column, QVariant const& value);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildRowBatch(int generation);
    // Reads the best lap times of the unbuilt rows from first up to end with one store query
    // (for the Best Lap column of the rows built next), into bestTimesRead.
    void readBestLapsOfRows(int first, int end);
    // Widens the columns without a stored width to the contents of the rows in view, and the
    // dialog (within the screen) until they all show.
    void fitColumnsToRowsInView(int rows);
    // Fills one cell's item, also one not in the table yet (which announces nothing).
    void fillItem(QTableWidgetItem* item, int column, JyxReference<Run> const& run);
    QIcon driverIcon(QString const& name);
    void recreateTrackFilter();
    void recreateDriverFilter();
    void recreateVehicleFilter();
    void clearColumnFilter(int column);
    void handleFilterChanged(CheckableComboBox* box, int index, int role, int column);
    void saveColumnWidth(int logicalIndex, int oldSize, int newSize);
    void observe(JyxReference<Run> const& run);
    void forget(JyxReference<Run> const& run);
    bool isLoggedIn() const { return !user.id.isEmpty(); }

    GlobalState* state = nullptr;
    JyxReference<Store> store;
    JyxSettings::User user;
    RunSet runsOpenAtStart;
    QPointer<QStatusBar> statusBar;
    RunList runs;
    RunSet openRuns;
    int buildGeneration = 0;
    int buildPasses = 0;
    // The columns without a width of the user's, sized by their contents; true while they are.
    QList<int> columnsSizedByContents;
    bool fittingColumns = false;
    // The best lap times read for the rows being built (by run).
    QHash<Run const*, qint64> bestTimesRead;
    int buildPassMsecs = 16;
    // Where the last building pass stopped, and the view's start row it searched from.
    int nextUnbuiltRow = -1;
    int lastBatchStart = -1;
    // Driver icons by icon name, for the rows of one build (an icon is looked up on disk).
    QHash<QString, QIcon> driverIcons;
    QLocale systemLocale;

    CheckableComboBox* comboTrack = nullptr;
    CheckableComboBox* comboDriver = nullptr;
    CheckableComboBox* comboVehicle = nullptr;
    QPushButton* buttonClearFilters = nullptr;
    QTableWidget* tableRuns = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
