#pragma once
// SqliteStore::Object: the base of every row object, an in-memory object bound to one row of one
// entity table. It reads its columns on demand and writes every change straight through, so the
// file is always the truth and the object a cache in front of it.
//
// The object holds a counted handle to its store through SqliteStore::Caching (a store stays
// alive while any of its row objects does), its row id (never changed) and a copy of its
// properties as last loaded or written. The property copy counts as loaded when it is not empty, so an object without
// properties reads its property table on every getProperties(). A failed property write leaves
// the copy empty, so that the next read reloads it from the file.
//
// Property values are bound unchanged and stored with SQLite's own typing: an integer reads back
// as a 64-bit integer QVariant, text as QString, a real as double, a blob as QByteArray. A stored
// NULL counts as absent.
//
// GUI thread only; nothing here locks.

#include "model/foundation/Identifiable.h"
#include "model/foundation/JyxMonitorableObject.h"
#include "model/foundation/JyxReference.h"
#include "store/engine/SqliteStore.h"
#include "store/engine/SqliteStoreCaching.h"
#include "model/entities/WithProperties.h"

#include <QMap>
#include <QString>
#include <QVariant>

class SqliteStore::Object : public virtual JyxMonitorableObject,
                            public SqliteStore::Caching,
                            public virtual Identifiable,
                            public virtual WithProperties
{
public:
    // A row object for an existing row; nothing is read.
    Object(JyxReference<SqliteStore> const& store, int id);
    ~Object() override;

    // The type name ("channel", "run", ...) from which the property and alternate-name table
    // names are built and which the messages use; the entity table.
    virtual QString getObjectTypeName() const = 0;
    virtual QString getTableName() const = 0;

    // Rows of these bases ignore changes of the rows they watch.
    void monitoredObjectChanged(JyxReference<JyxMonitorableObject> const& object) override;

    int getId() const override;

    QMap<WithProperties::PropertyKey, QVariant> getProperties() const override;
    // A null value deletes the property. Sends WithProperties::PropertyPair {key, value}.
    void setProperty(WithProperties::PropertyKey key, QVariant const& value) override;
    void clearProperty(WithProperties::PropertyKey const& key) override;

protected:
    // Runs the SQL through the store with this object's id bound to the first placeholder and
    // no error text of its own.
    SqliteStore::Query execWithId(QString const& sql) const;
    // Drops the property copy after the property table was written past it; the next read
    // reloads it.
    void forgetProperties() { m_properties.clear(); }

private:
    int const m_id;
    mutable QMap<WithProperties::PropertyKey, QVariant> m_properties;
};
