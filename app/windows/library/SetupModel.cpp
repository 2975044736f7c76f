/*
 * Presents a sorted map as table rows: the row number is the position of the key in the map, and
 * the row after the last key takes new names. Since the order comes from the keys, adding or
 * renaming an entry can change row numbers, and setData has to announce the matching insertion or
 * move to the views. Edits touch only working; submit and revert copy between it and committed.
 */
#include "windows/library/SetupModel.h"

#include <QBrush>

SetupModel::SetupModel(Setup const* setup, QObject* parent)
    : QAbstractTableModel(parent)
    , committed(setup ? *setup : Setup())
    , hasCommitted(setup != nullptr)
{
    working = committed;
}

bool SetupModel::isCell(QModelIndex const& index) const
{
    // Turns away indexes of other models, such as a proxy's, and rows past the end, so the
    // iterator steps elsewhere stay inside the map.
    return index.isValid() && index.model() == this && index.row() < rowCount() && index.column() < 2;
}

int SetupModel::rowCount(QModelIndex const& parent) const
{
    // The extra row is the new-entry row, so an empty setup still shows one row. Cells have no
    // children, hence 0 for a valid parent.
    return parent.isValid() ? 0 : working.size() + 1;
}

int SetupModel::columnCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant SetupModel::data(QModelIndex const& index, int role) const
{
    if (!isCell(index))
        return QVariant();
    bool const newEntry = isNewEntryRow(index.row());
    if (role == Qt::BackgroundRole && newEntry && index.column() == 1)
        return QBrush(Qt::gray);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    if (newEntry)
        return QString();
    // The map has no access by position, so the iterator steps from the first key. The new-entry
    // row has returned already; here it would be the end iterator.
    auto const entry = std::next(working.constBegin(), index.row());
    return index.column() == 0 ? entry.key() : entry.value();
}

QVariant SetupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        if (section == 0)
            return tr("Name");
        if (section == 1)
            return tr("Value");
        return QVariant();
    }
    return isNewEntryRow(section) ? QStringLiteral("*") : QString();
}

Qt::ItemFlags SetupModel::flags(QModelIndex const& index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    // A value needs a key to be stored under, so this cell stays closed until the name is entered.
    if (isNewEntryRow(index.row()) && index.column() == 1)
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

int SetupModel::sortedPosition(QString const& name) const
{
    // With the keys "A" and "C", "B" gives 1 and "D" gives 2, the place just before the new-entry
    // row.
    return int(std::distance(working.constBegin(), working.lowerBound(name)));
}

bool SetupModel::setData(QModelIndex const& index, QVariant const& value, int role)
{
    if (role != Qt::EditRole || !isCell(index))
        return false;
    int const row = index.row();
    QString const text = value.toString();
    if (isNewEntryRow(row)) {
        if (index.column() != 0 || text.isEmpty() || working.contains(text))
            return false;
        // The position is taken before the insertion, as beginInsertRows must announce the row
        // before the map changes. The value starts empty.
        int const at = sortedPosition(text);
        beginInsertRows(QModelIndex(), at, at);
        working.insert(text, QString());
        endInsertRows();
        return true;
    }
    QString const oldName = std::next(working.constBegin(), row).key();
    if (index.column() == 1) {
        // Inserting under an existing key replaces its value, so no row moves.
        working.insert(oldName, text);
        emit dataChanged(index, index);
        return true;
    }
    if (index.column() != 0 || working.contains(text))
        return false;
    int const at = sortedPosition(text);
    QString const oldValue = working.value(oldName);
    // With "A", "C", "E", renaming "C" (row 1) to "B" gives 1 and to "D" gives 2: the row stays
    // where it is. beginMoveRows refuses such a move, so this case must not reach it.
    if (at == row || at == row + 1) {
        working.insert(text, oldValue);
        working.remove(oldName);
        emit dataChanged(index, index);
        return true;
    }
    emit dataChanged(index, index);
    // The target counts rows as they are before the move: in "A", "C", "E", renaming "A" to "D"
    // moves row 0 to 2, giving "C", "D", "E".
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), at);
    working.insert(text, oldValue);
    working.remove(oldName);
    endMoveRows();
    return true;
}

bool SetupModel::submit()
{
    committed = working;
    hasCommitted = true;
    return true;
}

void SetupModel::revert()
{
    resetTo(hasCommitted ? committed : Setup());
}

void SetupModel::resetTo(Setup const& setup)
{
    beginResetModel();
    working = setup;
    endResetModel();
}
