#pragma once
// What the import window's track, driver and vehicle combos share besides their models
// (DriverModel, SimpleVehicleModel and TrackModel under AddUnknownProxyModel): the roles they
// read, TreeChildProxyModel (the children of one index of its source as a flat list: the setup
// combo's rows under the chosen vehicle) and findInModel.
// GUI thread only.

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
