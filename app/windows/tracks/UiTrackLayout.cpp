/*
 * Carries a track layout from the store into an editable value and back. The constructor reads a
 * stored layout, newTrack fills a copy that has none yet, and apply writes either kind back, using
 * operator== to find out whether there is anything to write.
 */
#include "windows/tracks/UiTrackLayout.h"

#include "model/entities/Track.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/StoreTransaction.h"

UiTrackLayout::UiTrackLayout(JyxReference<TrackLayout> const& stored)
    : layout(stored)
{
    // A null handle leaves the member defaults, so the result counts as empty.
    if (!stored)
        return;
    name = stored->getName();
    type = stored->getType();
    receiverInfo = TrackReceiverInfo(stored);
    official = stored->isOfficial();
    JyxReference<Track> const track = stored->getTrack();
    country = track ? track->getCountry() : QLocale::AnyCountry;
    removed = stored->isRemoved();
}

UiTrackLayout UiTrackLayout::newTrack(QString const& name, Jyx::Mode mode)
{
    // The layout stays null, which is what later makes apply create a track and a layout.
    UiTrackLayout copy;
    copy.name = name;
    switch (mode) {
    case Jyx::MODE_KART:
        copy.type = TrackLayout::KART;
        break;
    case Jyx::MODE_CAR:
        copy.type = TrackLayout::CAR;
        break;
    case Jyx::MODE_SPEEDWAY:
        copy.type = TrackLayout::SPEEDWAY;
        break;
    default:
        copy.type = TrackLayout::UNKNOWN;
        break;
    }
    copy.receiverInfo.startFinishReceiver = TrackReceiver::GPS;
    copy.receiverInfo.splitReceiver = TrackReceiver::GPS;
    copy.receiverInfo.irDelayTime = 60 * TD_ONE_SECOND;
    copy.receiverInfo.loopDelayTime = 60 * TD_ONE_SECOND;
    copy.receiverInfo.magnetCount = 1;
    copy.receiverInfo.magnetDelay = 0;
    return copy;
}

void UiTrackLayout::apply(JyxReference<Store> const& store)
{
    if (removed) {
        // A track that was added and removed before applying has no layout, so nothing is written
        // for it. Dropping the handle after the removal makes a second apply do nothing.
        if (layout) {
            layout->remove();
            layout = JyxReference<TrackLayout>();
        }
        return;
    }
    // Compares with what the store holds now, not with what was first read, so a copy left
    // unedited still writes its values if the stored layout has changed since.
    if (layout && UiTrackLayout(layout) == *this)
        return;
    // The copy takes the stored layout only once everything is written: a failure leaves it bound
    // to what it was bound to (no layout for a new track, whose rows the rollback takes back).
    JyxReference<TrackLayout> const target = inStoreTransaction(store, "applyTrackLayout", [&] {
        JyxReference<TrackLayout> written = layout;
        if (!written) {
            JyxReference<Track> const track = store->newTrack();
            written = track ? track->newTrackLayout() : JyxReference<TrackLayout>();
            if (!written)
                return written;
        }
        if (JyxReference<Track> const track = written->getTrack()) {
            track->setName(name);
            track->setCountry(country);
            track->setOfficial(official);
            // Without GPS split points the track keeps the location it had.
            if (!receiverInfo.splitPoints.isEmpty())
                track->setLocation(receiverInfo.splitPoints.first());
        }
        written->setName(name);
        written->setDistanceSplitPoints(receiverInfo.distanceSplitPoints);
        written->setIrDelayTime(receiverInfo.irDelayTime);
        written->setLoopDelayTime(receiverInfo.loopDelayTime);
        written->setMagnetCount(receiverInfo.magnetCount);
        written->setMagnetDelay(receiverInfo.magnetDelay);
        written->setOfficial(official);
        written->setSplitPoints(receiverInfo.splitPoints);
        written->setSplitReceiver(TrackReceiver::Type(receiverInfo.splitReceiver));
        written->setStartFinishReceiver(TrackReceiver::Type(receiverInfo.startFinishReceiver));
        written->setType(TrackLayout::Type(type));
        return written;
    });
    layout = target;
}

bool UiTrackLayout::operator==(UiTrackLayout const& other) const
{
    // A new field must be added here as well as to the constructor and apply; otherwise an edit to
    // that field alone looks unchanged and apply skips it.
    return layout == other.layout && name == other.name && type == other.type
        && receiverInfo == other.receiverInfo && official == other.official && country == other.country
        && removed == other.removed;
}
