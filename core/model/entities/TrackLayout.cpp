/*
 * Copies, compares and names track layouts through their virtual accessors, and takes the snapshot
 * of timing values that a TrackReceiverInfo holds. overwriteFrom and nonIdMatches cover the same
 * layout fields, so a field added to one normally belongs in the other. Both also reach into the
 * layout's track, which makes a copy change more than the layout itself. Display rotation and
 * starting point angle take part in neither.
 */
#include "model/entities/TrackLayout.h"

#include "model/foundation/TextUtilities.h"
#include "model/entities/Track.h"

#include <QCoreApplication>

QString TrackLayout::getTypeName(Type type)
{
    switch (static_cast<int>(type)) {
    case UNKNOWN:
        // The lookup uses the context "QObject"; a translation filed under another context is not
        // found, and the English text is returned.
        return QCoreApplication::translate("QObject", "Unknown");
    case KART:
        return QCoreApplication::translate("QObject", "Kart");
    case CAR:
        return QCoreApplication::translate("QObject", "Car");
    case SPEEDWAY:
        return QCoreApplication::translate("QObject", "Speedway");
    default:
        return QString();
    }
}

TrackReceiverInfo::TrackReceiverInfo(JyxReference<TrackLayout> const& layout)
{
    // Leaving early keeps the member initialisers, so a null handle gives zeros and empty lists.
    if (!layout)
        return;
    startFinishReceiver = layout->getStartFinishReceiver();
    splitReceiver = layout->getSplitReceiver();
    distanceSplitPoints = layout->getDistanceSplitPoints();
    splitPoints = layout->getSplitPoints();
    irDelayTime = layout->getIrDelayTime();
    loopDelayTime = layout->getLoopDelayTime();
    magnetCount = layout->getMagnetCount();
    magnetDelay = layout->getMagnetDelay();
}

void TrackLayout::overwriteFrom(JyxReference<TrackLayout> const& other)
{
    if (!other)
        return;
    setName(other->getName());
    setDistanceSplitPoints(other->getDistanceSplitPoints());
    setIrDelayTime(other->getIrDelayTime());
    setLoopDelayTime(other->getLoopDelayTime());
    setMagnetCount(other->getMagnetCount());
    setMagnetDelay(other->getMagnetDelay());
    setSplitPoints(other->getSplitPoints());
    setSplitReceiver(other->getSplitReceiver());
    setStartFinishReceiver(other->getStartFinishReceiver());
    setType(other->getType());
    setShape(other->getShape());
    setOfficial(other->isOfficial());
    // The track is overwritten in place, not replaced: this layout stays attached to its own
    // track, and other layouts of that track see the new values too. If either side has no track,
    // this step is skipped and the remaining fields are still copied.
    JyxReference<Track> const track = getTrack();
    if (track) {
        JyxReference<Track> const otherTrack = other->getTrack();
        if (otherTrack)
            track->overwriteFrom(otherTrack);
    }
    setSimulatorPlatform(other->getSimulatorPlatform());
    setThirdPartyId(other->getThirdPartyId());
}

namespace {
// Order counts: (1, 2), (3, 4) against (3, 4), (1, 2) already fails at index 0. Two empty lists
// are equal, and a NaN coordinate makes a list differ even from itself.
bool sameLocations(LocationList const& a, LocationList const& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!(a.at(i).latitude == b.at(i).latitude) || !(a.at(i).longitude == b.at(i).longitude))
            return false;
    }
    return true;
}

// Exact comparison without tolerance, so 0.1 + 0.2 does not equal 0.3.
bool sameDoubles(QList<double> const& a, QList<double> const& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!(a.at(i) == b.at(i)))
            return false;
    }
    return true;
}
} // namespace

bool TrackLayout::nonIdMatches(JyxReference<TrackLayout> const& other)
{
    if (!other)
        return false;
    if (getName() != other->getName())
        return false;
    if (!sameLocations(getShape(), other->getShape()))
        return false;
    if (!sameLocations(getSplitPoints(), other->getSplitPoints()))
        return false;
    if (getType() != other->getType())
        return false;
    if (getMagnetCount() != other->getMagnetCount())
        return false;
    if (getMagnetDelay() != other->getMagnetDelay())
        return false;
    if (getSplitReceiver() != other->getSplitReceiver())
        return false;
    if (getStartFinishReceiver() != other->getStartFinishReceiver())
        return false;
    if (getIrDelayTime() != other->getIrDelayTime())
        return false;
    if (getLoopDelayTime() != other->getLoopDelayTime())
        return false;
    if (!sameDoubles(getDistanceSplitPoints(), other->getDistanceSplitPoints()))
        return false;
    if (isOfficial() != other->isOfficial())
        return false;
    // Both layouts need a track: a missing one here fails at once, and a missing one in the other
    // is passed on as a null handle, which Track::nonIdMatches rejects. Two layouts without tracks
    // therefore never match.
    JyxReference<Track> const track = getTrack();
    if (!track || !track->nonIdMatches(other->getTrack()))
        return false;
    if (getSimulatorPlatform() != other->getSimulatorPlatform())
        return false;
    return getThirdPartyId() == other->getThirdPartyId();
}

Location2D TrackLayout::getStartFinish()
{
    LocationList const points = getSplitPoints();
    // The emptiness check must come first, because first() may not be called on an empty list.
    return points.isEmpty() ? Location2D(0.0, 0.0) : points.first();
}

QString TrackLayout::getNormalizedName()
{
    return normalize(getName());
}
