#pragma once
// SqliteDriver: a driver of the store's library, one object per row of the table drivers.
//
// The columns are loaded together on the first read and kept (DriverData); setters write one
// column each and stamp updatedOn, with the write-through rules of the other library rows.
// Change values are plain ints (Driver::Fields).
//
// The runs shared with the driver are read from the share tables on every call. GUI thread only.

#include "model/entities/Driver.h"
#include "store/rows/SqliteSyncableObjectWithAlternateNames.h"
#include "model/storage/Store.h"

#include <QScopedPointer>

class SqliteDriver : public SqliteStore::SyncableObjectWithAlternateNames, public virtual Driver
{
public:
    static Store::ObjectType const s_objectType = Store::DRIVER;

    // A row object for an existing row; nothing is read.
    SqliteDriver(JyxReference<SqliteStore> const& store, int id);
    ~SqliteDriver() override;

    // Inserts a new row with the table's defaults and returns an object for it (not entered into
    // the store's identity map: the store's factory does that).
    static JyxReference<SqliteDriver> createObject(JyxReference<SqliteStore> const& store);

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
    QString getIcon() override;
    void setIcon(QString const& icon) override;
    QList<JyxReference<Run>> getRunsSharedWith() override;

    // The package record: the row id first, which the package reader consumes itself;
    // readFromStream starts after it.
    void writeToStream(JyxDataStream& stream) override;
    bool readFromStream(QDataStream& stream, ExportablePackage& package, int version) override;

private:
    struct DriverData
    {
        bool removed = false;
        QString name;
        QString icon;
    };

    template <class Apply> void finishWrite(SqliteStore::Query& query, Driver::Fields field, Apply&& apply);

    mutable QScopedPointer<DriverData> m_data;
};
