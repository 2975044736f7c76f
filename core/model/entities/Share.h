#pragma once
// One run shared with one driver or one team. Shares send no change values.
// An interface: the store's share row supplies every operation and accepts only a run as source.

#include "model/foundation/Identifiable.h"
#include "model/foundation/JyxReference.h"
#include "model/foundation/JyxRemovableObject.h"
#include "model/entities/Syncable.h"

class Share : public virtual JyxRemovableObject, public virtual Identifiable, public virtual Syncable
{
public:
    // The run.
    virtual JyxReference<JyxObject> getSource() = 0;
    // The driver or team.
    virtual JyxReference<JyxObject> getDestination() = 0;
    virtual void setSourceAndDestination(
        JyxReference<JyxObject> const& source, JyxReference<JyxObject> const& destination)
        = 0;

protected:
    Share() = default;
};

JYX_DECLARE_REFERENCE(Share)
