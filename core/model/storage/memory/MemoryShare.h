#pragma once
// A share of the in-memory store: one run shared with one driver or team. Its changes stamp the
// row (change value 1) and send no value of their own.

#include "model/storage/memory/MemoryEntity.h"
#include "model/entities/Share.h"

class MemoryShare : public Share, public MemoryEntity, public MemorySyncable
{
public:
    MemoryShare(MemoryStore* store, int id);

    int getId() const override { return m_id; }
    void setRemoved(bool removed) override;
    bool isRemoved() const override { return m_removed; }
    JyxReference<JyxObject> getSource() override { return m_source; }
    JyxReference<JyxObject> getDestination() override { return m_destination; }
    // The source must be a run (StoreException otherwise); the destination a driver or a team.
    void setSourceAndDestination(
        JyxReference<JyxObject> const& source, JyxReference<JyxObject> const& destination) override;

private:
    bool m_removed = false;
    JyxReference<JyxObject> m_source;
    JyxReference<JyxObject> m_destination;
};
