#pragma once
// DriverModel: a one-column list of the drivers of one store, in the order the store returned
// them, following the store (new drivers are appended) and the listed drivers (a removed driver
// leaves its row, a changed one repaints it). Writes go straight to the drivers.
// GUI thread only.

#include "model/entities/Driver.h"
#include "model/foundation/SimpleChangeMonitor.h"
#include "model/storage/Store.h"

#include <QAbstractListModel>

class DriverModel : public QAbstractListModel, public virtual SimpleChangeMonitor
{
    Q_OBJECT

public:
    enum Roles : int {
        DriverRole = Qt::UserRole + 6, // 262: the row's driver ("DriverRef")
        IconNameRole = 276,
    };

    DriverModel(JyxReference<Store> store, QObject* parent);
    ~DriverModel() override;

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    bool setData(QModelIndex const& index, QVariant const& value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, QModelIndex const& parent = QModelIndex()) override;
    bool removeRows(int row, int count, QModelIndex const& parent = QModelIndex()) override;

    // The first row holding this very driver, or -1.
    int rowOf(JyxReference<Driver> const& driver) const;

    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

private:
    void watch(JyxReference<Driver> const& driver);

    JyxReference<Store> store;
    QList<JyxReference<Driver>> drivers;
};
