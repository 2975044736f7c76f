/*
 * Softly removes an object by passing true to the subclass's setRemoved().
 */
#include "model/foundation/JyxRemovableObject.h"

void JyxRemovableObject::remove()
{
    setRemoved(true);
}

JyxRemovableObject::~JyxRemovableObject() = default;
