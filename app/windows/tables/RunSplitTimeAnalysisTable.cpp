/*
 * Shows a run as a grid: one row per lap, with the lap time in column 0 and sector i in column i +
 * 1, and below the laps three summary rows for the theoretical best, the rolling best and the
 * difference. setRun and setSplitCount set the shape and queue refreshData, which rebuilds the
 * items; changes of the run or its laps queue it too. The lap stored in each lap row's header item
 * links a row back to its lap for the selection, the menu and the difference row. A new selection
 * rewrites only the last row. The widget's size is fixed to its content.
 */
#include "windows/tables/RunSplitTimeAnalysisTable.h"

#include "windows/tables/LapRowHeaderView.h"
#include "windows/tables/TableStyles.h"

#include "settings/JyxSettings.h"

#include "cloud/sync/QjStore.h"

#include "model/foundation/TimeConstants.h"
#include "model/platform/Icons.h"
#include "model/values/ValueFormatter.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMetaObject>
#include <QScopedPointer>

#include <algorithm>

QColor const RunSplitTimeAnalysisTable::HIDDEN_COLOR = QColor(Qt::gray);
QBrush const RunSplitTimeAnalysisTable::HIDDEN_BRUSH = QBrush(QColor(Qt::gray));
QColor const RunSplitTimeAnalysisTable::LAPTIME_COLOR = QColor(240, 240, 240, 255);
QBrush const RunSplitTimeAnalysisTable::BEST_THEORETICAL_BRUSH = QBrush(QColor(255, 255, 0, 47));
QBrush const RunSplitTimeAnalysisTable::BEST_ROLLING_BRUSH = QBrush(QColor(0, 0, 255, 47));
// Blends the colours of the two brushes above, for a sector that belongs to both best laps.
QBrush const RunSplitTimeAnalysisTable::BEST_BOTH_BRUSH =
    QBrush(TopBottomGradient(QColor(255, 255, 0, 47), QColor(0, 0, 255, 47)));

namespace {

constexpr Qt::Alignment VALUE_ALIGNMENT = Qt::AlignRight | Qt::AlignVCenter;

QFont boldFont()
{
    QFont font;
    font.setWeight(75);
    return font;
}

QTableWidgetItem* summaryItem(QString const& text = QString())
{
    auto* item = new QTableWidgetItem(text);
    // Without flags the item is neither enabled nor selectable, which keeps the summary cells out
    // of the row selection that the lap actions work on.
    item->setFlags(Qt::NoItemFlags);
    item->setTextAlignment(VALUE_ALIGNMENT);
    item->setForeground(QBrush(Qt::black));
    return item;
}

QTableWidgetItem* summaryHeader(QString const& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::NoItemFlags);
    item->setTextAlignment(Qt::AlignCenter);
    item->setForeground(QBrush(Qt::black));
    return item;
}

// Null for a missing header item and for a summary header, which carries no lap. Callers use this
// to tell lap rows from summary rows.
JyxReference<Lap> lapOfHeader(QTableWidgetItem const* item)
{
    return item ? item->data(TableRoles::LAP).value<JyxReference<Lap>>() : JyxReference<Lap>();
}

// "%1%2": a sign and the duration, as the difference row shows it.
QString differenceText(qint64 value, bool isRange)
{
    QString sign;
    // A range is greatest minus least and needs no sign. For a gap, 0 counts as positive: -250
    // gives "-" and the duration of 250, 0 gives "+" and the duration of 0.
    if (!isRange)
        sign = value < 0 ? QStringLiteral("-") : QStringLiteral("+");
    return QStringLiteral("%1%2").arg(sign, formatTimeDelta(value < 0 ? -value : value, false));
}

} // namespace

RunSplitTimeAnalysisTable::RunSplitTimeAnalysisTable(QWidget* parent)
    : QTableWidget(parent)
{
    initTableIcons();
    setContextMenuPolicy(Qt::CustomContextMenu);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(this, &QTableWidget::itemSelectionChanged, this, &RunSplitTimeAnalysisTable::onItemSelectionChanged);
    connect(this, &QWidget::customContextMenuRequested, this,
            &RunSplitTimeAnalysisTable::onCustomContextMenuRequested);
    // Only the horizontal header is connected here; setRun replaces the vertical one and connects
    // the new header itself.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &RunSplitTimeAnalysisTable::resetMaxWidth);
}

RunSplitTimeAnalysisTable::~RunSplitTimeAnalysisTable()
{
    removeMonitors();
}

void RunSplitTimeAnalysisTable::addMonitors()
{
    if (run)
        run->addMonitor(this);
    for (JyxReference<Lap> const& lap : laps)
        lap->addMonitor(this);
}

// Works on the current run and laps, so it must run before either member changes; otherwise the
// old objects would keep this table as a monitor.
void RunSplitTimeAnalysisTable::removeMonitors()
{
    if (run)
        run->removeMonitor(this);
    for (JyxReference<Lap> const& lap : laps)
        lap->removeMonitor(this);
}

void RunSplitTimeAnalysisTable::setRun(JyxReference<Run> const& newRun)
{
    Q_ASSERT(newRun);
    // Must come before the assignments, while the members still name the objects this table is
    // registered with. It also keeps a second call with the same run, as on a language change,
    // from registering twice.
    removeMonitors();
    run = newRun;
    laps = run->getLaps();
    addMonitors();

    QHeaderView* const old = verticalHeader();
    auto* header = new LapRowHeaderView(run, this);
    // A newly made QHeaderView ignores clicks by default; without this a click on a lap's header
    // would not select its row.
    header->setSectionsClickable(true);
    header->setDefaultSectionSize(22);
    // QTableView deletes its previous header at once while that header is still its child. Taking
    // the parent away first leaves the deletion to deleteLater, once control is back in the event
    // loop.
    old->setParent(nullptr);
    setVerticalHeader(header);
    old->deleteLater();
    header->show();
    connect(header, &QHeaderView::sectionResized, this, &RunSplitTimeAnalysisTable::resetMaxHeight);

    // Three more rows than laps: with 5 laps, rows 0 to 4 are laps, 5 is the theoretical best, 6
    // the rolling best and 7 the difference.
    setRowCount(run->getLapCount() + 3);
    refreshDataLater();

    // Applies the style first, since the header's size hint and the frame width depend on it. The
    // width set here is provisional: the queued refreshData fits the columns and fixes the size
    // again.
    ensurePolished();
    int const width = contentWidth();
    setMaximumWidth(width);
    setMinimumWidth(width);
    resize(width, height());
}

void RunSplitTimeAnalysisTable::setColumnHeaders()
{
    setHorizontalHeaderItem(0, new QTableWidgetItem(tr("Lap Time")));
    for (int column = 1; column < columnCount(); ++column)
        setHorizontalHeaderItem(column, new QTableWidgetItem(QStringLiteral("%1 %2").arg(tr("Sector")).arg(column)));
}

void RunSplitTimeAnalysisTable::setSplitCount(int count)
{
    // One column more than sectors, for the lap time: a count of 3 gives "Lap Time" and sectors 1
    // to 3. The run's own split count may differ; refreshData handles both cases.
    setColumnCount(count + 1);
    setColumnHeaders();
    refreshDataLater();
}

void RunSplitTimeAnalysisTable::refreshDataLater()
{
    // Merges requests: twenty lap changes handled before the event loop runs again lead to one
    // rebuild.
    if (refreshPending)
        return;
    refreshPending = true;
    QMetaObject::invokeMethod(this, "refreshData", Qt::QueuedConnection);
}

void RunSplitTimeAnalysisTable::refreshData()
{
    // Cleared before the work and before the early return, so that a change arriving from here on
    // can queue a new refresh.
    refreshPending = false;
    if (!run)
        return;
    // Unregisters from the laps of the last refresh, which may no longer be those of the run; the
    // list must not be cleared before this.
    removeMonitors();
    laps.clear();

    // Both best laps are asked for again with the last flag set when the first answer is empty. If
    // the second is empty too, no sector gets that tint and the summary row has blank sectors and
    // a sum of 0.
    QList<qint64> theoretical = run->getBestTheoreticalLap(true, false);
    if (theoretical.isEmpty())
        theoretical = run->getBestTheoreticalLap(true, true);
    QList<LapSplitIndex> rolling = run->getBestRollingLap(false);
    if (rolling.isEmpty())
        rolling = run->getBestRollingLap(true);

    laps = run->getLaps();
    addMonitors();
    // The run may have gained or lost laps since setRun: keep the summary rows below the laps.
    if (rowCount() != laps.size() + 3)
        setRowCount(laps.size() + 3);

    JyxReference<Lap> const best = run->getBestLap(false);
    int const splitCount = run->getSplitCount(true);
    // Row r is the lap at index r of the run's lap list. The rolling best's indices are compared
    // with r and later looked up in that same list, so the rows must keep its order.
    for (int r = 0; r < laps.size(); ++r) {
        JyxReference<Lap> const& lap = laps.at(r);
        bool const hidden = lap->isHidden();
        QColor const lapColor = lap->getColor();

        QString name;
        int const number = run->getLapNumber(lap);
        // A lap without a number of at least 1 is named by its type; one that is neither an out
        // lap nor an in lap gets an empty header.
        if (number >= 1)
            name = QString::number(number);
        else if (lap->getLapType() == Lap::OUT_LAP)
            name = tr("Out", "Eg: The out lap");
        else if (lap->getLapType() == Lap::IN_LAP)
            name = tr("In", "Eg: The in lap");
        auto* header = new QTableWidgetItem(name);
        header->setTextAlignment(VALUE_ALIGNMENT);
        // The only link from a row to its lap: lapOfHeader reads it for the difference row, the
        // highlighted laps and the current sector.
        header->setData(TableRoles::LAP, QVariant::fromValue(lap));
        setVerticalHeaderItem(r, header);

        auto* lapTime = new QTableWidgetItem(formatTimeDeltaWithNull(lap->getPreRoundedLapTime(TD_ONE_MSECOND), false));
        lapTime->setTextAlignment(VALUE_ALIGNMENT);
        if (lap == best)
            lapTime->setFont(boldFont());
        if (hidden)
            lapTime->setForeground(HIDDEN_BRUSH);
        lapTime->setBackground(lapColor.isValid() ? QBrush(lap->getSemiTransparentColor()) : QBrush(LAPTIME_COLOR));
        // The table takes ownership of the item and deletes the one it replaces, so rebuilding the
        // cells on every refresh does not pile up items.
        setItem(r, 0, lapTime);

        QList<qint64> const splits = lap->getPreRoundedSplitTimes(TD_ONE_MSECOND);
        for (int i = 0; i < columnCount() - 1; ++i) {
            auto* cell = new QTableWidgetItem();
            cell->setTextAlignment(VALUE_ALIGNMENT);
            // Three cases meet here. With 6 columns, a run split count of 4 and a lap with 2
            // splits, i = 0 and 1 show the splits, 2 and 3 a zero duration, and 4 stays blank.
            if (i < splitCount) {
                bool tinted = false;
                if (i >= splits.size()) {
                    cell->setText(formatTimeDelta(0, false));
                } else {
                    cell->setText(formatTimeDelta(splits.at(i), false));
                    if (!hidden) {
                        // The rolling best is matched by position, the theoretical best by value.
                        // If two laps that are not hidden share the best rounded time of a sector,
                        // both cells get the theoretical tint.
                        bool const inRolling = rolling.contains(LapSplitIndex(r, i));
                        bool const inTheoretical = i < theoretical.size() && theoretical.at(i) == splits.at(i);
                        if (inRolling && inTheoretical)
                            cell->setBackground(BEST_BOTH_BRUSH);
                        else if (inRolling)
                            cell->setBackground(BEST_ROLLING_BRUSH);
                        else if (inTheoretical)
                            cell->setBackground(BEST_THEORETICAL_BRUSH);
                        tinted = inRolling || inTheoretical;
                    }
                }
                // The lap's colour fills only cells without a best tint, so a best sector stays
                // recognisable in a coloured lap.
                if (!tinted && lapColor.isValid())
                    cell->setBackground(lap->getSemiTransparentColor());
                cell->setForeground(hidden ? HIDDEN_BRUSH : QBrush(Qt::black));
            }
            setItem(r, i + 1, cell);
        }
    }

    // These calls find their rows by counting back from rowCount, so the row count must be settled
    // by now. The difference row also reads the laps from the header items set in the loop above.
    setBestTheoreticalLapRow(theoretical);
    setBestRollingLapRow(rolling);
    setSplitDifferenceRow();

    if (rowCount() > 0) {
        for (int column = 0; column < columnCount(); ++column) {
            int const remembered = columnWidth(column);
            resizeColumnToContents(column);
            // Adds a fifth to the fitted width but never narrows a column. With a remembered width
            // of 100, a fitted 60 becomes 72 and the column stays at 100; a fitted 90 becomes 108
            // and widens it.
            int const fitted = static_cast<int>(columnWidth(column) * 1.2);
            setColumnWidth(column, std::max(remembered, fitted));
        }
    }
    // Each call keeps the other dimension's current maximum: the first sets the new height beside
    // the old width, the second then sets the new width beside that height.
    resetMaxHeight();
    resetMaxWidth();
}

void RunSplitTimeAnalysisTable::setBestTheoreticalLapRow(QList<qint64> const& best)
{
    // The first of the three summary rows. The guard covers a table that has not been given its
    // rows yet.
    int const row = rowCount() - 3;
    if (row < 0)
        return;
    setVerticalHeaderItem(row, summaryHeader(tr("Theoretical Best")));
    qint64 sum = 0;
    for (qint64 value : best)
        sum += value;
    QTableWidgetItem* lapTime = summaryItem(sum < 0 ? QStringLiteral("-") : formatTimeDelta(sum, false));
    lapTime->setBackground(LAPTIME_COLOR);
    setItem(row, 0, lapTime);
    for (int i = 0; i < columnCount() - 1; ++i) {
        QTableWidgetItem* cell = summaryItem();
        // Columns beyond the best lap's sectors still get an item, blank and without flags, so
        // that they cannot be selected either.
        if (i < best.size()) {
            cell->setText(formatTimeDelta(best.at(i), false));
            cell->setBackground(BEST_THEORETICAL_BRUSH);
        }
        setItem(row, i + 1, cell);
    }
}

void RunSplitTimeAnalysisTable::setBestRollingLapRow(QList<LapSplitIndex> const& best)
{
    int const row = rowCount() - 2;
    if (row < 0 || !run)
        return;
    setVerticalHeaderItem(row, summaryHeader(tr("Rolling Best")));
    LapList const runLaps = run->getLaps();
    QList<qint64> values;
    // Turns each lap and split index into a time. An index that matches no split counts as 0 but
    // keeps its place, so the later entries stay in their columns: with 6 laps, an entry for lap
    // index 9 in second place puts a zero under sector 2.
    for (LapSplitIndex const& index : best) {
        qint64 value = 0;
        if (index.lap >= 0 && index.lap < runLaps.size()) {
            QList<qint64> const splits = runLaps.at(index.lap)->getPreRoundedSplitTimes(TD_ONE_MSECOND);
            if (index.split >= 0 && index.split < splits.size())
                value = splits.at(index.split);
        }
        values.append(value);
    }
    qint64 sum = 0;
    for (qint64 value : values)
        sum += value;
    QTableWidgetItem* lapTime = summaryItem(sum < 0 ? QStringLiteral("-") : formatTimeDelta(sum, false));
    lapTime->setBackground(LAPTIME_COLOR);
    setItem(row, 0, lapTime);
    for (int i = 0; i < columnCount() - 1; ++i) {
        QTableWidgetItem* cell = summaryItem();
        if (i < values.size()) {
            cell->setText(formatTimeDelta(values.at(i), false));
            cell->setBackground(BEST_ROLLING_BRUSH);
        }
        setItem(row, i + 1, cell);
    }
}

// Works in one of two modes. With exactly one lap selected, the values are that lap minus the best
// lap; otherwise they are the spread, slowest minus fastest, over the selected laps or, with none
// selected, over the run's laps.
SplitDifferenceRow RunSplitTimeAnalysisTable::calculateSplitDifferenceRow()
{
    SplitDifferenceRow result;
    // Explicitly black: the row's items are disabled, and a brush without style would leave
    // their text in the palette's disabled grey.
    result.foreground = QBrush(Qt::black);
    if (!run)
        return result;
    LapList considered;
    for (QTableWidgetSelectionRange const& range : selectedRanges()) {
        for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
            JyxReference<Lap> const lap = lapOfHeader(verticalHeaderItem(row));
            if (lap)
                considered.append(lap);
        }
    }

    if (considered.size() == 1) {
        result.isRange = false;
        JyxReference<Lap> const lap = considered.first();
        if (lap->isHidden())
            result.foreground = HIDDEN_BRUSH;
        // The best lap is asked for again with the flag set if the first call finds none. Without
        // any reference the differences stay empty, which setSplitDifferenceRow shows as an empty
        // lap time.
        JyxReference<Lap> reference = run->getBestLap(false);
        if (!reference)
            reference = run->getBestLap(true);
        if (!reference)
            return result;
        result.lapTimeDifference =
            lap->getPreRoundedLapTime(TD_ONE_MSECOND) - reference->getPreRoundedLapTime(TD_ONE_MSECOND);
        QList<qint64> const own = lap->getPreRoundedSplitTimes(TD_ONE_MSECOND);
        QList<qint64> const best = reference->getPreRoundedSplitTimes(TD_ONE_MSECOND);
        // The reference decides how many differences there are. Own sectors of 30 and 32 against
        // 31 and 30 give -1 and 2; a negative value means the selected lap was faster there.
        for (int i = 0; i < best.size(); ++i)
            result.splitDifferences.append((i < own.size() ? own.at(i) : 0) - best.at(i));
        return result;
    }

    result.isRange = true;
    // Starts out grey and turns black as soon as one considered lap is not hidden, so the row is
    // grey only when it describes nothing but hidden laps.
    result.foreground = HIDDEN_BRUSH;
    if (considered.isEmpty()) {
        // Hidden laps join the unselected case only when the run has no others.
        considered = run->getNonHiddenLaps();
        if (considered.isEmpty())
            considered = run->getLaps();
    }
    if (considered.isEmpty())
        return result;
    qint64 fastest = 0;
    qint64 slowest = 0;
    int sectors = 0;
    for (int k = 0; k < considered.size(); ++k) {
        JyxReference<Lap> const& lap = considered.at(k);
        qint64 const time = lap->getPreRoundedLapTime(TD_ONE_MSECOND);
        // The first lap seeds both ends; the initial 0 would otherwise win as the minimum. Lap
        // times of 90, 93 and 91 give a range of 3.
        fastest = k == 0 ? time : std::min(fastest, time);
        slowest = k == 0 ? time : std::max(slowest, time);
        sectors = std::max(sectors, static_cast<int>(lap->getSplitTimes().size()));
        if (!lap->isHidden())
            result.foreground = QBrush(Qt::black);
    }
    result.lapTimeDifference = slowest - fastest;
    for (int i = 0; i < sectors; ++i) {
        qint64 least = 0;
        qint64 greatest = 0;
        for (int k = 0; k < considered.size(); ++k) {
            QList<qint64> const splits = considered.at(k)->getPreRoundedSplitTimes(TD_ONE_MSECOND);
            // The lap with the most splits sets the number of sectors; a lap without sector i
            // enters the comparison with 0.
            qint64 const value = i < splits.size() ? splits.at(i) : 0;
            least = k == 0 ? value : std::min(least, value);
            greatest = k == 0 ? value : std::max(greatest, value);
        }
        result.splitDifferences.append(greatest - least);
    }
    return result;
}

void RunSplitTimeAnalysisTable::setSplitDifferenceRow()
{
    int const row = rowCount() - 1;
    if (row < 0)
        return;
    SplitDifferenceRow const difference = calculateSplitDifferenceRow();
    setVerticalHeaderItem(row, summaryHeader(difference.isRange
                                                 ? tr("Range")
                                                 : tr("Gap to Best", "translation must be shorter than English version")));
    QTableWidgetItem* lapTime = summaryItem();
    lapTime->setBackground(LAPTIME_COLOR);
    lapTime->setForeground(difference.foreground);
    // No sector differences means there was nothing to compare, so the lap time stays empty.
    // Sector columns without a difference show a zero duration instead.
    if (!difference.splitDifferences.isEmpty())
        lapTime->setText(differenceText(difference.lapTimeDifference, difference.isRange));
    setItem(row, 0, lapTime);
    for (int column = 1; column < columnCount(); ++column) {
        qint64 const value =
            column - 1 < difference.splitDifferences.size() ? difference.splitDifferences.at(column - 1) : 0;
        QTableWidgetItem* cell = summaryItem(differenceText(value, difference.isRange));
        cell->setForeground(difference.foreground);
        setItem(row, column, cell);
    }
}

QList<JyxReference<Lap>> RunSplitTimeAnalysisTable::highlightedLaps()
{
    QList<JyxReference<Lap>> result;
    // Lists rows that are selected across all columns. The result is a list of its own,
    // independent of later changes to the selection or the items.
    for (QModelIndex const& index : selectionModel()->selectedRows(0)) {
        JyxReference<Lap> const lap = lapOfHeader(verticalHeaderItem(index.row()));
        if (lap)
            result.append(lap);
    }
    return result;
}

// Goes by the current item, not by the selection, and turns the column into a zero-based sector:
// column 3 is sector 2. The lap is null for the lap time column, a summary row or no current item,
// and callers must check it.
QPair<JyxReference<Lap>, int> RunSplitTimeAnalysisTable::getCurrentSector() const
{
    QTableWidgetItem const* current = currentItem();
    if (current && current->column() > 0) {
        JyxReference<Lap> const lap = lapOfHeader(verticalHeaderItem(current->row()));
        if (lap)
            return qMakePair(lap, current->column() - 1);
    }
    return qMakePair(JyxReference<Lap>(), 0);
}

bool RunSplitTimeAnalysisTable::isReadOnly() const
{
    // Without a run there is nothing to edit. Otherwise the run is read-only when another user
    // than the most recent one owns it; this disables the split actions, not showing and hiding
    // laps.
    if (!run)
        return true;
    return QjStore::isOwnedByAnother(run.data(), JyxSettings::getMostRecentUser().id);
}

void RunSplitTimeAnalysisTable::hideLaps()
{
    // A rebuild that these changes trigger is only queued, so the rows are not replaced while the
    // loop runs.
    for (JyxReference<Lap> const& lap : highlightedLaps())
        lap->setHidden(true);
}

void RunSplitTimeAnalysisTable::showLaps()
{
    for (JyxReference<Lap> const& lap : highlightedLaps())
        lap->setHidden(false);
}

void RunSplitTimeAnalysisTable::onActionMissedSplitTriggered()
{
    // As in the two merge actions below, the sector is looked up when the action fires, and a null
    // lap makes it do nothing.
    QPair<JyxReference<Lap>, int> const sector = getCurrentSector();
    if (run && sector.first)
        run->addMissedSplit(sector.first, sector.second);
}

void RunSplitTimeAnalysisTable::onActionRemovePreviousSplitTriggered()
{
    QPair<JyxReference<Lap>, int> const sector = getCurrentSector();
    if (run && sector.first)
        run->mergeSectorLeft(sector.first, sector.second);
}

void RunSplitTimeAnalysisTable::onActionRemoveNextSplitTriggered()
{
    QPair<JyxReference<Lap>, int> const sector = getCurrentSector();
    if (run && sector.first)
        run->mergeSectorRight(sector.first, sector.second);
}

void RunSplitTimeAnalysisTable::onItemSelectionChanged()
{
    setSplitDifferenceRow();
}

// Returns null when there is no menu to show; otherwise the caller must delete the menu.
QMenu* RunSplitTimeAnalysisTable::createContextMenu(QPoint const& position)
{
    if (!run)
        return nullptr;
    QModelIndex const index = indexAt(position);
    // Adds the clicked row to the selection without clearing it, so that showing and hiding
    // includes the lap under the pointer.
    if (index.isValid() && !selectionModel()->isSelected(index))
        selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    int const lapCount = run->getLapCount();
    // Summary rows get no menu. A position outside the cells has row -1, passes this test and gets
    // a menu with only the show and hide actions.
    if (index.row() >= lapCount)
        return nullptr;

    auto* menu = new QMenu(this);
    int const splitCount = run->getSplitCount(true);
    if (index.isValid() && index.column() > 0 && index.column() <= splitCount) {
        bool const readOnly = isReadOnly();
        QAction* missed = menu->addAction(getIcon(QStringLiteral("timererror")), tr("Missed Split"));
        missed->setShortcut(QKeySequence());
        missed->setEnabled(!readOnly);
        connect(missed, &QAction::triggered, this, &RunSplitTimeAnalysisTable::onActionMissedSplitTriggered);
        QAction* previous = menu->addAction(getIcon(QStringLiteral("mergeLeft")), tr("Merge with Previous Sector"));
        previous->setShortcut(QKeySequence());
        // Only the run's very first sector has nothing before it; sector 1 of a later lap can
        // still be merged backwards. The next action mirrors this: with 5 laps of 3 sectors it is
        // disabled only at row 4, column 3.
        previous->setEnabled(!readOnly && !(index.row() == 0 && index.column() == 1));
        connect(previous, &QAction::triggered, this,
                &RunSplitTimeAnalysisTable::onActionRemovePreviousSplitTriggered);
        QAction* next = menu->addAction(getIcon(QStringLiteral("mergeRight")), tr("Merge with Next Sector"));
        next->setShortcut(QKeySequence());
        next->setEnabled(!readOnly && !(index.row() == lapCount - 1 && index.column() == splitCount));
        connect(next, &QAction::triggered, this, &RunSplitTimeAnalysisTable::onActionRemoveNextSplitTriggered);
        menu->addSeparator();
    }
    // Passed to tr as the number that picks the singular or plural form of the two texts.
    int const selectedRows = selectionModel()->selectedRows().size();
    QAction* show = menu->addAction(getIcon(QStringLiteral("shown")), tr("Show Lap(s)", nullptr, selectedRows));
    show->setShortcut(QKeySequence());
    connect(show, &QAction::triggered, this, &RunSplitTimeAnalysisTable::showLaps);
    QAction* hide = menu->addAction(getIcon(QStringLiteral("hidden")), tr("Hide Lap(s)", nullptr, selectedRows));
    hide->setShortcut(QKeySequence());
    connect(hide, &QAction::triggered, this, &RunSplitTimeAnalysisTable::hideLaps);
    return menu;
}

void RunSplitTimeAnalysisTable::onCustomContextMenuRequested(QPoint const& position)
{
    // Deletes the menu on leaving. exec blocks until the menu closes, so the chosen action's slot
    // has run by then.
    QScopedPointer<QMenu> menu(createContextMenu(position));
    if (menu)
        menu->exec(QCursor::pos());
}

int RunSplitTimeAnalysisTable::contentWidth() const
{
    // isHidden rather than isVisible: before the table itself is shown its headers are not visible
    // either, yet their size must count. A header of 80, columns of 100, 90 and 90 and a frame of
    // 1 give 362.
    int width = verticalHeader()->isHidden() ? 0 : verticalHeader()->sizeHint().width();
    for (int column = 0; column < columnCount(); ++column)
        width += columnWidth(column);
    return width + 2 * frameWidth();
}

int RunSplitTimeAnalysisTable::contentHeight() const
{
    int height = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
    for (int row = 0; row < rowCount(); ++row)
        height += rowHeight(row);
    return height + 2 * frameWidth();
}

void RunSplitTimeAnalysisTable::resetMaxWidth()
{
    // Before the first height fix the maximum height is still unbounded.
    int const height = maximumHeight() >= QWIDGETSIZE_MAX ? contentHeight() : maximumHeight();
    QSize const size(contentWidth(), height);
    // Equal maximum and minimum fix the size, so a layout can neither stretch nor squeeze the
    // table. The maximum also serves as the stored value that the other reset method reads.
    setMaximumSize(size);
    setMinimumSize(size);
    setGeometry(QRect(pos(), size));
    emit maximumWidthChanged();
}

void RunSplitTimeAnalysisTable::resetMaxHeight()
{
    // Before a width has been fixed the maximum is Qt's unbounded default, which must not become
    // the minimum size; the content's width is used instead.
    int const width = maximumWidth() >= QWIDGETSIZE_MAX ? contentWidth() : maximumWidth();
    QSize const size(width, contentHeight());
    setMaximumSize(size);
    setMinimumSize(size);
    setGeometry(QRect(pos(), size));
    emit maximumHeightChanged();
}

void RunSplitTimeAnalysisTable::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    // A removed run is let go: unregister first, while run and laps are still set, then drop the
    // references. The refresh queued below then returns early and leaves the shown rows as they
    // are until setRun.
    if (run && object.data() == static_cast<JyxMonitorableObject*>(run.data()) && run->isRemoved()) {
        removeMonitors();
        laps.clear();
        run.clear();
    }
    refreshDataLater();
}

void RunSplitTimeAnalysisTable::showEvent(QShowEvent* event)
{
    QTableWidget::showEvent(event);
    // Refreshes directly, so the table has current contents and size before it is first painted. A
    // refresh queued earlier still runs afterwards.
    refreshData();
}

void RunSplitTimeAnalysisTable::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        setColumnHeaders();
        // Setting the same run again queues a rebuild, which creates the row names and summary
        // headings in the new language, and measures the width anew.
        if (run)
            setRun(run);
    }
    QTableWidget::changeEvent(event);
}
