/*
 * Implements the setters of a track layout, each handing its field, the new value and a matching
 * TrackLayout::Fields constant to assign(). That one function decides whether the monitors hear of
 * it, so a new property needs its own constant and should follow the same path. Values are stored
 * as given, with no range checks here.
 */
#include "model/storage/memory/MemoryTrackLayout.h"

#include "model/foundation/NotAvailable.h"
#include "model/entities/Track.h"

MemoryTrackLayout::MemoryTrackLayout(MemoryStore* store, int id)
    : MemoryEntity(store, id)
{
}

template <class T> void MemoryTrackLayout::assign(T& field, T const& value, TrackLayout::Fields change)
{
    // The field already holds the new value when the monitors are called, so they can read it back
    // through the getter.
    if (assignAndTouch(field, value))
        callMonitors(QVariant::fromValue(change));
}

void MemoryTrackLayout::setRemoved(bool removed)
{
    // Only the flag changes; the shape, split points and other values stay and can still be read.
    assign(m_removed, removed, TrackLayout::REMOVED);
}

void MemoryTrackLayout::setName(QString const& name)
{
    assign(m_name, name, TrackLayout::NAME);
}

void MemoryTrackLayout::setSimulatorPlatform(SimulatorPlatform platform)
{
    assign(m_platform, platform, TrackLayout::SIMULATOR_PLATFORM);
}

void MemoryTrackLayout::setThirdPartyId(QString id)
{
    assign(m_thirdPartyId, id, TrackLayout::THIRD_PARTY_ID);
}

void MemoryTrackLayout::setStartingPointAngle(double angle)
{
    assign(m_startingPointAngle, angle, TrackLayout::STARTING_POINT_ANGLE);
}

void MemoryTrackLayout::setTrack(JyxReference<Track> const& track)
{
    assign(m_track, track, TrackLayout::TRACK);
}

void MemoryTrackLayout::setType(Type type)
{
    assign(m_type, type, TrackLayout::TYPE);
}

void MemoryTrackLayout::setMagnetCount(int count)
{
    assign(m_magnetCount, count, TrackLayout::MAGNET_COUNT);
}

void MemoryTrackLayout::setMagnetDelay(int delay)
{
    assign(m_magnetDelay, delay, TrackLayout::MAGNET_DELAY);
}

void MemoryTrackLayout::setSplitReceiver(TrackReceiver::Type receiver)
{
    assign(m_splitReceiver, receiver, TrackLayout::SPLIT_RECEIVER);
}

void MemoryTrackLayout::setStartFinishReceiver(TrackReceiver::Type receiver)
{
    assign(m_startFinishReceiver, receiver, TrackLayout::START_FINISH_RECEIVER);
}

void MemoryTrackLayout::setIrDelayTime(qint64 time)
{
    // The raw time is stored, even when negative. Going from 0 to -5 hands assign() a different
    // value, although getIrDelayTime() returns 0 both before and after.
    assign(m_irDelayTime, time, TrackLayout::IR_DELAY_TIME);
}

void MemoryTrackLayout::setLoopDelayTime(qint64 time)
{
    assign(m_loopDelayTime, time, TrackLayout::LOOP_DELAY_TIME);
}

void MemoryTrackLayout::setDistanceSplitPoints(QList<double> const& points)
{
    // Replaces the whole list. To add one point, take the copy from the getter, append to it and
    // set it again.
    assign(m_distanceSplitPoints, points, TrackLayout::DISTANCE_SPLIT_POINTS);
}

void MemoryTrackLayout::setShape(LocationList const& shape)
{
    assign(m_shape, shape, TrackLayout::SHAPE);
}

void MemoryTrackLayout::setSplitPoints(LocationList const& points)
{
    assign(m_splitPoints, points, TrackLayout::SPLIT_POINTS);
}

void MemoryTrackLayout::setOfficial(bool official)
{
    assign(m_official, official, TrackLayout::OFFICIAL);
}

void MemoryTrackLayout::setDisplayRotation(double rotation)
{
    assign(m_displayRotation, rotation, TrackLayout::DISPLAY_ROTATION);
}

void MemoryTrackLayout::writeToStream(JyxDataStream&)
{
    throwNotAvailableInStore("TrackLayout::writeToStream");
}
