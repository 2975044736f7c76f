/*
 * Offers a store's vehicles to Qt views as a list whose names can be edited. Rows are filled once
 * at construction and then follow change notices: the store's notice appends vehicles not yet
 * listed, a vehicle's notice repaints its row or takes it out. Name edits and removals are handed
 * to the vehicle objects, so the rows react to the objects and not to the view's request. The
 * vehicle list and the registered monitors must stay in step, or a row would stop following its
 * vehicle.
 */
#include "windows/models/SimpleVehicleModel.h"

#include <QCoreApplication>

namespace {
QString unknownText()
{
    return QCoreApplication::translate("SimpleVehicleModel", "Unknown");
}
} // namespace

SimpleVehicleModel::SimpleVehicleModel(JyxReference<Store> store, QObject* parent)
    : QAbstractListModel(parent)
    , store(store)
{
    // A null store is allowed and leaves an empty model that cannot create vehicles.
    if (!store)
        return;
    store->addMonitor(this);
    for (VehicleRef const& vehicle : store->getVehicles()) {
        vehicles.append(vehicle);
        watch(vehicle);
    }
}

SimpleVehicleModel::~SimpleVehicleModel() = default;

void SimpleVehicleModel::watch(VehicleRef const& vehicle)
{
    // The check keeps one registration per vehicle, matching the single removeMonitor in
    // objectChanged.
    if (vehicle && !vehicle->hasMonitor(this))
        vehicle->addMonitor(this);
}

int SimpleVehicleModel::rowCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : vehicles.size();
}

Qt::ItemFlags SimpleVehicleModel::flags(QModelIndex const& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QVariant SimpleVehicleModel::data(QModelIndex const& index, int role) const
{
    // Any index outside the list maps to a null vehicle, shown as "Unknown"; for VehicleRole the
    // null reference tells removeRows that the row does not exist.
    VehicleRef const vehicle = index.isValid() && index.row() >= 0 && index.row() < vehicles.size()
                                 ? vehicles.at(index.row())
                                 : VehicleRef();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return vehicle ? vehicle->getName() : unknownText();
    case VehicleRole:
        return QVariant::fromValue(vehicle);
    default:
        return QVariant();
    }
}

bool SimpleVehicleModel::setData(QModelIndex const& index, QVariant const& value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= vehicles.size() || !vehicles.at(index.row()))
        return false;
    VehicleRef const vehicle = vehicles.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        vehicle->setName(value.toString());
        return true;
    default:
        return false;
    }
}

bool SimpleVehicleModel::insertRows(int row, int count, QModelIndex const&)
{
    if (count <= 0)
        return true;
    if (!store)
        return false;
    for (int i = 0; i < count; ++i) {
        VehicleRef const vehicle = store->newVehicle();
        // Vehicles created in earlier rounds stay listed when a later one fails, so false does not
        // mean that nothing was added.
        if (!vehicle)
            return false;
        if (!vehicles.contains(vehicle)) {
            // Successive rows follow each other: row 1 with count 2 in a list of 4 inserts at 1,
            // then at 2.
            int const at = qBound(0, row + i, vehicles.size());
            beginInsertRows(QModelIndex(), at, at);
            vehicles.insert(at, vehicle);
            endInsertRows();
        }
        watch(vehicle);
    }
    return true;
}

bool SimpleVehicleModel::removeRows(int row, int count, QModelIndex const&)
{
    if (count <= 0)
        return true;
    // Read every row's vehicle first: each removal takes its row out at once.
    QList<VehicleRef> doomed;
    for (int r = row; r < row + count; ++r) {
        VehicleRef const vehicle = data(index(r), VehicleRole).value<VehicleRef>();
        // One missing row cancels the whole request before any vehicle is removed.
        if (!vehicle)
            return false;
        doomed.append(vehicle);
    }
    for (VehicleRef const& vehicle : doomed)
        vehicle->remove();
    return true;
}

int SimpleVehicleModel::rowOf(VehicleRef const& vehicle) const
{
    for (int row = 0; row < vehicles.size(); ++row) {
        if (vehicles.at(row).data() == vehicle.data())
            return row;
    }
    return -1;
}

void SimpleVehicleModel::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    if (VehicleRef const vehicle = object.dynamicCast<Vehicle>()) {
        int const row = rowOf(vehicle);
        // Notices about vehicles that have no row are ignored.
        if (row < 0)
            return;
        // The row is announced before the list shrinks, as Qt requires, and the monitor comes off
        // so that a removed vehicle no longer reports here.
        if (vehicle->isRemoved()) {
            beginRemoveRows(QModelIndex(), row, row);
            vehicles.removeAt(row);
            vehicle->removeMonitor(this);
            endRemoveRows();
        } else {
            emit dataChanged(index(row), index(row));
        }
        return;
    }
    if (JyxReference<Store> const changedStore = object.dynamicCast<Store>()) {
        for (VehicleRef const& vehicle : changedStore->getVehicles()) {
            if (!vehicle || rowOf(vehicle) >= 0)
                continue;
            // The size before the append is the new row's number, so the announcement must come
            // first; rows already shown do not move.
            beginInsertRows(QModelIndex(), vehicles.size(), vehicles.size());
            watch(vehicle);
            vehicles.append(vehicle);
            endInsertRows();
        }
    }
}
