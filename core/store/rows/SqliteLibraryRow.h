#pragma once
// SqliteLibraryRow<Row, Data>: what the library rows with a table of their own (drivers,
// vehicles, tracks) share; each row class adds its columns.
//
// Row names itself in NAMES (its object type name, which is also its package record's name, and
// its table) and holds s_objectType. A row object for an existing row reads nothing; createObject
// inserts a row with the table's defaults. The row's columns are loaded together on the first
// read (Row::ensureData) into Data and kept until forgetData; setters write one column each and
// end through finishWrite. GUI thread only.

#include "store/rows/SqliteSyncableObjectWithAlternateNames.h"

#include <QDateTime>
#include <QLatin1String>
#include <QScopedPointer>
#include <QString>
#include <QVariant>

namespace SqliteRows {

// A library row's names.
struct LibraryRowNames
{
    char const* objectType; // "driver"
    char const* table; // "drivers"
};

} // namespace SqliteRows

template <class Row, class Data> class SqliteLibraryRow : public SqliteStore::SyncableObjectWithAlternateNames
{
public:
    // A row object for an existing row; nothing is read.
    SqliteLibraryRow(JyxReference<SqliteStore> const& store, int id)
        : SyncableObjectWithAlternateNames(store, id)
    {
    }

    ~SqliteLibraryRow() override { getStore().forgetObject(Row::s_objectType, getId(), this); }

    // Inserts a new row with the table's defaults and returns an object for it (not entered into
    // the store's identity map: the store's factory does that).
    static JyxReference<Row> createObject(JyxReference<SqliteStore> const& store)
    {
        int const id = store->insertCached(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table()),
            QStringLiteral("Could not create %1 object.").arg(recordName()));
        JyxReference<Row> const row(new Row(store, id));
        row->setUpdatedOn(QDateTime::currentDateTime());
        return row;
    }

    QString getObjectTypeName() const override { return recordName(); }
    QString getTableName() const override { return table(); }

    // Drops the loaded values; the next read loads them again.
    void forgetData() { m_data.reset(); }
    bool isDataLoaded() const { return !m_data.isNull(); }

protected:
    // The package record's name, in the texts of its read errors.
    static QString recordName() { return QLatin1String(Row::NAMES.objectType); }
    static QString table() { return QLatin1String(Row::NAMES.table); }

    // Runs one prepared UPDATE (values bound by the caller), stamps updatedOn, applies the new
    // value to the loaded ones and sends the change value. The change is sent also when nothing
    // was loaded: nobody saw the old value, but the edit itself counts (the cloud store schedules
    // a sync).
    template <class Apply> void finishWrite(SqliteStore::Query& query, QVariant const& change, Apply&& apply)
    {
        query.exec();
        query.finish();
        setUpdatedOn(QDateTime::currentDateTime());
        if (m_data)
            apply(*m_data);
        callMonitors(change);
    }

    mutable QScopedPointer<Data> m_data;
};
