#pragma once
// SimpleVehicleModel: a one-column list of the vehicles of one store, in the order the store
// returned them, following the store (new vehicles are appended) and the listed vehicles (a
// removed vehicle leaves its row, a changed one repaints it). Writes go straight to the vehicles.
// GUI thread only.

#include "model/entities/Vehicle.h"
#include "model/foundation/SimpleChangeMonitor.h"
#include "model/storage/Store.h"

#include <QAbstractListModel>

class SimpleVehicleModel : public QAbstractListModel, public virtual SimpleChangeMonitor
{
    Q_OBJECT

public:
    enum Roles : int {
        VehicleRole = Qt::UserRole + 8, // 264: the row's vehicle ("VehicleRef")
    };

    SimpleVehicleModel(JyxReference<Store> store, QObject* parent);
    ~SimpleVehicleModel() override;

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    bool setData(QModelIndex const& index, QVariant const& value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, QModelIndex const& parent = QModelIndex()) override;
    bool removeRows(int row, int count, QModelIndex const& parent = QModelIndex()) override;

    // The first row holding this very vehicle, or -1.
    int rowOf(JyxReference<Vehicle> const& vehicle) const;

    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

private:
    void watch(JyxReference<Vehicle> const& vehicle);

    JyxReference<Store> store;
    QList<JyxReference<Vehicle>> vehicles;
};
