#pragma once
// Where a run's split times came from and the timing set-up of a track layout.

#include "model/foundation/JyxReference.h"
#include "model/values/Location2D.h"

#include <QList>
#include <QMetaType>

namespace TrackReceiver {
// How a lap timer sees the start/finish line or a split point.
enum Type : int {
    UNKNOWN = 0,
    MAGNET = 1,
    GPS = 2,
    IR = 3,
    LOOP = 4,
};
} // namespace TrackReceiver

class TrackLayout;

// The timing set-up of a track layout as a run keeps it. The default has every number 0 and
// both lists empty.
struct TrackReceiverInfo
{
    TrackReceiverInfo() = default;
    // The layout's current set-up (the default for a null handle).
    explicit TrackReceiverInfo(JyxReference<TrackLayout> const& layout);

    int startFinishReceiver = 0; // TrackReceiver::Type
    int splitReceiver = 0; // TrackReceiver::Type
    QList<double> distanceSplitPoints;
    LocationList splitPoints;
    qint64 irDelayTime = 0; // ns
    qint64 loopDelayTime = 0; // ns
    int magnetCount = 0;
    int magnetDelay = 0;

    // Doubles are compared exactly.
    bool operator==(TrackReceiverInfo const& other) const
    {
        return startFinishReceiver == other.startFinishReceiver && splitReceiver == other.splitReceiver
            && distanceSplitPoints == other.distanceSplitPoints && splitPoints == other.splitPoints
            && irDelayTime == other.irDelayTime && loopDelayTime == other.loopDelayTime
            && magnetCount == other.magnetCount && magnetDelay == other.magnetDelay;
    }
    bool operator!=(TrackReceiverInfo const& other) const { return !(*this == other); }
};

// A run's split source: a source type number that the store only carries, and the timing set-up.
struct SplitSource
{
    int type = 0;
    TrackReceiverInfo info;

    bool operator==(SplitSource const& other) const { return type == other.type && info == other.info; }
    bool operator!=(SplitSource const& other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(TrackReceiverInfo)
Q_DECLARE_METATYPE(SplitSource)
