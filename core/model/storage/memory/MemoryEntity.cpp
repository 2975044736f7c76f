/*
 * Keeps the time stamps, properties and sync state of in-memory rows, and normalises alternate
 * names. Most of the sync state lives in the property map, where a missing or unreadable entry has
 * a default meaning. Rows call touch after a change to mark themselves modified and renew their
 * updated-on time.
 */
#include "model/storage/memory/MemoryEntity.h"

#include "model/foundation/TextUtilities.h"

// Created-on stays invalid until it is set; only updated-on starts at the current time.
MemorySyncable::MemorySyncable()
    : m_updatedOn(QDateTime::currentDateTime())
{
}

void MemorySyncable::setCreatedOn(QDateTime const& time)
{
    m_createdOn = time;
    callMonitors(QVariant(static_cast<int>(SYNC_CREATED_ON)));
}

void MemorySyncable::setUpdatedOn(QDateTime const& time)
{
    m_updatedOn = time;
    callMonitors(QVariant(static_cast<int>(SYNC_UPDATED_ON)));
}

void MemorySyncable::setProperty(PropertyKey key, QVariant const& value)
{
    if (value.isNull())
        m_properties.remove(key);
    else
        m_properties.insert(key, value);
    callMonitors(makeChangeValue(key, value));
}

void MemorySyncable::clearProperty(PropertyKey const& key)
{
    setProperty(key, QVariant());
}

WithDirtyFlag::DirtyFlag MemorySyncable::getDirtyFlag() const
{
    bool ok = false;
    int const flag = m_properties.value(DIRTY_FLAG).toInt(&ok);
    // A missing or non-numeric flag reads as MODIFIED, so a new row counts as modified.
    return ok ? static_cast<DirtyFlag>(flag) : MODIFIED;
}

void MemorySyncable::setDirtyFlag(DirtyFlag const& flag)
{
    // Written straight into the map, because setProperty would send a property change value
    // instead of the sync one.
    m_properties.insert(DIRTY_FLAG, static_cast<int>(flag));
    callMonitors(QVariant(static_cast<int>(SYNC_DIRTY_FLAG)));
}

QString MemorySyncable::getUnsyncableReason() const
{
    return m_properties.value(UNSYNCABLE_REASON).toString();
}

void MemorySyncable::setUnsyncableReason(QString const& reason)
{
    m_properties.insert(UNSYNCABLE_REASON, reason);
    callMonitors(QVariant(static_cast<int>(SYNC_UNSYNCABLE_REASON)));
}

int MemorySyncable::getUnsyncableCount() const
{
    bool ok = false;
    int const count = m_properties.value(UNSYNCABLE_COUNT).toInt(&ok);
    return ok ? count : 0;
}

void MemorySyncable::clearUnsyncableCount()
{
    m_properties.remove(UNSYNCABLE_COUNT);
    callMonitors(QVariant(static_cast<int>(SYNC_UNSYNCABLE_COUNT)));
}

void MemorySyncable::incrementUnsyncableCount()
{
    // A missing count reads as 0, so the first call stores 1.
    m_properties.insert(UNSYNCABLE_COUNT, getUnsyncableCount() + 1);
    callMonitors(QVariant(static_cast<int>(SYNC_UNSYNCABLE_COUNT)));
}

void MemorySyncable::touch()
{
    // Set before setUpdatedOn, whose monitors then already see the row as modified.
    m_properties.insert(DIRTY_FLAG, static_cast<int>(MODIFIED));
    setUpdatedOn(QDateTime::currentDateTime());
}

void MemoryAlternateNames::setAlternateNames(QSet<QString> const& names)
{
    QSet<QString> normalized;
    // Names that normalise to the same text merge into one entry.
    for (QString const& name : names)
        normalized.insert(normalize(name));
    m_names = normalized;
}
