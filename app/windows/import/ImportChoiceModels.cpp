#include "windows/import/ImportChoiceModels.h"

#include <QCoreApplication>

StoreEntityListModel::StoreEntityListModel(Kind kind, JyxReference<Store> store, QObject* parent)
    : QAbstractListModel(parent)
    , kind(kind)
    , store(store)
{
    if (!store)
        return;
    rows = fetch();
    store->addMonitor(this);
    for (JyxReference<JyxMonitorableObject> const& row : rows)
        row->addMonitor(this);
}

StoreEntityListModel::~StoreEntityListModel() = default;

QList<JyxReference<JyxMonitorableObject>> StoreEntityListModel::fetch() const
{
    QList<JyxReference<JyxMonitorableObject>> result;
    if (kind == DRIVERS) {
        for (JyxReference<Driver> const& driver : store->getDrivers())
            if (driver)
                result.append(driver.dynamicCast<JyxMonitorableObject>());
    } else {
        for (JyxReference<Vehicle> const& vehicle : store->getVehicles())
            if (vehicle)
                result.append(vehicle.dynamicCast<JyxMonitorableObject>());
    }
    return result;
}

QString StoreEntityListModel::nameOf(JyxReference<JyxMonitorableObject> const& object) const
{
    if (kind == DRIVERS)
        return object.dynamicCast<Driver>()->getName();
    return object.dynamicCast<Vehicle>()->getName();
}

int StoreEntityListModel::rowCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : rows.size();
}

QVariant StoreEntityListModel::data(QModelIndex const& index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= rows.size())
        return QVariant();
    JyxReference<JyxMonitorableObject> const& object = rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return nameOf(object);
    case ImportRoles::Driver:
        return kind == DRIVERS ? QVariant::fromValue(object.dynamicCast<Driver>()) : QVariant();
    case ImportRoles::Vehicle:
        return kind == VEHICLES ? QVariant::fromValue(object.dynamicCast<Vehicle>()) : QVariant();
    default:
        return QVariant();
    }
}

void StoreEntityListModel::objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const&)
{
    if (object.dynamicCast<Store>()) {
        if (object.dynamicCast<Store>() != store)
            return;
        for (JyxReference<JyxMonitorableObject> const& entity : fetch()) {
            if (rows.contains(entity))
                continue;
            beginInsertRows(QModelIndex(), rows.size(), rows.size());
            rows.append(entity);
            if (!entity->hasMonitor(this))
                entity->addMonitor(this);
            endInsertRows();
        }
        return;
    }
    int const row = rows.indexOf(object);
    if (row < 0)
        return;
    auto const removable = object.dynamicCast<JyxRemovableObject>();
    if (removable && removable->isRemoved()) {
        beginRemoveRows(QModelIndex(), row, row);
        rows.removeAt(row);
        object->removeMonitor(this);
        endRemoveRows();
    } else {
        emit dataChanged(index(row), index(row));
    }
}

UnknownRowProxyModel::UnknownRowProxyModel(QAbstractItemModel* source, QObject* parent)
    : NMoreProxyModel(source, parent)
{
    QString const unknown = QCoreApplication::translate("AddUnknownProxyModel", "Unknown");
    setExtraItemData(0, {{Qt::DisplayRole, unknown}, {Qt::EditRole, unknown}, {ImportRoles::Unknown, true}});
}

TreeChildProxyModel::TreeChildProxyModel(QObject* parent)
    : QAbstractProxyModel(parent)
{
}

TreeChildProxyModel::~TreeChildProxyModel() = default;

QModelIndex TreeChildProxyModel::index(int row, int column, QModelIndex const& parent) const
{
    if (parent.isValid())
        return QModelIndex();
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
    return sourceModel()->columnCount(QModelIndex());
}

QVariant TreeChildProxyModel::data(QModelIndex const& index, int role) const
{
    if (!sourceModel())
        return QVariant();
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
