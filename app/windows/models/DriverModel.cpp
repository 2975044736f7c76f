/*
 * Presents a store's drivers as an editable Qt list and keeps the rows in step with the objects by
 * monitoring them. The constructor copies the store's drivers into the row list; after that,
 * objectChanged turns notices from the store and the drivers into row insertions, removals and
 * repaints. Edits and removals asked for by a view go to the driver objects, and the matching row
 * changes come back through objectChanged. Only insertRows may also add rows itself, when the
 * store's notice has not done so.
 */
#include "windows/models/DriverModel.h"

#include "model/platform/Icons.h"

#include <QCoreApplication>

namespace {
QString unknownText()
{
    return QCoreApplication::translate("DriverModel", "Unknown");
}
} // namespace

DriverModel::DriverModel(JyxReference<Store> store, QObject* parent)
    : QAbstractListModel(parent)
    , store(store)
{
    // Without a store the list stays empty and insertRows refuses to add rows.
    if (!store)
        return;
    store->addMonitor(this);
    for (DriverRef const& driver : store->getDrivers()) {
        drivers.append(driver);
        watch(driver);
    }
}

DriverModel::~DriverModel() = default;

void DriverModel::watch(DriverRef const& driver)
{
    // Registers at most once, since a new driver can pass here from both objectChanged and
    // insertRows, while a removal takes the monitor off once.
    if (driver && !driver->hasMonitor(this))
        driver->addMonitor(this);
}

int DriverModel::rowCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : drivers.size();
}

Qt::ItemFlags DriverModel::flags(QModelIndex const& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QVariant DriverModel::data(QModelIndex const& index, int role) const
{
    // A bad index gives a null driver, not an early return: names then read "Unknown", and
    // DriverRole yields a null reference, which removeRows uses to detect a missing row.
    DriverRef const driver = index.isValid() && index.row() >= 0 && index.row() < drivers.size()
                                 ? drivers.at(index.row())
                                 : DriverRef();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return driver ? driver->getName() : unknownText();
    case Qt::DecorationRole:
        return driver ? QVariant(getIconFromName(driver->getIcon())) : QVariant();
    case DriverRole:
        return QVariant::fromValue(driver);
    case IconNameRole:
        return driver ? QVariant(driver->getIcon()) : QVariant();
    default:
        return QVariant();
    }
}

bool DriverModel::setData(QModelIndex const& index, QVariant const& value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= drivers.size() || !drivers.at(index.row()))
        return false;
    DriverRef const driver = drivers.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // No dataChanged is emitted here; that happens in objectChanged when the driver reports a
        // change.
        driver->setName(value.toString());
        return true;
    case IconNameRole:
        driver->setIcon(value.toString());
        return true;
    case Qt::DecorationRole:
        return true;
    default:
        return false;
    }
}

bool DriverModel::insertRows(int row, int count, QModelIndex const&)
{
    if (count <= 0)
        return true;
    if (!store)
        return false;
    for (int i = 0; i < count; ++i) {
        DriverRef const driver = store->newDriver();
        if (!driver)
            return false;
        // If newDriver already made the store send its notice, objectChanged has appended the
        // driver, and a second row must not appear.
        if (!drivers.contains(driver)) {
            // Clamped to the list: with 3 drivers, row 9 inserts at 3 and row -1 at 0.
            int const at = qBound(0, row + i, drivers.size());
            beginInsertRows(QModelIndex(), at, at);
            drivers.insert(at, driver);
            endInsertRows();
        }
        watch(driver);
    }
    return true;
}

bool DriverModel::removeRows(int row, int count, QModelIndex const&)
{
    if (count <= 0)
        return true;
    // Read every row's driver first: each removal takes its row out at once.
    QList<DriverRef> doomed;
    for (int r = row; r < row + count; ++r) {
        DriverRef const driver = data(index(r), DriverRole).value<DriverRef>();
        if (!driver)
            return false;
        doomed.append(driver);
    }
    // No beginRemoveRows here: objectChanged takes each row out when its driver reports removal,
    // and announcing it twice would corrupt the views.
    for (DriverRef const& driver : doomed)
        driver->remove();
    return true;
}

int DriverModel::rowOf(DriverRef const& driver) const
{
    for (int row = 0; row < drivers.size(); ++row) {
        if (drivers.at(row).data() == driver.data())
            return row;
    }
    return -1;
}

void DriverModel::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    if (DriverRef const driver = object.dynamicCast<Driver>()) {
        int const row = rowOf(driver);
        if (row < 0)
            return;
        if (driver->isRemoved()) {
            beginRemoveRows(QModelIndex(), row, row);
            drivers.removeAt(row);
            driver->removeMonitor(this);
            endRemoveRows();
        } else {
            emit dataChanged(index(row), index(row));
        }
        return;
    }
    if (JyxReference<Store> const changedStore = object.dynamicCast<Store>()) {
        // Listed drivers keep their rows and unknown ones go to the end: with 3 rows, a new driver
        // is announced as row 3 before the append.
        for (DriverRef const& driver : changedStore->getDrivers()) {
            if (!driver || rowOf(driver) >= 0)
                continue;
            beginInsertRows(QModelIndex(), drivers.size(), drivers.size());
            watch(driver);
            drivers.append(driver);
            endInsertRows();
        }
    }
}
