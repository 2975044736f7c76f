/*
 * Checks and stores the two ends of a share, and touches the row only when one of them differs
 * from before.
 */
#include "model/storage/memory/MemoryShare.h"

#include "model/entities/Driver.h"
#include "model/foundation/Exception.h"
#include "model/entities/Run.h"
#include "model/entities/Team.h"

MemoryShare::MemoryShare(MemoryStore* store, int id)
    : MemoryEntity(store, id)
{
}

void MemoryShare::setRemoved(bool removed)
{
    assignAndTouch(m_removed, removed);
}

void MemoryShare::setSourceAndDestination(
    JyxReference<JyxObject> const& source, JyxReference<JyxObject> const& destination)
{
    // Both ends are checked before either is stored, so a throw leaves the share as it was.
    if (!source.dynamicCast<Run>())
        throw StoreException(QStringLiteral("The source of a share must be a run."));
    if (!destination.dynamicCast<Driver>() && !destination.dynamicCast<Team>())
        throw StoreException(QStringLiteral("The destination of a share must be a driver or a team."));
    // Must be worked out before the assignments below, which overwrite the old ends.
    bool const changed = !(m_source == source) || !(m_destination == destination);
    m_source = source;
    m_destination = destination;
    if (changed)
        touch();
}
