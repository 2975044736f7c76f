#pragma once
// Proxies that add to a flat list or table model without changing it: extra rows after the source
// rows (NMoreProxyModel, OneMoreProxyModel), a check box per row kept in the proxy
// (SelectProxyModel), check states kept in the proxy with a trailing "Clear" row
// (CheckableProxyModel), and rows disabled by a value in a chosen role (DisabledProxyModel).
//
// Proxy row r below the source row count shows source row r; proxy row (source row count + n)
// shows extra row n, which has no source cell. Source changes reach views at the same rows,
// and per-row state of the proxies follows the rows it belongs to.

#include "widgets/FlatProxyModel.h"

#include <QIdentityProxyModel>
#include <QList>
#include <QMap>
#include <QPersistentModelIndex>
#include <QVariant>

class NMoreProxyModel : public FlatProxyModel
{
    Q_OBJECT
public:
    explicit NMoreProxyModel(QAbstractItemModel* source = nullptr, QObject* parent = nullptr);

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    bool setData(QModelIndex const& index, QVariant const& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;

    int extraItemCount() const { return extraItems.size(); }
    QModelIndex extraItemIndex(int n) const;
    void setExtraItemData(int n, QMap<int, QVariant> const& values);
    void addExtraItemData(int n, int role, QVariant value);
    void clearExtraItemData();

private:
    // Appends empty extra rows up to row n; true when rows were added (and announced).
    bool ensureExtraItem(int n);
    void announceExtraItem(int n, bool appended);

    QList<QMap<int, QVariant>> extraItems;
};

class OneMoreProxyModel : public NMoreProxyModel
{
    Q_OBJECT
public:
    explicit OneMoreProxyModel(QAbstractItemModel* source = nullptr, QObject* parent = nullptr);
};

class SelectProxyModel : public FlatProxyModel
{
    Q_OBJECT
public:
    explicit SelectProxyModel(QObject* parent = nullptr);

    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    bool setData(QModelIndex const& index, QVariant const& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;

    // Column-0 indexes of the checked rows, in the order they were checked.
    QList<QModelIndex> selectedIndexes() const;
    void selectAll();
    void clearAll();
    // Unchecks the rows whose column-0 item is enabled; disabled rows keep their mark.
    void clearAllEnabled();

protected:
    void sourceRowsInserted(int first, int count) override;
    void sourceRowsRemoved(int first, int count) override;
    void sourceRowsMoved(int first, int count, int destination) override;
    void sourceLayoutAboutToBeChanged() override;
    void sourceLayoutChanged() override;
    void sourceReset() override;

private:
    QList<int> selectedRows;
    QList<QPersistentModelIndex> layoutRows;
};

class CheckableProxyModel : public OneMoreProxyModel
{
    Q_OBJECT
public:
    enum { ClearRole = Qt::UserRole + 42 };

    explicit CheckableProxyModel(QAbstractItemModel* source = nullptr, QObject* parent = nullptr);

    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    bool setData(QModelIndex const& index, QVariant const& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;

    bool isChecked(QModelIndex const& index) const;
    void toggle(QModelIndex const& index);
    void clear();
    bool isClearRow(QModelIndex const& index) const;

private:
    // Checked proxy indexes: persistent, so they follow their rows and vanish with them.
    QList<QPersistentModelIndex> checkedIndexes;
};

class DisabledProxyModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    enum { RunRole = Qt::UserRole + 7 };

    explicit DisabledProxyModel(QObject* parent = nullptr);

    void setDisabledItems(QList<QVariant> const& items);
    void setDisabledRole(int role);
    bool isDisabled(QVariant const& value) const;
    Qt::ItemFlags flags(QModelIndex const& index) const override;

private:
    QList<QVariant> disabledItems;
    int disabledRole = Qt::DisplayRole;
};
