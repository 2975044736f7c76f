/*
 * Forwards a flat source model's cells and adds rows or marks that live only in the proxy. Row
 * numbers decide the path: rows below sourceRowCount() go to the source through mapToSource(),
 * later ones are read from extraItems. Growing extraItems takes two steps, since ensureExtraItem()
 * opens the row insertion and announceExtraItem() closes it, with the values stored in between.
 * Marks held as plain row numbers in selectedRows are renumbered by the source...() hooks, while
 * checkedIndexes holds persistent indexes that Qt keeps up to date. The disabling proxy stores
 * only a list of values and tests it whenever flags are asked for.
 */
#include "widgets/NMoreProxyModel.h"

#include "model/entities/Run.h"

#include <algorithm>

// ---- NMoreProxyModel -------------------------------------------------------------------------

NMoreProxyModel::NMoreProxyModel(QAbstractItemModel* source, QObject* parent)
    : FlatProxyModel(parent)
{
    // A null source is allowed; the model can then be set later with setSourceModel().
    if (source)
        setSourceModel(source);
}

int NMoreProxyModel::rowCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : sourceRowCount() + extraItems.size();
}

QVariant NMoreProxyModel::data(QModelIndex const& index, int role) const
{
    if (!index.isValid())
        return {};
    int const sourceRows = sourceRowCount();
    if (index.row() < sourceRows)
        return sourceModel()->data(mapToSource(index), role);
    // With 10 source rows, proxy row 12 is extra row 2. The column plays no part, so an extra row
    // gives the same values in each column, and a role that was not set gives an invalid QVariant.
    int const n = index.row() - sourceRows;
    return n < extraItems.size() ? extraItems.at(n).value(role) : QVariant();
}

bool NMoreProxyModel::setData(QModelIndex const& index, QVariant const& value, int role)
{
    // An extra row has no source cell, so writing to it fails here; its values change through
    // setExtraItemData() and addExtraItemData().
    QModelIndex const source = mapToSource(index);
    return source.isValid() && sourceModel()->setData(source, value, role);
}

Qt::ItemFlags NMoreProxyModel::flags(QModelIndex const& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.row() < sourceRowCount())
        return sourceModel()->flags(mapToSource(index));
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QModelIndex NMoreProxyModel::extraItemIndex(int n) const
{
    return index(sourceRowCount() + n, 0);
}

bool NMoreProxyModel::ensureExtraItem(int n)
{
    if (n < extraItems.size())
        return false;
    int const sourceRows = sourceRowCount();
    // With 10 source rows, 1 extra row and n = 3, this announces rows 11 to 13 and the loop grows
    // the list to 4 entries. The insertion is still open on return, so the caller must store its
    // values and then pass the result to announceExtraItem(), which ends it.
    beginInsertRows({}, sourceRows + extraItems.size(), sourceRows + n);
    while (extraItems.size() <= n)
        extraItems.append(QMap<int, QVariant>());
    return true;
}

void NMoreProxyModel::announceExtraItem(int n, bool appended)
{
    if (appended) {
        endInsertRows();
        return;
    }
    int const columns = columnCount();
    QModelIndex const first = extraItemIndex(n);
    // The whole row is reported because its columns share one set of values. The empty role list
    // tells views that any role may have changed.
    emit dataChanged(first, first.sibling(first.row(), std::max(0, columns - 1)), {});
}

// Replaces the row's whole role map, while addExtraItemData() sets one role and keeps the others.
// Rows created on the way to n stay empty.
void NMoreProxyModel::setExtraItemData(int n, QMap<int, QVariant> const& values)
{
    if (n < 0)
        return;
    bool const appended = ensureExtraItem(n);
    extraItems[n] = values;
    announceExtraItem(n, appended);
}

void NMoreProxyModel::addExtraItemData(int n, int role, QVariant value)
{
    if (n < 0)
        return;
    bool const appended = ensureExtraItem(n);
    extraItems[n].insert(role, std::move(value));
    announceExtraItem(n, appended);
}

void NMoreProxyModel::clearExtraItemData()
{
    if (extraItems.isEmpty())
        return;
    int const sourceRows = sourceRowCount();
    // The last row is inclusive: 10 source rows and 3 extra rows remove rows 10 to 12. With no
    // extra rows the range would end before it starts, hence the early return.
    beginRemoveRows({}, sourceRows, sourceRows + extraItems.size() - 1);
    extraItems.clear();
    endRemoveRows();
}

OneMoreProxyModel::OneMoreProxyModel(QAbstractItemModel* source, QObject* parent)
    : NMoreProxyModel(source, parent)
{
}

// ---- SelectProxyModel ------------------------------------------------------------------------

SelectProxyModel::SelectProxyModel(QObject* parent)
    : FlatProxyModel(parent)
{
}

QVariant SelectProxyModel::data(QModelIndex const& index, int role) const
{
    if (!index.isValid() || !sourceModel())
        return {};
    if (index.column() == 0 && role == Qt::CheckStateRole)
        return selectedRows.contains(index.row()) ? Qt::Checked : Qt::Unchecked;
    return sourceModel()->data(mapToSource(index), role);
}

bool SelectProxyModel::setData(QModelIndex const& index, QVariant const& value, int role)
{
    if (!index.isValid() || !sourceModel())
        return false;
    if (index.column() != 0 || role != Qt::CheckStateRole)
        return sourceModel()->setData(mapToSource(index), value, role);
    // A partially checked value is refused and changes nothing. A value that does not convert to a
    // number reads as 0, which is Qt::Unchecked.
    switch (value.toUInt()) {
    case Qt::Unchecked:
        selectedRows.removeAll(index.row());
        break;
    case Qt::Checked:
        selectedRows.append(index.row());
        break;
    default:
        return false;
    }
    emit dataChanged(index, index, {});
    return true;
}

Qt::ItemFlags SelectProxyModel::flags(QModelIndex const& index) const
{
    if (!index.isValid() || !sourceModel())
        return Qt::NoItemFlags;
    if (index.column() != 0)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    // The check box can be used only where the source item is enabled; whether the source calls
    // the item checkable does not matter.
    if (sourceModel()->flags(mapToSource(index)) & Qt::ItemIsEnabled)
        result |= Qt::ItemIsEnabled;
    return result;
}

QList<QModelIndex> SelectProxyModel::selectedIndexes() const
{
    QList<QModelIndex> result;
    for (int row : selectedRows)
        result.append(index(row, 0));
    return result;
}

void SelectProxyModel::selectAll()
{
    // One reset stands in for a change signal per row, but it also makes views drop their
    // selection and current item. Flags are not consulted, so disabled rows are marked too.
    beginResetModel();
    selectedRows.clear();
    for (int row = 0, rows = rowCount(); row < rows; ++row)
        selectedRows.append(row);
    endResetModel();
}

void SelectProxyModel::clearAll()
{
    beginResetModel();
    selectedRows.clear();
    endResetModel();
}

void SelectProxyModel::clearAllEnabled()
{
    beginResetModel();
    QList<int> kept;
    for (int row : qAsConst(selectedRows)) {
        // The enabled bit comes from the source by way of flags(), so the source decides which
        // marks stay.
        if (!(flags(index(row, 0)) & Qt::ItemIsEnabled))
            kept.append(row);
    }
    selectedRows = kept;
    endResetModel();
}

void SelectProxyModel::sourceRowsInserted(int first, int count)
{
    for (int& row : selectedRows) {
        // A mark on the insertion row itself moves as well: 3 rows inserted at row 2 turn mark 2
        // into 5 and leave mark 1 alone.
        if (row >= first)
            row += count;
    }
}

void SelectProxyModel::sourceRowsRemoved(int first, int count)
{
    QList<int> kept;
    // Removing 2 rows from row 3 keeps mark 1, drops mark 4 and turns mark 6 into 4.
    for (int row : qAsConst(selectedRows)) {
        if (row < first)
            kept.append(row);
        else if (row >= first + count)
            kept.append(row - count);
    }
    selectedRows = kept;
}

void SelectProxyModel::sourceRowsMoved(int first, int count, int destination)
{
    // The destination is counted before the move. Moving rows 2 and 3 in front of row 6 makes them
    // 4 and 5, and rows 4 and 5 become 2 and 3. A destination inside the block matches neither
    // branch and changes nothing.
    int const last = first + count - 1;
    for (int& row : selectedRows) {
        if (destination > last) {
            // The block moves down, in front of `destination`.
            if (row >= first && row <= last)
                row += destination - last - 1;
            else if (row > last && row < destination)
                row -= count;
        } else if (destination < first) {
            // The block moves up: rows 5 and 6 moved to row 1 become 1 and 2, and rows 1 to 4
            // become 3 to 6.
            if (row >= first && row <= last)
                row -= first - destination;
            else if (row >= destination && row < first)
                row += count;
        }
    }
}

void SelectProxyModel::sourceLayoutAboutToBeChanged()
{
    // A layout change such as a sort gives no old-to-new row mapping, so the marks are handed to
    // persistent source indexes, which sourceLayoutChanged() turns back into row numbers.
    layoutRows.clear();
    for (int row : qAsConst(selectedRows))
        layoutRows.append(QPersistentModelIndex(sourceModel()->index(row, 0)));
}

void SelectProxyModel::sourceLayoutChanged()
{
    selectedRows.clear();
    for (QPersistentModelIndex const& row : qAsConst(layoutRows)) {
        if (row.isValid())
            selectedRows.append(row.row());
    }
    layoutRows.clear();
}

void SelectProxyModel::sourceReset()
{
    selectedRows.clear();
}

// ---- CheckableProxyModel ---------------------------------------------------------------------

CheckableProxyModel::CheckableProxyModel(QAbstractItemModel* source, QObject* parent)
    : OneMoreProxyModel(source, parent)
{
    // The check state stored here is not what data() returns, as that role is answered from
    // checkedIndexes. ClearRole lets users of the model recognise the row.
    setExtraItemData(0, {{Qt::DisplayRole, tr("Clear")}, {Qt::CheckStateRole, int(Qt::Unchecked)}, {ClearRole, true}});
}

bool CheckableProxyModel::isClearRow(QModelIndex const& index) const
{
    // Any row after the source rows counts, so further extra rows would be treated as the Clear
    // row too.
    return index.isValid() && index.row() >= sourceRowCount();
}

QVariant CheckableProxyModel::data(QModelIndex const& index, int role) const
{
    if (role == Qt::CheckStateRole) {
        if (!index.isValid())
            return {};
        bool const checked = std::any_of(checkedIndexes.cbegin(), checkedIndexes.cend(),
                                         [&](QPersistentModelIndex const& p) { return p == index; });
        return checked ? Qt::Checked : Qt::Unchecked;
    }
    return NMoreProxyModel::data(index, role);
}

bool CheckableProxyModel::setData(QModelIndex const& index, QVariant const& value, int role)
{
    // Ticking the Clear row is reported as handled but stores nothing, so it stays unchecked;
    // clear() has to be called separately.
    if (isClearRow(index))
        return true;
    if (role != Qt::CheckStateRole)
        return NMoreProxyModel::setData(index, value, role);
    // An index of another model would be kept but could not equal an index of this proxy.
    if (!index.isValid() || index.model() != this)
        return false;
    QPersistentModelIndex const persistent(index);
    // Any state other than Qt::Checked, partially checked included, removes the mark.
    if (value.toInt() == Qt::Checked)
        checkedIndexes.append(persistent);
    else
        checkedIndexes.removeAll(persistent);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags CheckableProxyModel::flags(QModelIndex const& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The source's flags are not consulted, and no row is selectable, so choices are made through
    // check marks only.
    return Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}

bool CheckableProxyModel::isChecked(QModelIndex const& index) const
{
    return data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CheckableProxyModel::toggle(QModelIndex const& index)
{
    setData(index, isChecked(index) ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void CheckableProxyModel::clear()
{
    beginResetModel();
    checkedIndexes.clear();
    endResetModel();
}

// ---- DisabledProxyModel ----------------------------------------------------------------------

DisabledProxyModel::DisabledProxyModel(QObject* parent)
    : QIdentityProxyModel(parent)
{
}

void DisabledProxyModel::setDisabledItems(QList<QVariant> const& items)
{
    disabledItems = items;
}

void DisabledProxyModel::setDisabledRole(int role)
{
    disabledRole = role;
}

bool DisabledProxyModel::isDisabled(QVariant const& value) const
{
    if (disabledRole == RunRole) {
        // Both sides are compared as RunRef with its own equality instead of as QVariants. A value
        // that holds no run becomes a default-constructed RunRef and matches only items equal to
        // that.
        RunRef const run = value.value<RunRef>();
        return std::any_of(disabledItems.cbegin(), disabledItems.cend(),
                           [&](QVariant const& item) { return item.value<RunRef>() == run; });
    }
    return disabledItems.contains(value);
}

Qt::ItemFlags DisabledProxyModel::flags(QModelIndex const& index) const
{
    Qt::ItemFlags result = QIdentityProxyModel::flags(index);
    // The value is read from this very cell, so the cells of a row are judged one by one, and a
    // row is fully disabled only if each cell gives a listed value.
    if (index.isValid() && isDisabled(index.data(disabledRole)))
        result &= ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return result;
}
