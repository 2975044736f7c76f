#pragma once
// The item models behind the import window's track, driver and vehicle combos:
// - StoreEntityListModel: one row per driver (role 262) or vehicle (role 264) of the store,
//   display text the name, following the store as entities arrive or are removed;
// - UnknownRowProxyModel: the rows of its source, then one "Unknown" row (role 297 true);
// - TreeChildProxyModel: the children of one index of its source as a flat list (the setup
//   combo's rows under the chosen vehicle).
// GUI thread only.

#include "model/entities/Driver.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/ChangeMonitor.h"
#include "model/storage/Store.h"

#include "widgets/NMoreProxyModel.h"

#include <QAbstractListModel>
#include <QAbstractProxyModel>
#include <QPersistentModelIndex>

namespace ImportRoles {
enum : int {
    Driver = Qt::UserRole + 6, // 262
    Vehicle = Qt::UserRole + 8, // 264
    Setup = Qt::UserRole + 11, // 267
    Unknown = Qt::UserRole + 41, // 297
    TrackLayout = Qt::UserRole + 49, // 305
};
}

class StoreEntityListModel : public QAbstractListModel, public virtual ChangeMonitor
{
    Q_OBJECT

public:
    enum Kind : int {
        DRIVERS,
        VEHICLES,
    };

    StoreEntityListModel(Kind kind, JyxReference<Store> store, QObject* parent);
    ~StoreEntityListModel() override;

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;

    void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) override;

private:
    QList<JyxReference<JyxMonitorableObject>> fetch() const;
    QString nameOf(JyxReference<JyxMonitorableObject> const& object) const;

    Kind kind;
    JyxReference<Store> store;
    QList<JyxReference<JyxMonitorableObject>> rows;
};

class UnknownRowProxyModel : public NMoreProxyModel
{
    Q_OBJECT

public:
    explicit UnknownRowProxyModel(QAbstractItemModel* source, QObject* parent);
};

class TreeChildProxyModel : public QAbstractProxyModel
{
    Q_OBJECT

public:
    explicit TreeChildProxyModel(QObject* parent);
    ~TreeChildProxyModel() override;

    QPersistentModelIndex root;

    QModelIndex index(int row, int column, QModelIndex const& parent = QModelIndex()) const override;
    QModelIndex parent(QModelIndex const& index) const override;
    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    int columnCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    QModelIndex mapToSource(QModelIndex const& proxyIndex) const override;
    QModelIndex mapFromSource(QModelIndex const& sourceIndex) const override;
};

// The first index over the top-level rows (and within a row over the columns) whose value in
// role, converted to T, equals value; a null value matches a null reference. Invalid when none.
template <class T> QModelIndex findInModel(QAbstractItemModel const* model, int role, T const& value)
{
    if (!model)
        return QModelIndex();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            QModelIndex const index = model->index(row, column);
            if (index.data(role).template value<T>() == value)
                return index;
        }
    }
    return QModelIndex();
}
