#include "store/rows/SqliteChannelCache.h"

#include "model/foundation/Exception.h"

SqliteChannelCache::SqliteChannelCache() = default;

SqliteChannelCache::~SqliteChannelCache()
{
    // The base monitor detaches from everything it still watches.
    ChannelSet::clear();
}

void SqliteChannelCache::insert(JyxReference<Channel> const& channel)
{
    if (channel.isNull() || contains(channel))
        return;
    channel->addMonitor(this);
    ChannelSet::insert(channel);
}

void SqliteChannelCache::clear()
{
    ChannelSet const held = *this;
    ChannelSet::clear();
    for (JyxReference<Channel> const& channel : held) {
        bool removed = true;
        try {
            removed = channel->isRemoved();
        } catch (StoreException const&) {
            // A channel that cannot be read any more stays watched, like a removed one.
        }
        if (!removed)
            channel->removeMonitor(this);
    }
}

void SqliteChannelCache::objectChanged(JyxReference<JyxMonitorableObject> const&)
{
    m_complete = false;
    clear();
}
