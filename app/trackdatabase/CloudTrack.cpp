/*
 * Compares list entries loosely or fully, and tests a downloaded file against the user's layout by
 * parsing it into a store.
 */
#include "trackdatabase/CloudTrack.h"

#include "import/package/JyxParser.h"
#include "model/foundation/JyxDataStream.h"

bool CloudTrack::matchByNameAndType(CloudTrack const& other) const
{
    return name == other.name && normalizedName == other.normalizedName && type == other.type && url == other.url;
}

bool CloudTrack::operator==(CloudTrack const& other) const
{
    return matchByNameAndType(other) && localLayout == other.localLayout && data == other.data && status == other.status
        && countryCode == other.countryCode;
}

bool CloudTrack::isSynced(JyxReference<Store> const& store) const
{
    if (!localLayout || !store)
        return false;
    JyxDataStream stream(data);
    stream.setVersion(17);
    JyxReference<Store> const read = JyxParser::parseOTrackFile(stream, store, countryCode);
    if (!read)
        return false;
    QList<JyxReference<TrackLayout>> const layouts = read->getTrackLayouts();
    // The layouts are counted over the returned store, so the caller empties the scratch store
    // before each call; leftovers could break the count of one.
    return layouts.size() == 1 && localLayout->nonIdMatches(layouts.first());
}
