/*
 * Looks up one setup by name, empty when unknown, and normalizes the vehicle's name.
 */
#include "Vehicle.h"

#include "TextUtilities.h"

QMap<QString, QString> Vehicle::getSetup(QString const& name)
{
    return getSetups().value(name);
}

QString Vehicle::getNormalizedName()
{
    return normalize(getName());
}
