#pragma once
// SqliteStore::SyncableObject: the base of the rows that are synchronised with the cloud. Adds
// the creation and update time stamps (columns createdOn and updatedOn of the entity table,
// milliseconds since 1970 UTC or NULL), the dirty flag (property 16) and the unsyncable reason
// and count (properties 24 and 25).
//
// None of these is cached: every getter reads the file. The bookkeeping properties are read and
// written in the property table directly, past the object's property copy, so that the schema's
// dirty-flag triggers and the store's bulk updates are always seen. Each write sends its
// Syncable::Fields value as a plain int.

#include "store/rows/SqliteObject.h"
#include "model/entities/Syncable.h"

#include <QDateTime>
#include <QString>

class SqliteStore::SyncableObject : public SqliteStore::Object, public virtual Syncable
{
public:
    SyncableObject(JyxReference<SqliteStore> const& store, int id);
    ~SyncableObject() override;

    QDateTime getUpdatedOn() const override;
    void setUpdatedOn(QDateTime const& time) override;
    QDateTime getCreatedOn() const override;
    void setCreatedOn(QDateTime const& time) override;
    DirtyFlag getDirtyFlag() const override;
    void setDirtyFlag(DirtyFlag const& flag) override;
    QString getUnsyncableReason() const override;
    void setUnsyncableReason(QString const& reason) override;
    int getUnsyncableCount() const override;
    void clearUnsyncableCount() override;
    void incrementUnsyncableCount() override;

protected:
    // A time stamp as its column holds it: milliseconds since 1970 UTC, NULL for a null time.
    static QVariant timeColumnValue(QDateTime const& time);

private:
    QDateTime readTime(QString const& column) const;
    void writeTime(QString const& column, QDateTime const& time, Syncable::Fields field);
    QVariant readBookkeeping(WithProperties::PropertyKey key) const;
    void writeBookkeeping(WithProperties::PropertyKey key, QVariant const& value, Syncable::Fields field);
};
