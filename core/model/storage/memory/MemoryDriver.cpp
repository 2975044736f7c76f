/*
 * Changes a driver's fields and looks up the runs shared with it. Each setter goes through assign,
 * which stamps the row and then sends the field as an int.
 */
#include "model/storage/memory/MemoryDriver.h"

#include "model/storage/MemoryStore.h"
#include "model/foundation/NotAvailable.h"

MemoryDriver::MemoryDriver(MemoryStore* store, int id)
    : MemoryEntity(store, id)
{
}

template <class T> void MemoryDriver::assign(T& field, T const& value, Driver::Fields change)
{
    // When the value differs, assignAndTouch has already sent the updated-on change, so monitors
    // get that one before the field's own.
    if (assignAndTouch(field, value))
        callMonitors(QVariant(static_cast<int>(change)));
}

void MemoryDriver::setRemoved(bool removed)
{
    assign(m_removed, removed, Driver::REMOVED);
}

void MemoryDriver::setIcon(QString const& icon)
{
    assign(m_icon, icon, Driver::ICON);
}

void MemoryDriver::setName(QString const& name)
{
    assign(m_name, name, Driver::NAME);
}

QList<JyxReference<Run>> MemoryDriver::getRunsSharedWith()
{
    // A driver detached from its store answers an empty list.
    return m_store ? m_store->getRunsSharedWith(this) : QList<JyxReference<Run>>();
}

void MemoryDriver::writeToStream(JyxDataStream&)
{
    throwNotAvailableInStore("Driver::writeToStream");
}
