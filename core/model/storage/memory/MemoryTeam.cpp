/*
 * Implements a team whose setters all go through assign(), which stores the value and then tells
 * the monitors which field changed.
 */
#include "model/storage/memory/MemoryTeam.h"

#include "model/entities/Driver.h"
#include "model/storage/MemoryStore.h"

MemoryTeam::MemoryTeam(MemoryStore* store, int id)
    : MemoryEntity(store, id)
{
}

template <class T> void MemoryTeam::assign(T& field, T const& value, Team::Fields change)
{
    // Setting a value that assignAndTouch() does not report as a change stays silent.
    if (assignAndTouch(field, value))
        callMonitors(QVariant::fromValue(change));
}

void MemoryTeam::setRemoved(bool removed)
{
    assign(m_removed, removed, Team::REMOVED);
}

void MemoryTeam::setName(QString const& name)
{
    assign(m_name, name, Team::NAME);
}

void MemoryTeam::setDescription(QString const& description)
{
    assign(m_description, description, Team::DESCRIPTION);
}

void MemoryTeam::setOwner(JyxReference<Driver> const& owner)
{
    assign(m_owner, owner, Team::OWNER);
}

void MemoryTeam::addMember(JyxReference<Driver> const& member)
{
    if (!member)
        return;
    // The edit is made on a copy, because assign() needs the old set still in m_members when it
    // receives the new one.
    QSet<JyxReference<Driver>> members = m_members;
    members.insert(member);
    assign(m_members, members, Team::MEMBERS);
}

void MemoryTeam::removeMember(JyxReference<Driver> const& member)
{
    // Removing a driver who is not a member, or a null reference, leaves the copy equal to
    // m_members.
    QSet<JyxReference<Driver>> members = m_members;
    members.remove(member);
    assign(m_members, members, Team::MEMBERS);
}

QList<JyxReference<Run>> MemoryTeam::getRunsSharedWith()
{
    // Without a store there is nothing to search, so the list is empty.
    return m_store ? m_store->getRunsSharedWith(this) : QList<JyxReference<Run>>();
}
