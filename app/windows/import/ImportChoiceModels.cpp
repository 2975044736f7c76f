/*
 * Presents the children of one source index, root, as a flat list. Rows and columns pass through
 * unchanged and only the parent differs, so proxy row 2 is child 2 of root. While root is invalid,
 * the source's top-level rows are counted and mapped instead.
 */
#include "windows/import/ImportChoiceModels.h"

TreeChildProxyModel::TreeChildProxyModel(QObject* parent)
    : QAbstractProxyModel(parent)
{
}

TreeChildProxyModel::~TreeChildProxyModel() = default;

QModelIndex TreeChildProxyModel::index(int row, int column, QModelIndex const& parent) const
{
    if (parent.isValid())
        return QModelIndex();
    // The internal id is the same for each entry, since row and column alone identify it in a flat
    // list.
    return createIndex(row, column, quintptr(0));
}

QModelIndex TreeChildProxyModel::parent(QModelIndex const&) const
{
    return QModelIndex();
}

int TreeChildProxyModel::rowCount(QModelIndex const& parent) const
{
    if (parent.isValid() || !sourceModel())
        return 0;
    return sourceModel()->rowCount(root);
}

int TreeChildProxyModel::columnCount(QModelIndex const& parent) const
{
    if (parent.isValid() || !sourceModel())
        return 0;
    // Taken from the source's top level, whatever root is.
    return sourceModel()->columnCount(QModelIndex());
}

QVariant TreeChildProxyModel::data(QModelIndex const& index, int role) const
{
    if (!sourceModel())
        return QVariant();
    // An unset root belongs to no model, so the source is asked about the invalid index.
    if (!root.model())
        return sourceModel()->data(QModelIndex(), role);
    return root.model()->index(index.row(), index.column(), root).data(role);
}

QModelIndex TreeChildProxyModel::mapToSource(QModelIndex const& proxyIndex) const
{
    if (!sourceModel() || (proxyIndex.model() && proxyIndex.parent().isValid()))
        return QModelIndex();
    return sourceModel()->index(proxyIndex.row(), proxyIndex.column(), root);
}

QModelIndex TreeChildProxyModel::mapFromSource(QModelIndex const& sourceIndex) const
{
    QModelIndex const parent = sourceIndex.parent();
    if (parent.isValid() && parent != QModelIndex(root))
        return QModelIndex();
    return createIndex(sourceIndex.row(), sourceIndex.column(), quintptr(0));
}
