/*
 * Presents the top level of a source model row for row and relays its change signals as the
 * proxy's own. Row changes come in pairs: the source's announcement triggers the matching begin
 * call, and its completion signal first runs the subclass hook and then the end call, so that
 * subclass state fits the new rows before views hear of them. Layout changes are carried over by
 * remembering indexes of both models between the two signals. Index mapping relies on equal row
 * and column numbers, and rows past the source's count map to nothing.
 */
#include "widgets/FlatProxyModel.h"

FlatProxyModel::FlatProxyModel(QObject* parent)
    : QAbstractProxyModel(parent)
{
}

void FlatProxyModel::setSourceModel(QAbstractItemModel* source)
{
    // The reset spans the whole exchange: subclasses rebuild in sourceReset() with the new source
    // already in place, before views read again.
    beginResetModel();
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(source);
    connectSource();
    sourceReset();
    endResetModel();
}

void FlatProxyModel::connectSource()
{
    QAbstractItemModel* source = sourceModel();
    if (!source)
        return;
    using M = QAbstractItemModel;
    connect(source, &M::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &M::modelReset, this, [this] {
        sourceReset();
        endResetModel();
    });
    // Changes beneath a parent are skipped in both halves of a pair; a begin without its end would
    // leave the model's change tracking unbalanced.
    connect(source, &M::rowsAboutToBeInserted, this, [this](QModelIndex const& parent, int first, int last) {
        if (!parent.isValid())
            beginInsertRows({}, first, last);
    });
    connect(source, &M::rowsInserted, this, [this](QModelIndex const& parent, int first, int last) {
        if (parent.isValid())
            return;
        // The signal's last row is inclusive: first 3 and last 5 give a count of 3.
        sourceRowsInserted(first, last - first + 1);
        endInsertRows();
    });
    connect(source, &M::rowsAboutToBeRemoved, this, [this](QModelIndex const& parent, int first, int last) {
        if (!parent.isValid())
            beginRemoveRows({}, first, last);
    });
    connect(source, &M::rowsRemoved, this, [this](QModelIndex const& parent, int first, int last) {
        if (parent.isValid())
            return;
        sourceRowsRemoved(first, last - first + 1);
        endRemoveRows();
    });
    // Moves within the top level stay moves; a move into or out of it changes the row count.
    connect(source, &M::rowsAboutToBeMoved, this,
            [this](QModelIndex const& from, int first, int last, QModelIndex const& to, int destination) {
                if (!from.isValid() && !to.isValid())
                    beginMoveRows({}, first, last, {}, destination);
                else if (!from.isValid() || !to.isValid())
                    beginResetModel();
            });
    // Takes the same branch as the announcement, so the end call matches what was begun; a move
    // wholly beneath parents is not passed on.
    connect(source, &M::rowsMoved, this,
            [this](QModelIndex const& from, int first, int last, QModelIndex const& to, int destination) {
                if (!from.isValid() && !to.isValid()) {
                    // The destination counts rows as they stood before the move: rows 1 to 2 with
                    // destination 5 pass a count of 2 and end up at rows 3 and 4.
                    sourceRowsMoved(first, last - first + 1, destination);
                    endMoveRows();
                } else if (!from.isValid() || !to.isValid()) {
                    sourceReset();
                    endResetModel();
                }
            });
    connect(source, &M::columnsAboutToBeInserted, this, [this](QModelIndex const& parent, int first, int last) {
        if (!parent.isValid())
            beginInsertColumns({}, first, last);
    });
    connect(source, &M::columnsInserted, this, [this](QModelIndex const& parent) {
        if (!parent.isValid())
            endInsertColumns();
    });
    connect(source, &M::columnsAboutToBeRemoved, this, [this](QModelIndex const& parent, int first, int last) {
        if (!parent.isValid())
            beginRemoveColumns({}, first, last);
    });
    connect(source, &M::columnsRemoved, this, [this](QModelIndex const& parent) {
        if (!parent.isValid())
            endRemoveColumns();
    });
    connect(source, &M::columnsAboutToBeMoved, this, [this](QModelIndex const& from, int first, int last,
                                                            QModelIndex const& to, int destination) {
        if (!from.isValid() && !to.isValid())
            beginMoveColumns({}, first, last, {}, destination);
    });
    connect(source, &M::columnsMoved, this, [this](QModelIndex const& from, int, int, QModelIndex const& to) {
        if (!from.isValid() && !to.isValid())
            endMoveColumns();
    });
    connect(source, &M::dataChanged, this,
            [this](QModelIndex const& topLeft, QModelIndex const& bottomRight, QVector<int> const& roles) {
                if (topLeft.isValid() && !topLeft.parent().isValid())
                    emit dataChanged(mapFromSource(topLeft), mapFromSource(bottomRight), roles);
            });
    connect(source, &M::headerDataChanged, this, [this](Qt::Orientation orientation, int first, int last) {
        emit headerDataChanged(orientation, first, last);
    });
    connect(source, &M::layoutAboutToBeChanged, this, &FlatProxyModel::onLayoutAboutToBeChanged);
    connect(source, &M::layoutChanged, this, &FlatProxyModel::onLayoutChanged);
}

void FlatProxyModel::onLayoutAboutToBeChanged(QList<QPersistentModelIndex> const&, QAbstractItemModel::LayoutChangeHint)
{
    // Announced first, so that listeners can still create persistent indexes, which the list taken
    // next will include.
    emit layoutAboutToBeChanged();
    m_layoutProxy = persistentIndexList();
    m_layoutSource.clear();
    // Entry i of both lists stands for the same cell; the persistent source index follows it
    // through the source's reordering. A row without a source cell adds an invalid index, which
    // keeps the positions aligned.
    for (QModelIndex const& proxy : qAsConst(m_layoutProxy))
        m_layoutSource.append(QPersistentModelIndex(mapToSource(proxy)));
    sourceLayoutAboutToBeChanged();
}

void FlatProxyModel::onLayoutChanged(QList<QPersistentModelIndex> const&, QAbstractItemModel::LayoutChangeHint)
{
    sourceLayoutChanged();
    QModelIndexList moved;
    for (int i = 0; i < m_layoutProxy.size(); ++i) {
        QModelIndex const& proxy = m_layoutProxy.at(i);
        // Extra rows have no source cell and keep their place after the source rows.
        bool const extra = proxy.row() >= sourceRowCount();
        moved.append(extra ? proxy : mapFromSource(m_layoutSource.at(i)));
    }
    // Must come before layoutChanged(), after which views use their persistent indexes again. If a
    // cell moved from source row 2 to 0, the proxy index for row 2 becomes the one for row 0.
    changePersistentIndexList(m_layoutProxy, moved);
    m_layoutProxy.clear();
    m_layoutSource.clear();
    emit layoutChanged();
}

void FlatProxyModel::sourceRowsInserted(int, int)
{
}

void FlatProxyModel::sourceRowsRemoved(int, int)
{
}

void FlatProxyModel::sourceRowsMoved(int, int, int)
{
}

int FlatProxyModel::sourceRowCount() const
{
    return sourceModel() ? sourceModel()->rowCount() : 0;
}

QModelIndex FlatProxyModel::index(int row, int column, QModelIndex const& parent) const
{
    // The range is checked through the virtual counts, so a subclass that reports more rows gets
    // valid indexes for them.
    if (!hasIndex(row, column, parent))
        return {};
    return createIndex(row, column, quintptr(row));
}

QModelIndex FlatProxyModel::parent(QModelIndex const&) const
{
    return {};
}

QModelIndex FlatProxyModel::sibling(int row, int column, QModelIndex const& index) const
{
    return index.isValid() ? this->index(row, column) : QModelIndex();
}

int FlatProxyModel::rowCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : sourceRowCount();
}

int FlatProxyModel::columnCount(QModelIndex const& parent) const
{
    // The root has one column even without a source; a valid parent has none in either case.
    if (parent.isValid() || !sourceModel())
        return parent.isValid() ? 0 : 1;
    return sourceModel()->columnCount();
}

bool FlatProxyModel::hasChildren(QModelIndex const& parent) const
{
    return rowCount(parent) > 0 && columnCount(parent) > 0;
}

QModelIndex FlatProxyModel::mapToSource(QModelIndex const& proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel() || proxyIndex.row() >= sourceRowCount())
        return {};
    return sourceModel()->index(proxyIndex.row(), proxyIndex.column());
}

QModelIndex FlatProxyModel::mapFromSource(QModelIndex const& sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.parent().isValid())
        return {};
    return index(sourceIndex.row(), sourceIndex.column());
}

QVariant FlatProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (sourceModel()) {
        // Vertical sections past the source get the plain model default, which numbers from 1:
        // with 4 source rows, section 4 shows 5.
        if (orientation == Qt::Horizontal || section < sourceRowCount())
            return sourceModel()->headerData(section, orientation, role);
    }
    return QAbstractItemModel::headerData(section, orientation, role);
}

QModelIndex FlatProxyModel::buddy(QModelIndex const& index) const
{
    // Editing stays on the cell itself; the inherited version would go through the source and lose
    // rows that have no cell there.
    return index;
}
