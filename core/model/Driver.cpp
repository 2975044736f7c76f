/*
 * Derives the normalized name from getName at each call, storing nothing.
 */
#include "Driver.h"

#include "TextUtilities.h"

QString Driver::getNormalizedName()
{
    return normalize(getName());
}
