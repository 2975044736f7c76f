/*
 * Keeps the geometry, timing and receiver settings of one track layout in plain members. Getters
 * are inline and return copies, so a changed shape or point list takes effect only when passed
 * back to its setter. The infrared and loop delays are the two values adjusted on reading; the
 * setters keep what they are given. The link to the track is a reference held by the layout, while
 * a track finds its layouts through the store.
 */
#pragma once
// A track layout of the in-memory store. As a stored layout, its split receiver reads as its
// start/finish receiver and negative delays read as 0.

#include "model/storage/memory/MemoryEntity.h"
#include "model/entities/TrackLayout.h"

class MemoryTrackLayout : public TrackLayout, public MemoryEntity, public MemorySyncable
{
public:
    MemoryTrackLayout(MemoryStore* store, int id);

    int getId() const override { return m_id; }
    void setRemoved(bool removed) override;
    bool isRemoved() const override { return m_removed; }
    QString getName() override { return m_name; }
    void setName(QString const& name) override;
    SimulatorPlatform getSimulatorPlatform() override { return m_platform; }
    void setSimulatorPlatform(SimulatorPlatform platform) override;
    QString getThirdPartyId() override { return m_thirdPartyId; }
    void setThirdPartyId(QString id) override;
    double getStartingPointAngle() override { return m_startingPointAngle; }
    void setStartingPointAngle(double angle) override;
    // Null until setTrack() is called, as the constructor does not take a track.
    JyxReference<Track> getTrack() override { return m_track; }
    void setTrack(JyxReference<Track> const& track) override;
    Type getType() override { return m_type; }
    void setType(Type type) override;
    int getMagnetCount() override { return m_magnetCount; }
    void setMagnetCount(int count) override;
    // Returned as stored, without the lower limit that the two delay times below have.
    int getMagnetDelay() override { return m_magnetDelay; }
    void setMagnetDelay(int delay) override;
    TrackReceiver::Type getSplitReceiver() override { return m_splitReceiver; }
    void setSplitReceiver(TrackReceiver::Type receiver) override;
    TrackReceiver::Type getStartFinishReceiver() override { return m_startFinishReceiver; }
    void setStartFinishReceiver(TrackReceiver::Type receiver) override;
    // Limits the value on reading: a stored -5 gives 0, a stored 20 gives 20. The explicit qint64
    // makes the int literal 0 and the 64-bit field one type.
    qint64 getIrDelayTime() override { return qMax<qint64>(0, m_irDelayTime); }
    void setIrDelayTime(qint64 time) override;
    qint64 getLoopDelayTime() override { return qMax<qint64>(0, m_loopDelayTime); }
    void setLoopDelayTime(qint64 time) override;
    QList<double> getDistanceSplitPoints() override { return m_distanceSplitPoints; }
    void setDistanceSplitPoints(QList<double> const& points) override;
    LocationList getShape() override { return m_shape; }
    void setShape(LocationList const& shape) override;
    LocationList getSplitPoints() override { return m_splitPoints; }
    void setSplitPoints(LocationList const& points) override;
    bool isOfficial() override { return m_official; }
    void setOfficial(bool official) override;
    double getDisplayRotation() override { return m_displayRotation; }
    void setDisplayRotation(double rotation) override;
    void writeToStream(JyxDataStream& stream) override;

private:
    // Field and value must have the same type, as T is deduced from both. The change constant is
    // what the monitors receive.
    template <class T> void assign(T& field, T const& value, TrackLayout::Fields change);

    bool m_removed = false;
    QString m_name;
    SimulatorPlatform m_platform = SIMULATOR_PLATFORM_NONE;
    QString m_thirdPartyId;
    double m_startingPointAngle = 0.0;
    JyxReference<Track> m_track;
    // This is the unqualified UNKNOWN, not the TrackReceiver::UNKNOWN that the two receivers start
    // with.
    Type m_type = UNKNOWN;
    int m_magnetCount = 0;
    int m_magnetDelay = 0;
    TrackReceiver::Type m_splitReceiver = TrackReceiver::UNKNOWN;
    TrackReceiver::Type m_startFinishReceiver = TrackReceiver::UNKNOWN;
    // May be negative; read it through getIrDelayTime() to get the limited value.
    qint64 m_irDelayTime = 0;
    qint64 m_loopDelayTime = 0;
    // Split points given as distances, kept apart from the locations in m_splitPoints: setting one
    // list does not update the other.
    QList<double> m_distanceSplitPoints;
    LocationList m_shape;
    LocationList m_splitPoints;
    bool m_official = false;
    double m_displayRotation = 0.0;
};
