// Manual channel mappings: which library channel receives an unrecognised column of a logger
// file (or that the column is ignored), keyed by the column's header and the parser type.

#include "model/foundation/Exception.h"
#include "store/rows/SqliteChannel.h"
#include "store/engine/SqliteStore.h"

namespace {

QString const MAPPING_COLUMNS = QStringLiteral("SELECT channelId, header, parserType, parserUnit FROM channelMappings");

} // namespace

void SqliteStore::setChannelMapping(Store::ManualChannelMapping const& mapping)
{
    if (!mapping.parserUnit) {
        throw StoreException(
            QStringLiteral("Could not store the channel mapping of '%1': it has no unit.").arg(mapping.header));
    }
    // The mapping's channel may belong to another store (the scratch store of an import): it is
    // matched to the most similar channel of this one (itself when it is a listed channel here).
    JyxReference<Channel> const channel = getMostSimilarChannel(mapping.channel, ChannelSet());
    if (!mapping.channel.isNull() && channel.isNull()) {
        // Storing it as ignored would silently drop the column at the next import.
        throw StoreException(QStringLiteral("Could not store the channel mapping of '%1': no channel of this store "
                                            "matches the channel '%2'.")
                                 .arg(mapping.header, mapping.channel->getDisplayName()));
    }

    Query query = makeQuery(QStringLiteral("REPLACE INTO channelMappings(channelId, header, parserType, parserUnit) "
                                           "VALUES (:channel, :header, :parserType, :parserUnit)"));
    query.bindValue(
        QStringLiteral(":channel"), channel.isNull() ? QVariant(QVariant::Int) : QVariant(channel->getId()));
    query.bindValue(QStringLiteral(":header"), mapping.header);
    query.bindValue(QStringLiteral(":parserType"), int(mapping.parserType));
    query.bindValue(QStringLiteral(":parserUnit"), int(mapping.parserUnit->specific));
    query.exec();
}

namespace {

// One row of MAPPING_COLUMNS as a mapping.
Store::ManualChannelMapping readMapping(SqliteStore& store, SqliteStore::Query const& query)
{
    QVariant const storedChannel = query.value(0);
    int const channelId = storedChannel.isNull() ? -1 : storedChannel.toInt();
    Store::ManualChannelMapping mapping;
    mapping.channel = channelId < 0 ? JyxReference<Channel>::null : store.getChannelById(channelId);
    mapping.header = query.value(1).toString();
    mapping.parserType = static_cast<ParserType>(query.value(2).toInt());
    mapping.parserUnit = Unit::getSpecificUnit(static_cast<Unit::Specific>(query.value(3).toInt()));
    mapping.ignored = channelId < 1;
    return mapping;
}

} // namespace

Store::ManualChannelMapping SqliteStore::getChannelMapping(ParserType parserType, QString header)
{
    Query query = makeQuery(MAPPING_COLUMNS + QStringLiteral(" WHERE header=:parserHeader AND parserType=:parserType"));
    query.bindValue(QStringLiteral(":parserHeader"), header);
    query.bindValue(QStringLiteral(":parserType"), int(parserType));
    query.exec();
    if (query.next())
        return readMapping(*this, query);
    Store::ManualChannelMapping none;
    none.parserType = parserType;
    none.header = header;
    none.ignored = false;
    return none;
}

void SqliteStore::clearChannelMapping(Store::ManualChannelMapping const& mapping)
{
    Query query = makeQuery(
        QStringLiteral("DELETE FROM channelMappings WHERE header=:parserHeader AND parserType=:parserType"));
    query.bindValue(QStringLiteral(":parserHeader"), mapping.header);
    query.bindValue(QStringLiteral(":parserType"), int(mapping.parserType));
    query.exec();
}

void SqliteStore::syncChannelMappings(
    QList<Store::ManualChannelMapping> const& toSet, QList<Store::ManualChannelMapping> const& toClear)
{
    for (Store::ManualChannelMapping const& mapping : toSet)
        setChannelMapping(mapping);
    for (Store::ManualChannelMapping const& mapping : toClear)
        clearChannelMapping(mapping);
}

QList<Store::ManualChannelMapping> SqliteStore::getAllStoredChannelMappings(ParserType parserType)
{
    // Parser type 0 (no parser) stands for every format.
    Query query = makeQuery(
        int(parserType) == 0 ? MAPPING_COLUMNS : MAPPING_COLUMNS + QStringLiteral(" WHERE parserType = :parserType"));
    if (int(parserType) != 0)
        query.bindValue(QStringLiteral(":parserType"), int(parserType));
    query.exec();
    QList<Store::ManualChannelMapping> mappings;
    while (query.next())
        mappings.append(readMapping(*this, query));
    return mappings;
}
