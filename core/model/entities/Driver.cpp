/*
 * Derives the normalised name from the current name on each call.
 */
#include "model/entities/Driver.h"

#include "model/foundation/TextUtilities.h"

QString Driver::getNormalizedName()
{
    return normalize(getName());
}
