#pragma once
// An object that is synchronised with the cloud: time stamps, dirty flag, properties and change
// notification. Its bookkeeping setters send a Syncable::Fields value as a plain int.

#include "model/foundation/JyxMonitorableObject.h"
#include "model/entities/TimeStamped.h"
#include "model/entities/WithDirtyFlag.h"

class Syncable : public virtual TimeStamped, public virtual WithDirtyFlag, public virtual JyxMonitorableObject
{
public:
    // Receivers that start a synchronisation when an entity changes ignore these values.
    enum Fields : int {
        SYNC_UPDATED_ON = 1,
        SYNC_CREATED_ON = 2,
        SYNC_DIRTY_FLAG = 3,
        SYNC_UNSYNCABLE_REASON = 4,
        SYNC_UNSYNCABLE_COUNT = 5,
    };
};
