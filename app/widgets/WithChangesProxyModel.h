#pragma once
// A proxy that holds edits of its source model as pending changes.
//
// Value edits, inserted rows and removed rows show at once in the proxy; the source is untouched
// until submit() replays the changes on it in the order they were made, and revert() drops them.
// Row numbers in the change records are those of the proxy at the moment of each change, so the
// replay of change k meets the source exactly as the proxy looked before change k was made.
//
// The proxy keeps the shape of the source and overlays it with a tree of nodes, one per proxy
// cell asked for; a node is the internal pointer of its index, holds the cell's pending values
// and, for a parent cell, the pending row inserts and removals beneath it (`rowStates`). Nodes
// live until the pending state is cleared (submit, revert, a source reset) or their row goes.
//
// Rows inserted or removed in the source from outside are announced at their proxy rows, and
// the pending changes of that parent are re-based so the replay still reproduces the proxy.
// A source reset, row move, layout or column change drops every pending change (as revert()).
// Rows cannot be inserted or removed beneath a pending inserted row. GUI thread only.

#include <QAbstractProxyModel>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPersistentModelIndex>
#include <QSharedPointer>
#include <QVector>

class WithChangesProxyModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    enum RowState { Unchanged = 0, Added = 1, Removed = 2 };
    using RowEntry = QPair<RowState, int>;

    struct Node
    {
        Node* parent = nullptr;
        int row = -1;
        int column = -1;
        QPersistentModelIndex sourceIndex;
        QMap<int, QVariant> values;
        QMap<QPair<int, int>, QSharedPointer<Node>> children;
        QList<RowEntry> rowStates;

        RowEntry sourceRowToProxyRow(int sourceRow) const;
        RowEntry proxyRowToSourceRow(int proxyRow) const;
        // Children at `fromRow` and below move by `delta` rows.
        void shiftChildren(int fromRow, int delta);
        void dropChildrenAtRow(int row);
    };

    class Change
    {
    public:
        Change(WithChangesProxyModel* model, QModelIndex const& sourceParent);
        virtual ~Change() = default;
        virtual bool submit() = 0;
        virtual void print() const {}
        virtual int getRow() const = 0;
        virtual void setRow(int row) = 0;
        virtual bool isRowChange() const { return false; }

        WithChangesProxyModel* model;
        // The source cell under which the change applies (invalid: the top level).
        QPersistentModelIndex sourceParent;
    };

    class RowChange : public Change
    {
    public:
        RowChange(WithChangesProxyModel* model, RowEntry rowState, QModelIndex const& sourceParent);
        bool submit() override;
        int getRow() const override { return rowState.second; }
        void setRow(int row) override { rowState.second = row; }
        bool isRowChange() const override { return true; }

        RowEntry rowState;
    };

    class ValueChange : public Change
    {
    public:
        ValueChange(WithChangesProxyModel* model, QModelIndex const& sourceParent, int row, int column, int role,
                    QVariant value);
        bool submit() override;
        int getRow() const override { return row; }
        void setRow(int r) override { row = r; }

        int row;
        int column;
        int role;
        QVariant value;
    };

    explicit WithChangesProxyModel(QObject* parent = nullptr);
    ~WithChangesProxyModel() override;

    void setSourceModel(QAbstractItemModel* source) override;

    QModelIndex index(int row, int column, QModelIndex const& parent = QModelIndex()) const override;
    QModelIndex parent(QModelIndex const& index) const override;
    QModelIndex sibling(int row, int column, QModelIndex const& index) const override;
    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    int columnCount(QModelIndex const& parent = QModelIndex()) const override;
    bool hasChildren(QModelIndex const& parent = QModelIndex()) const override;
    QModelIndex mapToSource(QModelIndex const& proxyIndex) const override;
    QModelIndex mapFromSource(QModelIndex const& sourceIndex) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    QMap<int, QVariant> itemData(QModelIndex const& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(QModelIndex const& index, QVariant const& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;
    QModelIndex buddy(QModelIndex const& index) const override;
    bool insertRows(int row, int count, QModelIndex const& parent = QModelIndex()) override;
    bool removeRows(int row, int count, QModelIndex const& parent = QModelIndex()) override;

    bool hasChanges() const { return !changes.isEmpty(); }
    void clearChanges();
    void printChanges() const;

public slots:
    bool submit() override;
    void revert() override;

signals:
    void changesMade(QVector<int> const& roles);
    void changesSubmitted();
    void changesReverted();

private slots:
    void sourceModelAboutToBeReset();
    void sourceModelReset();
    void sourceModelDataChanged(QModelIndex const& topLeft, QModelIndex const& bottomRight);
    void sourceModelRowsAboutToBeInserted(QModelIndex const& sourceParent, int first, int last);
    void sourceModelRowsInserted(QModelIndex const& sourceParent, int first, int last);
    void sourceModelRowsAboutToBeRemoved(QModelIndex const& sourceParent, int first, int last);
    void sourceModelRowsRemoved(QModelIndex const& sourceParent, int first, int last);
    void sourceModelLayoutAboutToBeChanged();
    void sourceModelLayoutChanged();

private:
    enum class Announced { Nothing, Rows, Reset };

    void connectSourceModelSignals();
    void disconnectSourceModelSignals();
    Node* nodeOf(QModelIndex const& index) const;
    // The node of the proxy cell showing `sourceParent` (root for the top level); null when
    // that cell is not shown or has no node yet.
    Node* existingNodeFor(QModelIndex const& sourceParent) const;
    // The pending changes beneath one source parent, oldest first, as row positions to re-base.
    struct Op
    {
        Change* change;
        bool isRow;
        RowState kind;
        int row;
        bool dropped;
    };
    QVector<Op> opsUnder(QModelIndex const& sourceParent) const;
    // Re-bases `ops` for one source row inserted at `sourceRow`; returns the row's proxy row.
    static int rebaseInsert(QVector<Op>& ops, int sourceRow);
    // Re-bases `ops` for the removal of source row `sourceRow`; returns its proxy row, or -1 when
    // the proxy had removed it already. Changes that lose their row are marked dropped.
    static int rebaseRemoval(QVector<Op>& ops, int sourceRow);
    // Writes re-based rows back to the changes and forgets the dropped ones.
    void applyOps(QVector<Op> const& ops);
    void rebuildRowStates(QModelIndex const& sourceParent);
    // Forgets the changes beneath the source rows first..last of `sourceParent` (and deeper).
    void dropChangesBeneath(QModelIndex const& sourceParent, int first, int last);

    QList<QSharedPointer<Change>> changes;
    Node* root;
    Announced announced = Announced::Nothing;
    bool resetting = false;
};
