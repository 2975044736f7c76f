#pragma once
// An invitation to share, its source and destination given by identifier and type.
// Invitations send no change values.
// An interface: the store's invitation row supplies every operation.

#include "model/foundation/Identifiable.h"
#include "model/foundation/JyxReference.h"
#include "model/foundation/JyxRemovableObject.h"
#include "model/entities/Syncable.h"

#include <QString>

class Invitation : public virtual JyxRemovableObject, public virtual Identifiable, public virtual Syncable
{
public:
    virtual QString getSourceIdentifier() = 0;
    virtual void setSourceIdentifier(QString const& identifier) = 0;
    virtual QString getDestinationIdentifier() = 0;
    virtual void setDestinationIdentifier(QString const& identifier) = 0;
    virtual QString getSourceType() = 0;
    virtual void setSourceType(QString const& type) = 0;
    virtual QString getDestinationType() = 0;
    virtual void setDestinationType(QString const& type) = 0;
    virtual QString getMessage() = 0;
    virtual void setMessage(QString const& message) = 0;

protected:
    Invitation() = default;
};

JYX_DECLARE_REFERENCE(Invitation)
