/*
 * Keeps the graph views in an ordered map keyed by lap and channel. Both listing methods walk the
 * keys alone and never touch the views.
 */
#include "model/views/DataViewMap.h"

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"

void DataViewMap::insert(
    JyxReference<Lap> const& lap, JyxReference<Channel> const& channel, JyxReference<DataView> const& view)
{
    map.insert(qMakePair(lap, channel), view);
}

JyxReference<DataView> DataViewMap::getView(JyxReference<Lap> const& lap, JyxReference<Channel> const& channel) const
{
    return map.value(qMakePair(lap, channel), JyxReference<DataView>::null);
}

QSet<JyxReference<Channel>> DataViewMap::getChannels() const
{
    QSet<JyxReference<Channel>> result;
    // The set folds a channel that occurs under several laps into one entry.
    for (auto it = map.keyBegin(); it != map.keyEnd(); ++it)
        result.insert(it->second);
    return result;
}

QList<JyxReference<Lap>> DataViewMap::getLaps() const
{
    QList<JyxReference<Lap>> result;
    for (auto it = map.keyBegin(); it != map.keyEnd(); ++it) {
        // QList has no uniqueness of its own, so this linear search drops the repeats that a lap
        // with several channels brings.
        if (!result.contains(it->first))
            result.append(it->first);
    }
    return result;
}
