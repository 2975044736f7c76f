/*
 * Derives two lookups from the stored fields; an unknown setup name and a stored empty setup both
 * read as an empty map.
 */
#include "model/entities/Vehicle.h"

#include "model/foundation/TextUtilities.h"

QMap<QString, QString> Vehicle::getSetup(QString const& name)
{
    return getSetups().value(name);
}

QString Vehicle::getNormalizedName()
{
    return normalize(getName());
}
