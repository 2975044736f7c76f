#pragma once
// Helpers of the entity and store tests: a monitor that records every change value it receives,
// and shortcuts for building runs with laps in a MemoryStore.

#include "model/foundation/ChangeMonitor.h"
#include "model/values/Data.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxMonitorableObject.h"
#include "model/storage/MemoryStore.h"
#include "model/foundation/TimeConstants.h"
#include "model/entities/WithProperties.h"

#include <QDateTime>
#include <QList>
#include <QVariant>

// Records each change value as a number: a Fields value or plain int as itself, a property
// pair as 1000 + key, an empty value as -1.
class RecordingMonitor : public ChangeMonitor
{
public:
    QList<int> values;

    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        if (!value.isValid()) {
            values.append(-1);
            return;
        }
        if (value.canConvert<WithProperties::PropertyPair>()
            && value.userType() == qMetaTypeId<WithProperties::PropertyPair>()) {
            values.append(1000 + value.value<WithProperties::PropertyPair>().first);
            return;
        }
        values.append(value.toInt());
    }
};

inline QDateTime at(int minutes)
{
    return QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).addSecs(60 * minutes);
}

// A run of the store with one lap per given lap time (ns), one split each.
inline JyxReference<Run> makeRun(JyxReference<Store> const& store, QList<qint64> const& lapTimes,
    JyxReference<TrackLayout> const& layout = JyxReference<TrackLayout>(), QDateTime const& start = QDateTime())
{
    JyxReference<Run> const run = store->newRun();
    run->setTrackLayout(layout);
    run->setStartTime(start);
    LapList const laps = run->newLaps(lapTimes.size());
    for (int i = 0; i < lapTimes.size(); ++i)
        laps.at(i)->setSplitTimes({lapTimes.at(i)});
    return run;
}
