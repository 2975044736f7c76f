/*
 * Combines the driver interface with the row identity, sync bookkeeping and alternate names of the
 * in-memory bases. It adds only the removed flag, icon and name, whose setters share one private
 * helper.
 */
#pragma once
// A driver of the in-memory store; its change values are plain ints.

#include "model/entities/Driver.h"
#include "model/storage/memory/MemoryEntity.h"

class MemoryDriver : public Driver, public MemoryEntity, public MemorySyncable, public MemoryAlternateNames
{
public:
    MemoryDriver(MemoryStore* store, int id);

    int getId() const override { return m_id; }
    void setRemoved(bool removed) override;
    bool isRemoved() const override { return m_removed; }
    QString getIcon() override { return m_icon; }
    void setIcon(QString const& icon) override;
    QString getName() override { return m_name; }
    void setName(QString const& name) override;
    QList<JyxReference<Run>> getRunsSharedWith() override;
    void writeToStream(JyxDataStream& stream) override;

private:
    // Unlike the channel's helper, this one also stamps the row when the value differs.
    template <class T> void assign(T& field, T const& value, Driver::Fields change);

    bool m_removed = false;
    QString m_icon;
    QString m_name;
};
