/*
 * Keeps a vehicle's name, its current setup and a map of named setups, all returned as copies.
 */
#pragma once
// A vehicle of the in-memory store; its change values are plain ints.

#include "model/storage/memory/MemoryEntity.h"
#include "model/entities/Vehicle.h"

class MemoryVehicle : public Vehicle, public MemoryEntity, public MemorySyncable, public MemoryAlternateNames
{
public:
    MemoryVehicle(MemoryStore* store, int id);

    int getId() const override { return m_id; }
    void setRemoved(bool removed) override;
    bool isRemoved() const override { return m_removed; }
    QMap<QString, QString> getCurrentSetup() override { return m_currentSetup; }
    void setCurrentSetup(QMap<QString, QString> const& setup) override;
    QMap<QString, QMap<QString, QString>> getSetups() override { return m_setups; }
    // Tests the name only, so a setup stored with an empty map still counts as present.
    bool hasSetup(QString const& name) override { return m_setups.contains(name); }
    void setSetups(QMap<QString, QMap<QString, QString>> const& setups) override;
    void addSetup(QString const& name, QMap<QString, QString> const& setup) override;
    QString getName() override { return m_name; }
    void setName(QString const& name) override;
    void writeToStream(JyxDataStream& stream) override;

private:
    template <class T> void assign(T& field, T const& value, Vehicle::Fields change);

    bool m_removed = false;
    // Separate from m_setups: neither setter updates the other, so the current setup need not
    // match a named one.
    QMap<QString, QString> m_currentSetup;
    // Setup name to its key and value pairs; a name occurs once.
    QMap<QString, QMap<QString, QString>> m_setups;
    QString m_name;
};
