/*
 * Adds a name by rewriting the whole set; a name whose normalised form is already there leaves it
 * unchanged.
 */
#include "model/entities/WithAlternateNames.h"

#include "model/foundation/TextUtilities.h"

void WithAlternateNames::addAlternateName(QString const& name)
{
    QSet<QString> names = getAlternateNames();
    names.insert(normalize(name));
    setAlternateNames(names);
}
