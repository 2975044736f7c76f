#pragma once
// SqliteVehicle: a vehicle of the store's library, one object per row of the table vehicles,
// with its current setup (a column of the row) and its named setups (rows of the table setups,
// never held in memory: every operation on them reads or writes the table).
//
// The columns are loaded together on the first read and kept (VehicleData); setters write one
// column each and stamp updatedOn, with the write-through rules of the other library rows.
// Change values are plain ints (Vehicle::Fields). GUI thread only.

#include "model/entities/Vehicle.h"
#include "model/storage/Store.h"
#include "store/rows/SqliteLibraryRow.h"

#include <QMap>

namespace SqliteRows {

struct VehicleData
{
    bool removed = false;
    QString name;
    QMap<QString, QString> currentSetup;
};

} // namespace SqliteRows

class SqliteVehicle : public SqliteLibraryRow<SqliteVehicle, SqliteRows::VehicleData>, public virtual Vehicle
{
public:
    static Store::ObjectType const s_objectType = Store::VEHICLE;

    using SqliteLibraryRow::SqliteLibraryRow;

    // Loads the row's values unless they are loaded; throws when the row does not exist.
    void ensureData() const;

    void setRemoved(bool removed) override;
    bool isRemoved() const override;
    QString getName() override;
    void setName(QString const& name) override;
    QMap<QString, QString> getCurrentSetup() override;
    void setCurrentSetup(QMap<QString, QString> const& setup) override;
    QMap<QString, QMap<QString, QString>> getSetups() override;
    bool hasSetup(QString const& name) override;
    // Replaces every named setup, all or nothing (one savepoint); sends 9 also for an empty map.
    void setSetups(QMap<QString, QMap<QString, QString>> const& setups) override;
    // Adds the setup, replacing the one of the same name.
    void addSetup(QString const& name, QMap<QString, QString> const& setup) override;

    // The first free name of a numbered series: the name itself, then the pattern with %1
    // replaced by 2, 3, ... A name any vehicle row (removed ones included) has in normalised
    // form is taken.
    QString findUniqueName(QString const& name, QString const& pattern);

    // The package record: the row id first, which the package reader consumes itself;
    // readFromStream starts after it.
    void writeToStream(JyxDataStream& stream) override;
    bool readFromStream(QDataStream& stream, ExportablePackage& package, int version) override;

private:
    friend class SqliteLibraryRow;
    static constexpr SqliteRows::LibraryRowNames NAMES{"vehicle", "vehicles"};
};
