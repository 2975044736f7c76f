#pragma once
// An object that can be removed softly: removal only sets a flag. A removed object stays valid
// and answers isRemoved() with true until its last handle goes.

#include "model/foundation/JyxObject.h"
#include "model/foundation/JyxReference.h"

class JyxRemovableObject : public virtual JyxObject
{
public:
    // Same as setRemoved(true).
    virtual void remove();
    virtual void setRemoved(bool removed) = 0;
    virtual bool isRemoved() const = 0;
    ~JyxRemovableObject() override;
};
