/*
 * Copies and compares tracks through their virtual accessors; overwriteFrom also carries the
 * alternate names, which nonIdMatches leaves out, so tracks that differ only in those still match.
 */
#include "model/entities/Track.h"

#include "model/foundation/TextUtilities.h"

void Track::overwriteFrom(JyxReference<Track> const& other)
{
    if (!other)
        return;
    setName(other->getName());
    setAlternateNames(other->getAlternateNames());
    setOfficial(other->isOfficial());
    setCountry(other->getCountry());
    setLocation(other->getLocation());
}

bool Track::nonIdMatches(JyxReference<Track> const& other)
{
    if (!other)
        return false;
    if (getName() != other->getName())
        return false;
    if (isOfficial() != other->isOfficial())
        return false;
    // Each location is fetched once, so both coordinates compared below come from one reading.
    Location2D const mine = getLocation();
    Location2D const theirs = other->getLocation();
    if (!(mine.latitude == theirs.latitude))
        return false;
    if (!(mine.longitude == theirs.longitude))
        return false;
    return getCountry() == other->getCountry();
}

QString Track::getNormalizedName()
{
    return normalize(getName());
}
