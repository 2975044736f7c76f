#pragma once
// The store's channel cache (SqliteStore::ChannelCache): the row objects of every channel that is
// not removed, once they have been listed, so that repeated listings run no SELECT.
//
// The cache watches every channel it holds; any change notification of one of them (a new name,
// a unit, a removal, a device id, a property) marks the cache incomplete and empties it, so the
// next listing reads the table again. Emptying stops watching the channels that are not removed;
// a removed channel keeps the cache as a monitor, so that its later restoration empties the
// cache again. Held by value in the store; GUI thread only.

#include "model/channels/Channel.h"
#include "model/foundation/SimpleChangeMonitor.h"

class SqliteChannelCache : public ChannelSet, public virtual SimpleChangeMonitor
{
public:
    SqliteChannelCache();
    ~SqliteChannelCache() override;
    SqliteChannelCache(SqliteChannelCache const&) = delete;
    SqliteChannelCache& operator=(SqliteChannelCache const&) = delete;

    // Adds the channel and starts watching it, unless it is already held.
    void insert(JyxReference<Channel> const& channel);
    // Takes every channel out (see above); the complete flag is left as it is.
    void clear();

    bool isComplete() const { return m_complete; }
    void setComplete(bool complete) { m_complete = complete; }

    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;
    using SimpleChangeMonitor::objectChanged;

private:
    bool m_complete = false;
};
