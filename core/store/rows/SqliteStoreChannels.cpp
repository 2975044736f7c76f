// Channel queries of the store and the lookup of channels by device channel ids.

#include "store/rows/SqliteChannel.h"
#include "store/engine/SqliteStore.h"

#include "model/channels/TorvixChannelId.h"

ChannelSet SqliteStore::getChannels()
{
    // A complete cache answers without touching the database; whatever changes the set of channels
    // has to reset the flag, as newChannel does.
    if (m_channelCache.isComplete())
        return m_channelCache;
    // Leftovers of an incomplete cache are dropped first, so the result holds just the rows the
    // query finds.
    m_channelCache.clear();
    Query query
        = exec(QStringLiteral("SELECT id FROM channels WHERE removed = 0"), QStringLiteral("Could not get channels."));
    while (query.next())
        m_channelCache.insert(getObject<SqliteChannel>(query.value(0).toInt()));
    // With the query cache switched off the set is never marked complete here, and the next call
    // runs the query again.
    if (isQueryCacheEnabled())
        m_channelCache.setComplete(true);
    return m_channelCache;
}

ChannelList SqliteStore::getChannelsSortedByName(Qt::SortOrder const& order)
{
    // Sorting is left to the database and the channel cache is not consulted. Any order other than
    // descending gives ASC.
    Query query = exec(QStringLiteral("SELECT id FROM channels WHERE removed = 0 ORDER BY displayName %1")
                           .arg(order == Qt::DescendingOrder ? QStringLiteral("DESC") : QStringLiteral("ASC")),
        QStringLiteral("Couldn't get channels sorted by name."));
    ChannelList channels;
    while (query.next()) {
        bool isInt = false;
        int const id = query.value(QStringLiteral("id")).toInt(&isInt);
        if (isInt)
            channels.append(getObject<SqliteChannel>(id));
    }
    return channels;
}

JyxReference<Channel> SqliteStore::getChannelByName(QString const& name)
{
    // The name is compared as given with displayName, without the normalising that the track,
    // vehicle and driver lookups use.
    Query query = makeQuery(QStringLiteral("SELECT id FROM channels WHERE displayName = ? AND removed = 0 LIMIT 1"));
    query.addBindValue(name);
    query.setErrorText(QStringLiteral("Could not get channel of name '%1'.").arg(name));
    query.exec();
    if (!query.next())
        return JyxReference<Channel>::null;
    return getObject<SqliteChannel>(query.value(0).toInt());
}

bool SqliteStore::channelExists(JyxReference<Channel> const& channel)
{
    // Existing means being a row object of this very store: a null reference, another kind of
    // channel or a channel of a second store with the same id gives false. The removal flag plays
    // no part.
    JyxReference<SqliteChannel> const row(channel);
    return !row.isNull() && &row->getStore() == this;
}

JyxReference<Channel> SqliteStore::newChannel()
{
    // The cache is emptied before the row is created, so the next getChannels reads the table
    // again and finds the new channel.
    m_channelCache.setComplete(false);
    m_channelCache.clear();
    return newObject<SqliteChannel>();
}

JyxReference<Channel> SqliteStore::getChannelByDeviceChannelId(WithProperties::PropertyKey key, int deviceId)
{
    // Two passes at most: a channel removed since the map was loaded makes the map reload.
    for (int pass = 0; pass < 2; ++pass) {
        // The map of a key is loaded at its first lookup. An empty map is stored as well, so a key
        // that no channel carries costs one query and not one per lookup.
        if (!m_deviceChannelIds.contains(key)) {
            // Removed channels are left out: an import must not put new data onto a channel
            // that the next opening purges. With several carriers of one id the newest wins.
            Query query = makeQuery(QStringLiteral(
                "SELECT p.property AS property, p.objectId AS objectId FROM channelProperties AS p "
                "JOIN channels AS c ON c.id = p.objectId WHERE p.key = :key AND c.removed = 0 ORDER BY p.objectId"));
            query.bindValue(QStringLiteral(":key"), int(key));
            query.exec();
            QMap<int, int> ids;
            // Rows come in ascending object id and a later one overwrites an earlier one: if
            // channels 12 and 30 both carry device id 5, the map ends with 5 leading to 30.
            while (query.next()) {
                bool propertyIsInt = false;
                bool objectIdIsInt = false;
                int const property = query.value(QStringLiteral("property")).toInt(&propertyIsInt);
                int const objectId = query.value(QStringLiteral("objectId")).toInt(&objectIdIsInt);
                // A property that does not read as an integer cannot be a device id; without this
                // test it would be entered as 0.
                if (propertyIsInt && objectIdIsInt)
                    ids[property] = objectId;
            }
            m_deviceChannelIds.insert(key, ids);
        }
        // Row ids are not negative, so -1 can stand for an unknown device id.
        int const channelId = m_deviceChannelIds.value(key).value(deviceId, -1);
        if (channelId < 0)
            return JyxReference<Channel>::null;
        JyxReference<SqliteChannel> const channel = getObject<SqliteChannel>(channelId);
        if (!channel->isRemoved())
            return channel;
        // Dropping the map makes the second pass query again. That query leaves the removed
        // channel out and may find another live carrier of the same id, or none.
        wipeCachedChannelMappings(key);
    }
    return JyxReference<Channel>::null;
}

void SqliteStore::wipeCachedChannelMappings(WithProperties::PropertyKey key)
{
    // The next lookup for this key reloads its map. Code that changes which channel carries a
    // device id has to call this, or lookups keep answering from the old map.
    m_deviceChannelIds.remove(key);
}

void SqliteStore::wipeAllCachedChannelMappings()
{
    m_deviceChannelIds.clear();
}

void SqliteStore::setDataRemovedWithChannel(int channelId, QList<int> const& dataIds)
{
    // An empty list erases the entry, so a channel without such data leaves nothing behind in the
    // map.
    if (dataIds.isEmpty())
        m_dataRemovedWithChannel.remove(channelId);
    else
        m_dataRemovedWithChannel.insert(channelId, dataIds);
}

JyxReference<Channel> SqliteStore::getChannelByDramoChannelId(DramoChannels::DramoChannelId id)
{
    // A channel that carries the device id as a property takes precedence; the base class is asked
    // when there is none. The lookups below follow the same pattern. Their calls must stay
    // qualified with Store, since a plain call would enter this override again without end.
    JyxReference<Channel> const channel = getChannelByDeviceChannelId(WithProperties::DRAMO_CHANNEL_ID, int(id));
    return channel ? channel : Store::getChannelByDramoChannelId(id);
}

JyxReference<Channel> SqliteStore::getChannelByHarvelChannelId(int id)
{
    JyxReference<Channel> const channel = getChannelByDeviceChannelId(WithProperties::HARVEL_CHANNEL_ID, id);
    return channel ? channel : Store::getChannelByHarvelChannelId(id);
}

JyxReference<Channel> SqliteStore::getChannelByPEId(int id, QString name)
{
    // The name matters just for the fallback: a channel found by its id is returned even if it is
    // called something else.
    JyxReference<Channel> const channel = getChannelByDeviceChannelId(WithProperties::PE_CHANNEL_ID, id);
    return channel ? channel : Store::getChannelByPEId(id, name);
}

JyxReference<Channel> SqliteStore::getChannelByBoschCSVChannelId(int id, QString name)
{
    JyxReference<Channel> const channel = getChannelByDeviceChannelId(WithProperties::BOSCH_CSV_CHANNEL_ID, id);
    return channel ? channel : Store::getChannelByBoschCSVChannelId(id, name);
}

JyxReference<Channel> SqliteStore::getChannelByRaceLogicVBOId(int id, QString name)
{
    JyxReference<Channel> const channel = getChannelByDeviceChannelId(WithProperties::RACELOGIC_VBO_CHANNEL_ID, id);
    return channel ? channel : Store::getChannelByRaceLogicVBOId(id, name);
}

JyxReference<Channel> SqliteStore::getChannelByASLabsId(int id, QString name)
{
    JyxReference<Channel> const channel = getChannelByDeviceChannelId(WithProperties::AUTOSPORTLABS_CHANNEL_ID, id);
    return channel ? channel : Store::getChannelByASLabsId(id, name);
}

JyxReference<Channel> SqliteStore::getChannelByAIMId(int id, QString name)
{
    JyxReference<Channel> const channel = getChannelByDeviceChannelId(WithProperties::AIM_CHANNEL_ID, id);
    return channel ? channel : Store::getChannelByAIMId(id, name);
}

JyxReference<Channel> SqliteStore::getChannelByMotecId(int id, QString name)
{
    JyxReference<Channel> const channel = getChannelByDeviceChannelId(WithProperties::MOTEC_CHANNEL_ID, id);
    return channel ? channel : Store::getChannelByMotecId(id, name);
}

JyxReference<Channel> SqliteStore::getChannelByIRacingId(int id)
{
    JyxReference<Channel> const channel = getChannelByDeviceChannelId(WithProperties::IRACING_CHANNEL_ID, id);
    return channel ? channel : Store::getChannelByIRacingId(id);
}

JyxReference<Channel> SqliteStore::getChannelByTorvixId(TorvixChannels::ChannelIdUnion const& id, bool model)
{
    // Ids that name no channel are refused before both steps, so neither a stored property nor the
    // fallback can match them.
    if (TorvixChannels::namesNoChannel(id))
        return JyxReference<Channel>::null;
    // The union is looked up in its integer form, the form in which the map holds property values;
    // the model flag goes to the fallback alone.
    JyxReference<Channel> const channel = getChannelByDeviceChannelId(WithProperties::TORVIX_CHANNEL_ID, id.toInt());
    return channel ? channel : Store::getChannelByTorvixId(id, model);
}
