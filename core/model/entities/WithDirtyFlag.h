#pragma once
// Synchronisation state of an object, kept in its properties (the flag under
// WithProperties::DIRTY_FLAG, the last failure under UNSYNCABLE_REASON and UNSYNCABLE_COUNT).

#include "model/entities/WithProperties.h"

#include <QString>

class WithDirtyFlag : public virtual WithProperties
{
public:
    enum DirtyFlag : int {
        MODIFIED = 0, // changed locally since the last synchronisation; new objects start here
        PROCESSING = 1, // being synchronised now
        CLEAN = 2, // the cloud has this version
        UNSYNCABLE = 3, // an upload failed; see the reason and the failure count
        ANY = 4, // wildcard for bulk changes of dirty flags only
    };

    virtual DirtyFlag getDirtyFlag() const = 0;
    virtual void setDirtyFlag(DirtyFlag const& flag) = 0;
    virtual QString getUnsyncableReason() const = 0;
    virtual void setUnsyncableReason(QString const& reason) = 0;
    virtual int getUnsyncableCount() const = 0;
    virtual void clearUnsyncableCount() = 0;
    virtual void incrementUnsyncableCount() = 0;

protected:
    ~WithDirtyFlag() = default;
};
