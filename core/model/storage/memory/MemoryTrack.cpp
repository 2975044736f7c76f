/*
 * Implements a track whose simple properties change through assign(), with the location handled by
 * its own comparison. The track does not hold its layouts: both listing and creating them are
 * passed to the store.
 */
#include "model/storage/memory/MemoryTrack.h"

#include "model/storage/MemoryStore.h"
#include "model/foundation/NotAvailable.h"
#include "model/entities/TrackLayout.h"

#include <cstring>

MemoryTrack::MemoryTrack(MemoryStore* store, int id)
    : MemoryEntity(store, id)
{
}

template <class T> void MemoryTrack::assign(T& field, T const& value, Track::Fields change)
{
    if (assignAndTouch(field, value))
        callMonitors(QVariant::fromValue(change));
}

void MemoryTrack::setRemoved(bool removed)
{
    assign(m_removed, removed, Track::REMOVED);
}

QList<JyxReference<TrackLayout>> MemoryTrack::getLayouts()
{
    // A track without a store reports no layouts, whereas newTrackLayout() throws in that case.
    return m_store ? m_store->getLayoutsOfTrack(this) : QList<JyxReference<TrackLayout>>();
}

void MemoryTrack::setOfficial(bool official)
{
    assign(m_official, official, Track::OFFICIAL);
}

void MemoryTrack::setCountry(QLocale::Country const& country)
{
    assign(m_country, country, Track::COUNTRY);
}

// Bitwise comparison also means that 0.0 and -0.0 count as different, so replacing one with the
// other touches the row and calls the monitors.
void MemoryTrack::setLocation(Location2D const& location)
{
    // Compared bit for bit, so that setting a NaN location twice is one change.
    if (std::memcmp(&m_location, &location, sizeof(Location2D)) == 0)
        return;
    // Stored before the monitors run, so a monitor that calls getLocation() reads the new value.
    m_location = location;
    touch();
    callMonitors(QVariant::fromValue(Track::LOCATION));
}

void MemoryTrack::setName(QString const& name)
{
    assign(m_name, name, Track::NAME);
}

JyxReference<TrackLayout> MemoryTrack::newTrackLayout()
{
    if (!m_store)
        throw StoreException(QStringLiteral("Could not create a track layout on a track without a store."));
    // The store receives this track as a reference, so that the new layout can be tied to it.
    return m_store->createTrackLayout(JyxReference<Track>(this));
}

void MemoryTrack::writeToStream(JyxDataStream&)
{
    throwNotAvailableInStore("Track::writeToStream");
}
