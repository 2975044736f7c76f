#pragma once
// Common ground of the proxies over flat (single-level) list and table models: a proxy index has
// its row as internal id and the root as parent, source indexes are looked up at the top level,
// and every change of the source (rows inserted, removed or moved, data, layout, columns, reset)
// is passed on to views at the same rows. Rows of the source that lie beneath a parent are not
// shown. Subclasses keep their own per-row state in step through the row hooks.

#include <QAbstractProxyModel>
#include <QList>
#include <QPersistentModelIndex>

class FlatProxyModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    explicit FlatProxyModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;

    QModelIndex index(int row, int column, QModelIndex const& parent = QModelIndex()) const override;
    QModelIndex parent(QModelIndex const& index) const override;
    QModelIndex sibling(int row, int column, QModelIndex const& index) const override;
    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    int columnCount(QModelIndex const& parent = QModelIndex()) const override;
    bool hasChildren(QModelIndex const& parent = QModelIndex()) const override;
    QModelIndex mapToSource(QModelIndex const& proxyIndex) const override;
    QModelIndex mapFromSource(QModelIndex const& sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QModelIndex buddy(QModelIndex const& index) const override;

    int sourceRowCount() const;

protected:
    // Called after the source inserted `count` rows at `first`, removed them, or moved them.
    virtual void sourceRowsInserted(int first, int count);
    virtual void sourceRowsRemoved(int first, int count);
    virtual void sourceRowsMoved(int first, int count, int destination);
    // Called around a source layout change with persistent source indexes of the rows, and
    // after a source reset.
    virtual void sourceLayoutAboutToBeChanged() {}
    virtual void sourceLayoutChanged() {}
    virtual void sourceReset() {}

private:
    void connectSource();
    void onLayoutAboutToBeChanged(QList<QPersistentModelIndex> const& parents, QAbstractItemModel::LayoutChangeHint hint);
    void onLayoutChanged(QList<QPersistentModelIndex> const& parents, QAbstractItemModel::LayoutChangeHint hint);

    QModelIndexList m_layoutProxy;
    QList<QPersistentModelIndex> m_layoutSource;
};
