#pragma once
// Bases of the rows of the in-memory store.
//
// Ownership: the MemoryStore holds a handle to every row it made; a row points back at its store
// (and a lap, data series or video at its run) with a plain pointer, so no cycle of handles keeps
// anything alive. When the store (or run) goes, it detaches its rows: getStore() (getRun())
// then answers null. Rows live on the GUI thread like every entity.
//
// Change values follow the stored rows of the SQLite store: a setter that changes nothing sends
// nothing; a setter of a synchronised row stamps its updated-on time (change value 1, and the
// dirty flag back to "modified" without a value of its own) and then sends its field value.

#include "model/entities/Syncable.h"
#include "model/entities/WithAlternateNames.h"

#include <QDateTime>
#include <QMap>
#include <QVariant>

class MemoryStore;

class MemoryEntity
{
public:
    int getRowId() const { return m_id; }
    MemoryStore* getMemoryStore() const { return m_store; }
    void detachFromStore() { m_store = nullptr; }

protected:
    MemoryEntity(MemoryStore* store, int id)
        : m_store(store)
        , m_id(id)
    {
    }
    ~MemoryEntity() = default;

    MemoryStore* m_store;
    int const m_id;
};

// Time stamps, properties and sync bookkeeping kept in memory. The dirty flag, unsyncable reason
// and count live among the properties (keys 16, 24, 25) and are written directly, as the stored
// rows do, with their own change values 3, 4 and 5.
class MemorySyncable : public virtual Syncable
{
public:
    QDateTime getCreatedOn() const override { return m_createdOn; }
    void setCreatedOn(QDateTime const& time) override;
    QDateTime getUpdatedOn() const override { return m_updatedOn; }
    void setUpdatedOn(QDateTime const& time) override;

    QMap<PropertyKey, QVariant> getProperties() const override { return m_properties; }
    void setProperty(PropertyKey key, QVariant const& value) override;
    void clearProperty(PropertyKey const& key) override;

    DirtyFlag getDirtyFlag() const override;
    void setDirtyFlag(DirtyFlag const& flag) override;
    QString getUnsyncableReason() const override;
    void setUnsyncableReason(QString const& reason) override;
    int getUnsyncableCount() const override;
    void clearUnsyncableCount() override;
    void incrementUnsyncableCount() override;

protected:
    MemorySyncable();
    ~MemorySyncable() override = default;

    // After a change of the row: updated-on is now (sends 1), dirty flag back to modified.
    void touch();
    // Stores a changed value and touches the row; false (and nothing done) when it is equal.
    template <class T> bool assignAndTouch(T& field, T const& value)
    {
        if (field == value)
            return false;
        field = value;
        touch();
        return true;
    }

private:
    QDateTime m_createdOn;
    QDateTime m_updatedOn;
    QMap<PropertyKey, QVariant> m_properties;
};

// The alternate names of a row, kept normalised; changing them sends nothing.
class MemoryAlternateNames : public virtual WithAlternateNames
{
public:
    QSet<QString> getAlternateNames() const override { return m_names; }
    void setAlternateNames(QSet<QString> const& names) override;

protected:
    ~MemoryAlternateNames() = default;

private:
    QSet<QString> m_names;
};
