/*
 * Implements a vehicle whose setters go through assign(), with named setups replaced as a whole
 * map.
 */
#include "model/storage/memory/MemoryVehicle.h"

#include "model/foundation/NotAvailable.h"

MemoryVehicle::MemoryVehicle(MemoryStore* store, int id)
    : MemoryEntity(store, id)
{
}

template <class T> void MemoryVehicle::assign(T& field, T const& value, Vehicle::Fields change)
{
    // The constant is sent as an int, so a monitor has to read it as an int and not as
    // Vehicle::Fields.
    if (assignAndTouch(field, value))
        callMonitors(QVariant(static_cast<int>(change)));
}

void MemoryVehicle::setRemoved(bool removed)
{
    assign(m_removed, removed, Vehicle::REMOVED);
}

void MemoryVehicle::setCurrentSetup(QMap<QString, QString> const& setup)
{
    assign(m_currentSetup, setup, Vehicle::CURRENT_SETUP);
}

void MemoryVehicle::setSetups(QMap<QString, QMap<QString, QString>> const& setups)
{
    assign(m_setups, setups, Vehicle::SETUPS);
}

void MemoryVehicle::addSetup(QString const& name, QMap<QString, QString> const& setup)
{
    QMap<QString, QMap<QString, QString>> setups = m_setups;
    // Insert overwrites: adding "wet" when a setup of that name exists replaces its values and
    // does not merge them.
    setups.insert(name, setup);
    assign(m_setups, setups, Vehicle::SETUPS);
}

void MemoryVehicle::setName(QString const& name)
{
    assign(m_name, name, Vehicle::NAME);
}

void MemoryVehicle::writeToStream(JyxDataStream&)
{
    throwNotAvailableInStore("Vehicle::writeToStream");
}
