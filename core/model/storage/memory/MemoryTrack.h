/*
 * Keeps a track's own properties in members, while its layouts are looked up through the store on
 * each call.
 */
#pragma once
// A track of the in-memory store.

#include "model/storage/memory/MemoryEntity.h"
#include "model/entities/Track.h"

class MemoryTrack : public Track, public MemoryEntity, public MemorySyncable, public MemoryAlternateNames
{
public:
    MemoryTrack(MemoryStore* store, int id);

    int getId() const override { return m_id; }
    void setRemoved(bool removed) override;
    bool isRemoved() const override { return m_removed; }
    // The non-removed layouts of this track.
    QList<JyxReference<TrackLayout>> getLayouts() override;
    bool isOfficial() override { return m_official; }
    void setOfficial(bool official) override;
    QLocale::Country getCountry() override { return m_country; }
    void setCountry(QLocale::Country const& country) override;
    Location2D getLocation() override { return m_location; }
    void setLocation(Location2D const& location) override;
    QString getName() override { return m_name; }
    void setName(QString const& name) override;
    // Throws a StoreException when the track has no store, since the store is what creates
    // layouts.
    JyxReference<TrackLayout> newTrackLayout() override;
    void writeToStream(JyxDataStream& stream) override;

private:
    // T is deduced from field and value alike, so both must have the same type.
    template <class T> void assign(T& field, T const& value, Track::Fields change);

    bool m_removed = false;
    bool m_official = false;
    // AnyCountry stands for a track whose country has not been set.
    QLocale::Country m_country = QLocale::AnyCountry;
    // Compared as raw bytes by setLocation(), so Location2D has to stay a type that memcmp can
    // compare.
    Location2D m_location;
    QString m_name;
};
