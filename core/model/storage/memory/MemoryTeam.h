/*
 * Keeps a team's name, description, owner and members, and asks the store for the runs shared with
 * it.
 */
#pragma once
// A team of the in-memory store.

#include "model/storage/memory/MemoryEntity.h"
#include "model/entities/Team.h"

class MemoryTeam : public Team, public MemoryEntity, public MemorySyncable
{
public:
    MemoryTeam(MemoryStore* store, int id);

    int getId() const override { return m_id; }
    void setRemoved(bool removed) override;
    bool isRemoved() const override { return m_removed; }
    QString getName() override { return m_name; }
    void setName(QString const& name) override;
    QString getDescription() override { return m_description; }
    void setDescription(QString const& description) override;
    JyxReference<Driver> getOwner() override { return m_owner; }
    void setOwner(JyxReference<Driver> const& owner) override;
    // Returns a copy; membership changes only through addMember(), which ignores a null driver,
    // and removeMember().
    QSet<JyxReference<Driver>> getMembers() override { return m_members; }
    void addMember(JyxReference<Driver> const& member) override;
    void removeMember(JyxReference<Driver> const& member) override;
    QList<JyxReference<Run>> getRunsSharedWith() override;

private:
    // Defined in the source file, so it can be used only there.
    template <class T> void assign(T& field, T const& value, Team::Fields change);

    bool m_removed = false;
    QString m_name;
    QString m_description;
    // Independent of m_members: setting an owner does not add that driver as a member. Null until
    // setOwner() is called.
    JyxReference<Driver> m_owner;
    QSet<JyxReference<Driver>> m_members;
};
