#pragma once
// SqliteVehicle: a vehicle of the store's library, one object per row of the table vehicles,
// with its current setup (a column of the row) and its named setups (rows of the table setups,
// never held in memory: every operation on them reads or writes the table).
//
// The columns are loaded together on the first read and kept (VehicleData); setters write one
// column each and stamp updatedOn, with the write-through rules of the other library rows.
// Change values are plain ints (Vehicle::Fields). GUI thread only.

#include "model/entities/Vehicle.h"
#include "store/rows/SqliteSyncableObjectWithAlternateNames.h"
#include "model/storage/Store.h"

#include <QScopedPointer>

class SqliteVehicle : public SqliteStore::SyncableObjectWithAlternateNames, public virtual Vehicle
{
public:
    static Store::ObjectType const s_objectType = Store::VEHICLE;

    // A row object for an existing row; nothing is read.
    SqliteVehicle(JyxReference<SqliteStore> const& store, int id);
    ~SqliteVehicle() override;

    // Inserts a new row with the table's defaults and returns an object for it (not entered into
    // the store's identity map: the store's factory does that).
    static JyxReference<SqliteVehicle> createObject(JyxReference<SqliteStore> const& store);

    QString getObjectTypeName() const override;
    QString getTableName() const override;

    // Loads the row's values unless they are loaded; throws when the row does not exist.
    void ensureData() const;
    // Drops the loaded values; the next read loads them again.
    void forgetData();
    bool isDataLoaded() const { return !m_data.isNull(); }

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
    struct VehicleData
    {
        bool removed = false;
        QString name;
        QMap<QString, QString> currentSetup;
    };

    template <class Apply> void finishWrite(SqliteStore::Query& query, Vehicle::Fields field, Apply&& apply);

    mutable QScopedPointer<VehicleData> m_data;
};
