/*
 * Keeps edits, row insertions and row removals in a log instead of writing them to the source, and
 * shows the source as if they had been made. Each visited cell gets a Node holding its pending
 * values, its source index and the row changes among its children. The ordered log, changes, is
 * what submit() replays; a node's rowStates repeat the row entries of that log for translating row
 * numbers. When the source itself gains or loses rows, the log is rebased first and rowStates are
 * rebuilt from it.
 */
#include "widgets/WithChangesProxyModel.h"

#include <algorithm>

using RowEntry = WithChangesProxyModel::RowEntry;

// ---- Node ------------------------------------------------------------------------------------

RowEntry WithChangesProxyModel::Node::sourceRowToProxyRow(int s) const
{
    // Applies the row changes oldest first, since each entry's row number counts the rows as they
    // stood when it was made. With Added 1 then Removed 3, source row 3 becomes 4 and then 3,
    // while source row 2 becomes 3 and is found to be removed.
    for (RowEntry const& entry : rowStates) {
        if (entry.first == Removed) {
            if (s == entry.second)
                return {Removed, -1};
            if (entry.second < s)
                --s;
        } else if (entry.first == Added) {
            if (s >= entry.second)
                ++s;
        }
    }
    return {Unchanged, s};
}

RowEntry WithChangesProxyModel::Node::proxyRowToSourceRow(int p) const
{
    // Undoes the row changes newest first, the exact reverse of sourceRowToProxyRow(). With Added
    // 1 then Removed 3, proxy row 3 goes back to 4 and then to source row 3; proxy row 1 is the
    // inserted row itself and has no source row.
    for (int i = rowStates.size() - 1; i >= 0; --i) {
        RowEntry const& entry = rowStates.at(i);
        if (entry.first == Added) {
            if (p == entry.second)
                return {Added, -1};
            if (entry.second < p)
                --p;
        } else if (entry.first == Removed) {
            if (p >= entry.second)
                ++p;
        }
    }
    return {Unchanged, p};
}

void WithChangesProxyModel::Node::shiftChildren(int fromRow, int delta)
{
    // The map is keyed by row and column, so a moved child needs a new key as well as a new row.
    // The nodes are not copied: their addresses are the internal pointers of the indexes already
    // handed out. For a negative delta the row being closed must have been emptied by
    // dropChildrenAtRow(), or two children would compete for one key.
    QMap<QPair<int, int>, QSharedPointer<Node>> shifted;
    for (auto it = children.begin(); it != children.end(); ++it) {
        QSharedPointer<Node> const& child = it.value();
        if (child->row >= fromRow)
            child->row += delta;
        shifted.insert({child->row, child->column}, child);
    }
    children.swap(shifted);
}

void WithChangesProxyModel::Node::dropChildrenAtRow(int row)
{
    for (auto it = children.begin(); it != children.end();) {
        if (it.value()->row == row)
            it = children.erase(it);
        else
            ++it;
    }
}

// ---- Changes ---------------------------------------------------------------------------------

WithChangesProxyModel::Change::Change(WithChangesProxyModel* model, QModelIndex const& sourceParent)
    : model(model)
    , sourceParent(sourceParent)
{
}

WithChangesProxyModel::RowChange::RowChange(WithChangesProxyModel* model, RowEntry rowState,
                                            QModelIndex const& sourceParent)
    : Change(model, sourceParent)
    , rowState(rowState)
{
}

bool WithChangesProxyModel::RowChange::submit()
{
    if (!model || !model->sourceModel())
        return false;
    // The row number fits the source only because the earlier changes in the log have already been
    // replayed on it; the log must therefore run in order.
    switch (rowState.first) {
    case Added:
        return model->sourceModel()->insertRows(rowState.second, 1, sourceParent);
    case Removed:
        return model->sourceModel()->removeRows(rowState.second, 1, sourceParent);
    default:
        return true;
    }
}

WithChangesProxyModel::ValueChange::ValueChange(WithChangesProxyModel* model, QModelIndex const& sourceParent,
                                                int row, int column, int role, QVariant value)
    : Change(model, sourceParent)
    , row(row)
    , column(column)
    , role(role)
    , value(std::move(value))
{
}

bool WithChangesProxyModel::ValueChange::submit()
{
    if (!model || !model->sourceModel())
        return false;
    QAbstractItemModel* source = model->sourceModel();
    // The index is looked up at replay time, because row counts the rows as they stand after the
    // earlier changes, not those of the source when the value was set.
    return source->setData(source->index(row, column, sourceParent), value, role);
}

// ---- Model -----------------------------------------------------------------------------------

WithChangesProxyModel::WithChangesProxyModel(QObject* parent)
    : QAbstractProxyModel(parent)
    , root(new Node)
{
    // Value edits reach changesMade through this connection, and so do source edits passed on by
    // sourceModelDataChanged(). Row changes emit no dataChanged, so insertRows() and removeRows()
    // emit the signal themselves.
    connect(this, &QAbstractItemModel::dataChanged, this,
            [this](QModelIndex const&, QModelIndex const&, QVector<int> const& roles) { emit changesMade(roles); });
}

WithChangesProxyModel::~WithChangesProxyModel()
{
    delete root;
}

void WithChangesProxyModel::setSourceModel(QAbstractItemModel* source)
{
    beginResetModel();
    // Has to come before the base class call, as it finds the model to disconnect through
    // sourceModel().
    disconnectSourceModelSignals();
    // The nodes hold indexes of the old source: start afresh.
    clearChanges();
    QAbstractProxyModel::setSourceModel(source);
    connectSourceModelSignals();
    endResetModel();
}

void WithChangesProxyModel::connectSourceModelSignals()
{
    QAbstractItemModel* source = sourceModel();
    if (!source)
        return;
    using M = QAbstractItemModel;
    using Self = WithChangesProxyModel;
    connect(source, &M::modelAboutToBeReset, this, &Self::sourceModelAboutToBeReset);
    connect(source, &M::modelReset, this, &Self::sourceModelReset);
    connect(source, &M::dataChanged, this, &Self::sourceModelDataChanged);
    connect(source, &M::rowsAboutToBeInserted, this, &Self::sourceModelRowsAboutToBeInserted);
    connect(source, &M::rowsInserted, this, &Self::sourceModelRowsInserted);
    connect(source, &M::rowsAboutToBeRemoved, this, &Self::sourceModelRowsAboutToBeRemoved);
    connect(source, &M::rowsRemoved, this, &Self::sourceModelRowsRemoved);
    connect(source, &M::layoutAboutToBeChanged, this, &Self::sourceModelLayoutAboutToBeChanged);
    connect(source, &M::layoutChanged, this, &Self::sourceModelLayoutChanged);
    connect(source, &M::rowsAboutToBeMoved, this, &Self::sourceModelLayoutAboutToBeChanged);
    connect(source, &M::rowsMoved, this, &Self::sourceModelLayoutChanged);
    // Column changes and row moves go to the layout handlers, which drop the pending changes:
    // nodes and value changes are filed by column number, and nothing here renumbers columns.
    connect(source, &M::columnsAboutToBeInserted, this, &Self::sourceModelLayoutAboutToBeChanged);
    connect(source, &M::columnsInserted, this, &Self::sourceModelLayoutChanged);
    connect(source, &M::columnsAboutToBeRemoved, this, &Self::sourceModelLayoutAboutToBeChanged);
    connect(source, &M::columnsRemoved, this, &Self::sourceModelLayoutChanged);
    connect(source, &M::columnsAboutToBeMoved, this, &Self::sourceModelLayoutAboutToBeChanged);
    connect(source, &M::columnsMoved, this, &Self::sourceModelLayoutChanged);
    connect(source, &M::headerDataChanged, this, &M::headerDataChanged);
}

void WithChangesProxyModel::disconnectSourceModelSignals()
{
    if (QAbstractItemModel* source = sourceModel())
        disconnect(source, nullptr, this, nullptr);
}

WithChangesProxyModel::Node* WithChangesProxyModel::nodeOf(QModelIndex const& index) const
{
    if (!index.isValid())
        return root;
    // The pointer is used unchecked, so the index must come from this model and its node must
    // still be alive.
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex WithChangesProxyModel::index(int row, int column, QModelIndex const& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    // One node is made per cell on first use and then reused, so repeated calls for a cell return
    // equal indexes. This is why a const method adds to the children map.
    Node* parentNode = nodeOf(parent);
    auto const found = parentNode->children.constFind({row, column});
    if (found != parentNode->children.constEnd())
        return createIndex(row, column, found->data());

    auto node = QSharedPointer<Node>::create();
    node->parent = parentNode;
    node->row = row;
    node->column = column;
    // A pending inserted row maps to no source row. Its node keeps an invalid sourceIndex, which
    // data(), flags() and mapToSource() use to recognise it.
    RowEntry const mapped = parentNode->proxyRowToSourceRow(row);
    if (mapped.first == Unchanged && sourceModel()) {
        if (parentNode->sourceIndex.isValid())
            node->sourceIndex = sourceModel()->index(mapped.second, column, parentNode->sourceIndex);
        else if (parentNode == root)
            node->sourceIndex = sourceModel()->index(mapped.second, column);
    }
    parentNode->children.insert({row, column}, node);
    return createIndex(row, column, node.data());
}

QModelIndex WithChangesProxyModel::parent(QModelIndex const& index) const
{
    Node* node = index.isValid() ? nodeOf(index) : nullptr;
    // Top-level nodes have root as their parent, and root stands for the invalid index.
    if (!node || !node->parent || node->parent == root)
        return {};
    Node* parentNode = node->parent;
    return createIndex(parentNode->row, parentNode->column, parentNode);
}

QModelIndex WithChangesProxyModel::sibling(int row, int column, QModelIndex const& index) const
{
    return index.isValid() ? this->index(row, column, parent(index)) : QModelIndex();
}

int WithChangesProxyModel::rowCount(QModelIndex const& parent) const
{
    QAbstractItemModel const* source = sourceModel();
    if (!source)
        return 0;
    Node const* node = nodeOf(parent);
    int count = 0;
    if (node == root)
        count = source->rowCount();
    else if (node->sourceIndex.isValid())
        count = source->rowCount(node->sourceIndex);
    // Five source rows with two Added and one Removed entry give six.
    for (RowEntry const& entry : node->rowStates)
        count += entry.first == Added ? 1 : entry.first == Removed ? -1 : 0;
    return count;
}

int WithChangesProxyModel::columnCount(QModelIndex const& parent) const
{
    QAbstractItemModel const* source = sourceModel();
    if (!source)
        return 0;
    int const columns = source->columnCount(mapToSource(parent));
    // Rows inserted beneath a cell without children need a column to be shown in.
    if (columns == 0 && parent.isValid() && rowCount(parent) > 0)
        return 1;
    return columns;
}

bool WithChangesProxyModel::hasChildren(QModelIndex const& parent) const
{
    // Asks this model's own counts rather than the source, since pending insertions can give
    // children to a source cell that has none, and pending removals can take the last ones away.
    return rowCount(parent) > 0 && columnCount(parent) > 0;
}

QModelIndex WithChangesProxyModel::mapToSource(QModelIndex const& proxyIndex) const
{
    if (!proxyIndex.isValid())
        return {};
    return nodeOf(proxyIndex)->sourceIndex;
}

QModelIndex WithChangesProxyModel::mapFromSource(QModelIndex const& sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel())
        return {};
    // Works from the top of the tree down by recursion: the parent is mapped first, then its node
    // translates the row. If any ancestor is in a removed row, the whole index has no counterpart.
    // The final index() call creates nodes on the way where they are not there yet.
    QModelIndex const sourceParent = sourceIndex.parent();
    QModelIndex proxyParent;
    if (sourceParent.isValid()) {
        proxyParent = mapFromSource(sourceParent);
        if (!proxyParent.isValid())
            return {};
    }
    RowEntry const mapped = nodeOf(proxyParent)->sourceRowToProxyRow(sourceIndex.row());
    if (mapped.first == Removed)
        return {};
    return index(mapped.second, sourceIndex.column(), proxyParent);
}

QVariant WithChangesProxyModel::data(QModelIndex const& index, int role) const
{
    if (!index.isValid())
        return {};
    Node const* node = nodeOf(index);
    // A pending value hides the source value for exactly the role it was set with; other roles
    // still come from the source.
    auto const found = node->values.constFind(role);
    if (found != node->values.constEnd())
        return *found;
    if (node->sourceIndex.isValid())
        return node->sourceIndex.data(role);
    return {};
}

QMap<int, QVariant> WithChangesProxyModel::itemData(QModelIndex const& index) const
{
    // This version collects the roles by calling data(), so pending values are included.
    return QAbstractItemModel::itemData(index);
}

QVariant WithChangesProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers are not taken from the source, because its row numbers stop matching the proxy's
    // once rows are pending.
    if (orientation == Qt::Horizontal && sourceModel())
        return sourceModel()->headerData(section, orientation, role);
    return QAbstractItemModel::headerData(section, orientation, role);
}

bool WithChangesProxyModel::setData(QModelIndex const& index, QVariant const& value, int role)
{
    if (!index.isValid() || index.model() != this)
        return false;
    nodeOf(index)->values.insert(role, value);
    // Each call adds an entry, even for a cell edited before; replaying them in order leaves the
    // last value. The row is the present proxy row, which is also the source row at that point of
    // the replay.
    changes.append(QSharedPointer<ValueChange>::create(this, mapToSource(index.parent()), index.row(),
                                                       index.column(), role, value));
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags WithChangesProxyModel::flags(QModelIndex const& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Node const* node = nodeOf(index);
    if (node->sourceIndex.isValid())
        return node->sourceIndex.flags();
    // A pending inserted row has no source cell to ask, and must be editable so that it can be
    // filled in before submit().
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QModelIndex WithChangesProxyModel::buddy(QModelIndex const& index) const
{
    return index;
}

bool WithChangesProxyModel::insertRows(int row, int count, QModelIndex const& parent)
{
    if (!sourceModel() || count < 1 || row < 0 || row > rowCount(parent))
        return false;
    Node* node = nodeOf(parent);
    // Rows beneath a pending inserted row would have no source parent to be replayed under.
    if (node != root && !node->sourceIndex.isValid())
        return false;
    beginInsertRows(parent, row, row + count - 1);
    QModelIndex const sourceParent = mapToSource(parent);
    // One entry per row, numbered as if the rows were inserted one after another: inserting two
    // rows at 2 logs Added 2 and Added 3. Children at or below each new row move down by one to
    // match.
    for (int i = row; i < row + count; ++i) {
        node->rowStates.append({Added, i});
        changes.append(QSharedPointer<RowChange>::create(this, RowEntry(Added, i), sourceParent));
        node->shiftChildren(i, 1);
    }
    endInsertRows();
    emit changesMade({});
    return true;
}

bool WithChangesProxyModel::removeRows(int row, int count, QModelIndex const& parent)
{
    if (!sourceModel() || count < 1 || row < 0 || row + count > rowCount(parent))
        return false;
    Node* node = nodeOf(parent);
    if (node != root && !node->sourceIndex.isValid())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    QModelIndex const sourceParent = mapToSource(parent);
    // The same row number is logged each time, because the next row moves up into the gap:
    // removing rows 2 to 4 logs Removed 2 three times. Removing a pending inserted row does not
    // cancel its Added entry; the replay inserts the row and removes it again.
    for (int i = 0; i < count; ++i) {
        node->rowStates.append({Removed, row});
        changes.append(QSharedPointer<RowChange>::create(this, RowEntry(Removed, row), sourceParent));
        node->dropChildrenAtRow(row);
        node->shiftChildren(row + 1, -1);
    }
    endRemoveRows();
    emit changesMade({});
    return true;
}

bool WithChangesProxyModel::submit()
{
    beginResetModel();
    // The replay makes the source emit its own row and data signals. With the handlers connected,
    // they would rebase the log for changes that came from that log.
    disconnectSourceModelSignals();
    bool ok = true;
    QList<QSharedPointer<Change>> const pending = changes;
    // The call stands before ok in the condition, so a failed change does not stop the later ones
    // from being tried; the result is false if at least one failed. The log is emptied in either
    // case.
    for (QSharedPointer<Change> const& change : pending)
        ok = change->submit() && ok;
    clearChanges();
    connectSourceModelSignals();
    endResetModel();
    emit changesSubmitted();
    return ok;
}

void WithChangesProxyModel::revert()
{
    beginResetModel();
    clearChanges();
    emit changesReverted();
    endResetModel();
}

void WithChangesProxyModel::clearChanges()
{
    // Callers must be inside a model reset, since dropping the nodes leaves existing indexes
    // pointing at freed memory. Root itself stays; nested values and row states go with their
    // nodes.
    root->values.clear();
    root->children.clear();
    root->rowStates.clear();
    changes.clear();
}

void WithChangesProxyModel::printChanges() const
{
    for (QSharedPointer<Change> const& change : changes)
        change->print();
}

// ---- Source signals --------------------------------------------------------------------------

void WithChangesProxyModel::sourceModelAboutToBeReset()
{
    beginResetModel();
    resetting = true;
    clearChanges();
    emit changesReverted();
}

void WithChangesProxyModel::sourceModelReset()
{
    // Covers a modelReset that was not announced, so that endResetModel() has a matching begin.
    if (!resetting)
        beginResetModel();
    resetting = false;
    endResetModel();
}

void WithChangesProxyModel::sourceModelLayoutAboutToBeChanged()
{
    // Pending rows cannot follow a reordering of the source: drop them, as a reset does.
    sourceModelAboutToBeReset();
}

void WithChangesProxyModel::sourceModelLayoutChanged()
{
    sourceModelReset();
}

void WithChangesProxyModel::sourceModelDataChanged(QModelIndex const& topLeft, QModelIndex const& bottomRight)
{
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    QModelIndex const sourceParent = topLeft.parent();
    for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            // Cells are mapped and signalled one by one, because a block of source rows may be
            // split by pending rows in the proxy. Cells in removed rows map to nothing and are
            // skipped.
            QModelIndex const cell = mapFromSource(sourceModel()->index(row, column, sourceParent));
            if (cell.isValid())
                emit dataChanged(cell, cell, {});
        }
    }
}

QVector<WithChangesProxyModel::Op> WithChangesProxyModel::opsUnder(QModelIndex const& sourceParent) const
{
    // Makes working copies of the changes directly under one source parent, in log order. The
    // handlers that run before a source change can thus try out a rebase without touching the log;
    // only applyOps() writes the rows back.
    QVector<Op> ops;
    for (QSharedPointer<Change> const& change : changes) {
        if (change->sourceParent != sourceParent)
            continue;
        RowState kind = Unchanged;
        if (change->isRowChange())
            kind = static_cast<RowChange*>(change.data())->rowState.first;
        ops.append({change.data(), change->isRowChange(), kind, change->getRow(), false});
    }
    return ops;
}

int WithChangesProxyModel::rebaseInsert(QVector<Op>& ops, int sourceRow)
{
    // f follows the new source row through the log and ends as its proxy row. With Added 1 then
    // Removed 3 and a new source row 2, the insertion pushes f to 3, the removal becomes Removed 4
    // so that it still hits the same row, and the result is 3.
    int f = sourceRow;
    for (Op& op : ops) {
        if (op.dropped)
            continue;
        if (op.row < f) {
            if (op.isRow && op.kind == Added)
                ++f;
            else if (op.isRow && op.kind == Removed)
                --f;
        } else {
            // Equality counts as below the new row, so a pending row inserted at the same place
            // ends up after the new source row.
            ++op.row;
        }
    }
    return f;
}

int WithChangesProxyModel::rebaseRemoval(QVector<Op>& ops, int sourceRow)
{
    // j follows the vanishing source row through the log. With Added 1 then Removed 3, source row
    // 3 becomes 4 and then proxy row 3. Source row 2 becomes 3 and meets its own removal, so that
    // entry is dropped and -1 reports that the proxy shows no such row.
    int j = sourceRow;
    for (Op& op : ops) {
        if (op.dropped)
            continue;
        if (op.row > j) {
            --op.row;
        } else if (op.isRow && op.kind == Added) {
            ++j;
        } else if (op.isRow && op.kind == Removed) {
            if (op.row < j) {
                --j;
            } else {
                // The proxy had removed this row already; later changes count it as gone.
                op.dropped = true;
                return -1;
            }
        } else if (op.row == j) {
            op.dropped = true; // a value of a cell that no longer exists
        }
    }
    return j;
}

void WithChangesProxyModel::applyOps(QVector<Op> const& ops)
{
    // Ops point at the Change objects owned by the log, so the log must not lose entries between
    // opsUnder() and this call.
    QList<Change*> dropped;
    for (Op const& op : ops) {
        if (op.dropped)
            dropped.append(op.change);
        else
            op.change->setRow(op.row);
    }
    if (dropped.isEmpty())
        return;
    changes.erase(std::remove_if(changes.begin(), changes.end(),
                                 [&](QSharedPointer<Change> const& c) { return dropped.contains(c.data()); }),
                  changes.end());
}

WithChangesProxyModel::Node* WithChangesProxyModel::existingNodeFor(QModelIndex const& sourceParent) const
{
    if (!sourceParent.isValid())
        return root;
    // Gives null when the parent lies in a row the proxy has removed; its changes are still
    // rebased, but there are no child nodes to move.
    QModelIndex const proxyParent = mapFromSource(sourceParent);
    return proxyParent.isValid() ? nodeOf(proxyParent) : nullptr;
}

void WithChangesProxyModel::rebuildRowStates(QModelIndex const& sourceParent)
{
    Node* node = existingNodeFor(sourceParent);
    if (!node)
        return;
    // Refilled from the log instead of being patched, so that the row mapping and the later replay
    // cannot drift apart.
    node->rowStates.clear();
    for (QSharedPointer<Change> const& change : changes) {
        if (change->isRowChange() && change->sourceParent == sourceParent)
            node->rowStates.append(static_cast<RowChange*>(change.data())->rowState);
    }
}

void WithChangesProxyModel::dropChangesBeneath(QModelIndex const& sourceParent, int first, int last)
{
    auto const beneath = [&](QModelIndex index) {
        // Climbs from a change's source parent towards the top and matches if it passes through
        // one of the rows first to last. Changes to those rows themselves have sourceParent as
        // their parent and are not matched here; rebaseRemoval() deals with them.
        for (; index.isValid(); index = index.parent()) {
            if (index.parent() == sourceParent && index.row() >= first && index.row() <= last)
                return true;
        }
        return false;
    };
    changes.erase(std::remove_if(changes.begin(), changes.end(),
                                 [&](QSharedPointer<Change> const& c) { return beneath(c->sourceParent); }),
                  changes.end());
}

void WithChangesProxyModel::sourceModelRowsAboutToBeInserted(QModelIndex const& sourceParent, int first, int last)
{
    // Stays Nothing on the early return, so that sourceModelRowsInserted() still rebases the log
    // but ends no insertion that was never begun.
    announced = Announced::Nothing;
    QModelIndex proxyParent;
    if (sourceParent.isValid()) {
        proxyParent = mapFromSource(sourceParent);
        if (!proxyParent.isValid())
            return; // beneath a row the proxy has removed: nothing to show
    }
    // New source rows stay together in the proxy, so one announcement covers them.
    QVector<Op> ops = opsUnder(sourceParent);
    int const proxyFirst = rebaseInsert(ops, first);
    beginInsertRows(proxyParent, proxyFirst, proxyFirst + (last - first));
    announced = Announced::Rows;
}

void WithChangesProxyModel::sourceModelRowsInserted(QModelIndex const& sourceParent, int first, int last)
{
    QVector<Op> ops = opsUnder(sourceParent);
    Node* node = existingNodeFor(sourceParent);
    // Goes upwards, each row rebasing the ops left by the one before. With Added 1 then Removed 3,
    // new source rows 2 and 3 come out as proxy rows 3 and 4, and the removal ends as Removed 5.
    for (int i = first; i <= last; ++i) {
        int const proxyRow = rebaseInsert(ops, i);
        if (node)
            node->shiftChildren(proxyRow, 1);
    }
    applyOps(ops);
    rebuildRowStates(sourceParent);
    Announced const was = announced;
    announced = Announced::Nothing;
    if (was == Announced::Rows)
        endInsertRows();
}

void WithChangesProxyModel::sourceModelRowsAboutToBeRemoved(QModelIndex const& sourceParent, int first, int last)
{
    announced = Announced::Nothing;
    // Done while the source rows still exist, since the check walks up through their parents, and
    // before opsUnder() takes pointers into the log.
    dropChangesBeneath(sourceParent, first, last);
    QModelIndex proxyParent;
    if (sourceParent.isValid()) {
        proxyParent = mapFromSource(sourceParent);
        if (!proxyParent.isValid())
            return;
    }
    QVector<Op> ops = opsUnder(sourceParent);
    QList<int> shown;
    // Goes from the last row to the first so that the source numbers still to be handled stay
    // valid; prepending leaves the list in ascending order.
    for (int h = last; h >= first; --h) {
        int const proxyRow = rebaseRemoval(ops, h);
        if (proxyRow >= 0)
            shown.prepend(proxyRow);
    }
    if (shown.isEmpty())
        return;
    // With a pending row Added at 2, removing source rows 1 and 2 gives proxy rows 1 and 3: the
    // span is 3 but only 2 rows go, so a reset is announced instead.
    if (shown.last() - shown.first() + 1 == shown.size()) {
        beginRemoveRows(proxyParent, shown.first(), shown.last());
        announced = Announced::Rows;
    } else {
        // Rows inserted in the proxy sit between the removed ones: no single range to announce.
        beginResetModel();
        announced = Announced::Reset;
    }
}

void WithChangesProxyModel::sourceModelRowsRemoved(QModelIndex const& sourceParent, int first, int last)
{
    Node* node = existingNodeFor(sourceParent);
    QVector<Op> ops = opsUnder(sourceParent);
    // Same order as in the announcement, so the proxy rows come out alike. Each row's nodes are
    // dropped before the ones below move up into its keys.
    for (int h = last; h >= first; --h) {
        int const proxyRow = rebaseRemoval(ops, h);
        if (proxyRow >= 0 && node) {
            node->dropChildrenAtRow(proxyRow);
            node->shiftChildren(proxyRow + 1, -1);
        }
    }
    applyOps(ops);
    rebuildRowStates(sourceParent);
    // Tells which begin call is open, so that the matching end call follows, or none if the proxy
    // showed none of the rows. It comes last because views may query the model as soon as the end
    // call signals them.
    Announced const was = announced;
    announced = Announced::Nothing;
    if (was == Announced::Rows)
        endRemoveRows();
    else if (was == Announced::Reset)
        endResetModel();
}
