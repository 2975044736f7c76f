#pragma once
// The views of the graphs, one per (lap, channel). Keys are ordered by the lap,
// then the channel, each by handle order (null first, then by object identity):
// stable while the objects live but meaningless to the user. The map holds its
// laps, channels and views by handle.

#include "model/views/DataView.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>

class Channel;
class Lap;

class DataViewMap
{
public:
    // Stores the view under (lap, channel), replacing a view stored there before.
    void insert(JyxReference<Lap> const& lap, JyxReference<Channel> const& channel, JyxReference<DataView> const& view);
    // The view stored under (lap, channel), or the null handle.
    JyxReference<DataView> getView(JyxReference<Lap> const& lap, JyxReference<Channel> const& channel) const;
    // The channels of all keys.
    QSet<JyxReference<Channel>> getChannels() const;
    // The laps of all keys in key order, each once.
    QList<JyxReference<Lap>> getLaps() const;

private:
    QMap<QPair<JyxReference<Lap>, JyxReference<Channel>>, JyxReference<DataView>> map;
};
