#pragma once
// One way of driving a track, with its start/finish line, split points and timing set-up.
// An interface: the store's layout row supplies the stored fields.

#include "model/foundation/Identifiable.h"
#include "model/foundation/JyxExportableObject.h"
#include "model/foundation/JyxReference.h"
#include "model/foundation/JyxRemovableObject.h"
#include "model/values/Location2D.h"
#include "model/entities/ModelTypes.h"
#include "model/entities/SplitSource.h"
#include "model/entities/Syncable.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

class Track;

class TrackLayout : public virtual JyxExportableObject,
                    public virtual JyxRemovableObject,
                    public virtual Identifiable,
                    public virtual Syncable
{
public:
    enum Type : int {
        UNKNOWN = 0,
        KART = 1,
        CAR = 2,
        SPEEDWAY = 3,
    };

    // Change values; 0 to 5 are Syncable's.
    enum Fields : int {
        REMOVED = 7,
        NAME = 8,
        TRACK = 9,
        SHAPE = 10,
        SPLIT_POINTS = 11,
        TYPE = 12,
        MAGNET_COUNT = 13,
        MAGNET_DELAY = 14,
        SPLIT_RECEIVER = 15,
        START_FINISH_RECEIVER = 16,
        IR_DELAY_TIME = 17,
        LOOP_DELAY_TIME = 18,
        DISTANCE_SPLIT_POINTS = 19,
        OFFICIAL = 20,
        DISPLAY_ROTATION = 21,
        SIMULATOR_PLATFORM = 22,
        THIRD_PARTY_ID = 23,
        STARTING_POINT_ANGLE = 24,
    };

    // The translated "Unknown", "Kart", "Car" or "Speedway"; empty for any other value.
    static QString getTypeName(Type type);

    virtual QString getName() = 0;
    virtual void setName(QString const& name) = 0;
    virtual SimulatorPlatform getSimulatorPlatform() = 0;
    virtual void setSimulatorPlatform(SimulatorPlatform platform) = 0;
    virtual QString getThirdPartyId() = 0;
    virtual void setThirdPartyId(QString id) = 0;
    virtual double getStartingPointAngle() = 0;
    virtual void setStartingPointAngle(double angle) = 0;
    virtual JyxReference<Track> getTrack() = 0;
    virtual void setTrack(JyxReference<Track> const& track) = 0;
    virtual void overwriteFrom(JyxReference<TrackLayout> const& other);
    virtual bool nonIdMatches(JyxReference<TrackLayout> const& other);
    virtual Type getType() = 0;
    virtual void setType(Type type) = 0;
    virtual int getMagnetCount() = 0;
    virtual void setMagnetCount(int count) = 0;
    virtual int getMagnetDelay() = 0;
    virtual void setMagnetDelay(int delay) = 0;
    virtual TrackReceiver::Type getSplitReceiver() = 0;
    virtual void setSplitReceiver(TrackReceiver::Type receiver) = 0;
    virtual TrackReceiver::Type getStartFinishReceiver() = 0;
    virtual void setStartFinishReceiver(TrackReceiver::Type receiver) = 0;
    virtual qint64 getIrDelayTime() = 0;
    virtual void setIrDelayTime(qint64 time) = 0;
    virtual qint64 getLoopDelayTime() = 0;
    virtual void setLoopDelayTime(qint64 time) = 0;
    virtual QList<double> getDistanceSplitPoints() = 0;
    virtual void setDistanceSplitPoints(QList<double> const& points) = 0;
    // The first split point, or (0, 0) when there is none.
    virtual Location2D getStartFinish();
    virtual LocationList getShape() = 0;
    virtual void setShape(LocationList const& shape) = 0;
    // Start/finish first, then the split points in lap order.
    virtual LocationList getSplitPoints() = 0;
    virtual void setSplitPoints(LocationList const& points) = 0;
    virtual bool isOfficial() = 0;
    virtual void setOfficial(bool official) = 0;
    virtual double getDisplayRotation() = 0;
    virtual void setDisplayRotation(double rotation) = 0;

    // The name as matching compares it (accents removed, lower case).
    QString getNormalizedName();

protected:
    TrackLayout() = default;
};

JYX_DECLARE_REFERENCE(TrackLayout)

Q_DECLARE_METATYPE(TrackLayout::Fields)
Q_DECLARE_METATYPE(TrackLayout::Type)
