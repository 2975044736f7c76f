/*
 * Builds an invitation row; its setters are in the header.
 */
#include "model/storage/memory/MemoryInvitation.h"

MemoryInvitation::MemoryInvitation(MemoryStore* store, int id)
    : MemoryEntity(store, id)
{
}
